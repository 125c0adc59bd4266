#pragma once

#include "index/FileRecord.h"

#include <QString>

// A row for the file at `path`, named as the scanner names files: the last
// part of the path, and its lower-case extension (none without a dot). Dates
// and the rest are left for the test to set.
inline FileRecord recordAt(const QString& path, FileKind kind, int64_t size)
{
    FileRecord r;
    r.path = path;
    r.name = path.section(QLatin1Char('/'), -1);
    r.ext = r.name.contains(QLatin1Char('.')) ? r.name.section(QLatin1Char('.'), -1).toLower() : QString();
    r.kind = kind;
    r.size = size;
    return r;
}
