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

// The same regular file, unchanged: device, inode, size and modification time.
bool sameFile(const FileStatus& now, const FileStatus& then);

} // namespace ListedFile
