/*
 * Builds photo-like test pictures from a seed and makes edited JPEG copies of them. `photo` fills
 * three diamond-square noise grids from one mt19937, uses them as the red, green and blue channels
 * of a small cloud that is scaled up, paints three to eight translucent shapes over it, then
 * applies a per-channel gain and Gaussian noise to every pixel. Every value comes from that one
 * engine in a fixed order, so adding, removing or reordering a draw changes everything drawn after
 * it. Each edit makes one change and then encodes through `jpeg`; the two edit lists expose the
 * edits by name.
 */
#include "GeneratedPhotos.h"
#include "tidy/LookAlikePictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {
// Diamond-square fractal noise on a (2^n + 1)² grid, values 0 to 1.
std::vector<double> plasma(std::mt19937& random, int exponent)
{
    // For exponent 7 the grid is 129×129. Each pass halves `step` until it reaches 1, and every
    // point is set once as a square centre or an edge midpoint.
    const int size = (1 << exponent) + 1;
    std::vector<double> grid(size_t(size) * size_t(size));
    auto at = [&](int x, int y) -> double& { return grid[size_t(y) * size_t(size) + size_t(x)]; };
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    at(0, 0) = unit(random);
    at(size - 1, 0) = unit(random);
    at(0, size - 1) = unit(random);
    at(size - 1, size - 1) = unit(random);
    double roughness = 0.5;
    for (int step = size - 1; step > 1; step /= 2) {
        const int half = step / 2;
        std::uniform_real_distribution<double> jitter(-roughness, roughness);
        // In the square step, each centre becomes the mean of the four corners of its square plus
        // jitter.
        for (int y = half; y < size; y += step)
            for (int x = half; x < size; x += step)
                at(x, y) = (at(x - half, y - half) + at(x + half, y - half) + at(x - half, y + half) +
                            at(x + half, y + half)) /
                               4 +
                           jitter(random);
        for (int y = 0; y < size; y += half) {
            // In the diamond step, on rows where y / half is even, points start at x = half; on
            // the other rows they start at 0. For example, with step 4 and half 2, row 0 sets x =
            // 2, 6, … and row 2 sets x = 0, 4, 8, …
            for (int x = (y / half) % 2 == 0 ? half : 0; x < size; x += step) {
                double sum = 0;
                int n = 0;
                // Points on the border have only three neighbours inside the grid, so `n` counts
                // the neighbours that were actually summed.
                if (x >= half) {
                    sum += at(x - half, y);
                    ++n;
                }
                if (x + half < size) {
                    sum += at(x + half, y);
                    ++n;
                }
                if (y >= half) {
                    sum += at(x, y - half);
                    ++n;
                }
                if (y + half < size) {
                    sum += at(x, y + half);
                    ++n;
                }
                at(x, y) = sum / n + jitter(random);
            }
        }
        // The jitter shrinks by 0.55 with each halving, so fine detail varies less than coarse
        // detail.
        roughness *= 0.55;
    }
    // Jitter can push values outside 0–1, so the grid is rescaled to make its minimum 0 and its
    // maximum 1. The 1e-9 floor avoids dividing by zero when every value is equal.
    const auto [low, high] = std::minmax_element(grid.begin(), grid.end());
    const double span = std::max(*high - *low, 1e-9);
    for (double& v : grid)
        v = (v - *low) / span;
    return grid;
}

QImage cloud(std::mt19937& random, int width, int height)
{
    constexpr int kExponent = 7;
    const int size = (1 << kExponent) + 1;
    // The three channels use three separate fields, drawn one after another from the same engine.
    const std::vector<double> channels[3] = {plasma(random, kExponent), plasma(random, kExponent),
                                             plasma(random, kExponent)};
    QImage small(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const size_t i = size_t(y) * size_t(size) + size_t(x);
            // Exposed as a camera exposes: the cloud keeps clear of pure black and white.
            auto level = [](double v) { return int(std::lround(255 * (0.12 + 0.76 * v))); };
            line[x] = qRgb(level(channels[0][i]), level(channels[1][i]), level(channels[2][i]));
        }
    }
    // The 129×129 cloud is stretched smoothly to the requested size, ignoring aspect ratio.
    return small.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray brighter(const QImage& source)
{
    // About what "-brightness-contrast 20x12" does: lighter, a little more contrast.
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    auto curve = [](int v) {
        // The curve stretches each channel by 1.2 around the midpoint and then adds 51. So 0
        // becomes −153 + 179 = 26, 128 becomes about 180, and 255 becomes 332, clamped to 255.
        return std::clamp(int(std::lround((v / 255.0 - 0.5) * 1.2 * 255 + 128 + 51)), 0, 255);
    };
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(curve(qRed(line[x])), curve(qGreen(line[x])), curve(qBlue(line[x])));
    }
    return GeneratedPhotos::jpeg(image, 90);
}

QByteArray reencoded(const QImage& image)
{
    // This is the only edit encoded at quality 40; every other edit uses 90.
    return GeneratedPhotos::jpeg(image, 40);
}

QByteArray halved(const QImage& image)
{
    // Integer halving rounds down, so 800×600 becomes 400×300 and an odd width loses its last half
    // pixel.
    return GeneratedPhotos::jpeg(
        image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
        90);
}

QByteArray grey(const QImage& image)
{
    return GeneratedPhotos::jpeg(image.convertToFormat(QImage::Format_Grayscale8), 90);
}

