/*
 * Reads camera attributes from a photo's EXIF. read opens the path as a RegularFile. For a HEIF
 * file it asks MediaReaders for the Exif item and hands those bytes to parse; any other file is
 * loaded by libexif through procPath. Both routes end in attributes, which fills each field
 * through text or number, and ExifPtr releases the libexif data with exif_data_unref on every
 * return.
 */
#include "PhotoMetadata.h"

#include "MediaReaders.h"
#include "RegularFile.h"

#include <QFile>

#include <libexif/exif-data.h>

#include <memory>

namespace {
using ExifPtr = std::unique_ptr<ExifData, decltype(&exif_data_unref)>;


// Only ASCII-format entries count. The bytes are cut at the first NUL and trimmed, and an empty
// result is absent.
std::optional<QString> text(ExifData* data, ExifTag tag)
{
    ExifEntry* entry = exif_data_get_entry(data, tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data || entry->size == 0)
        return std::nullopt;
    QByteArray bytes(reinterpret_cast<const char*>(entry->data), qsizetype(entry->size));
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    const QString value = QString::fromUtf8(bytes).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Reads only the first component, e.g. a RATIONAL of 28/10 gives 2.8; formats other than the six
// handled below are absent.
std::optional<double> number(ExifData* data, ExifTag tag)
{
    ExifEntry* entry = exif_data_get_entry(data, tag);
    if (!entry || !entry->data || entry->components == 0)
        return std::nullopt;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    const unsigned size = exif_format_get_size(entry->format);
    // A size of 0 means a format libexif does not know; a smaller entry would not hold even one
    // value.
    if (size == 0 || entry->size < size)
        return std::nullopt;
    switch (entry->format) {
    case EXIF_FORMAT_RATIONAL: {
        const ExifRational r = exif_get_rational(entry->data, order);
        // A zero denominator makes the value absent rather than infinite or NaN.
        if (r.denominator == 0)
            return std::nullopt;
        return double(r.numerator) / double(r.denominator);
    }
    case EXIF_FORMAT_SRATIONAL: {
        const ExifSRational r = exif_get_srational(entry->data, order);
        if (r.denominator == 0)
            return std::nullopt;
        return double(r.numerator) / double(r.denominator);
    }
    case EXIF_FORMAT_SHORT:
        return double(exif_get_short(entry->data, order));
    case EXIF_FORMAT_SSHORT:
        return double(exif_get_sshort(entry->data, order));
    case EXIF_FORMAT_LONG:
        return double(exif_get_long(entry->data, order));
    case EXIF_FORMAT_SLONG:
        return double(exif_get_slong(entry->data, order));
    default:
        return std::nullopt;
    }
}

CameraAttributes attributes(ExifData* data)
{
    CameraAttributes a;
    // A null pointer here, from libexif failing to read the data, leaves every attribute absent.
    if (!data)
        return a;
    a.make = text(data, EXIF_TAG_MAKE);
    a.model = text(data, EXIF_TAG_MODEL);
    a.lensModel = text(data, EXIF_TAG_LENS_MODEL);
    a.focalLength = number(data, EXIF_TAG_FOCAL_LENGTH);
    a.fNumber = number(data, EXIF_TAG_FNUMBER);
    a.exposureTime = number(data, EXIF_TAG_EXPOSURE_TIME);
    a.isoSpeed = number(data, EXIF_TAG_ISO_SPEED_RATINGS);
    return a;
}

// The Exif item of a HEIF image as libexif reads it: "Exif\0\0" and the TIFF structure.
std::optional<QByteArray> heifExif(const RegularFile& file)
{
    const MediaReaders* readers = MediaReaders::get();
    // Without a MediaReaders instance no Exif item is read, and the photo has no attributes.
    return readers ? readers->heifExif(file.procPath()) : std::nullopt;
}
} // namespace

CameraAttributes PhotoMetadata::parse(const QByteArray& exif)
{
    if (exif.isEmpty())
        return {};
    const ExifPtr data(exif_data_new_from_data(reinterpret_cast<const unsigned char*>(exif.constData()),
                                               unsigned(exif.size())),
                       exif_data_unref);
    return attributes(data.get());
}

CameraAttributes PhotoMetadata::read(const QString& path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return {};
    // HEIF files take the path through MediaReaders; every other file is handed to libexif
    // directly.
    if (MediaReaders::isHeifFile(*file)) {
        const std::optional<QByteArray> exif = heifExif(*file);
        return exif ? parse(*exif) : CameraAttributes{};
    }
    const ExifPtr data(exif_data_new_from_file(QFile::encodeName(file->procPath()).constData()),
                       exif_data_unref);
    return attributes(data.get());
}
