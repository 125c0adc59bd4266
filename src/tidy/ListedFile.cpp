#include "ListedFile.h"

#include "index/FileScanner.h"

#include <cstdlib>

namespace ListedFile {

bool sameTime(const FileTime& time, const std::optional<QDateTime>& recorded)
{
    // Stored as seconds in a double, a time may come back a millisecond off.
    return !recorded || std::abs(time.toDateTime().msecsTo(*recorded)) <= 1;
}

bool matches(const FileStatus& status, const FileRecord& listed)
{
    if (FileScanner::isPackageName(listed.name))
        return status.type == FileType::Directory && sameTime(status.modified, listed.modified);
    return status.type == FileType::Regular && status.size == listed.size &&
           sameTime(status.modified, listed.modified);
}

bool sameFile(const FileStatus& now, const FileStatus& then)
{
    return now.type == FileType::Regular && then.type == FileType::Regular && now.device == then.device &&
           now.inode == then.inode && now.size == then.size && now.modified == then.modified;
}

} // namespace ListedFile
