#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The freedesktop Trash, written by us: Qt's own writer puts the original
// path into the ".trashinfo" unescaped, so a newline breaks the entry and a
// "%" restores to another name. Paths here are the system's bytes.
namespace TrashCan {
// A Trash folder, holding "files" and "info".
struct Folder {
    QByteArray path;
    // The top folder of the file system it serves, against which the original
    // paths are written; empty for the home Trash, whose paths are absolute.
    QByteArray topFolder;
};

// What went wrong, for the log and the user.
struct Failure {
    QString description;
    // The system's errno where a call failed, else 0.
    int error = 0;
};

// "$XDG_DATA_HOME/Trash", made when missing.
std::optional<Folder> home(Failure* failure = nullptr);
// The Trash of the file system whose top folder is `topFolder`:
// "$topdir/.Trash/$uid" when ".Trash" is a real folder (no link) with the
// sticky bit, else "$topdir/.Trash-$uid" (made 0700, ours, no link). None when
// neither can be used.
std::optional<Folder> ofTopFolder(const QByteArray& topFolder, Failure* failure = nullptr);

// The text of the ".trashinfo" for an item that was at `originalPath`
// (absolute in the home Trash, relative to the top folder otherwise).
QByteArray infoText(const QByteArray& originalPath, const QDateTime& deleted);

// Moves the item at the absolute path `item` into `folder` under a name of its
// own: the ".trashinfo" is created first (exclusively, so two writers never
// share a name), then the item is renamed into "files" without replacing
// anything. Never copies. The item's new path, or none with the item left
// where it was.
std::optional<QByteArray> put(const Folder& folder, const QByteArray& item, Failure* failure = nullptr);

// Moves the item at `item` (absolute) to the Trash of its file system: the
// home Trash when it lives on the same one, else its top folder's Trash.
// Never deletes, never copies across file systems.
std::optional<QByteArray> move(const QByteArray& item, Failure* failure = nullptr);
} // namespace TrashCan
