/*
 * Reads HEIF files through libheif. `isHeif` tells them by their first bytes; `picture` decodes
 * the primary image to RGBA within a pixel budget and fits it to a size limit; `exif` takes the
 * primary image's Exif item and rebuilds it as a JPEG-style Exif block. Each reader opens the file
 * anew through PrimaryImage, which frees the handle before the context because members are
 * destroyed in reverse order.
 */
#include "HeifReaders.h"

#include "PictureBounds.h"

#include <QFile>

#include <libheif/heif.h>

#include <memory>

namespace {
using PictureBounds::pixelsWithin;

// The HEIF Exif item begins with the offset of the TIFF header after it.
constexpr qsizetype kHeifOffsetBytes = 4;
// No photo's Exif item is larger than this; a bigger one is not read.
constexpr size_t kMaxExifBytes = 4 * 1024 * 1024;

// The primary image of an open HEIF file. The handle is released before the
// context it was read from.
struct PrimaryImage {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{nullptr, heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle{nullptr,
                                                                                     heif_image_handle_release};

    // None when libheif cannot read the file or it has no primary image.
    static std::optional<PrimaryImage> open(const QString& path)
    {
        PrimaryImage image;
        image.context.reset(heif_context_alloc());
        if (!image.context ||
            heif_context_read_from_file(image.context.get(), QFile::encodeName(path).constData(), nullptr).code !=
                heif_error_Ok)
            return std::nullopt;
        heif_image_handle* rawHandle = nullptr;
        if (heif_context_get_primary_image_handle(image.context.get(), &rawHandle).code != heif_error_Ok ||
            !rawHandle)
            return std::nullopt;
        image.handle.reset(rawHandle);
        return image;
    }
};
} // namespace

namespace HeifReaders {

bool isHeif(const uint8_t* head, size_t size)
{
    // libheif needs at least 12 bytes to judge a file type, so fewer bytes are taken as no HEIF.
    return size >= 12 && heif_check_filetype(head, int(size)) == heif_filetype_yes_supported;
}

std::optional<QImage> picture(const QString& path, int maxEdge)
{
    const std::optional<PrimaryImage> heifImage = PrimaryImage::open(path);
    if (!heifImage)
        return std::nullopt;
    const auto& handle = heifImage->handle;
    // The size is checked before decoding, so an oversized picture costs no decode.
    if (!pixelsWithin(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()),
                      ThumbnailReaders::kMaxFullDecodePixels))
        return std::nullopt;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
                .code != heif_error_Ok ||
        !rawImage)
        return std::nullopt;
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> decoded(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    // The decoded size is checked again, since it is the size the QImage below is laid over.
    if (!plane || stride <= 0 || !pixelsWithin(width, height, ThumbnailReaders::kMaxFullDecodePixels))
        return std::nullopt;
    // This QImage borrows the plane owned by `decoded`, which is released on return.
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    QImage image = PictureBounds::fitted(view, maxEdge);
    // When fitted hands back the borrowed pixels unchanged, a deep copy keeps them alive after
    // `decoded` goes.
    if (image.constBits() == view.constBits())
        image = view.copy();
    return image;
}

std::optional<QByteArray> exif(const QString& path)
{
    const std::optional<PrimaryImage> image = PrimaryImage::open(path);
    if (!image)
        return std::nullopt;
    const auto& handle = image->handle;
    heif_item_id id = 0;
    // Only the first Exif item is taken.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) < 1)
        return std::nullopt;
    const size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
    if (size <= size_t(kHeifOffsetBytes) || size > kMaxExifBytes)
        return std::nullopt;
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    // The offset is big-endian; with size 100 and offset 6, the TIFF data is the 90 bytes from
    // byte 10 on.
    const uint32_t offset = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                            (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    // An offset that reaches the block's end would leave no TIFF data.
    if (offset >= size - kHeifOffsetBytes)
        return std::nullopt;
    // The prefix makes the result begin the way a JPEG's Exif segment payload does.
    return QByteArray("Exif\0\0", 6) + block.mid(kHeifOffsetBytes + qsizetype(offset));
}

} // namespace HeifReaders
