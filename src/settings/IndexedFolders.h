#pragma once

#include <QString>
#include <QStringList>

// The rule for adding chosen folders to the indexed folders.
namespace IndexedFolders {
// `current` followed by each folder of `chosen` that is not already covered:
// a folder listed already, or inside a listed one, or chosen twice, is added
// once at most. Paths are compared cleaned ("/a/b/" and "/a//b" are "/a/b");
// relative or empty paths are left out. `current` stays as it is.
QStringList adding(const QStringList& current, const QStringList& chosen);
// Whether `path` is `folder` or lies inside it (at a path boundary).
bool covers(const QString& folder, const QString& path);
} // namespace IndexedFolders
