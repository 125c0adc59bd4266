// The media module, "ondrel-media.so": the readers of MediaReaders over
// FFmpeg and libheif, which only this module links.
#include "FFmpegReaders.h"
#include "HeifReaders.h"
#include "MediaReaders.h"

namespace {
// Forwards each MediaReaders call to the libheif or FFmpeg reader functions and holds no state of
// its own.
class LinkedReaders final : public MediaReaders {
public:
    bool isHeif(const uint8_t* head, size_t size) const override { return HeifReaders::isHeif(head, size); }
    std::optional<QImage> heif(const QString& path, int maxEdge) const override
    {
        return HeifReaders::picture(path, maxEdge);
    }
    std::optional<QByteArray> heifExif(const QString& path) const override { return HeifReaders::exif(path); }
    std::optional<QImage> videoFrame(const QString& path, int maxEdge,
                                     const ThumbnailReaders::VideoLimits& limits) const override
    {
        return FFmpegReaders::videoFrame(path, maxEdge, limits);
    }
    std::optional<MediaFacts> probe(int fd, int64_t size, const MediaProbe::Limits& limits) const override
    {
        return FFmpegReaders::probe(fd, size, limits);
    }
};
} // namespace

// The module's exported entry point. extern "C" keeps the symbol name unmangled. Every call
// returns the same function-local static instance, which is built on the first call.
extern "C" __attribute__((visibility("default"))) const MediaReaders* ondrel_media_readers()
{
    static const LinkedReaders readers;
    return &readers;
}
