#include "FileManager.h"

#include "platform/StandardLocations.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace FileManager {

bool moveToTrash(const QString& path, QString* trashedPath)
{
    const QFileInfo info(path);
    // A dangling link is still an item to move; only a missing name is gone.
    if (!info.exists() && !info.isSymLink())
        return false;
    const QString absolute = info.absoluteFilePath();
    // Qt creates the home Trash only inside an existing data folder and
    // otherwise files the item under the working folder; make sure it exists.
    QDir().mkpath(StandardLocations::dataHome());
    QString trashed;
    if (!QFile::moveToTrash(absolute, &trashed))
        return false;
    if (!QDir::isAbsolutePath(trashed) || !QFileInfo(trashed).exists()) {
        // Not a real Trash: put it back and report the failure.
        if (!trashed.isEmpty())
            QFile::rename(trashed, absolute);
        return false;
    }
    if (trashedPath)
        *trashedPath = trashed;
    return true;
}

void reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    auto openFolders = [paths] {
        QStringList folders;
        for (const QString& path : paths) {
            const QString folder = QFileInfo(path).absolutePath();
            if (!folders.contains(folder))
                folders.append(folder);
        }
        for (const QString& folder : folders)
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolders();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Not awaited: a file manager that is slow to start must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolders](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             openFolders();
                         w->deleteLater();
                     });
}

} // namespace FileManager
