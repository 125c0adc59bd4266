#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <QString>

// What a sound or movie file's headers say.
struct MediaFacts {
    std::optional<double> duration;
    std::optional<int64_t> width;
    std::optional<int64_t> height;

    bool operator==(const MediaFacts&) const = default;
};

// Reads the headers of audio and video files through libavformat (in the
// media module, MediaReaders): a bounded number of bytes, a deadline, and no
// decoding beyond what stream parameters need. A recording whose header holds
// no length (written as it was made, as browsers record) gets the end of its
// last packets, looked for near the end of the file. Its log is silenced: a
// damaged file is not news.
namespace MediaProbe {
struct Limits {
    std::chrono::milliseconds deadline{3000};
    // Bytes the demuxer may read in all, seeks included.
    int64_t maxBytesRead = 16 * 1024 * 1024;
};

// None when the file is not a media file libavformat knows, or when a limit
// was reached before the headers were read.
std::optional<MediaFacts> probe(const QString& path, const Limits& limits);
inline std::optional<MediaFacts> probe(const QString& path)
{
    return probe(path, Limits{});
}
} // namespace MediaProbe
