/*
 * Answers Secret Service calls on a bus connection of its own so that reading a key does not
 * finish. A plain session opens, the search finds one locked item, Unlock hands back a prompt, and
 * Prompt records its caller without completing. Only dismiss() ends the wait, by sending that
 * caller the prompt's Completed signal. Calls arrive through handleMessage, and prompter_ is the
 * state it shares with dismiss().
 */
#include "WaitingKeyring.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kRoot = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/p1");
const QString kLockedItem = QStringLiteral("/org/freedesktop/secrets/collection/login/1");

QVariant paths(const QStringList& list)
{
    QList<QDBusObjectPath> objects;
    for (const QString& path : list)
        objects.append(QDBusObjectPath(path));
    return QVariant::fromValue(objects);
}
} // namespace

// The object's address makes the connection name unique, so two keyrings never share a connection;
// connectToBus reuses an existing connection of the same name.
WaitingKeyring::WaitingKeyring(const QByteArray& address)
    : name_(QStringLiteral("waiting-keyring-%1").arg(quintptr(this))),
      bus_(QDBusConnection::connectToBus(QString::fromUtf8(address), name_))
{
    // SubPath lets calls to the prompt and item paths below the root reach handleMessage.
    // registered_ is true only if connecting, registering and claiming the name all succeed.
    registered_ = bus_.isConnected() &&
                  bus_.registerVirtualObject(kRoot, this, QDBusConnection::SubPath) &&
                  bus_.registerService(kService);
}

WaitingKeyring::~WaitingKeyring()
{
    // Undoes the constructor in reverse: the name, then the object tree, then the named
    // connection.
    bus_.unregisterService(kService);
    bus_.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(name_);
}

void WaitingKeyring::dismiss()
{
    // With nobody at the prompt nothing is sent, so a second call does nothing.
    if (prompter_.isEmpty())
        return;
    // Sent only to the waiting caller's unique name, not broadcast; true marks the prompt as
    // dismissed, and the result is empty.
    QDBusMessage completed =
        QDBusMessage::createTargetedSignal(prompter_, kPrompt, kPromptInterface, QStringLiteral("Completed"));
    completed << true << QVariant::fromValue(QDBusVariant(QString()));
    bus_.send(completed);
    // Cleared so prompting() turns false.
    prompter_.clear();
}

QString WaitingKeyring::introspect(const QString& path) const
{
    if (path == kPrompt)
        return QStringLiteral("<interface name=\"org.freedesktop.Secret.Prompt\">"
                              "<method name=\"Prompt\"><arg type=\"s\" direction=\"in\"/></method>"
                              "<method name=\"Dismiss\"/>"
                              "<signal name=\"Completed\"><arg type=\"b\"/><arg type=\"v\"/></signal>"
                              "</interface>");
    if (path == kRoot)
        return QStringLiteral("<interface name=\"org.freedesktop.Secret.Service\">"
                              "<method name=\"OpenSession\"><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"v\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/>"
                              "<arg type=\"o\" direction=\"out\"/></method>"
                              "<method name=\"SearchItems\"><arg type=\"a{ss}\" direction=\"in\"/>"
                              "<arg type=\"ao\" direction=\"out\"/><arg type=\"ao\" direction=\"out\"/></method>"
                              "<method name=\"Unlock\"><arg type=\"ao\" direction=\"in\"/>"
                              "<arg type=\"ao\" direction=\"out\"/><arg type=\"o\" direction=\"out\"/></method>"
                              "<property name=\"Collections\" type=\"ao\" access=\"read\"/>"
                              "</interface>");
    // Other paths, such as the item, describe no interface.
    return {};
}

bool WaitingKeyring::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Returning false leaves signals and replies to the connection's own handling.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString member = message.member();
    const QString interface = message.interface();
    QDBusMessage reply;
    // Property reads succeed on any path, but only the root has Collections, and that list is
    // empty.
    if (interface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("GetAll")) {
        QVariantMap properties;
        if (message.path() == kRoot)
            properties.insert(QStringLiteral("Collections"), paths({}));
        reply = message.createReply(QVariant::fromValue(properties));
    } else if (member == QLatin1String("OpenSession") &&
               message.arguments().value(0).toString() != QLatin1String("plain")) {
        // The key travels unencrypted on this bus: the client falls back to that.
        reply = message.createErrorReply(QDBusError::NotSupported, QStringLiteral("plain only"));
    } else if (member == QLatin1String("OpenSession")) {
        reply = message.createReply(QVariantList{QVariant::fromValue(QDBusVariant(QString())),
                                                 QVariant::fromValue(QDBusObjectPath(kRoot + QStringLiteral("/session/s1")))});
    } else if (member == QLatin1String("SearchItems")) {
        // The key's item is found only among the locked ones.
        reply = message.createReply(QVariantList{paths({}), paths({kLockedItem})});
    } else if (member == QLatin1String("Unlock")) {
        // Nothing is unlocked outright; the prompt path means the unlock waits on that prompt.
        reply = message.createReply(QVariantList{paths({}), QVariant::fromValue(QDBusObjectPath(kPrompt))});
    } else if (member == QLatin1String("Prompt") && message.path() == kPrompt) {
        // The dialog is up; the answer comes as the prompt's Completed signal.
        prompter_ = message.service();
        // A later Prompt replaces the waiting caller and is still counted.
        ++prompts_;
        reply = message.createReply();
    } else if (member == QLatin1String("Dismiss") && message.path() == kPrompt) {
        // The Dismiss call is answered before Completed goes out, and the early return keeps the
        // reply from being sent twice.
        reply = message.createReply();
        connection.send(reply);
        dismiss();
        return true;
    } else {
        // Any other method, on any path, is refused as unknown.
        reply = message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not in this keyring"));
    }
    connection.send(reply);
    return true;
}
