#include "FeaturePrint.h"

#include "ThumbnailReaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {
constexpr int kGrid = 32;
constexpr int kBand = 8;
// Grey values of the grid, row by row.
using Grid = std::array<double, size_t(kGrid) * kGrid>;
// The first kBand basis vectors of the DCT, each of kGrid values.
using Basis = std::array<double, size_t(kBand) * kGrid>;

// Below this length of the low-frequency detail (grey from 0 to 1) a picture
// counts as flat: the root mean square of that detail over the grid is then
// under a quarter of one step of an 8-bit channel.
constexpr double kFlatLength = kGrid * 0.25 / 255.0;

// Weights of an area average from `from` samples to `to`: for each target,
// the source samples it covers with the share of each.
struct AreaWeights {
    struct Span {
        int first = 0;
        std::vector<double> weights;
    };
    std::vector<Span> spans;

    AreaWeights(int from, int to) : spans(size_t(to))
    {
        const double step = double(from) / to;
        for (int t = 0; t < to; ++t) {
            const double start = t * step;
            const double end = (t + 1) * step;
            Span& span = spans[size_t(t)];
            span.first = std::min(from - 1, int(std::floor(start)));
            const int last = std::max(span.first, std::min(from - 1, int(std::ceil(end)) - 1));
            for (int s = span.first; s <= last; ++s) {
                const double overlap = std::min(end, double(s + 1)) - std::max(start, double(s));
                span.weights.push_back(std::max(0.0, overlap) / step);
            }
        }
    }
};

// Grey as greyscale conversions make it. Editors and tools disagree: some
// weigh the encoded channel values (Rec. 709 luma), others the light they
// stand for (Rec. 709 luminance, encoded again as sRGB), which turns a
// saturated blue far lighter. Halfway between the two, a greyscale copy made
// either way stays close to its colour original.
class GreyScale {
public:
    GreyScale()
    {
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            linear_[size_t(v)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        for (size_t i = 0; i < encoded_.size(); ++i) {
            const double y = double(i) / double(encoded_.size() - 1);
            encoded_[i] = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
        }
    }

    double operator()(int red, int green, int blue) const
    {
        const double luma = (0.2126 * red + 0.7152 * green + 0.0722 * blue) / 255.0;
        const double light =
            0.2126 * linear_[size_t(red)] + 0.7152 * linear_[size_t(green)] + 0.0722 * linear_[size_t(blue)];
        return 0.5 * luma + 0.5 * encode(light);
    }

private:
    double encode(double light) const
    {
        const double at = std::clamp(light, 0.0, 1.0) * double(encoded_.size() - 1);
        const size_t below = std::min(size_t(at), encoded_.size() - 2);
        const double t = at - double(below);
        return encoded_[below] * (1 - t) + encoded_[below + 1] * t;
    }

    std::array<double, 256> linear_{};
    std::array<double, 4097> encoded_{};
};

// Below this root mean square of a cell's colour (each opponent channel
// from -1 to 1) a picture counts as grey: above what JPEG's colour noise
// leaves in a grey picture, below a photo's or a coloured object's.
constexpr double kColoured = 0.03;
// Below this agreement two coloured pictures' colours point different ways.
// Brightened, darkened, re-encoded, halved and cropped copies of photos keep
// it above 0.95; two hues a twelfth of the way round the wheel apart give
// about 0.87, a sixth 0.5.
constexpr double kSameColours = 0.85;

// The picture's tones, transparent parts over white: grey from 0 to 1 and
// two opponent channels (red against green, yellow against blue), each row
// by row; and the mean of the two channels over each cell of a colourCells ×
// colourCells grid (cell by cell, each the red-green then the yellow-blue
// mean), the colour that the grey has lost.
struct Tones {
    std::vector<double> grey;
    std::vector<double> redGreen;
    std::vector<double> yellowBlue;
    std::array<double, FeaturePrint::colourLength> colour{};
};

Tones tonesOf(const QImage& source)
{
    static const GreyScale grey;
    constexpr int cells = FeaturePrint::colourCells;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    Tones tones;
    const size_t area = size_t(width) * size_t(height);
    tones.grey.resize(area);
    tones.redGreen.resize(area);
    tones.yellowBlue.resize(area);
    std::array<double, FeaturePrint::colourLength> sums{};
    std::array<int64_t, size_t(cells) * cells> counts{};
    std::vector<int> cellAcross(size_t(width), 0);
    for (int x = 0; x < width; ++x)
        cellAcross[size_t(x)] = int(int64_t(x) * cells / width);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const size_t row = size_t(y) * size_t(width);
        const int cellDown = int(int64_t(y) * cells / height);
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const double alpha = qAlpha(pixel) / 255.0;
            tones.grey[row + size_t(x)] =
                alpha * grey(qRed(pixel), qGreen(pixel), qBlue(pixel)) + (1.0 - alpha);
            const double red = alpha * qRed(pixel) / 255.0 + (1.0 - alpha);
            const double green = alpha * qGreen(pixel) / 255.0 + (1.0 - alpha);
            const double blue = alpha * qBlue(pixel) / 255.0 + (1.0 - alpha);
            const double redGreen = red - green;
            const double yellowBlue = 0.5 * (red + green) - blue;
            tones.redGreen[row + size_t(x)] = redGreen;
            tones.yellowBlue[row + size_t(x)] = yellowBlue;
            const size_t cell = size_t(cellDown * cells + cellAcross[size_t(x)]);
            sums[2 * cell] += redGreen;
            sums[2 * cell + 1] += yellowBlue;
            counts[cell] += 1;
        }
    }
    for (size_t cell = 0; cell < counts.size(); ++cell) {
        if (counts[cell] == 0)
            continue;
        tones.colour[2 * cell] = sums[2 * cell] / double(counts[cell]);
        tones.colour[2 * cell + 1] = sums[2 * cell + 1] / double(counts[cell]);
    }
    return tones;
}

