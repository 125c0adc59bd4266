#pragma once

#include <QString>

#include <optional>

// Whether an indexed folder's files are there to read. A disk or a network
// share mounted on a folder leaves that folder behind when it goes, empty (a
// mount point named in the file-system table, an offline share): read then,
// it would look emptied, and every row of the disk would go. What is mounted
// where is read from the system's tables: the mounts of now
// (/proc/self/mountinfo) and those it is told to make (/etc/fstab).
// Any thread.
namespace RootMount {
struct Tables {
    QString mounts = QStringLiteral("/proc/self/mountinfo");
    QString fileSystems = QStringLiteral("/etc/fstab");
};

// The mount point of the file system that holds `path` now: the deepest
// mount point at or above it. None when the folder is not there or the table
// cannot be read.
std::optional<QString> mountPointOf(const QString& path, const Tables& tables = {});

// Whether the folder at `path`, there now, lies on a file system outside the
// one it was read on (mounted at `indexedOn`, its mountPointOf() then), which
// is mounted there no more: the folder a disk or a share leaves behind, or
// the folder's files put on the outer file system since.
bool fellThrough(const QString& path, const std::optional<QString>& indexedOn, const Tables& tables = {});

// Whether the folder at `path` stands for a file system that is not mounted
// on it now: it fell through (above); or it is not there, and the file
// system it was read on, whose mount point lies at or above it, is mounted
// nowhere now (a disk whose mount point went with it); or it is there and
// the file-system table names it as a mount point and nothing is mounted on
// it. A folder on which another file system was mounted since is what is
// there now: not unmounted.
bool isUnmounted(const QString& path, const std::optional<QString>& indexedOn, const Tables& tables = {});
} // namespace RootMount
