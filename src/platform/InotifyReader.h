#pragma once

#include "InotifyWatcher.h"
#include "UniqueFd.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct inotify_event;

// Paths as the kernel takes them, and roots as the watcher lists them.
namespace InotifyPaths {
std::string encode(const QString& path);
QString cleanRoot(const QString& root);
} // namespace InotifyPaths

// The watcher's own thread: it places a watch on every folder of the roots,
// reads what the kernel reports, follows folders made, moved and removed, and
// hands the changed paths to the handler in batches, `latency` after the
// first of each. Shared with the watcher, which sets it up before the thread
// starts and stops it.
struct InotifyWatcher::Reader {
    using Clock = std::chrono::steady_clock;

    // Fixed before the thread starts.
    std::vector<std::string> roots;
    QStringList rootNames;
    Clock::duration latency;
    Handler handler;
    std::unordered_set<std::string> ignored;
    std::function<bool(const QString&)> skipFolder;
    std::size_t watchLimit = 0;
    Clock::duration unwatchedRetry = std::chrono::minutes(3);

    UniqueFd inotify;
    UniqueFd wake;
    std::atomic_bool stopRequested{false};
    // Set with stopRequested when other watches take this one's place: what
    // it saw and has not yet reported is reported as it ends, not dropped.
    std::atomic_bool handingOver{false};
    std::atomic<std::size_t> watchCount{0};
    std::atomic<std::size_t> unwatchedCount{0};
    std::atomic<std::size_t> foldersListed{0};
    std::promise<void> ready;
    bool readySet = false;

    // Reader thread only from here on.
    std::unordered_map<int, std::string> pathOfWatch;
    std::map<std::string, int> watchOfPath;              // ordered: a folder's tree is one range
    std::vector<int> rootWatch;                          // per root, -1 while it has none
    std::unordered_map<uint32_t, std::string> movedAway; // folder moves waiting for their other end

    std::optional<Clock::time_point> deadline;
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    std::set<std::size_t> rescan;
    // Tops of the trees that have no watch, and when they are tried again.
    std::set<std::string> unwatched;
    std::optional<Clock::time_point> retryAt;
    std::set<std::string> rescanFolders;
    // Per device, whether its folders' link counts tell their subfolders.
    std::unordered_map<dev_t, bool> countsSubfolders;

    void requestStop(bool handOver = false);
    void markReady();
    void run();
    void loop();

    // Reads and handles the events waiting, delivering as deadlines pass;
    // false once a stop was asked for.
    bool readEvents(char* buffer, std::size_t size);
    void deliver();
    void openWindow();
    void note(const std::string& path);
    void rescanRoot(std::size_t root);

    // Folders could not be watched: changes inside them would go unseen, so
    // every root that holds one is read again now, and the folders again and
    // again until they have their watches.
    void outOfWatches(const std::vector<std::string>& folders);

    // Tries the folders without a watch again. Each is reported for a rescan:
    // one still without a watch, as every time; one that has it now, for the
    // changes made before it did.
    void retryUnwatched();

    bool skipped(const char* name) const;
    // How many subfolders the open folder `fd` holds, as its link count tells
    // it, or none where the file system does not count them.
    std::optional<nlink_t> subfolderCount(int fd);
    void forget(int wd);
    void remember(int wd, const std::string& path);

    // Watches `folder`; -1 with errno set when it cannot be watched.
    int addWatch(const std::string& folder, bool isRoot);

    // Watches `top` and every folder under it that exists now, watch first and
    // listing second, so a folder made meanwhile is either listed or reported.
    // `visited` keeps a folder reached twice (nested roots, bind mounts) from
    // being walked twice. Stops at the first folder the kernel has no watch for.
    void addTree(const std::string& top, bool isRoot, std::unordered_set<int>& visited);
    void addTree(const std::string& top);

    // The watches of `folder` and everything under it.
    std::vector<std::pair<std::string, int>> tree(const std::string& folder) const;
    void removeTree(const std::string& folder);
    void renameTree(const std::string& from, const std::string& to);

    // A root's folder is no longer where the root says: its rows must be read
    // again (the walk finds nothing, so they go), and its path has no watch now.
    void rootLost(int wd);

    // Events were dropped: every root is read again, and the watches are brought
    // back in line with the folders that exist (folders made or moved while
    // events were lost get theirs, those gone lose theirs).
    void overflowed();

    void handle(const struct inotify_event& event);
    void movedHere(uint32_t cookie, const std::string& path, const char* name);

    // The kernel reports a folder's own move after both ends of it; a move whose
    // other end never came went out of the watched trees.
    void movedSelf(int wd, const std::string& folder);
};