// A plane of width × height values reduced to edge × edge by area
// averaging, row-major.
std::vector<double> averaged(const std::vector<double>& plane, int width, int height, int edge)
{
    const AreaWeights across(width, edge);
    const AreaWeights down(height, edge);
    std::vector<double> rows(size_t(height) * size_t(edge));
    for (int y = 0; y < height; ++y) {
        const double* in = plane.data() + size_t(y) * size_t(width);
        for (int t = 0; t < edge; ++t) {
            const AreaWeights::Span& span = across.spans[size_t(t)];
            double sum = 0;
            for (size_t k = 0; k < span.weights.size(); ++k)
                sum += span.weights[k] * in[span.first + int(k)];
            rows[size_t(y) * size_t(edge) + size_t(t)] = sum;
        }
    }
    std::vector<double> out(size_t(edge) * size_t(edge));
    for (int t = 0; t < edge; ++t) {
        const AreaWeights::Span& span = down.spans[size_t(t)];
        for (int x = 0; x < edge; ++x) {
            double sum = 0;
            for (size_t k = 0; k < span.weights.size(); ++k)
                sum += span.weights[k] * rows[size_t(span.first + int(k)) * size_t(edge) + size_t(x)];
            out[size_t(t) * size_t(edge) + size_t(x)] = sum;
        }
    }
    return out;
}

// The picture's grey reduced to kGrid × kGrid by area averaging, row-major.
Grid gridOf(const std::vector<double>& grey, int width, int height)
{
    const std::vector<double> values = averaged(grey, width, height, kGrid);
    Grid grid{};
    std::copy(values.begin(), values.end(), grid.begin());
    return grid;
}

// The first kBand basis vectors of the orthonormal DCT-II of length kGrid.
const Basis& basis()
{
    static const Basis table = [] {
        Basis b{};
        for (int u = 0; u < kBand; ++u) {
            const double norm = u == 0 ? std::sqrt(1.0 / kGrid) : std::sqrt(2.0 / kGrid);
            for (int x = 0; x < kGrid; ++x)
                b[size_t(u * kGrid + x)] =
                    norm * std::cos(std::numbers::pi * (2 * x + 1) * u / (2.0 * kGrid));
        }
        return b;
    }();
    return table;
}
} // namespace

