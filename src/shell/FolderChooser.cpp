#include "FolderChooser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileDialog>
#include <QUrl>
#include <QUuid>

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
} // namespace

FolderChooser::FolderChooser(QObject* parent) : FolderChooser(QDBusConnection::sessionBus(), parent) {}

FolderChooser::FolderChooser(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

FolderChooser::~FolderChooser()
{
    if (!request_.isEmpty())
        bus_.disconnect(kPortalService, request_, kRequest, QStringLiteral("Response"), this,
                        SLOT(portalResponse(uint, QVariantMap)));
    if (dialog_)
        dialog_->deleteLater();
}

void FolderChooser::setTitle(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    emit titleChanged();
}

void FolderChooser::setBusy(bool value)
{
    if (value == busy_)
        return;
    busy_ = value;
    emit busyChanged();
}

QString FolderChooser::requestPath(const QString& token) const
{
    // The portal names the request after the caller's unique name and the token.
    QString sender = bus_.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void FolderChooser::open()
{
    if (busy_)
        return;
    setBusy(true);
    if (!bus_.isConnected()) {
        openDialog();
        return;
    }
    const QString token = QStringLiteral("ondrel") + QUuid::createUuid().toString(QUuid::Id128);
    // Listening before asking: the answer may come before the call returns.
    request_ = requestPath(token);
    bus_.connect(kPortalService, request_, kRequest, QStringLiteral("Response"), this,
                 SLOT(portalResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kFileChooser,
                                                       QStringLiteral("OpenFile"));
    const QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("directory"), true},
        {QStringLiteral("multiple"), true},
        {QStringLiteral("modal"), true},
    };
    call << QString() << title_ << options;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            // No portal in this session: Qt's own dialog does it.
            bus_.disconnect(kPortalService, request_, kRequest, QStringLiteral("Response"), this,
                            SLOT(portalResponse(uint, QVariantMap)));
            request_.clear();
            openDialog();
            return;
        }
        const QString path = reply.value().path();
        if (path != request_ && !path.isEmpty()) {
            // An older portal answers on a path of its own choosing.
            bus_.disconnect(kPortalService, request_, kRequest, QStringLiteral("Response"), this,
                            SLOT(portalResponse(uint, QVariantMap)));
            request_ = path;
            bus_.connect(kPortalService, request_, kRequest, QStringLiteral("Response"), this,
                         SLOT(portalResponse(uint, QVariantMap)));
        }
    });
}

void FolderChooser::portalResponse(uint response, const QVariantMap& results)
{
    bus_.disconnect(kPortalService, request_, kRequest, QStringLiteral("Response"), this,
                    SLOT(portalResponse(uint, QVariantMap)));
    request_.clear();
    // 0 is a choice; 1 a cancel; 2 a chooser that ended otherwise.
    finish(response == 0 ? localPaths(results.value(QStringLiteral("uris")).toStringList()) : QStringList());
}

QStringList FolderChooser::localPaths(const QStringList& uris)
{
    QStringList paths;
    for (const QString& uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}

void FolderChooser::openDialog()
{
    // Qt's dialogs are widgets: a process without them has nothing to show.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        finish({});
        return;
    }
    auto* dialog = new QFileDialog(nullptr, title_, QDir::homePath());
    dialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    // The desktop's own dialog picks one folder only.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    connect(dialog, &QFileDialog::accepted, this, [this, dialog] { finish(dialog->selectedFiles()); });
    connect(dialog, &QFileDialog::rejected, this, [this] { finish({}); });
    dialog->open();
}

void FolderChooser::finish(const QStringList& paths)
{
    setBusy(false);
    if (!paths.isEmpty())
        emit chosen(paths);
}
