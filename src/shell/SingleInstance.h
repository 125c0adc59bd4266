#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

// One running instance per user. The first process holds a lock file and
// listens on a local socket in the user's private runtime folder; a later
// launch finds the lock taken, hands its request to the first process and
// exits, so two processes never index one library.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `folder` empty takes $XDG_RUNTIME_DIR, else a folder in /tmp, else one in
    // the user's cache folder: the first that is private to this user (a
    // folder another user made, or opened to others, could hold a lock that
    // keeps the app from starting).
    explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Whether this process is the one instance.
    bool isPrimary() const { return primary_; }
    // From a secondary process: sends one line to the primary one, retrying
    // while it starts up, for at most `timeoutMs`. False when nobody answered.
    bool sendToPrimary(const QByteArray& message, int timeoutMs = 3000) const;

    QString socketPath() const { return folder_ + QStringLiteral("/Ondrel.socket"); }

signals:
    // A line another launch sent (for example "raise").
    void messageReceived(const QByteArray& message);

private:
    // Takes the lock at `path` unless another process holds it.
    bool takeLock(const QString& path);

    QString folder_;
    int lockFd_ = -1;
    QLocalServer server_;
    bool primary_ = false;
};
