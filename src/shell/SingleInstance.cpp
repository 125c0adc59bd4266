#include "SingleInstance.h"

#include "platform/StandardLocations.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Where the lock and the socket may live, best first. The folder in /tmp is
// one anybody could have made first: it is passed over unless it is private,
// and then every launch of this user agrees on the next one.
QStringList defaultFolders()
{
    QStringList folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        folders.append(runtime + QStringLiteral("/ondrel"));
    folders.append(QDir::tempPath() + QStringLiteral("/ondrel-") + QString::number(::geteuid()));
    folders.append(StandardLocations::cacheHome() + QStringLiteral("/ondrel/instance"));
    return folders;
}

// Whether `path` is (or has just been made) a folder that only this user can
// enter: ours, no access for anyone else, and itself no link.
bool isPrivateFolder(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    return ::lstat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}
} // namespace

bool SingleInstance::takeLock(const QString& path)
{
    // A kernel lock on the file, held by the open descriptor for the whole
    // run: it ends with the process however that ends, so a file left behind
    // never keeps a launch out, and nothing waits for the disk. A holder of
    // the older kind of lock (QLockFile, which takes the same kernel lock)
    // keeps this one out too.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qWarning("Could not open the instance lock %s: %s", qPrintable(path), std::strerror(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Who holds it, as the older lock wrote it (it reads this to tell a lock
    // left behind): process id, program, host, machine and boot.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
                              QSysInfo::bootUniqueId() + '\n';
    if (::ftruncate(fd, 0) != 0 || ::write(fd, holder.constData(), size_t(holder.size())) != holder.size())
        qWarning("Could not write the instance lock %s", qPrintable(path));
    lockFd_ = fd;
    return true;
}

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent)
{
    for (const QString& candidate : folder.isEmpty() ? defaultFolders() : QStringList{folder}) {
        if (isPrivateFolder(candidate)) {
            folder_ = candidate;
            break;
        }
    }
    if (folder_.isEmpty()) {
        // Nowhere to meet other launches: run rather than refuse to.
        qWarning("Found no private folder for the instance lock; other launches will not find this one");
        primary_ = true;
        return;
    }
    primary_ = takeLock(folder_ + QStringLiteral("/Ondrel.lock"));
    if (!primary_)
        return;
    QLocalServer::removeServer(socketPath());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath()))
        qWarning("Could not listen for other launches at %s: %s", qPrintable(socketPath()),
                 qPrintable(server_.errorString()));
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine())
                    emit messageReceived(socket->readLine().trimmed());
            });
        }
    });
}

SingleInstance::~SingleInstance()
{
    server_.close();
    // The kernel lets go of the lock with the descriptor; the file stays, so
    // that no later launch ever locks a file another has just unlinked.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

bool SingleInstance::sendToPrimary(const QByteArray& message, int timeoutMs) const
{
    if (folder_.isEmpty())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(message + '\n');
            const bool sent = socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            return sent;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}