namespace FeaturePrint {

namespace {
// The print before scaling, with the detail the copy check compares; none
// once `stop` is cancelled, looked at between its steps.
std::optional<Described> describedUnit(const QImage& image, const CancellationToken& stop = {})
{
    if (image.isNull() || image.width() < 1 || image.height() < 1 || stop.isCancelled())
        return std::nullopt;
    const Tones tones = tonesOf(image);
    if (stop.isCancelled())
        return std::nullopt;
    const Grid grid = gridOf(tones.grey, image.width(), image.height());
    const Basis& b = basis();
    // Rows first: partial[v][x] = sum over y of b[v][y] grid[y][x].
    Basis partial{};
    for (int v = 0; v < kBand; ++v) {
        for (int y = 0; y < kGrid; ++y) {
            const double weight = b[size_t(v * kGrid + y)];
            for (int x = 0; x < kGrid; ++x)
                partial[size_t(v * kGrid + x)] += weight * grid[size_t(y * kGrid + x)];
        }
    }
    std::vector<double> coefficients;
    coefficients.reserve(length);
    double detail = 0;
    for (int v = 0; v < kBand; ++v) {
        for (int u = 0; u < kBand; ++u) {
            if (u == 0 && v == 0)
                continue;
            double sum = 0;
            for (int x = 0; x < kGrid; ++x)
                sum += b[size_t(u * kGrid + x)] * partial[size_t(v * kGrid + x)];
            detail += sum * sum;
            // Pictures hold most of their energy in the lowest frequencies;
            // weighing each coefficient by the square root of its frequency
            // spreads a print over more of its numbers, which sets different
            // photos farther apart than it moves near-copies.
            coefficients.push_back(sum * std::sqrt(std::hypot(double(u), double(v))));
        }
    }
    if (!std::isfinite(detail) || std::sqrt(detail) < kFlatLength)
        return std::nullopt;
    double squares = 0;
    for (double c : coefficients)
        squares += c * c;
    const double norm = std::sqrt(squares);
    Print print;
    print.reserve(size_t(length));
    for (double c : coefficients)
        print.push_back(float(c / norm));
    for (double c : tones.colour)
        print.push_back(float(c));

    Detail fine;
    const int width = image.width(), height = image.height();
    if (stop.isCancelled())
        return std::nullopt;
    const std::vector<double> grey = averaged(tones.grey, width, height, detailEdge);
    fine.grey.reserve(grey.size());
    for (double v : grey)
        fine.grey.push_back(uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)));
    if (stop.isCancelled())
        return std::nullopt;
    const std::vector<double> redGreen = averaged(tones.redGreen, width, height, colourMapEdge);
    const std::vector<double> yellowBlue = averaged(tones.yellowBlue, width, height, colourMapEdge);
    fine.colour.reserve(2 * redGreen.size());
    for (size_t i = 0; i < redGreen.size(); ++i) {
        for (double v : {redGreen[i], yellowBlue[i]})
            fine.colour.push_back(int8_t(std::lround(std::clamp(v, -1.0, 1.0) * 127.0)));
    }
    return Described{std::move(print), std::move(fine)};
}
} // namespace

std::optional<Print> unitOfImage(const QImage& image)
{
    std::optional<Described> described = describedUnit(image);
    if (!described)
        return std::nullopt;
    return std::move(described->print);
}

std::optional<Described> describeImage(const QImage& image)
{
    return describeImage(image, CancellationToken{});
}

std::optional<Described> describeImage(const QImage& image, const CancellationToken& stop)
{
    std::optional<Described> described = describedUnit(image, stop);
    if (described) {
        for (size_t i = 0; i < size_t(shapeLength); ++i)
            described->print[i] *= scale;
    }
    return described;
}

std::optional<Print> ofImage(const QImage& image)
{
    std::optional<Described> described = describeImage(image);
    if (!described)
        return std::nullopt;
    return std::move(described->print);
}

std::optional<double> colourLikeness(const Print& a, const Print& b)
{
    if (a.size() != size_t(length) || b.size() != size_t(length))
        return std::nullopt;
    double inA = 0, inB = 0, weights = 0, agreement = 0;
    for (size_t i = size_t(shapeLength); i < size_t(length); i += 2) {
        const double a1 = a[i], a2 = a[i + 1], b1 = b[i], b2 = b[i + 1];
        const double lengthA = std::hypot(a1, a2);
        const double lengthB = std::hypot(b1, b2);
        inA += lengthA * lengthA;
        inB += lengthB * lengthB;
        // Each cell says which way its colour points, as firmly as the paler
        // of the two holds it: a copy brightened until a sky turns white has
        // lost that cell's colour, not turned it.
        const double weight = std::min(lengthA, lengthB);
        if (weight <= 0)
            continue;
        weights += weight;
        agreement += weight * (a1 * b1 + a2 * b2) / (lengthA * lengthB);
    }
    const double cells = colourCells * colourCells;
    if (std::sqrt(inA / cells) < kColoured || std::sqrt(inB / cells) < kColoured || weights <= 0)
        return std::nullopt;
    return agreement / weights;
}

