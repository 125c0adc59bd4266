#include "ImageReading.h"

#include "RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>

// jpeglib.h wants FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace {
// A QFile over the regular file's descriptor: the reader sees only what was
// checked, never a link or a FIFO put in its place.
struct OpenedPicture {
    RegularFile file;
    QFile device;
    explicit OpenedPicture(RegularFile opened) : file(std::move(opened)) {}
};

std::unique_ptr<OpenedPicture> openPicture(const QString& path)
{
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return nullptr;
    auto picture = std::make_unique<OpenedPicture>(std::move(*file));
    if (!picture->device.open(picture->file.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return nullptr;
    return picture;
}

std::optional<QImage> decode(QIODevice* device, int maxEdge, bool grey = false)
{
    // A process-wide setting of Qt's readers: set it once.
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(ImageReading::kAllocationLimitMB); });
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && int64_t(size.width()) * int64_t(size.height()) > ImageReading::kMaxPixels)
        return std::nullopt;
    if (size.isValid() && maxEdge > 0 && std::max(size.width(), size.height()) > maxEdge &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // Readers that can (JPEG) decode straight to the smaller size.
        QSize scaled = size.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio);
        scaled = scaled.expandedTo(QSize(1, 1));
        // A rotated picture is scaled before it is turned: the box is square.
        reader.setScaledSize(scaled);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (grey) {
        // Before scaling: a grey picture is a quarter of the pixels to scale.
        image = ImageReading::toGrey(image);
        if (image.isNull())
            return std::nullopt;
    }
    if (maxEdge > 0 && std::max(image.width(), image.height()) > maxEdge)
        image = image.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<QImage> decodeBytes(const QByteArray& data, int maxEdge, bool grey)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(&buffer, maxEdge, grey);
}

// Whole files are read into memory for the decoders below; larger ones are
// left to Qt's readers, which read as they go.
constexpr int64_t kLargestReadWhole = 256LL * 1024 * 1024;

enum class Outcome { Decoded, Refused, NotHandled };

// Qt's readers tell a picture's orientation from its header alone.
QImageIOHandler::Transformations orientationOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImageIOHandler::TransformationNone;
    QImageReader reader(&buffer);
    return reader.transformation();
}

bool turned(QImageIOHandler::Transformations orientation)
{
    return orientation & QImageIOHandler::TransformationRotate90;
}

bool fitsAllocationLimit(int64_t width, int64_t height)
{
    return width * height <= int64_t(ImageReading::kAllocationLimitMB) * 1024 * 1024;
}

int64_t eighthsOf(int64_t side, int eighths)
{
    return (side * eighths + 7) / 8;
}

