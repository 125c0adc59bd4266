#pragma once

#include "index/FileRecord.h"

#include <QList>
#include <QString>

#include <cstdint>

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

// The ids of `files`, in their order.
inline QList<int64_t> idsOf(const QList<FileRecord>& files)
{
    QList<int64_t> ids;
    for (const FileRecord& f : files)
        ids.append(f.id);
    return ids;
}
