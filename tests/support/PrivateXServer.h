#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

// An X server of a test's own: Xvfb on a display number it picks itself,
// with GLX, gone with this object. Other processes reach it through `display()`.
class PrivateXServer {
public:
    // The server, or nothing with the reason in `whyNot`.
    static std::unique_ptr<PrivateXServer> start(QString* whyNot);
    ~PrivateXServer();

    // For DISPLAY (":N").
    const QByteArray& display() const { return display_; }

private:
    PrivateXServer() = default;

    QProcess server_;
    QByteArray display_;
};
