#include "FineGrey.h"
#include "FineMarks.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The closer look's grey: read from a file or a picture at the size the
// closer look compares, with the noise that says whether it was drawn or
// photographed.
namespace FineMarks {
namespace {
// A picture's own noise: the median of how far each pixel lies from the
// mean of its four neighbours, on the whole picture. A JPEG's blocks and
// ringing and a photo's grain raise it; a drawing on a plain ground has
// almost none.
float noiseOf(const Grey& grey)
{
    const std::vector<float>& v = grey.values();
    std::vector<float> residuals;
    residuals.reserve(size_t(edge / 2) * size_t(edge / 2));
    for (int y = 1; y < edge - 1; y += 2) {
        for (int x = 1; x < edge - 1; x += 2) {
            const size_t i = size_t(y) * edge + size_t(x);
            const float around = 0.25f * (v[i - 1] + v[i + 1] + v[i - edge] + v[i + edge]);
            const float residual = std::abs(v[i] - around);
            // Flat parts say what the noise is; an edge says nothing of it.
            if (residual < 0.25f)
                residuals.push_back(residual);
        }
    }
    if (residuals.empty())
        return 0;
    auto middle = residuals.begin() + std::ptrdiff_t(residuals.size() / 2);
    std::nth_element(residuals.begin(), middle, residuals.end());
    return *middle;
}

// A row of `from` values made `to` long by area averaging: each value the
// mean of what it covers, in part where it covers a value in part.
std::vector<float> resampledRow(const float* values, int from, int to, int stride)
{
    std::vector<float> out(size_t(to), 0);
    const double step = double(from) / to;
    for (int t = 0; t < to; ++t) {
        const double start = t * step, end = start + step;
        double sum = 0;
        for (int s = int(std::floor(start)); s < std::min(from, int(std::ceil(end))); ++s) {
            const double overlap = std::min(end, double(s + 1)) - std::max(start, double(s));
            sum += std::max(0.0, overlap) * values[size_t(s) * size_t(stride)];
        }
        out[size_t(t)] = float(sum / step);
    }
    return out;
}

} // namespace

std::vector<float> asIfRead(const std::vector<float>& grey, int across, int down)
{
    std::vector<float> out = grey;
    if (across < edge) {
        for (int y = 0; y < edge; ++y) {
            float* row = out.data() + size_t(y) * edge;
            const std::vector<float> reduced = resampledRow(row, edge, across, 1);
            const std::vector<float> back = resampledRow(reduced.data(), across, edge, 1);
            std::copy(back.begin(), back.end(), row);
        }
    }
    if (down < edge) {
        for (int x = 0; x < edge; ++x) {
            const std::vector<float> reduced = resampledRow(out.data() + x, edge, down, edge);
            const std::vector<float> back = resampledRow(reduced.data(), down, edge, 1);
            for (int y = 0; y < edge; ++y)
                out[size_t(y) * edge + size_t(x)] = back[size_t(y)];
        }
    }
    return out;
}

Grey::Grey(const std::vector<uint8_t>& values, QSize read) : read_(read)
{
    if (values.size() != size_t(edge) * edge)
        return;
    values_.reserve(values.size());
    double sum = 0, squares = 0;
    for (uint8_t v : values) {
        const float grey = v / 255.0f;
        values_.push_back(grey);
        sum += grey;
        squares += double(grey) * grey;
    }
    const double count = double(values.size());
    noise_ = noiseOf(*this);
    mean_ = float(sum / count);
    spread_ = float(std::sqrt(std::max(0.0, squares / count - (sum / count) * (sum / count))));
}

std::optional<Grey> ofFile(const QString& path, const CancellationToken& stop)
{
    QSize read;
    std::optional<std::vector<uint8_t>> grey = FeaturePrint::greyOfFile(path, readEdge, edge, stop, &read);
    if (!grey)
        return std::nullopt;
    return Grey(*grey, read);
}

Grey ofImage(const QImage& image)
{
    // As a file is read: no larger than readEdge on its longest side.
    const QImage read = std::max(image.width(), image.height()) > readEdge
                            ? image.scaled(readEdge, readEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            : image;
    return Grey(FeaturePrint::greyOfImage(read, edge), read.size());
}

} // namespace FineMarks
