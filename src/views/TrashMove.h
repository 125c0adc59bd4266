#pragma once

#include "FileActions.h"

#include "index/FileRecord.h"

#include <QList>
#include <QStringList>

#include <cstdint>

// The files' side of a Move to Trash: the moves themselves and what they
// freed. It touches no model and no library row, so it runs in the job that
// moves the files, off the window's thread; what follows on that thread (the
// rows, the toast) takes what it gives.
struct TrashMove {
    // The paths that went, in the order asked.
    QStringList moved;
    // What the moves freed: a file's size counts only when every name it has
    // went (a name of a file that keeps another, a hard link, frees nothing).
    int64_t freedBytes = 0;

    // Moves `files` to the Trash, a path listed twice once, each only while
    // `guard` holds for it right before its move; `guard` is told of each move.
    static TrashMove of(const QList<FileRecord>& files, const FileActions::TrashGuard& guard = {});

    bool operator==(const TrashMove&) const = default;
};
