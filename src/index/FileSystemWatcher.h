#pragma once

#include "platform/InotifyWatcher.h"

#include <QString>
#include <QStringList>

#include <chrono>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

// How a FileSystemWatcher narrows what it reports.
struct FileSystemWatcherOptions {
    // The library database file: it and its "-wal", "-shm" and "-journal"
    // companions are never reported, so an index kept inside an indexed folder
    // does not answer each of its own commits with another change.
    QString databasePath;
    // Folders (by name) that get no watch, and so report nothing from inside.
    std::function<bool(const QString& folderName)> skipFolder;
    // The most folder watches to hold; 0 leaves only the kernel's limit.
    std::size_t watchLimit = 0;
    // How often folders left without a watch are read again (see InotifyWatcher).
    std::chrono::milliseconds unwatchedRetry{std::chrono::minutes(3)};
};

// Reports changes inside the indexed folders. It knows nothing about the index:
// it hands lists of changed paths, the roots whose changes were lost and the
// folders it could not watch, all to be read again in full, to a handler on a
// thread of its own. Changes are
// coalesced over `latency` seconds from the first one; every changed file or
// folder is reported, whether it was created, changed, moved or removed, and
// whether or not it still exists.
class FileSystemWatcher {
public:
    using Changes = WatchReport;
    using Handler = std::function<void(const Changes&)>;
    using Options = FileSystemWatcherOptions;

    // Stores the values; watches nothing yet.
    FileSystemWatcher(QStringList paths, double latency, Handler handler, Options options = {});
    // Stops first, so dropping the watcher is enough to end watching.
    ~FileSystemWatcher();
    FileSystemWatcher(const FileSystemWatcher&) = delete;
    FileSystemWatcher& operator=(const FileSystemWatcher&) = delete;

    // Starts watching from now; nothing that happened before is reported. Does
    // nothing while running or when there are no paths. Returns once the
    // folders that exist are watched.
    void start();
    // Ends watching; once it returns the handler is not called again. Does
    // nothing when not running. With `handOver` (other watches already in
    // place take over), the changes seen and not yet reported are reported
    // before it returns.
    void stop(bool handOver = false);

    bool isRunning() const;
    const QStringList& paths() const { return paths_; }
    double latency() const { return latency_; }

    // The database file and the companions SQLite keeps beside it.
    static QStringList databaseFiles(const QString& databasePath);

private:
    QStringList ignoredPaths() const;

    QStringList paths_;
    double latency_;
    Handler handler_;
    Options options_;
    mutable std::mutex mutex_; // guards stream_
    std::shared_ptr<InotifyWatcher> stream_;
};
