#pragma once

#include <QString>
#include <QStringList>

// What the desktop's file manager does for us: the freedesktop Trash and
// showing files in the file browser.
namespace FileManager {
// Moves the file or folder at `path` to the Trash of its file system (the
// home Trash, or the top folder's ".Trash/<uid>" or ".Trash-<uid>" on another
// file system), with its ".trashinfo". Never deletes, never copies. False,
// with the item left where it was, when it is gone or no Trash can take it
// (`failure` then says why); `trashedPath` receives where it went on success.
bool moveToTrash(const QString& path, QString* trashedPath = nullptr, QString* failure = nullptr);

// Opens the file browser with the given items selected
// (org.freedesktop.FileManager1 over D-Bus), else opens their folders.
void reveal(const QStringList& paths);
} // namespace FileManager
