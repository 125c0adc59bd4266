#pragma once

#include "FileKind.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// What a file's headers tell without the file being read whole: the pixel
// size of a picture or movie, the length of a sound or movie, the pages of a PDF.
struct HeaderFacts {
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<double> duration;
    std::optional<int64_t> pages;

    bool operator==(const HeaderFacts&) const = default;
};

// The kind of a file named as `named` whose headers tell `facts`: a movie
// file that holds sound alone (a voice recorded as WebM) is a sound.
inline FileKind kindTold(FileKind named, const HeaderFacts& facts)
{
    if (named == FileKind::Video && facts.duration && !facts.width && !facts.height)
        return FileKind::Audio;
    return named;
}

// A file whose headers are to be read.
struct HeaderRequest {
    QString path;
    FileKind kind = FileKind::Other;
    bool isPDF = false;

    bool operator==(const HeaderRequest&) const = default;
};

// The headers a file had when it was last recorded, and what tells that
// version of the file from another: its size, its modification time and its
// inode change time. The change time moves with every change of the inode and
// is new for each new inode, so a file replaced in place never passes for the
// one recorded, whatever its size and modification time.
struct RecordedHeaders {
    int64_t size = 0;
    // Seconds since 1970; none when unknown.
    std::optional<double> modified;
    std::optional<double> changed;
    HeaderFacts headers;
};

// The recorded headers of those of `paths` that have any.
using HeaderLookup = std::function<QHash<QString, RecordedHeaders>(const QStringList& paths)>;
