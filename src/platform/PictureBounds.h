#pragma once

#include "ThumbnailReaders.h"

#include <QImage>

#include <algorithm>
#include <cstdint>

// The bounds every picture reader keeps, in the program and in the media module alike.
namespace PictureBounds {

inline int boundedEdge(int maxEdge)
{
    return std::clamp(maxEdge, 1, ThumbnailReaders::kMaxEdge);
}

inline bool pixelsWithin(int64_t width, int64_t height, int64_t bound)
{
    return width > 0 && height > 0 && width <= bound && height <= bound && width * height <= bound;
}

// `image` with its longest side at most `maxEdge`, never enlarged.
inline QImage fitted(const QImage& image, int maxEdge)
{
    if (std::max(image.width(), image.height()) <= maxEdge)
        return image;
    return image.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace PictureBounds
