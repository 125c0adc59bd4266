#pragma once

#include "Cancellation.h"
#include "FileStatus.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// One item met by a walk. The references live until the visitor returns.
struct WalkEntry {
    const QString& path;
    const QString& name;
    const FileStatus& status;
    // 1 for the root's own items.
    int depth = 1;
    // False when only `status.type` is known, from the folder's listing (see
    // Options::typesFromListing): the rest is for the visitor to read.
    bool statusRead = true;
};

// What the visitor wants done with a folder it was shown.
enum class WalkStep { Continue, SkipDescendants };

// How a walk ended. A walk that did not see everything says so: whoever
// removes what a walk did not meet must not remove what it could not reach.
struct WalkSummary {
    // The root is gone (or is no folder): nothing to walk.
    bool rootMissing = false;
    bool cancelled = false;
    // Folders that could not be listed in full and items that could not be
    // looked at, for another reason than having vanished.
    QStringList unreadPaths;
    // Names passed over because they would make a path longer than the system
    // accepts. (A name that is no UTF-8 is walked, in NativePath's form.)
    int64_t skippedNames = 0;

    bool complete() const { return !cancelled && unreadPaths.isEmpty(); }
    bool operator==(const WalkSummary&) const = default;
};

// Our own recursive walk: one statx per item, symbolic links never followed,
// going on past folders it cannot read and items that vanish under it.
class DirectoryWalker {
public:
    using Visitor = std::function<WalkStep(const WalkEntry&)>;

    struct Options {
        // Names beginning with "." are not looked at.
        bool skipHidden = true;
        const CancellationToken* token = nullptr;
        // Folder descriptors kept open at once; deeper folders are reached
        // again through "..", so a deep tree cannot exhaust descriptors.
        int maxOpenFolders = 48;
        // Items whose type the folder's listing tells are shown with that type
        // alone, unread, so that whoever reads their status can do it on
        // other threads; folders are still entered without following a link.
        // Items of a type the listing does not tell are read as usual.
        bool typesFromListing = false;
    };

    // Calls `visit` for every item under `root` (not for the root itself),
    // descending into folders unless the visitor says otherwise. A root that
    // does not exist walks empty; a root that exists but cannot be read throws
    // FileSystemError. Whatever `visit` throws ends the walk and is rethrown.
    static WalkSummary walk(const QString& root, const Options& options, const Visitor& visit);
};
