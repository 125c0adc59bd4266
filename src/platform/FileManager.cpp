/*
 * Carries out the desktop's two file actions. Trashing hands the absolute name, as native bytes,
 * to TrashCan and turns the place it went back into text. Revealing asks the session's file
 * manager over D-Bus to select the items, and opens their folders instead when there is no bus or
 * the call fails.
 */
#include "FileManager.h"

#include "NativePath.h"
#include "TrashCan.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileManager {

bool moveToTrash(const QString& path, QString* trashedPath, QString* failure)
{
    // Only the name is made absolute here; nothing below goes through Qt's
    // file classes, which would take a name that is no text for another.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    TrashCan::Failure why;
    const std::optional<QByteArray> trashed = TrashCan::move(NativePath::toNative(absolute), &why);
    if (!trashed) {
        if (failure)
            *failure = why.description;
        return false;
    }
    if (trashedPath)
        *trashedPath = NativePath::fromNative(*trashed);
    return true;
}

void reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString& path : paths)
        uris.append(NativePath::fileUrl(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    // Captures the paths by value, as it may run from the D-Bus reply after reveal has returned;
    // each parent folder is opened once, in first-seen order, so two files in one folder open one
    // window.
    auto openFolders = [paths] {
        QStringList folders;
        for (const QString& path : paths) {
            const QString folder = QFileInfo(path).absolutePath();
            if (!folders.contains(folder))
                folders.append(folder);
        }
        for (const QString& folder : folders)
            QDesktopServices::openUrl(NativePath::fileUrl(folder));
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolders();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the URI list and then a startup id, which is left empty here.
    call << uris << QString();
    // Not awaited: a file manager that is slow to start must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolders](QDBusPendingCallWatcher* w) {
                         // A failed call, including no reply within the 5000 ms, opens the folders
                         // instead; the watcher frees itself after whichever reply comes.
                         if (w->isError())
                             openFolders();
                         w->deleteLater();
                     });
}

} // namespace FileManager
