#pragma once

#include <libheif/heif.h>

#include <memory>
#include <optional>

class RegularFile;

// The primary image of an open HEIF file. The handle is released before the
// context it was read from.
struct HeifPrimaryImage {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{nullptr, heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle{nullptr,
                                                                                     heif_image_handle_release};

    // None when libheif cannot read the file or it has no primary image.
    static std::optional<HeifPrimaryImage> open(const RegularFile& file);
};
