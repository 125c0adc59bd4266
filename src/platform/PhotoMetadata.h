#pragma once

#include <QString>

#include <optional>

// What a photo's EXIF block says about the camera that took it. Every value
// is as the file holds it, each absent when the file does not say it or says
// it in a form that cannot be read (a rational over 0, text of another type).
struct CameraAttributes {
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> lensModel;
    std::optional<double> focalLength; // millimetres
    std::optional<double> fNumber;
    std::optional<double> exposureTime; // seconds
    std::optional<double> isoSpeed;

    bool operator==(const CameraAttributes& other) const = default;
};

namespace PhotoMetadata {
// The camera attributes of a JPEG (or another file that libexif reads) or
// of a HEIC/HEIF image's Exif item. A file without EXIF, unreadable or not a
// regular file gives all absent; never throws.
CameraAttributes read(const QString& path);
// The attributes of a raw EXIF block ("Exif\0\0" and a TIFF structure, or a
// JPEG stream holding one).
CameraAttributes parse(const QByteArray& exif);
} // namespace PhotoMetadata
