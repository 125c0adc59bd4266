#pragma once

#include "MediaProbe.h"
#include "ThumbnailReaders.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

// Movies and sound through FFmpeg, in the media module (MediaReaders):
// the frame of a movie for its thumbnail, and what its headers say. FFmpeg's
// log is silenced: a damaged file is not news.
namespace FFmpegReaders {

// ThumbnailReaders::videoFrame of the file open at `path`.
std::optional<QImage> videoFrame(const QString& path, int maxEdge, const ThumbnailReaders::VideoLimits& limits);
// MediaProbe::probe of the open file `fd` of `size` bytes.
std::optional<MediaFacts> probe(int fd, int64_t size, const MediaProbe::Limits& limits);

} // namespace FFmpegReaders
