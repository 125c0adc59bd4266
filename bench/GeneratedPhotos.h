#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Photo-like pictures made in code for the feature-print calibration: a
// fractal cloud background, a few translucent shapes, a colour cast and sensor
// noise, each picture from its own seed; and the edits that make near-copies
// of a photo, as a person's library gathers them.
namespace GeneratedPhotos {
// The photo of `seed`, before encoding.
QImage photo(int seed, int width = 800, int height = 600);

struct Edit {
    QString name;
    // The edited picture as a JPEG file's bytes (quality 90 unless the
    // edit is a harsher encoding).
    QByteArray (*apply)(const QImage&);
};
const QList<Edit>& nearCopyEdits();
// Copies recoloured by the filters photo apps offer: sepia, warm and cool.
const QList<Edit>& filterEdits();

// The picture as a JPEG file's bytes.
QByteArray jpeg(const QImage& image, int quality);
} // namespace GeneratedPhotos
