/*
 * Runs a throwaway gnome-keyring-daemon with only its Secret Service component on a private D-Bus
 * session bus for tests. start builds a temporary directory tree and starts the bus, then points
 * this process's environment at it. It launches the daemon with isolated XDG folders and no
 * display, unlocks it through stdin, and waits until the daemon owns the Secret Service name
 * before choosing a collection. Any failure returns null with a reason in whyNot. The destructor
 * stops the daemon before the bus, and anyFileContains searches its files.
 */
#include "KeyringSession.h"

#include "support/Waiting.h"

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <chrono>

namespace {

// Any call error, including the 1000 ms timeout, counts as the name not being owned.
bool nameHasOwner(GDBusConnection* connection, const char* name)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

} // namespace

bool KeyringSession::daemonInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

std::unique_ptr<KeyringSession> KeyringSession::start(QString* whyNot)
{
    // Plain new is used because the constructor is private, out of make_unique's reach.
    std::unique_ptr<KeyringSession> session(new KeyringSession);
    const QString root = session->dir_.path();
    for (const char* sub : {"home", "data", "config", "cache", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The runtime folder is owner-only, the mode the XDG specification requires for
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    session->bus_ = PrivateSessionBus::start(whyNot);
    if (!session->bus_)
        return nullptr;
    const QByteArray address = session->bus_->address();
    // Exporting the address makes both libsecret and g_bus_get_sync in this process reach the
    // private bus, which is why start must run before anything else uses the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root + "/home");
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("XDG_CACHE_HOME", root + "/cache");
    environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
    // Removing the display variables leaves the daemon no display to use.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    session->daemon_.setProcessEnvironment(environment);
    session->daemon_.setProgram(QStringLiteral("gnome-keyring-daemon"));
    session->daemon_.setArguments({"--foreground", "--components=secrets", "--unlock"});
    // Its warnings about replaced items are noise in test output.
    session->daemon_.setStandardErrorFile(QProcess::nullDevice());
    session->daemon_.start();
    // waitUntil returns false on timeout, so a daemon that is stuck starting and one that failed
    // both report its errorString.
    if (!waitUntil([&] { return session->daemon_.state() != QProcess::Starting; }) ||
        session->daemon_.state() != QProcess::Running) {
        *whyNot = QStringLiteral("gnome-keyring-daemon did not start: ") + session->daemon_.errorString();
        return nullptr;
    }
    // The login keyring is created and unlocked with this password.
    session->daemon_.write("ondrel-test-password");
    waitUntil([&] { return session->daemon_.bytesToWrite() == 0; });
    // Closing stdin marks the end of the password for the daemon.
    session->daemon_.closeWriteChannel();

    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        *whyNot = QStringLiteral("cannot connect to the private bus: ") + QString::fromUtf8(error->message);
        g_error_free(error);
        return nullptr;
    }
    // The bus goes away before the process ends; GLib must not end the process then.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    // The wait also ends early if the daemon exits, so a crashed daemon is not waited out. The
    // second check then decides whether it really took the name.
    const bool ready = waitUntil([&] {
                           return nameHasOwner(connection, "org.freedesktop.secrets") ||
                                  session->daemon_.state() == QProcess::NotRunning;
                       }) &&
                       nameHasOwner(connection, "org.freedesktop.secrets");
    g_object_unref(connection);
    if (!ready) {
        *whyNot = QStringLiteral("gnome-keyring-daemon did not take the Secret Service name (state %1, exit %2: %3)")
                      .arg(session->daemon_.state())
                      .arg(session->daemon_.exitCode())
                      .arg(QString::fromUtf8(session->daemon_.readAllStandardOutput()));
        return nullptr;
    }

    // "session" stays the fallback whenever the service or default-alias lookup fails or the login
    // collection is still locked. Those calls pass no GError, so failures are silent.
    session->collection_ = QStringLiteral("session");
    if (SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr)) {
        if (SecretCollection* login = secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, nullptr, nullptr)) {
            if (!secret_collection_get_locked(login))
                session->collection_ = QStringLiteral("default");
            g_object_unref(login);
        }
        g_object_unref(service);
    }
    return session;
}

KeyringSession::~KeyringSession()
{
    // The daemon gets up to 5 s to exit after terminate and is then killed, with another 5 s to
    // finish.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        // Not through the event loop: it would run GLib's, where the bus
        // closing raises SIGTERM on a connection told to exit with it.
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    // The bus goes after the daemon on it.
    bus_.reset();
}

bool anyFileContains(const QString& folder, const QByteArray& bytes)
{
    // The search recurses into subfolders and includes hidden and system files. Files that cannot
    // be opened are skipped, and each file is read whole.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            return true;
    }
    return false;
}
