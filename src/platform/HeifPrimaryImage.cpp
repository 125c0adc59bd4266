/*
 * Opens a HEIF file through libheif by the name the RegularFile gives, keeping its context and
 * primary image handle; any failed step gives none.
 */
#include "HeifPrimaryImage.h"

#include "RegularFile.h"

#include <QFile>

std::optional<HeifPrimaryImage> HeifPrimaryImage::open(const RegularFile& file)
{
    HeifPrimaryImage image;
    image.context.reset(heif_context_alloc());
    if (!image.context ||
        heif_context_read_from_file(image.context.get(), QFile::encodeName(file.procPath()).constData(), nullptr)
                .code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(image.context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        return std::nullopt;
    image.handle.reset(rawHandle);
    return image;
}