// How many eighths of its size a JPEG of `size` (upright) decodes at: as few
// as keep it `shrinkableToHeight` tall, or `maxEdge` long when that is fewer.
// Only halvings: libjpeg-turbo's vector code does those alone, and a picture
// shrunk by other fractions, then scaled again by recognition, loses words.
int eighthsFor(QSize size, int maxEdge, int shrinkableToHeight)
{
    int eighths = 8;
    if (shrinkableToHeight > 0) {
        while (eighths > 1 && eighthsOf(size.height(), eighths / 2) >= shrinkableToHeight)
            eighths /= 2;
    }
    const int longest = std::max(size.width(), size.height());
    if (maxEdge > 0) {
        while (eighths > 1 && eighthsOf(longest, eighths / 2) >= maxEdge)
            eighths /= 2;
    }
    return eighths;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    // Stray bytes between segments are common and harmless; a file that
    // ends early would be read with a grey end instead of its picture.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Told by libjpeg as it decodes, between rows and between the scans of a
// progressive picture.
struct JpegWatch {
    jpeg_progress_mgr progress;
    const CancellationToken* stop;
};

void jpegLooked(j_common_ptr info)
{
    if (reinterpret_cast<JpegWatch*>(info->progress)->stop->isCancelled())
        jpegFailed(info);
}

// Damaged data is read as Qt's reader reads it, the missing part filled in.
void jpegQuiet(j_common_ptr, int) {}

// A decompressor not yet made, whose errors jump back to `errors.jump` and
// whose warnings go to `message`.
void reportTo(jpeg_decompress_struct& info, JpegErrors& errors, void (*message)(j_common_ptr, int))
{
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = message;
}

// Only the brightness of the picture is decoded, at the eighths chosen: the
// colour planes are never transformed or upsampled. Nothing between setjmp
// and its end has a destructor to skip.
Outcome decodeJpeg(const QByteArray& bytes, QImageIOHandler::Transformations orientation, int maxEdge,
                   int shrinkableToHeight, ImageReading::GreyPicture& picture)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    reportTo(info, errors, jpegMessage);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return Outcome::Refused;
    }
    jpeg_create_decompress(&info);
    // libjpeg has no backing store: past this it fails instead of allocating.
    info.mem->max_memory_to_use = long(ImageReading::kAllocationLimitMB) * 1024 * 1024;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
        info.jpeg_color_space != JCS_RGB) {
        // CMYK and YCCK: no brightness plane of their own.
        jpeg_destroy_decompress(&info);
        return Outcome::NotHandled;
    }
    if (int64_t(info.image_width) * int64_t(info.image_height) > ImageReading::kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return Outcome::Refused;
    }
    QSize size(int(info.image_width), int(info.image_height));
    if (turned(orientation))
        size.transpose();
    picture.fullSize = size;
    if (maxEdge > 0 && std::max(size.width(), size.height()) > maxEdge)
        picture.fullSize = size.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    info.out_color_space = JCS_GRAYSCALE;
    info.dct_method = JDCT_ISLOW;
    info.scale_num = unsigned(eighthsFor(size, maxEdge, shrinkableToHeight));
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    if (!fitsAllocationLimit(info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return Outcome::Refused;
    }
    picture.image = QImage(int(info.output_width), int(info.output_height), QImage::Format_Grayscale8);
    if (picture.image.isNull()) {
        jpeg_destroy_decompress(&info);
        return Outcome::Refused;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.image.scanLine(int(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            jpegFailed(reinterpret_cast<j_common_ptr>(&info));
    }
    jpeg_destroy_decompress(&info);
    return Outcome::Decoded;
}

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngRead(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->offset)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

[[noreturn]] void pngFailed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

inline uchar greyOf(uint red, uint green, uint blue)
{
    return uchar((red * 77 + green * 150 + blue * 29 + 128) >> 8);
}

// Decoded row by row, eight bits a channel, transparency dropped, colour rows
// turned grey as they come. Interlaced pictures are left to Qt's reader.
Outcome decodePng(const QByteArray& bytes, ImageReading::GreyPicture& picture)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    if (!png)
        return Outcome::Refused;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Outcome::Refused;
    }
    PngSource source{reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()), 0};
    png_bytep volatile row = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_free(png, row);
        png_destroy_read_struct(&png, &info, nullptr);
        return Outcome::Refused;
    }
    png_set_read_fn(png, &source, pngRead);
    // The chunks' own checksums already guard the compressed data; checking
    // it again once inflated costs a sixth of the decoding.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Outcome::NotHandled;
    }
    if (int64_t(width) * int64_t(height) > ImageReading::kMaxPixels || !fitsAllocationLimit(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Outcome::Refused;
    }
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 1 && channels != 3)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Outcome::NotHandled;
    }
    picture.image = QImage(int(width), int(height), QImage::Format_Grayscale8);
    if (picture.image.isNull()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Outcome::Refused;
    }
    if (channels == 3)
        row = static_cast<png_bytep>(png_malloc(png, png_get_rowbytes(png, info)));
    for (png_uint_32 y = 0; y < height; ++y) {
        uchar* grey = picture.image.scanLine(int(y));
        if (channels == 1) {
            png_read_row(png, grey, nullptr);
            continue;
        }
        png_read_row(png, row, nullptr);
        const png_bytep rgb = row;
        for (png_uint_32 x = 0; x < width; ++x)
            grey[x] = greyOf(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
    }
    png_free(png, row);
    row = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    picture.fullSize = picture.image.size();
    return Outcome::Decoded;
}

// The decoders of this file for the pictures they know, with the picture
// then turned upright and fitted to `maxEdge`.
Outcome decodeGrey(const QByteArray& bytes, int maxEdge, int shrinkableToHeight,
                   ImageReading::GreyPicture& picture)
{
    const bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
    const bool png =
        bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) == 0;
    if (!jpeg && !png)
        return Outcome::NotHandled;
    const QImageIOHandler::Transformations orientation = orientationOf(bytes);
    const Outcome outcome = jpeg ? decodeJpeg(bytes, orientation, maxEdge, shrinkableToHeight, picture)
                                 : decodePng(bytes, picture);
    if (outcome != Outcome::Decoded)
        return outcome;
    QImage& image = picture.image;
    if (maxEdge > 0 && std::max(image.width(), image.height()) > maxEdge)
        image = image.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = ImageReading::upright(std::move(image), orientation);
    if (png) {
        if (turned(orientation))
            picture.fullSize.transpose();
        if (maxEdge > 0 && std::max(picture.fullSize.width(), picture.fullSize.height()) > maxEdge)
            picture.fullSize = picture.fullSize.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio);
    }
    return image.isNull() ? Outcome::Refused : Outcome::Decoded;
}
} // namespace

