#pragma once

#include "index/FileRecord.h"

#include <QString>

// The texts of a file's grid tile (FileTile.qml draws it).
namespace FileTile {
// The caption under the tile's name: "4032×3024 · 2.1 MB" for a picture with
// recorded dimensions, "1:05 · 3.4 MB" for a song or movie with a duration,
// else the size alone.
QString detail(const FileRecord& file);
} // namespace FileTile
