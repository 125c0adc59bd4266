#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// What one delivery of an InotifyWatcher tells its user.
struct WatchReport {
    // Absolute paths of the items created, changed, moved (both ends of a move
    // inside the watched trees) or removed, each once, in the order first seen.
    // A path may no longer exist by the time it is read.
    QStringList paths;
    // Roots whose changes may have been lost (the kernel's event queue
    // overflowed, a folder could not be watched, or the root itself went away):
    // their contents must be read again in full.
    QStringList rescanRoots;
    // Folders without a watch (the watches ran out): nothing inside them is
    // reported, so each is to be read again in full, every so often until it
    // can be watched, and once more when it is.
    QStringList rescanFolders;
    // Whether some folders have no watch as this goes out: changes there are
    // seen only when they are read again.
    bool incomplete = false;

    bool operator==(const WatchReport& other) const = default;
};

// How an InotifyWatcher chooses what to watch and report.
struct InotifyWatchOptions {
    // Exact absolute paths never reported (files the process writes itself,
    // whose every change would otherwise come back as an event).
    QStringList ignoredPaths;
    // A subfolder whose name this accepts gets no watch: nothing inside it is
    // reported. Roots are always watched. Called on the reader thread.
    std::function<bool(const QString& folderName)> skipFolder;
    // The most watches this watcher holds; 0 leaves only the kernel's limit.
    // Reaching it is handled exactly as the kernel running out of watches:
    // the roots of the folder that could not be watched are reported for a
    // rescan. It also keeps one watcher from taking every watch of the user.
    std::size_t watchLimit = 0;
    // How often folders that could not be watched are tried again and, while
    // they cannot be, reported for a rescan.
    std::chrono::milliseconds unwatchedRetry{std::chrono::minutes(3)};
};

// Recursive change watching of a set of folder trees with inotify, on one reader
// thread of its own. Every folder under the roots gets a watch; a folder that is
// created or moved in gains watches for its whole tree at once and is reported
// itself, so files made inside it before its watches existed are found by
// reading the reported folder. Folder moves inside the trees keep the watches
// and rename them; folders moved out lose theirs.
//
// When the watches run out, the folders left without one are remembered: each
// `unwatchedRetry` they are tried again, and reported for a rescan, until
// they have their watches (other programs gave theirs back, folders went).
//
// Reports are coalesced over a fixed window: the first event opens it, and
// everything seen until it closes `latency` later goes out in one call of the
// handler. A steady stream of events (a long copy) still produces a report
// every `latency`.
//
// The handler runs on the reader thread, never twice at once and never after
// stop() has returned. It may call stop() or destroy the watcher.
class InotifyWatcher {
public:
    using Handler = std::function<void(const WatchReport&)>;

    using Options = InotifyWatchOptions;

    InotifyWatcher(const QStringList& roots, std::chrono::milliseconds latency, Handler handler,
                   Options options = {});
    ~InotifyWatcher();
    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    // Watches every folder that exists now under the roots and starts the reader
    // thread; returns once those watches are in place, so a change made after it
    // returns is reported. Returns false and stays idle when there is no root,
    // when the watcher was started or stopped before, or when the kernel gives
    // no inotify instance. Nothing that happened before it is reported.
    bool start();
    // Ends watching; once it returns the handler is not called again. Safe to
    // call more than once, before start(), and from inside the handler. With
    // `handOver` (other watches take its place), the changes seen and not yet
    // reported are reported first, not dropped.
    void stop(bool handOver = false);

    bool isRunning() const { return running_.load(); }
    // The roots, each without a trailing "/".
    const QStringList& roots() const { return roots_; }
    // How many folders are watched now.
    std::size_t watchCount() const;
    // How many folder trees have no watch now.
    std::size_t unwatchedCount() const;
    // How many folders were read for the subfolders they hold: one that holds
    // none, as its link count tells on most local file systems, is not read.
    std::size_t foldersListed() const;

    struct Reader;

private:
    QStringList roots_;
    std::shared_ptr<Reader> reader_;
    std::mutex mutex_; // guards thread_, started_ and stopped_
    std::thread thread_;
    std::atomic<std::thread::id> readerThread_{};
    bool started_ = false;
    bool stopped_ = false;
    std::atomic_bool running_{false};
};
