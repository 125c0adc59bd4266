/*
 * Starts Xvfb, waits for it to print the display number it took, and ends it when the object goes,
 * killing it if terminate has not finished it within five seconds.
 */
#include "PrivateXServer.h"

#include "support/Waiting.h"

#include <QStandardPaths>

std::unique_ptr<PrivateXServer> PrivateXServer::start(QString* whyNot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        *whyNot = QStringLiteral("Xvfb is not installed");
        return nullptr;
    }
    std::unique_ptr<PrivateXServer> server(new PrivateXServer);
    QProcess& xvfb = server->server_;
    // -displayfd: the server takes the first free display number and writes it on standard output.
    xvfb.setProgram(QStringLiteral("Xvfb"));
    xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("1400x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard output is read; standard error is discarded.
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.start();
    // `whyNot` must not be null on these failure paths.
    if (!waitUntil([&] { return xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning; }) ||
        !xvfb.canReadLine()) {
        *whyNot = QStringLiteral("Xvfb did not start: ") + xvfb.errorString();
        return nullptr;
    }
    // A printed line of 99 gives the display :99.
    server->display_ = ':' + xvfb.readLine().trimmed();
    return server;
}

PrivateXServer::~PrivateXServer()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}
