/*
 * Folds a pass's members so that each file counts once, whatever its names. identityOf reads a
 * path's device, inode and link count, oneNamePerFile groups members by that identity in
 * first-appearance order, and the keeper rule picks the name that stands for each file. The other
 * names, and a count of names outside the list, are recorded against the chosen record's id.
 */
#include "FileNames.h"

#include "DuplicateScanner.h"

#include "platform/FileStatus.h"

#include <QHash>

#include <algorithm>

namespace FileNames {

std::optional<Identity> identityOf(const QString& path)
{
    const std::optional<FileStatus> status = FileStatus::of(path);
    // An unreadable path and anything but a regular file get no identity.
    if (!status || status->type != FileType::Regular)
        return std::nullopt;
    return Identity{{status->device, status->inode}, status->links};
}

int64_t namesElsewhere(const std::optional<Identity>& identity, qsizetype listed)
{
    // Links 3 with 2 names listed gives 1 elsewhere; an unknown identity, or more names listed
    // than links, gives 0.
    return identity ? std::max<int64_t>(0, int64_t(identity->links) - listed) : 0;
}

OneNameEach oneNamePerFile(const QList<Member>& members, const QString& downloads)
{
    QList<QList<FileRecord>> names;
    QList<std::optional<Identity>> identities;
    QHash<FileIdentity, qsizetype> places;
    for (const Member& member : members) {
        // A member without an identity is never merged and is a file of its own.
        if (member.identity) {
            const auto place = places.constFind(member.identity->file);
            if (place != places.constEnd()) {
                names[*place].append(member.file);
                continue;
            }
            // Remembers where this file's names start, so later names of the same inode join them.
            places.insert(member.identity->file, names.size());
        }
        names.append({member.file});
        identities.append(member.identity);
    }
    OneNameEach result;
    result.files.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QList<FileRecord>& same = names[i];
        const FileRecord chosen =
            same.size() == 1 ? same.first() : DuplicateScanner::chooseKeeper(same, downloads);
        result.files.append(chosen);
        DuplicateGroup::Names more;
        for (const FileRecord& name : same) {
            if (name.id != chosen.id)
                more.others.append(name);
        }
        // The identity kept is the first member's, and it holds the inode's link count.
        more.elsewhere = namesElsewhere(identities[i], same.size());
        // Only files that have other names get an entry.
        if (!more.others.isEmpty() || more.elsewhere > 0)
            result.names.insert(chosen.id, std::move(more));
    }
    return result;
}

} // namespace FileNames
