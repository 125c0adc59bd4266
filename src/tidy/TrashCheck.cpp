// The check right before a Move to Trash that each file is still a copy of
// a keeper that is still there.
#include "DuplicateScanner.h"
#include "FileNames.h"

#include "platform/FileStatus.h"
#include "platform/SHA256.h"

namespace DuplicateScanner {

void TrashCheck::add(CheckedGroup group)
{
    const qsizetype at = groups.size();
    for (qsizetype i = 0; i < group.files.size(); ++i)
        places_.insert(group.files[i].path, {at, i});
    groups.append(std::move(group));
}

bool TrashCheck::stillAsChecked(const FileRecord& file, const ListedFile::OwnMoves& moves) const
{
    const auto place = places_.constFind(file.path);
    if (place == places_.constEnd())
        return false;
    const CheckedGroup& group = groups[place->first];
    const std::optional<FileStatus> keeper = statusOf(group.keeper.path);
    const std::optional<FileStatus> copy = statusOf(file.path);
    return keeper && copy && moves.sameFile(*keeper, group.keeperSeen) &&
           moves.sameFile(*copy, group.seen[place->second]) && keeperContentsAsChecked(group, digestOf);
}

bool timesMissRewrites(const FileStatus& status)
{
    return !status.born && status.modified.nanoseconds == 0 && status.changed.nanoseconds == 0;
}

bool keeperContentsAsChecked(const CheckedGroup& group, const DigestReader& digestOf)
{
    if (group.keeperDigest.isEmpty())
        return true;
    try {
        return digestOf(group.keeper.path) == group.keeperDigest;
    } catch (const FileSystemError&) {
        return false;
    }
}

TrashCheck checkBeforeTrash(const QList<TrashRequest>& requests, const CancellationToken& token,
                            StatusReader statusOf)
{
    TrashCheck check;
    if (statusOf)
        check.statusOf = std::move(statusOf);
    for (const TrashRequest& request : requests) {
        token.throwIfCancelled();
        const bool identical = request.kind == DuplicateGroup::Kind::Identical;
        // Looked at before it is read: whatever changes from here on shows
        // when the move asks again.
        const std::optional<FileStatus> keeper = check.statusOf(request.keeper.path);
        if (!keeper || keeper->type != FileType::Regular) {
            check.missingKeepers.append(request.keeper.path);
            check.leftInPlace += request.files;
            continue;
        }
        // The copies are judged against the keeper: one that is no longer
        // what the scan saw may be the last of its picture or contents.
        bool keeperAsScanned = keeper->size == request.keeper.size;
        QString keeperDigest;
        if (keeperAsScanned && identical) {
            try {
                keeperDigest = SHA256::ofFile(request.keeper.path, &token);
                keeperAsScanned = !request.keeper.sha256 || keeperDigest == *request.keeper.sha256;
            } catch (const FileSystemError&) {
                keeperAsScanned = false;
            }
        } else if (keeperAsScanned) {
            keeperAsScanned = ListedFile::sameTime(keeper->modified, request.keeper.modified);
        }
        if (!keeperAsScanned) {
            check.leftInPlace += request.files;
            continue;
        }
        CheckedGroup group{request.keeper, *keeper, {}, {}, {}};
        // Where times cannot tell a rewrite, the move compares contents.
        if (timesMissRewrites(*keeper)) {
            try {
                group.keeperDigest = identical ? keeperDigest : SHA256::ofFile(request.keeper.path, &token);
            } catch (const FileSystemError&) {
                check.leftInPlace += request.files;
                continue;
            }
        }
        // The names of one file are read once.
        QHash<FileNames::FileIdentity, QString> digests;
        for (const FileRecord& file : request.files) {
            token.throwIfCancelled();
            const std::optional<FileStatus> status = check.statusOf(file.path);
            // The keeper's own file under another name (a hard link, or one
            // folder indexed by two paths) is no copy: moving it frees nothing,
            // and may take the keeper with it.
            bool safe = status && status->type == FileType::Regular &&
                        !(status->device == keeper->device && status->inode == keeper->inode);
            if (safe && identical) {
                const FileNames::FileIdentity identity{status->device, status->inode};
                auto digest = digests.constFind(identity);
                if (digest == digests.constEnd()) {
                    try {
                        digest = digests.insert(identity, SHA256::ofFile(file.path, &token));
                    } catch (const FileSystemError&) {
                        digest = digests.insert(identity, QString());
                    }
                }
                safe = !digest->isEmpty() && *digest == keeperDigest;
            } else if (safe) {
                safe = ListedFile::matches(*status, file);
            }
            if (safe) {
                group.files.append(file);
                group.seen.append(*status);
                check.safe.append(file);
            } else {
                check.leftInPlace.append(file);
            }
        }
        if (!group.files.isEmpty())
            check.add(std::move(group));
    }
    return check;
}

} // namespace DuplicateScanner
