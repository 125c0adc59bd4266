#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// How a walk ended. `complete` is false when the walk was cancelled or could
// not read some folders or items (listed in `unreadPaths`): rows it did not
// meet are then not known to be gone. Those at or below an unread path must
// stay; after a cancelled walk, every one.
struct ScanResult {
    int64_t count = 0;
    bool complete = true;
    bool cancelled = false;
    QStringList unreadPaths;

    bool operator==(const ScanResult&) const = default;
};
