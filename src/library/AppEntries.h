#pragma once

#include "index/FileRecord.h"
#include "platform/DesktopEntry.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// The applications' desktop entries as Apps lists them: an entry the
// desktop hides from its menus (NoDisplay, Hidden, one for other desktops)
// is left out of the list and of every count of apps, so that the sidebar,
// Home and the screen say the same number. Reads files: off the GUI thread.
// Safe to share between threads.
class AppEntries {
public:
    // For the current desktops (XDG_CURRENT_DESKTOP) and display locale.
    AppEntries();
    AppEntries(QLocale locale, QStringList desktops);

    // Whether `file` is an application's desktop entry.
    static bool isEntry(const FileRecord& file);
    // What the entry of `file` says, when it is one and can be read.
    std::optional<DesktopEntry> read(const FileRecord& file) const;
    // Whether Apps leaves `file` out. An entry that cannot be read stays in,
    // as its file is still there to list. Remembered per path while the
    // file's size and modification date stay as indexed, so that counting
    // again reads only the entries that changed.
    bool isHidden(const FileRecord& file);

private:
    struct Seen {
        int64_t size = 0;
        std::optional<QDateTime> modified;
        bool hidden = false;
    };
    QLocale locale_;
    QStringList desktops_;
    QMutex mutex_;
    QHash<QString, Seen> seen_;
};
