/*
 * Makes test pictures: a seeded random photo-like image, its JPEG and PNG bytes, and tone, colour,
 * size and crop edits that yield near-copies. It also draws a bottle on white and writes HEIC
 * files through libheif. Each edit returns a new image and leaves its source unchanged. photo
 * draws from a generator seeded only by its seed, so the same seed and size give the same picture.
 */
#include "Photos.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Photos {

QImage photo(int seed, QSize size)
{
    // Multiplying the seed by 7919 and adding 1 gives each seed its own generator. The same seed
    // always draws the same sequence of numbers.
    QRandomGenerator random(quint32(seed) * 7919u + 1u);
    auto colour = [&] { return QColor(random.bounded(256), random.bounded(256), random.bounded(256)); };
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from a random point on the top edge to one on the bottom edge.
    QLinearGradient background(QPointF(random.bounded(size.width()), 0),
                               QPointF(random.bounded(size.width()), size.height()));
    background.setColorAt(0, colour());
    background.setColorAt(1, colour());
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::NoPen);
    // Four to seven shapes, since bounded(4) gives 0 to 3.
    const int shapes = 4 + random.bounded(4);
    for (int i = 0; i < shapes; ++i) {
        painter.setBrush(colour());
        // Each box starts up to an eighth of the image before a random point, so shapes can spill
        // past the top and left edges. Each side spans between an eighth and about five eighths of
        // the image.
        const QRect box(random.bounded(size.width()) - size.width() / 8,
                        random.bounded(size.height()) - size.height() / 8,
                        size.width() / 8 + random.bounded(size.width() / 2),
                        size.height() / 8 + random.bounded(size.height() / 2));
        if (random.bounded(2) == 0)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    return image;
}

QByteArray jpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the writer uses it. The bytes stay empty if
    // encoding fails.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

QImage brighter(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Stretches contrast about mid-grey by 1.15, lifts by 30, then clips to 0..255. For example
    // 200 becomes round(72 × 1.15 + 158) = 241, while 240 would give 287, clipped to 255.
    auto curve = [](int v) { return std::clamp(int(std::lround((v - 128) * 1.15 + 128 + 30)), 0, 255); };
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, so each scan line can be walked as a QRgb
        // array and changed in place.
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(curve(qRed(line[x])), curve(qGreen(line[x])), curve(qBlue(line[x])));
    }
    return image;
}

QImage darker(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Scales by 0.78 and lowers by 8. For example 200 becomes round(156 − 8) = 148, and any value
    // up to 10 clips to 0.
    auto curve = [](int v) { return std::clamp(int(std::lround(v * 0.78 - 8)), 0, 255); };
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(curve(qRed(line[x])), curve(qGreen(line[x])), curve(qBlue(line[x])));
    }
    return image;
}

QImage objectOnWhite(const QColor& colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawing in a 1000 by 1000 frame scaled to the real size keeps the same outline at every
    // image size.
    painter.scale(size.width() / 1000.0, size.height() / 1000.0);
    QRadialGradient shadow(500, 880, 300);
    shadow.setColorAt(0, QColor(0, 0, 0, 60));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // A flat ellipse under the body's base, fading from translucent black at its centre to clear
    // at its edge.
    painter.drawEllipse(QPointF(500, 880), 320, 50);
    QLinearGradient body(300, 0, 700, 0);
    body.setColorAt(0, colour.darker(130));
    body.setColorAt(0.4, colour.lighter(120));
    body.setColorAt(1, colour.darker(160));
    painter.setBrush(body);
    // The body and the neck share one horizontal gradient: darker at the left, lightest at 40
    // percent and darkest at the right.
    painter.drawRoundedRect(300, 330, 400, 550, 50, 50);
    painter.drawRect(450, 210, 100, 130);
    return image;
}

QImage grey(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QImage half(const QImage& image)
{
    // The halving uses integer division, so a 641-pixel width gives 320.
    return image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

QImage cropped(const QImage& image, int percent)
{
    // With percent 10 on 640 by 480, dx is 64 and dy is 48, giving a 576 by 432 image taken from
    // (64, 48).
    const int dx = image.width() * percent / 100;
    const int dy = image.height() * percent / 100;
    return image.copy(dx, dy, image.width() - dx, image.height() - dy);
}

bool writeHeic(const QString& path, const QImage& source)
{
    // RGB888 holds three bytes per pixel, the same layout as libheif's interleaved RGB plane
    // filled below.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    // Each libheif object is owned by a unique_ptr with its own release function, so every early
    // return frees what was already made.
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    // Fails here when this libheif has no HEVC encoder.
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code !=
        heif_error_Ok)
        return false;
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder,
                                                                                 heif_encoder_release);
    heif_image* rawImage = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &rawImage)
            .code != heif_error_Ok)
        return false;
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8).code !=
        heif_error_Ok)
        return false;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // The copy goes row by row because Qt's scan lines and libheif's plane each have their own
    // stride; each row copies width × 3 bytes of pixels.
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), rgb.width() * 3, plane + y * stride);
    heif_encoder_set_lossy_quality(encoder.get(), 85);
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr).code !=
        heif_error_Ok)
        return false;
    // The path is passed in its encoded native form. The result is true only when both encoding
    // and writing succeed.
    return heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code ==
           heif_error_Ok;
}

} // namespace Photos
