#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Photo-like test pictures made in code: a soft two-colour gradient under a
// few shapes of random colours, different for each seed; and the edits by
// which a library gathers near-copies of one photo.
namespace Photos {
QImage photo(int seed, QSize size = QSize(640, 480));

QByteArray jpeg(const QImage& image, int quality = 90);
QByteArray png(const QImage& image);
// Lighter and with more contrast, clipped as an editor clips.
QImage brighter(const QImage& image);
// Darker and with less contrast.
QImage darker(const QImage& image);
QImage grey(const QImage& image);
QImage half(const QImage& image);
// Cut by `percent` at the left and the top.
QImage cropped(const QImage& image, int percent);

// A shop's shot of a bottle with its shadow, in the middle of white: one
// outline for every colour, as a shop's pictures of one product in its
// colours are.
QImage objectOnWhite(const QColor& colour, QSize size = QSize(600, 600));

// The picture as a HEIC file (libheif's HEVC encoder); false when this
// system's libheif has no HEVC encoder.
bool writeHeic(const QString& path, const QImage& image);
} // namespace Photos
