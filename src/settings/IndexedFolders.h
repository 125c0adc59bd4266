#pragma once

#include <QString>
#include <QStringList>

// The rule for adding chosen folders to the indexed folders, wherever the
// person picks them (the first-run sheet, the settings window).
namespace IndexedFolders {
// The folders of `chosen` that are not covered yet, in the order chosen: a
// folder listed in `current`, inside a listed one, or chosen twice (also one
// inside a folder chosen just before it) is left out. Paths are compared
// cleaned ("/a/b/" and "/a//b" are "/a/b") and, where they exist, by where
// their symbolic links lead; relative or empty paths are not folders to index.
QStringList added(const QStringList& current, const QStringList& chosen);
// `current` followed by `added(current, chosen)`; `current` stays as it is.
QStringList adding(const QStringList& current, const QStringList& chosen);
// The folders to index as a list given them, each once: a relative path
// taken from the working folder, every path cleaned, and a folder written
// twice (another spelling, a symbolic link to it) kept where it comes first.
// A folder inside another stays: it is a folder of its own. Empty paths go.
QStringList listed(const QStringList& folders);
} // namespace IndexedFolders
