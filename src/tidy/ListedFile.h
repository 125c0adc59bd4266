#pragma once

#include "index/FileRecord.h"
#include "platform/FileStatus.h"

#include <QDateTime>

#include <optional>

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

// The same item, unchanged: of one type, on the same device and inode, and
// for a regular file of the same size and modification time. Another file
// saved under the name has another inode, whatever size and time it was
// given. (A folder's size and time move with what it holds; `matches` judges
// a package by its time as recorded.)
bool sameFile(const FileStatus& now, const FileStatus& then);

// The toast after a move that left `left` files in place: " · N left in
// place" after what was told of the others, else why, in the screen's words
// ("Left 1 file in place: " + `whyOne`, "Left N files in place: " + `whyMany`).
QString leftInPlaceToast(int64_t told, int64_t left, const QString& toast, const QString& whyOne,
                         const QString& whyMany);

} // namespace ListedFile
