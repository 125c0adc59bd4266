/*
 * Lets the user pick folders through the desktop portal's FileChooser over D-Bus, or through Qt's
 * own file dialog when there is no portal. `choose` marks the chooser busy and picks a route.
 * `askPortal` listens on its request path before sending `OpenFile`, and falls back to
 * `openDialog` if the call itself fails. Both `portalResponse` and the dialog's `finished` handler
 * turn the result into cleaned, de-duplicated paths. Every route ends in `finish`, which clears
 * `busy_` and emits the outcome. `requestPath_` holds the portal subscription only while one is
 * active, and `dialog_` tracks a dialog that is still open so the destructor can delete it.
 */
#include "FolderChooser.h"

#include "platform/SetIfChanged.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <QUuid>
#include <QWindow>

namespace {
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// A blank or whitespace-only path gives "", which callers drop through their isEmpty checks.
// Otherwise native separators become '/', and cleanPath collapses ".", ".." and doubled slashes,
// so "/home/a/./b/" becomes "/home/a/b".
QString cleaned(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QString();
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// The portal's parent-window text: the X11 window id where the window is an
// X11 one; other platforms get none (the chooser is then not tied to a window).
QString parentWindowText(QWindow* window)
{
    // The window id is written in hex: an id of 0x3a00007 gives "x11:3a00007".
    if (window && QGuiApplication::platformName() == QLatin1String("xcb"))
        return QStringLiteral("x11:") + QString::number(window->winId(), 16);
    return QString();
}
} // namespace

FolderChooser::FolderChooser(QObject* parent) : QObject(parent) {}

FolderChooser::~FolderChooser()
{
    posts_.close();
    // `dialog_` is a QPointer, so it is already null once WA_DeleteOnClose has removed a closed
    // dialog; only one still open is deleted here.
    if (dialog_)
        delete dialog_.data();
}

QString FolderChooser::pathOfURI(const QString& uri)
{
    const QUrl url(uri);
    // A URL that is not a local file, such as an http one, gives "". A local one is cleaned, so a
    // trailing slash does not make a second entry.
    return url.isLocalFile() ? cleaned(url.toLocalFile()) : QString();
}

void FolderChooser::setBusy(bool value)
{
    setIfChanged(this, busy_, value, &FolderChooser::busyChanged);
}

void FolderChooser::choose(QWindow* parent, const QString& title)
{
    if (busy_)
        return;
    // `busy_` is cleared only in `finish`, so every route below has to reach `finish`, directly,
    // through a signal or through a post.
    setBusy(true);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The portal is tried only when the session bus is up and the portal's name is registered on
    // it; otherwise the dialog is opened straight away.
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(portalService))
        askPortal(parent, title);
    else
        openDialog(parent, title);
}

void FolderChooser::askPortal(QWindow* parent, const QString& title)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The reply comes as a signal on a request object whose path follows from
    // our bus name and a token of ours; listening before asking means a quick
    // answer cannot be missed.
    const QString token = QStringLiteral("ondrel_") + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = bus.baseService();
    // The unique name ":1.42" becomes "1_42": the leading colon is dropped and dots become
    // underscores, as the request path needs.
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    requestPath_ = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    bus.connect(portalService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                SLOT(portalResponse(uint, QVariantMap)));

    QVariantMap options;
    // The portal builds its request path from this handle_token, so it must be the same token as
    // in `requestPath_`.
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("multiple"), true);
    options.insert(QStringLiteral("directory"), true);
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, kPortalPath, kChooserInterface,
                                                       QStringLiteral("OpenFile"));
    call << parentWindowText(parent) << title << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // Held as a QPointer so that a window destroyed before the reply arrives reaches `openDialog`
    // as null instead of dangling.
    const QPointer<QWindow> window(parent);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, window, title](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                // A successful reply only returns the request handle; the folders arrive later
                // through `portalResponse`.
                if (!reply.isError())
                    return;
                // A portal without a file chooser behind it: the Qt dialog instead.
                QDBusConnection::sessionBus().disconnect(portalService, requestPath_, kRequestInterface,
                                                         QStringLiteral("Response"), this,
                                                         SLOT(portalResponse(uint, QVariantMap)));
                requestPath_.clear();
                openDialog(window, title);
            });
}

void FolderChooser::portalResponse(uint response, const QVariantMap& results)
{
    // Unsubscribing first keeps a later signal on the same path from calling this slot a second
    // time.
    QDBusConnection::sessionBus().disconnect(portalService, requestPath_, kRequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(portalResponse(uint, QVariantMap)));
    requestPath_.clear();
    // Any nonzero code, whether the user cancelled or the request ended some other way, is
    // reported as a cancel.
    if (response != 0) {
        finish(std::nullopt);
        return;
    }
    QStringList folders;
    // A missing "uris" entry gives an empty list, which is still reported as `chosen`. Non-local
    // URIs and paths that are equal after cleaning are dropped.
    for (const QString& uri : results.value(QStringLiteral("uris")).toStringList()) {
        const QString path = pathOfURI(uri);
        if (!path.isEmpty() && !folders.contains(path))
            folders.append(path);
    }
    finish(folders);
}

void FolderChooser::openDialog(QWindow* parent, const QString& title)
{
    Q_UNUSED(parent);
    // QFileDialog is a widget, so it cannot be shown in a process whose application object is only
    // a QGuiApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("FolderChooser: no desktop portal and no widgets application to show a folder dialog");
        // Still after `choose` has returned, as every other ending.
        posts_.post([this] { finish(std::nullopt); });
        return;
    }
    // Created without a parent because `parent` is a QWindow, not a QWidget; it starts in the home
    // folder.
    auto* dialog = new QFileDialog(nullptr, title, QDir::homePath());
    dialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Qt's own dialog, since it is the one whose views can be told to take
    // several folders; the platform's takes one.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setFileMode(QFileDialog::Directory);
    // These object names belong to the views inside Qt's non-native dialog; if either one is not
    // found, that view keeps its default selection mode.
    for (const char* name : {"listView", "treeView"})
        if (auto* view = dialog->findChild<QAbstractItemView*>(QLatin1String(name)))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        if (result != QDialog::Accepted) {
            finish(std::nullopt);
            return;
        }
        QStringList folders;
        for (const QString& file : dialog->selectedFiles()) {
            const QString path = cleaned(file);
            // Entries that are not existing directories, and repeats after cleaning, are left out.
            if (!path.isEmpty() && QFileInfo(path).isDir() && !folders.contains(path))
                folders.append(path);
        }
        finish(folders);
    });
    // `open` does not block, so `choose` returns before the pick ends.
    dialog->open();
}

void FolderChooser::finish(const std::optional<QStringList>& folders)
{
    // Busy is cleared before the signal goes out, so a handler can call `choose` again straight
    // away.
    setBusy(false);
    if (folders)
        emit chosen(*folders);
    else
        emit cancelled();
}
