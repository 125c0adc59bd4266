/*
 * A fake file chooser portal, served as a virtual D-Bus object on a named session-bus connection
 * of its own. handleMessage records each OpenFile call. It then either answers with an error, or
 * replies with a request object path built from the caller's name and handle_token and at once
 * sends that caller a Response signal with the picked folders or a cancel. pick and failCalls set
 * what the next calls get, and calls reads back the record.
 */
#include "FakeFileChooserPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QUrl>

namespace {
const QString kName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kConnection = QStringLiteral("fake-file-chooser-portal");
} // namespace

FakeFileChooserPortal::FakeFileChooserPortal()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection))
{
    // Short-circuits: registered_ is true only when the connection is up, the object is registered
    // and the portal name is taken; a failed step skips the steps after it.
    registered_ =
        bus_.isConnected() && bus_.registerVirtualObject(kPath, this) && bus_.registerService(kName);
}

FakeFileChooserPortal::~FakeFileChooserPortal()
{
    bus_.unregisterService(kName);
    bus_.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kConnection);
}

QString FakeFileChooserPortal::introspect(const QString&) const
{
    return QStringLiteral("<interface name=\"org.freedesktop.portal.FileChooser\">"
                          "<method name=\"OpenFile\"><arg type=\"s\" direction=\"in\"/>"
                          "<arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
                          "<arg type=\"o\" direction=\"out\"/></method></interface>");
}

bool FakeFileChooserPortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage || message.member() != QLatin1String("OpenFile"))
        return false;
    const QList<QVariant> args = message.arguments();
    Call call;
    call.parentWindow = args.value(0).toString();
    call.title = args.value(1).toString();
    call.options = qdbus_cast<QVariantMap>(args.value(2));
    calls_.append(call);
    // The call is recorded before the failure is sent, so a test still sees what was asked.
    if (fail_) {
        connection.send(
            message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no chooser here")));
        return true;
    }
    QString sender = message.service();
    // A unique bus name such as ":1.42" becomes "1_42"; with handle_token "t1" the handle is
    // /org/freedesktop/portal/desktop/request/1_42/t1.
    sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                           call.options.value(QStringLiteral("handle_token")).toString();
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));

    QDBusMessage response = QDBusMessage::createTargetedSignal(
        message.service(), handle, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"));
    QVariantMap results;
    if (folders_) {
        QStringList uris;
        for (const QString& folder : *folders_)
            uris.append(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded));
        results.insert(QStringLiteral("uris"), uris);
    }
    // Response code 0 carries the uris; 1, with an empty results map, is the cancel sent when pick
    // was given no folders.
    response << uint(folders_ ? 0 : 1) << results;
    connection.send(response);
    return true;
}
