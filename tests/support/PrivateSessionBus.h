#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A session bus of a test's own: a dbus-daemon that starts no service by
// itself (nothing is activated, whatever the machine has installed), gone
// with this object. Other processes reach it through `address()`.
class PrivateSessionBus {
public:
    // The bus, or nothing with the reason in `whyNot`.
    static std::unique_ptr<PrivateSessionBus> start(QString* whyNot);
    ~PrivateSessionBus();

    // For DBUS_SESSION_BUS_ADDRESS.
    const QByteArray& address() const { return address_; }

private:
    PrivateSessionBus() = default;

    QTemporaryDir dir_;
    QProcess daemon_;
    QByteArray address_;
};
