#pragma once

#include "support/PrivateSessionBus.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private session bus with a real Secret Service (gnome-keyring-daemon)
// for this test process: a fresh home folder, a login keyring unlocked with a
// test password, and DBUS_SESSION_BUS_ADDRESS pointing at that bus. Start it
// before anything in the process talks to the session bus.
class KeyringSession {
public:
    // The session, or nothing with the reason in `whyNot`.
    static std::unique_ptr<KeyringSession> start(QString* whyNot);
    ~KeyringSession();

    // The collection tests should store in: "default" when the login keyring
    // is unlocked, else the daemon's in-memory "session" collection.
    const QString& collection() const { return collection_; }
    // The temporary home of the daemon (to check no file holds a key in the clear).
    QString home() const { return dir_.path(); }

    // Whether a daemon is installed at all.
    static bool daemonInstalled();

private:
    KeyringSession() = default;

    QTemporaryDir dir_;
    std::unique_ptr<PrivateSessionBus> bus_;
    QProcess daemon_;
    QString collection_;
};

// Whether any file under `folder` contains `bytes`.
bool anyFileContains(const QString& folder, const QByteArray& bytes);