bool coloursTellApart(const Print& a, const Print& b)
{
    const std::optional<double> likeness = colourLikeness(a, b);
    return likeness && *likeness < kSameColours;
}

std::optional<Described> describeFile(const QString& path)
{
    return describeFile(path, CancellationToken{});
}

namespace {
// The picture at `path` read no larger than `edge`; none once `stop` is
// cancelled. libheif cannot be stopped: a stopped read is not tried again
// with it.
std::optional<QImage> pictureAt(const QString& path, int edge, const CancellationToken& stop)
{
    std::optional<QImage> image = ThumbnailReaders::picture(path, edge, stop);
    if (!image && !stop.isCancelled() && ThumbnailReaders::isHeif(path))
        image = ThumbnailReaders::heif(path, edge);
    return image;
}
} // namespace

std::optional<Described> describeFile(const QString& path, const CancellationToken& stop)
{
    const std::optional<QImage> image = pictureAt(path, thumbnailEdge, stop);
    if (!image)
        return std::nullopt;
    return describeImage(*image, stop);
}

namespace {
// The picture's grey alone, transparent parts over white, as tonesOf makes
// it; none once `stop` is cancelled, looked at between rows.
std::optional<std::vector<double>> greyPlane(const QImage& source, const CancellationToken& stop)
{
    static const GreyScale grey;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width(), height = image.height();
    std::vector<double> plane(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        if (y % 64 == 0 && stop.isCancelled())
            return std::nullopt;
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        double* out = plane.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const double alpha = qAlpha(pixel) / 255.0;
            out[x] = alpha * grey(qRed(pixel), qGreen(pixel), qBlue(pixel)) + (1.0 - alpha);
        }
    }
    return plane;
}

std::optional<std::vector<uint8_t>> greyOf(const QImage& image, int edge, const CancellationToken& stop)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1 || edge < 1)
        return std::vector<uint8_t>{};
    const std::optional<std::vector<double>> plane = greyPlane(image, stop);
    if (!plane || stop.isCancelled())
        return std::nullopt;
    const std::vector<double> values = averaged(*plane, image.width(), image.height(), edge);
    std::vector<uint8_t> grey;
    grey.reserve(values.size());
    for (double v : values)
        grey.push_back(uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)));
    return grey;
}
} // namespace

std::optional<std::vector<uint8_t>> greyOfFile(const QString& path, int readEdge, int edge,
                                               const CancellationToken& stop, QSize* read)
{
    const std::optional<QImage> image = pictureAt(path, readEdge, stop);
    if (!image || image->isNull())
        return std::nullopt;
    if (read)
        *read = image->size();
    return greyOf(*image, edge, stop);
}

std::vector<uint8_t> greyOfImage(const QImage& image, int edge)
{
    return greyOf(image, edge, CancellationToken{}).value_or(std::vector<uint8_t>{});
}

std::optional<Print> ofFile(const QString& path)
{
    std::optional<Described> described = describeFile(path);
    if (!described)
        return std::nullopt;
    return std::move(described->print);
}

float squaredDistance(const float* a, const float* b, size_t count)
{
    // Eight running sums that do not wait for each other: the compiler turns
    // them into one vector register, which a single sum would forbid (float
    // addition may not be reordered).
    constexpr size_t kLanes = 8;
    std::array<float, kLanes> sums{};
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (size_t lane = 0; lane < kLanes; ++lane) {
            const float d = a[i + lane] - b[i + lane];
            sums[lane] += d * d;
        }
    }
    float sum = 0;
    for (; i < count; ++i) {
        const float d = a[i] - b[i];
        sum += d * d;
    }
    for (float lane : sums)
        sum += lane;
    return sum;
}

} // namespace FeaturePrint
