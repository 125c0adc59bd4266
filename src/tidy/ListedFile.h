#pragma once

#include "index/FileRecord.h"
#include "platform/FileStatus.h"

#include <QDateTime>
#include <QHash>

#include <cstdint>
#include <optional>
#include <utility>

// Whether what stands at a file's path now is still the file that was
// listed or checked. Moving anything else to the Trash would take what the
// user never chose: another file saved under the name, a folder put there, or
// the only copy left of something.
namespace ListedFile {

// The time the file system keeps and the time the library recorded agree to
// the millisecond the library keeps (a missing recorded time agrees with any).
bool sameTime(const FileTime& time, const std::optional<QDateTime>& recorded);

// The item is of the record's type (a folder for a package, a regular file
// otherwise), size and modification time. A package's recorded size is what
// its whole tree takes, which only a walk could tell again; its type and time
// stand for it.
bool matches(const FileStatus& status, const FileRecord& listed);

// The same item, unchanged: of one type, on the same device and inode, with
// the same change time and birth time, and for a regular file of the same
// size and modification time. Any program can put a modification time back
// (`touch -r`), none the change time, which every write, rename, link and
// time set moves on; a file deleted and written again under its name may be
// handed the old inode number, never the old birth time where the file
// system keeps one. (A folder's size and time move with what it holds;
// `matches` judges a package by its time as recorded.)
bool sameFile(const FileStatus& now, const FileStatus& then);

// The moves one action has made so far. Moving a name sets the change time
// of its file, which the file's other names share: a file whose names all go
// in one action must not look changed once its first name went. What the
// moved item is right after its move stands in for what was checked.
class OwnMoves {
public:
    // A name the action moved is now `after` (in the Trash).
    void moved(const FileStatus& after);
    // `sameFile`, with the change time the action's own last move of the
    // file gave it in place of the one checked.
    bool sameFile(const FileStatus& now, const FileStatus& then) const;

private:
    // Device and inode → change time after the last move of one of its names.
    QHash<std::pair<uint64_t, uint64_t>, FileTime> changed_;
};

// The toast after a move that left `left` files in place: " · N left in
// place" after what was told of the others, else why, in the screen's words
// ("Left 1 file in place: " + `whyOne`, "Left N files in place: " + `whyMany`).
QString leftInPlaceToast(int64_t told, int64_t left, const QString& toast, const QString& whyOne,
                         const QString& whyMany);

} // namespace ListedFile
