#pragma once

#include "DuplicateGroup.h"

#include "index/FileRecord.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

// The names of one file (hard links, or one folder indexed by two paths)
// are one file to both passes: one name stands for it in a group and the
// others go with it. Shared by the duplicate passes; not for other callers.
namespace FileNames {

// Which file a path names: its device and inode.
using FileIdentity = std::pair<uint64_t, uint64_t>;
// A file with the number of names it has.
struct Identity {
    FileIdentity file;
    uint64_t links = 1;
};
// None when the path cannot be looked at or is no regular file; such a file
// counts as a file of its own with that one name.
std::optional<Identity> identityOf(const QString& path);

// The names beyond `listed` a file has: those the library does not hold, or
// could not look at.
int64_t namesElsewhere(const std::optional<Identity>& identity, qsizetype listed);

struct Member {
    FileRecord file;
    std::optional<Identity> identity;
};
struct OneNameEach {
    QList<FileRecord> files;
    QMap<int64_t, DuplicateGroup::Names> names;
};
// One member per file: the names of one inode are one file, the keeper rule
// picks the name that stands for it, and the others go with it.
// First-appearance order.
OneNameEach oneNamePerFile(const QList<Member>& members, const QString& downloads);

} // namespace FileNames
