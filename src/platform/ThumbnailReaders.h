#pragma once

#include "Cancellation.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

// Small pictures of a file's content, for thumbnails: pictures through Qt's
// image readers (HEIF and AVIF through libheif), the first page of a PDF
// through poppler and a frame of a movie through FFmpeg. libheif and FFmpeg
// are reached through the media module (MediaReaders), loaded at the first
// HEIF picture or movie. Each decodes no
// larger than asked, refuses a source that claims more pixels than a bound,
// and gives none, quietly, for a file it cannot read. Any thread; calls are
// independent of each other.
namespace ThumbnailReaders {

// A header may claim at most this many pixels; a tiny file can claim
// 60,000 × 60,000 and ask for gigabytes.
inline constexpr int64_t kMaxSourcePixels = 200LL * 1000 * 1000;
// Formats that must decode in full before they can be scaled (PNG, HEIF, a
// movie frame) get this lower bound: the full picture is held in memory.
inline constexpr int64_t kMaxFullDecodePixels = 64LL * 1000 * 1000;
// The longest edge any reader returns, whatever it is asked.
inline constexpr int kMaxEdge = 4096;

// The picture at `path` with its stored orientation applied, decoded with its
// longest side at most `maxEdge` pixels (never enlarged).
std::optional<QImage> picture(const QString& path, int maxEdge);
// The same, read no further once `stop` is cancelled: the decoding ends at
// the reader's next read of the file (a JPEG's between two rows), and gives none. Only the scaling of a
// picture already read whole still runs to its end.
std::optional<QImage> picture(const QString& path, int maxEdge, const CancellationToken& stop);

// Whether the file starts like a HEIF or AVIF picture that libheif reads.
bool isHeif(const QString& path);
// The primary picture of a HEIF or AVIF file, its transformations applied.
std::optional<QImage> heif(const QString& path, int maxEdge);

// A page of a PDF drawn on white; none for a locked or broken file or a page
// it does not have. Poppler cannot be stopped while it parses: the app asks
// for pages in a helper process (IsolatedExtractor), never in its own.
std::optional<QImage> pdfPage(const QString& path, int pageIndex, int maxEdge);

struct VideoLimits {
    std::chrono::milliseconds deadline{4000};
    // Packets read before giving up on a stream that yields no picture.
    int maxPackets = 600;
};
// A frame from about a tenth into the movie (at most 10 s in), its pixel
// aspect and rotation applied; the cover picture for a file that has one.
std::optional<QImage> videoFrame(const QString& path, int maxEdge, const VideoLimits& limits);
inline std::optional<QImage> videoFrame(const QString& path, int maxEdge)
{
    return videoFrame(path, maxEdge, VideoLimits{});
}

} // namespace ThumbnailReaders
