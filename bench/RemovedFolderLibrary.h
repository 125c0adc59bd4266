#pragma once

#include <QString>

#include <cstdint>

// The library both sweep benchmarks open: a listed folder of a few hundred
// files and a removed one of `removedFiles`, each file with a few passages of
// made-up prose (every passage holds "quarterly", the word they search for).
// Neither folder need be on disk: a listed folder that is missing keeps its
// rows unread, so nothing but the opening and the sweep writes to the library.
namespace RemovedFolderLibrary {

inline constexpr int listedFiles = 300;
inline constexpr int passagesPerFile = 3;

// The library at `path`, made through the store's own API unless a complete
// one is already there.
void make(const QString& path, int64_t removedFiles, const QString& listed, const QString& removed);

} // namespace RemovedFolderLibrary
