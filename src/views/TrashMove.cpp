#include "TrashMove.h"

#include "platform/FileManager.h"
#include "platform/FileStatus.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

TrashMove TrashMove::of(const QList<FileRecord>& files, const FileActions::TrashGuard& guard)
{
    TrashMove move;
    QSet<QString> movedSet;
    // A file's space comes free only once every one of its names has gone:
    // a name of a file that keeps another (a hard link) frees nothing, and
    // a file whose names all go frees its size once.
    struct Names {
        int64_t size = 0;
        uint64_t links = 1;
        uint64_t moved = 0;
    };
    QHash<std::pair<uint64_t, uint64_t>, Names> named;
    for (const FileRecord& file : files) {
        // A path listed twice is moved (and counted) once.
        if (movedSet.contains(file.path))
            continue;
        if (!guard(file))
            continue;
        const std::optional<FileStatus> status = FileStatus::of(file.path);
        QString trashedPath;
        if (FileManager::moveToTrash(file.path, &trashedPath)) {
            if (guard.moved) {
                if (const std::optional<FileStatus> after = FileStatus::of(trashedPath))
                    guard.moved(*after);
            }
            move.moved.append(file.path);
            movedSet.insert(file.path);
            if (status && status->type == FileType::Regular && status->links > 1) {
                Names& names = named[{status->device, status->inode}];
                names.size = std::max<int64_t>(0, file.size);
                names.links = std::max(names.links, status->links);
                ++names.moved;
            } else {
                move.freedBytes += std::max<int64_t>(0, file.size);
            }
        }
    }
    for (const Names& names : std::as_const(named)) {
        if (names.moved >= names.links)
            move.freedBytes += names.size;
    }
    return move;
}
