/*
 * Tells whether the item now at a listed path is still the file that was listed or checked before
 * it is moved. `matches` compares a fresh status with the library's record, while `sameFile`
 * compares two statuses by identity fields. `OwnMoves` gathers the change times that one action's
 * own moves leave, so that a file with several names still compares equal after its first name has
 * gone. `leftInPlaceToast` builds the message for files a move had to skip.
 */
#include "ListedFile.h"

#include "index/FileScanner.h"
#include "views/Formatters.h"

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
    if (now.type != then.type || now.device != then.device || now.inode != then.inode ||
        now.changed != then.changed || now.born != then.born)
        return false;
    if (now.type == FileType::Directory)
        return true;
    // Any type other than folder or regular file never counts as the same item, even when every
    // identity field agrees.
    return now.type == FileType::Regular && now.size == then.size && now.modified == then.modified;
}

void OwnMoves::moved(const FileStatus& after)
{
    // Inserting again replaces the earlier entry, so a file with three names moved in turn keeps
    // the change time of its latest move.
    changed_.insert({after.device, after.inode}, after.changed);
}

bool OwnMoves::sameFile(const FileStatus& now, const FileStatus& then) const
{
    const auto changed = changed_.constFind({then.device, then.inode});
    if (changed == changed_.constEnd())
        return ListedFile::sameFile(now, then);
    // Only the change time is replaced. Device, inode, birth time, size and modification time are
    // still held to what was checked before the action.
    FileStatus moved = then;
    moved.changed = *changed;
    return ListedFile::sameFile(now, moved);
}

QString leftInPlaceToast(int64_t told, int64_t left, const QString& toast, const QString& whyOne,
                         const QString& whyMany)
{
    // With told 3 and left 2, the result is toast + " · 2 left in place". With told 0 and left 1,
    // it is "Left 1 file in place: " + whyOne. When left is zero or less, the toast is returned
    // unchanged.
    if (left <= 0)
        return toast;
    if (told > 0)
        return toast + QStringLiteral(" \u00b7 ") + Formatters::count(left) + QStringLiteral(" left in place");
    return left == 1 ? QStringLiteral("Left 1 file in place: ") + whyOne
                     : QStringLiteral("Left ") + Formatters::count(left) + QStringLiteral(" files in place: ") + whyMany;
}

} // namespace ListedFile