QByteArray croppedTopLeft(const QImage& image)
{
    // Cuts 3 % from the left and the top. An 800×600 picture loses 24 and 18 px and keeps 776×582
    // starting at (24, 18).
    const int dx = image.width() * 3 / 100;
    const int dy = image.height() * 3 / 100;
    return GeneratedPhotos::jpeg(image.copy(dx, dy, image.width() - dx, image.height() - dy), 90);
}

QByteArray shiftedBottomRight(const QImage& image)
{
    // Keeps the top-left origin and drops 2 % from the right and the bottom, so 800×600 becomes
    // 784×588.
    const int dx = image.width() * 2 / 100;
    const int dy = image.height() * 2 / 100;
    return GeneratedPhotos::jpeg(image.copy(0, 0, image.width() - dx, image.height() - dy), 90);
}
// The colour filters of photo apps, one piece of code with the tests' own.
QByteArray sepia(const QImage& image)
{
    return GeneratedPhotos::jpeg(LookAlikePictures::filtered(image, LookAlikePictures::Filter::Sepia), 90);
}

QByteArray warm(const QImage& image)
{
    return GeneratedPhotos::jpeg(LookAlikePictures::filtered(image, LookAlikePictures::Filter::Warm), 90);
}

QByteArray cool(const QImage& image)
{
    return GeneratedPhotos::jpeg(LookAlikePictures::filtered(image, LookAlikePictures::Filter::Cool), 90);
}

} // namespace

namespace GeneratedPhotos {

QImage photo(int seed, int width, int height)
{
    // The product is computed in 32-bit unsigned arithmetic and wraps modulo 2³², so any int seed
    // gives a valid engine seed.
    std::mt19937 random(uint32_t(seed) * 2654435761u + 17u);
    // The cloud uses the first draws of the engine (three full noise grids). Everything painted
    // after it depends on how many draws the cloud used.
    QImage image = cloud(random, width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    std::uniform_int_distribution<int> shapes(3, 8);
    std::uniform_int_distribution<int> channel(0, 255);
    std::uniform_int_distribution<int> alpha(0x90, 0xff);
    // Shapes may start up to a sixteenth of the width left of the picture, or a twelfth of the
    // height above it, so some shapes are cut at the edges.
    std::uniform_int_distribution<int> xs(-width / 16, width);
    std::uniform_int_distribution<int> ys(-height / 12, height);
    // Both the width and the height of a shape come from the picture width. For 800 px that is 20
    // to 266 px.
    std::uniform_int_distribution<int> extent(width / 40, width / 3);
    std::uniform_int_distribution<int> kind(0, 3);
    const int count = shapes(random);
    for (int s = 0; s < count; ++s) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(channel(random), channel(random), channel(random), alpha(random)));
        const int x = xs(random);
        const int y = ys(random);
        const int a = extent(random);
        const int b = extent(random);
        // Kinds 0–2 are an ellipse, a rectangle and a rounded rectangle. Kind 3 is a triangle
        // whose corners are the top-left point, a point a across and b/3 down, and a point a/3
        // across and b down.
        switch (kind(random)) {
        case 0:
            painter.drawEllipse(QRect(x, y, a, b));
            break;
        case 1:
            painter.drawRect(QRect(x, y, a, b));
            break;
        case 2:
            painter.drawRoundedRect(QRect(x, y, a, b), 12, 12);
            break;
        default: {
            QPainterPath path;
            path.moveTo(x, y);
            path.lineTo(x + a, y + b / 3);
            path.lineTo(x + a / 3, y + b);
            path.closeSubpath();
            painter.drawPath(path);
        }
        }
    }
    // Painting is ended here, so the shapes are complete before the loop below rewrites the pixels
    // directly.
    painter.end();
    // A colour cast and sensor noise.
    std::uniform_real_distribution<double> cast(0.8, 1.1);
    // Each channel gets one gain for the whole picture, between 0.8 and 1.1. Noise with a standard
    // deviation of 6 is then added to each channel of each pixel; for example, red 200 with a gain
    // of 0.9 becomes about 180 ± noise, clamped to 0–255.
    const double gains[3] = {cast(random), cast(random), cast(random)};
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            auto channelOf = [&](int v, double gain) {
                return std::clamp(int(std::lround(v * gain + noise(random))), 0, 255);
            };
            line[x] = qRgb(channelOf(qRed(line[x]), gains[0]), channelOf(qGreen(line[x]), gains[1]),
                           channelOf(qBlue(line[x]), gains[2]));
        }
    }
    return image;
}

const QList<Edit>& nearCopyEdits()
{
    // There are six edits, and each name is the key for its function. The static list is built
    // once.
    static const QList<Edit> edits{
        {QStringLiteral("q40"), &reencoded},        {QStringLiteral("half"), &halved},
        {QStringLiteral("bright"), &brighter},      {QStringLiteral("grey"), &grey},
        {QStringLiteral("crop3"), &croppedTopLeft}, {QStringLiteral("shift2"), &shiftedBottomRight},
    };
    return edits;
}

const QList<Edit>& filterEdits()
{
    // All three filters share `filtered` and are encoded at quality 90.
    static const QList<Edit> edits{
        {QStringLiteral("sepia"), &sepia}, {QStringLiteral("warm"), &warm}, {QStringLiteral("cool"), &cool}};
    return edits;
}

QByteArray jpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    // Encodes into the QByteArray through an in-memory QBuffer, so no file is written. The
    // returned bytes are whatever the writer produced.
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

} // namespace GeneratedPhotos
