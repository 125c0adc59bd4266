/*
 * Wraps an InotifyWatcher that is built only when start() runs, from the stored paths, latency,
 * handler and options, with the database's own files added as ignored paths. The watcher lives in
 * a shared pointer guarded by the mutex. start() and stop() swap it under the lock but run its
 * slow start and stop outside the lock, so a stop() on another thread can end a start that is
 * still walking folders.
 */
#include "FileSystemWatcher.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

FileSystemWatcher::FileSystemWatcher(QStringList paths, double latency, Handler handler, Options options)
    : paths_(std::move(paths)), latency_(latency), handler_(std::move(handler)), options_(std::move(options))
{}

FileSystemWatcher::~FileSystemWatcher()
{
    stop();
}

QStringList FileSystemWatcher::databaseFiles(const QString& databasePath)
{
    // An unnamed or in-memory database has no files on disk, so nothing is ignored.
    if (databasePath.isEmpty() || databasePath == QLatin1String(":memory:"))
        return {};
    const QString file = QDir::cleanPath(databasePath);
    // For example, "/data/lib.db" gives itself plus "/data/lib.db-wal", "-shm" and "-journal".
    return {file, file + QLatin1String("-wal"), file + QLatin1String("-shm"),
            file + QLatin1String("-journal")};
}

// The database files as given, and as they read under each root that reaches
// their folder through another spelling (a symbolic link, a relative path).
QStringList FileSystemWatcher::ignoredPaths() const
{
    QStringList ignored = databaseFiles(options_.databasePath);
    if (ignored.isEmpty())
        return ignored;
    const QFileInfo database(ignored.first());
    // The folder is made canonical so it can be compared with roots spelled through links; if the
    // folder does not exist, only the given spellings are ignored.
    const QString folder = QFileInfo(database.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return ignored;
    const QStringList names = [&] {
        QStringList list;
        for (const QString& path : ignored)
            list.append(QFileInfo(path).fileName());
        return list;
    }();
    for (const QString& path : paths_) {
        const QString root = QDir::cleanPath(path);
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        if (canonicalRoot.isEmpty())
            continue;
        QString inside;
        // Example: root "/home/u/link" resolves to "/real", and the folder is "/real/db", so the
        // files are also ignored under "/home/u/link/db".
        if (folder == canonicalRoot)
            inside = root;
        else if (folder.startsWith(canonicalRoot + QLatin1Char('/')))
            inside = root + folder.mid(canonicalRoot.size());
        else
            continue;
        for (const QString& name : names) {
            QString spelled = QDir::cleanPath(inside + QLatin1Char('/') + name);
            if (!ignored.contains(spelled))
                ignored.append(spelled);
        }
    }
    return ignored;
}

void FileSystemWatcher::start()
{
    std::shared_ptr<InotifyWatcher> stream;
    {
        std::lock_guard lock(mutex_);
        if (stream_ || paths_.isEmpty())
            return;
        InotifyWatcher::Options options;
        options.ignoredPaths = ignoredPaths();
        options.skipFolder = options_.skipFolder;
        options.watchLimit = options_.watchLimit;
        options.unwatchedRetry = options_.unwatchedRetry;
        // Seconds become milliseconds, with negatives clamped to zero: 0.25 gives 250 ms.
        const auto latency = std::chrono::milliseconds(std::llround(std::max(0.0, latency_) * 1000.0));
        stream = std::make_shared<InotifyWatcher>(paths_, latency, handler_, std::move(options));
        // The watcher is published before it starts, so stop() can reach it mid-start.
        stream_ = stream;
    }
    // Outside the lock: watching a large tree takes a while, and stop() must be
    // able to cut it short from another thread.
    if (!stream->start()) {
        std::lock_guard lock(mutex_);
        // The reset applies only if no stop() or later start() replaced the watcher meanwhile.
        if (stream_ == stream)
            stream_.reset(); // no inotify instance: stay idle, as if never started
    }
}

void FileSystemWatcher::stop(bool handOver)
{
    std::shared_ptr<InotifyWatcher> stream;
    {
        std::lock_guard lock(mutex_);
        // Moving the watcher out leaves it empty, so a second stop() finds nothing to do.
        stream = std::move(stream_);
    }
    if (stream)
        stream->stop(handOver);
}

bool FileSystemWatcher::isRunning() const
{
    std::lock_guard lock(mutex_);
    return stream_ && stream_->isRunning();
}
