/*
 * Opens the path as a regular file and passes its descriptor and size to the media module's probe.
 */
#include "MediaProbe.h"

#include "MediaReaders.h"
#include "RegularFile.h"

std::optional<MediaFacts> MediaProbe::probe(const QString& path, const Limits& limits)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    const MediaReaders* readers = file ? MediaReaders::get() : nullptr;
    if (!readers)
        return std::nullopt;
    return readers->probe(file->fd(), file->size(), limits);
}
