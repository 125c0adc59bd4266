#pragma once

#include "Cancellation.h"

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

// Pictures read through Qt's image readers, never decoded beyond what is asked.
namespace ImageReading {
// Decoding refuses pictures whose header claims more pixels than this:
// a tiny file can claim 60,000 × 60,000 and ask for gigabytes.
inline constexpr int64_t kMaxPixels = 128LL * 1000 * 1000;
// The memory Qt's readers may allocate for one picture, in megabytes.
inline constexpr int kAllocationLimitMB = 640;

// Width and height from the picture's header; the picture is not decoded.
std::optional<QSize> pixelSize(const QString& path);

// The first picture of a file or of bytes, decoded with its longest side at
// most `maxEdge` (never enlarged) and its orientation applied. None when it
// cannot be read, or when its header claims more than kMaxPixels pixels.
std::optional<QImage> thumbnail(const QString& path, int maxEdge);
std::optional<QImage> thumbnail(const QByteArray& data, int maxEdge);

// A picture made for text recognition: one grey byte a pixel
// (QImage::Format_Grayscale8), upright.
struct GreyPicture {
    QImage image;
    // Its size, upright, before any shrinking asked for by
    // `shrinkableToHeight`: what it shows at full detail.
    QSize fullSize;
};

// The first picture of a file as text recognition wants it, its longest side
// at most `maxEdge`. When `shrinkableToHeight` is positive, a picture taller
// than that (upright) may come back smaller where decoding it smaller is
// cheaper (a JPEG decodes at a half, quarter or eighth of its size), but
// never less tall than that. Refuses what thumbnail() refuses, and a file
// that ends before its picture does.
std::optional<GreyPicture> greyThumbnail(const QString& path, int maxEdge, int shrinkableToHeight = 0);

// The JPEG in `bytes` as Qt's reader reads it when asked for `scaledSize`
// (the same pixels, orientation not applied), but given up soon after
// `stop` is cancelled: Qt's reader, once a read of its file fails, still
// decodes the rest of the picture as if it were there. None also when it
// cannot be read; `handled` is set false (and none given) for a JPEG this
// decoder leaves to Qt's (CMYK).
std::optional<QImage> stoppableJpeg(const QByteArray& bytes, QSize scaledSize, const CancellationToken& stop,
                                    bool* handled);

// `image` with a picture's stored orientation applied, as Qt's readers apply it.
QImage upright(QImage image, QImageIOHandler::Transformations orientation);

// `image` as one grey byte a pixel with fixed integer weights of red, green
// and blue; colour spaces and transparency are ignored: text wants contrast,
// not colorimetry, and colour-managed conversion costs several times more.
QImage toGrey(const QImage& image);
} // namespace ImageReading
