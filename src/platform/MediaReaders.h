#pragma once

#include "MediaProbe.h"
#include "ThumbnailReaders.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

class RegularFile;

// The readers of movies and sound (FFmpeg) and of HEIF and AVIF pictures
// (libheif). They live in the module "ondrel-media.so", loaded at the first
// call that needs one (see ModuleLoader). Each reads a file its caller has
// opened: by the path of the open descriptor (RegularFile::procPath) or by
// the descriptor itself. Any thread.
class MediaReaders {
public:
    // The readers, the module loaded at the first call; none when it cannot be loaded.
    static const MediaReaders* get();
    // Whether the open `file` is a HEIF or AVIF picture libheif reads. Only a
    // file that starts with the "ftyp" box of every ISO media file needs the
    // module to tell: a JPEG or PNG loads nothing.
    static bool isHeifFile(const RegularFile& file);

    // Whether `head` starts a HEIF or AVIF picture libheif reads.
    virtual bool isHeif(const uint8_t* head, size_t size) const = 0;
    // The primary picture, its transformations applied, longest side at most `maxEdge`.
    virtual std::optional<QImage> heif(const QString& path, int maxEdge) const = 0;
    // The Exif item of the primary picture as libexif reads it: "Exif\0\0" and the TIFF structure.
    virtual std::optional<QByteArray> heifExif(const QString& path) const = 0;
    // ThumbnailReaders::videoFrame.
    virtual std::optional<QImage> videoFrame(const QString& path, int maxEdge,
                                             const ThumbnailReaders::VideoLimits& limits) const = 0;
    // MediaProbe::probe of the open file `fd` of `size` bytes.
    virtual std::optional<MediaFacts> probe(int fd, int64_t size, const MediaProbe::Limits& limits) const = 0;

protected:
    ~MediaReaders() = default;
};
