#pragma once

#include "index/FileRecord.h"
#include "support/TempDir.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

class ThumbnailCache;

// Files the thumbnail and view tests draw, made in code in a temporary folder.
namespace ViewFixtures {

// A PNG of one colour.
QString png(const TempDir& dir, const QString& name, QSize size, const QColor& color);
// A JPEG whose stored pixels are red on the left half and blue on the
// right, with an Exif orientation tag (6: shown turned 90° clockwise).
QString orientedJpeg(const TempDir& dir, const QString& name, QSize stored, int orientation);
// A PDF of one A4 page filled with `color` but for a white margin.
QString pdf(const TempDir& dir, const QString& name, const QColor& color);
// A short movie of one colour made by the ffmpeg program; a `rotation` of 90
// stores a quarter turn clockwise in the track's matrix. Empty when it fails.
QString movie(const TempDir& dir, const QString& name, QSize size, const QColor& color, int rotation = 0);
// A HEIC picture of one colour made with libheif's encoder; empty when no
// HEVC encoder is installed.
QString heic(const TempDir& dir, const QString& name, QSize size, const QColor& color);
// A PNG whose header claims `size` but which holds almost nothing.
QString pngHeader(const TempDir& dir, const QString& name, QSize size);
// The first `fraction` of a JPEG of `size`.
QString truncatedJpeg(const TempDir& dir, const QString& name, QSize size, double fraction);

// A file record as the library would hold it.
FileRecord record(int64_t id, const QString& path, FileKind kind, int64_t size = 1000);

// Waits until the cache has no decode queued or running, while its decodes
// move on.
bool waitForIdle(const ThumbnailCache& cache);

} // namespace ViewFixtures
