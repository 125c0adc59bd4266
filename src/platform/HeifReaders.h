#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

// HEIF and AVIF pictures through libheif, in the media module (MediaReaders).
namespace HeifReaders {

bool isHeif(const uint8_t* head, size_t size);
// The primary picture of the file open at `path`, its transformations applied.
std::optional<QImage> picture(const QString& path, int maxEdge);
// The Exif item of the primary picture as libexif reads it: "Exif\0\0" and the TIFF structure.
std::optional<QByteArray> exif(const QString& path);

} // namespace HeifReaders