std::optional<QImage> ImageReading::stoppableJpeg(const QByteArray& bytes, QSize scaledSize,
                                                  const CancellationToken& stop, bool* handled)
{
    *handled = true;
    if (scaledSize.isEmpty())
        return std::nullopt;
    jpeg_decompress_struct info;
    JpegErrors errors;
    reportTo(info, errors, jpegQuiet);
    JpegWatch watch{};
    watch.progress.progress_monitor = jpegLooked;
    watch.stop = &stop;
    // Made before setjmp: a jump back leaves it as it was.
    QImage image;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    info.progress = &watch.progress;
    // As Qt's reader allows, with room for libjpeg's own rows.
    info.mem->max_memory_to_use = 2L * kAllocationLimitMB * 1024 * 1024;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey && info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB) {
        jpeg_destroy_decompress(&info);
        *handled = false;
        return std::nullopt;
    }
    if (info.image_width == 0 || info.image_height == 0 ||
        int64_t(info.image_width) * int64_t(info.image_height) > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    // The eighths Qt's reader decodes at: as few as keep the picture at
    // least as large as asked, then scaled smoothly to the size asked.
    const double shrink = std::min(double(info.image_width) / scaledSize.width(),
                                   double(info.image_height) / scaledSize.height());
    info.scale_num = unsigned(std::clamp(int(std::ceil(8 / shrink)), 1, 8));
    info.scale_denom = 8;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&info);
    image = QImage(int(info.output_width), int(info.output_height),
                   grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        jpegFailed(reinterpret_cast<j_common_ptr>(&info));
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            jpegFailed(reinterpret_cast<j_common_ptr>(&info));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (stop.isCancelled())
        return std::nullopt;
    if (image.size() != scaledSize)
        image = image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// As Qt's readers apply it: mirrored first, then turned.
QImage ImageReading::upright(QImage image, QImageIOHandler::Transformations orientation)
{
    if (orientation == QImageIOHandler::TransformationNone)
        return image;
    if (orientation & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = std::move(image).mirrored(orientation & QImageIOHandler::TransformationMirror,
                                          orientation & QImageIOHandler::TransformationFlip);
    if (orientation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

std::optional<QSize> ImageReading::pixelSize(const QString& path)
{
    std::unique_ptr<OpenedPicture> picture = openPicture(path);
    if (!picture)
        return std::nullopt;
    QImageReader reader(&picture->device);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QImage> ImageReading::thumbnail(const QString& path, int maxEdge)
{
    std::unique_ptr<OpenedPicture> picture = openPicture(path);
    if (!picture)
        return std::nullopt;
    return decode(&picture->device, maxEdge);
}

std::optional<QImage> ImageReading::thumbnail(const QByteArray& data, int maxEdge)
{
    return decodeBytes(data, maxEdge, false);
}

std::optional<ImageReading::GreyPicture> ImageReading::greyThumbnail(const QString& path, int maxEdge,
                                                                     int shrinkableToHeight)
{
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    if (file->size() <= kLargestReadWhole) {
        const std::optional<QByteArray> bytes = file->read(0, file->size());
        if (!bytes)
            return std::nullopt;
        GreyPicture picture;
        switch (decodeGrey(*bytes, maxEdge, shrinkableToHeight, picture)) {
        case Outcome::Decoded:
            return picture;
        case Outcome::Refused:
            return std::nullopt;
        case Outcome::NotHandled:
            break;
        }
        std::optional<QImage> image = decodeBytes(*bytes, maxEdge, true);
        if (!image)
            return std::nullopt;
        return GreyPicture{*image, image->size()};
    }
    OpenedPicture picture(std::move(*file));
    if (!picture.device.open(picture.file.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    std::optional<QImage> image = decode(&picture.device, maxEdge, true);
    if (!image)
        return std::nullopt;
    return GreyPicture{*image, image->size()};
}

QImage ImageReading::toGrey(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Invalid:
        return {};
    case QImage::Format_Grayscale8:
        return image;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Indexed8:
        break;
    default:
        return toGrey(image.convertToFormat(QImage::Format_ARGB32));
    }
    QImage grey(image.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    uchar palette[256] = {};
    if (image.format() == QImage::Format_Indexed8) {
        const QList<QRgb> colours = image.colorTable();
        for (qsizetype i = 0; i < std::min<qsizetype>(colours.size(), 256); ++i)
            palette[i] = greyOf(qRed(colours[i]), qGreen(colours[i]), qBlue(colours[i]));
    }
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        uchar* out = grey.scanLine(y);
        switch (image.format()) {
        case QImage::Format_Grayscale16: {
            const auto* in = reinterpret_cast<const quint16*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = uchar(in[x] >> 8);
            break;
        }
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied: {
            const auto* in = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = greyOf(in[x].red() >> 8, in[x].green() >> 8, in[x].blue() >> 8);
            break;
        }
        case QImage::Format_Indexed8: {
            const uchar* in = image.constScanLine(y);
            for (int x = 0; x < width; ++x)
                out[x] = palette[in[x]];
            break;
        }
        default: {
            const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = greyOf(qRed(in[x]), qGreen(in[x]), qBlue(in[x]));
            break;
        }
        }
    }
    return grey;
}
