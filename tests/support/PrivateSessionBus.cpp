/*
 * Starts a private dbus-daemon from a configuration written into the bus's own temporary folder,
 * reads back the address the daemon prints, and stops the daemon when the object goes.
 */
#include "PrivateSessionBus.h"

#include "support/Waiting.h"

#include <QFile>

namespace {
// %1 is replaced by the temporary folder, where the daemon makes its socket; the default policy
// lets any client own any name and send anywhere.
const char* const busConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
} // namespace

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::start(QString* whyNot)
{
    std::unique_ptr<PrivateSessionBus> bus(new PrivateSessionBus);
    const QString root = bus->dir_.path();
    QFile config(root + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
        *whyNot = QStringLiteral("cannot write the bus configuration");
        return nullptr;
    }
    config.write(QString::fromLatin1(busConfig).arg(root).toUtf8());
    config.close();

    bus->daemon_.setProgram(QStringLiteral("dbus-daemon"));
    bus->daemon_.setArguments({QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
    bus->daemon_.start();
    QProcess& daemon = bus->daemon_;
    // Fails when the wait runs out or the daemon exits without printing an address; `whyNot` must
    // not be null.
    if (!waitUntil([&] { return daemon.canReadLine() || daemon.state() == QProcess::NotRunning; }) ||
        !daemon.canReadLine()) {
        *whyNot = QStringLiteral("dbus-daemon did not start: ") + daemon.errorString();
        return nullptr;
    }
    bus->address_ = daemon.readLine().trimmed();
    return bus;
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
    // Asks the daemon to end, and kills it if it is still running after five seconds.
    daemon_.terminate();
    // Not through the event loop: it would run GLib's, where the bus closing
    // raises SIGTERM on a connection told to exit with it.
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}
