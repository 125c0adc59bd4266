#include "InotifyWatcher.h"

#include "NativePath.h"
#include "PlatformLog.h"
#include "UniqueFd.h"
#include "UserError.h"

#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class UniqueDir {
public:
    explicit UniqueDir(DIR* dir) : dir_(dir) {}
    ~UniqueDir()
    {
        if (dir_)
            ::closedir(dir_);
    }
    UniqueDir(const UniqueDir&) = delete;
    UniqueDir& operator=(const UniqueDir&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

// Creations, content and metadata changes (extended attributes included), and
// both ends of moves; the folder's own removal and move keep the map right.
constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                               IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                               IN_EXCL_UNLINK;

std::string encode(const QString& path)
{
    return NativePath::toNative(path).toStdString();
}
QString decode(const std::string& path)
{
    return NativePath::fromNative(path.data(), path.size());
}

std::string join(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// True when `path` is `folder` or lies inside it.
bool isWithin(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

QString cleanRoot(const QString& root)
{
    QString clean = QDir::cleanPath(root);
    return clean.isEmpty() ? root : clean;
}

} // namespace

struct InotifyWatcher::Reader {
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

    void requestStop(bool handOver = false)
    {
        if (handOver)
            handingOver.store(true);
        stopRequested.store(true);
        if (wake.get() >= 0) {
            uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
        }
    }

    void markReady()
    {
        if (!readySet) {
            readySet = true;
            ready.set_value();
        }
    }

    void run()
    {
        try {
            rootWatch.assign(roots.size(), -1);
            std::unordered_set<int> visited;
            for (std::size_t i = 0; i < roots.size() && !stopRequested; ++i)
                addTree(roots[i], true, visited);
            markReady();
            loop();
            if (handingOver) {
                alignas(struct inotify_event) char buffer[64 * 1024];
                readEvents(buffer, sizeof buffer);
                if (deadline)
                    deliver();
            }
        } catch (...) {
            // A failure here (out of memory) ends watching; the owner still stops cleanly.
            qCWarning(platformLog) << "Watching ended:"
                                   << failureText(std::current_exception(), QStringLiteral("an unknown failure"));
        }
        markReady();
    }

    void loop()
    {
        alignas(struct inotify_event) char buffer[64 * 1024];
        while (!stopRequested) {
            int timeout = -1;
            for (const auto& due : {deadline, retryAt}) {
                if (!due)
                    continue;
                auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
                const int wait = int(std::max<decltype(left)>(0, left));
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
            }
            pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
            int ready = ::poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR)
                return;
            if (stopRequested || (ready > 0 && (fds[1].revents & POLLIN)))
                return;
            if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
                return;
            if (ready > 0 && (fds[0].revents & POLLIN)) {
                if (!readEvents(buffer, sizeof buffer))
                    return;
            }
            if (retryAt && Clock::now() >= *retryAt)
                retryUnwatched();
            if (deadline && Clock::now() >= *deadline)
                deliver();
        }
    }

    // Reads and handles the events waiting, delivering as deadlines pass;
    // false once a stop was asked for.
    bool readEvents(char* buffer, std::size_t size)
    {
        for (;;) {
            ssize_t length = ::read(inotify.get(), buffer, size);
            if (length <= 0)
                return true;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
                handle(*event);
                offset += ssize_t(sizeof(struct inotify_event) + event->len);
            }
            if (stopRequested && !handingOver)
                return false;
            if (deadline && Clock::now() >= *deadline)
                deliver();
        }
    }

    void deliver()
    {
        WatchReport report;
        report.paths.reserve(qsizetype(paths.size()));
        for (const auto& path : paths)
            report.paths.append(decode(path));
        for (std::size_t root : rescan)
            report.rescanRoots.append(rootNames[qsizetype(root)]);
        for (const auto& folder : rescanFolders)
            report.rescanFolders.append(decode(folder));
        report.incomplete = !unwatched.empty();
        deadline.reset();
        paths.clear();
        seen.clear();
        rescan.clear();
        rescanFolders.clear();
        if ((stopRequested && !handingOver) || !handler)
            return;
        try {
            handler(report);
        } catch (...) {
            // A failing handler must not end watching.
            qCWarning(platformLog) << "A handler of changes failed; watching goes on:"
                                   << failureText(std::current_exception(), QStringLiteral("an unknown failure"));
        }
    }

    void openWindow()
    {
        if (!deadline)
            deadline = Clock::now() + latency;
    }

    void note(const std::string& path)
    {
        if (ignored.count(path))
            return;
        if (seen.insert(path).second)
            paths.push_back(path);
        openWindow();
    }

    void rescanRoot(std::size_t root)
    {
        rescan.insert(root);
        openWindow();
    }

    // Folders could not be watched: changes inside them would go unseen, so
    // every root that holds one is read again now, and the folders again and
    // again until they have their watches.
    void outOfWatches(const std::vector<std::string>& folders)
    {
        for (const std::string& folder : folders) {
            for (std::size_t i = 0; i < roots.size(); ++i)
                if (isWithin(folder, roots[i]))
                    rescanRoot(i);
            unwatched.insert(folder);
        }
        unwatchedCount.store(unwatched.size());
        if (!retryAt)
            retryAt = Clock::now() + unwatchedRetry;
    }

    // Tries the folders without a watch again. Each is reported for a rescan:
    // one still without a watch, as every time; one that has it now, for the
    // changes made before it did.
    void retryUnwatched()
    {
        std::set<std::string> folders;
        folders.swap(unwatched);
        retryAt.reset();
        for (const std::string& folder : folders) {
            // A folder inside another that is tried anyway.
            const auto above = std::find_if(folders.begin(), folders.end(), [&](const std::string& other) {
                return other != folder && isWithin(folder, other);
            });
            if (above != folders.end())
                continue;
            std::unordered_set<int> visited;
            const bool isRoot = std::find(roots.begin(), roots.end(), folder) != roots.end();
            addTree(folder, isRoot, visited);
            rescanFolders.insert(folder);
        }
        unwatchedCount.store(unwatched.size());
        if (!unwatched.empty() && !retryAt)
            retryAt = Clock::now() + unwatchedRetry;
        openWindow();
    }

    bool skipped(const char* name) const { return skipFolder && skipFolder(NativePath::fromNative(name, std::strlen(name))); }

    void forget(int wd)
    {
        auto it = pathOfWatch.find(wd);
        if (it == pathOfWatch.end())
            return;
        auto back = watchOfPath.find(it->second);
        if (back != watchOfPath.end() && back->second == wd)
            watchOfPath.erase(back);
        pathOfWatch.erase(it);
        watchCount.store(pathOfWatch.size());
    }

    void remember(int wd, const std::string& path)
    {
        auto old = pathOfWatch.find(wd);
        if (old != pathOfWatch.end() && old->second != path) {
            auto back = watchOfPath.find(old->second);
            if (back != watchOfPath.end() && back->second == wd)
                watchOfPath.erase(back);
        }
        auto existing = watchOfPath.find(path);
        if (existing != watchOfPath.end() && existing->second != wd) {
            // The path names another folder now than the one watched under it.
            int stale = existing->second;
            ::inotify_rm_watch(inotify.get(), stale);
            pathOfWatch.erase(stale);
        }
        pathOfWatch[wd] = path;
        watchOfPath[path] = wd;
        watchCount.store(pathOfWatch.size());
    }

    // Watches `folder`; -1 with errno set when it cannot be watched.
    int addWatch(const std::string& folder, bool isRoot)
    {
        if (watchLimit > 0 && pathOfWatch.size() >= watchLimit && !watchOfPath.count(folder)) {
            errno = ENOSPC;
            return -1;
        }
        int wd =
            ::inotify_add_watch(inotify.get(), folder.c_str(), watchMask | (isRoot ? 0 : IN_DONT_FOLLOW));
        if (wd >= 0)
            remember(wd, folder);
        return wd;
    }

    // Watches `top` and every folder under it that exists now, watch first and
    // listing second, so a folder made meanwhile is either listed or reported.
    // `visited` keeps a folder reached twice (nested roots, bind mounts) from
    // being walked twice. Stops at the first folder the kernel has no watch for.
    void addTree(const std::string& top, bool isRoot, std::unordered_set<int>& visited)
    {
        std::vector<std::string> stack{top};
        bool first = true;
        while (!stack.empty() && !stopRequested) {
            std::string folder = std::move(stack.back());
            stack.pop_back();
            bool rootFolder = first && isRoot;
            first = false;
            int wd = addWatch(folder, rootFolder);
            if (wd < 0) {
                if (errno == ENOSPC) {
                    // This folder and those still to be reached have no watch.
                    stack.push_back(std::move(folder));
                    return outOfWatches(stack);
                }
                continue; // gone, unreadable or not a folder: nothing to watch
            }
            if (rootFolder)
                for (std::size_t i = 0; i < roots.size(); ++i)
                    if (roots[i] == folder)
                        rootWatch[i] = wd;
            if (!visited.insert(wd).second)
                continue;
            int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (rootFolder ? 0 : O_NOFOLLOW);
            int fd = ::open(folder.c_str(), flags);
            if (fd < 0)
                continue;
            UniqueDir dir(::fdopendir(fd));
            if (!dir.get()) {
                ::close(fd);
                continue;
            }
            while (dirent* entry = ::readdir(dir.get())) {
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                bool isFolder = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat info {};
                    isFolder = ::fstatat(::dirfd(dir.get()), name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISDIR(info.st_mode);
                }
                if (isFolder && !skipped(name))
                    stack.push_back(join(folder, name));
            }
        }
    }

    void addTree(const std::string& top)
    {
        std::unordered_set<int> visited;
        addTree(top, false, visited);
    }

    // The watches of `folder` and everything under it.
    std::vector<std::pair<std::string, int>> tree(const std::string& folder) const
    {
        std::vector<std::pair<std::string, int>> found;
        auto self = watchOfPath.find(folder);
        if (self != watchOfPath.end())
            found.emplace_back(*self);
        std::string prefix = folder == "/" ? folder : folder + "/";
        for (auto it = watchOfPath.lower_bound(prefix); it != watchOfPath.end(); ++it) {
            if (it->first.compare(0, prefix.size(), prefix) != 0)
                break;
            found.emplace_back(*it);
        }
        return found;
    }

    void removeTree(const std::string& folder)
    {
        for (const auto& [path, wd] : tree(folder)) {
            ::inotify_rm_watch(inotify.get(), wd);
            forget(wd);
        }
    }

    void renameTree(const std::string& from, const std::string& to)
    {
        auto moved = tree(from);
        for (const auto& entry : moved) {
            auto back = watchOfPath.find(entry.first);
            if (back != watchOfPath.end() && back->second == entry.second)
                watchOfPath.erase(back);
        }
        for (const auto& [path, wd] : moved) {
            std::string renamed = to + path.substr(from.size());
            pathOfWatch[wd] = renamed;
            watchOfPath[renamed] = wd;
        }
        watchCount.store(pathOfWatch.size());
    }

    // A root's folder is no longer where the root says: its rows must be read
    // again (the walk finds nothing, so they go), and its path has no watch now.
    void rootLost(int wd)
    {
        for (std::size_t i = 0; i < roots.size(); ++i) {
            if (rootWatch[i] == wd) {
                rootWatch[i] = -1;
                rescanRoot(i);
            }
        }
    }

    // Events were dropped: every root is read again, and the watches are brought
    // back in line with the folders that exist (folders made or moved while
    // events were lost get theirs, those gone lose theirs).
    void overflowed()
    {
        for (std::size_t i = 0; i < roots.size(); ++i)
            rescanRoot(i);
        movedAway.clear();
        // Walked again from the roots: what still has no watch is found anew.
        unwatched.clear();
        unwatchedCount.store(0);
        std::unordered_set<int> visited;
        for (std::size_t i = 0; i < roots.size() && !stopRequested; ++i) {
            rootWatch[i] = -1;
            addTree(roots[i], true, visited);
        }
        std::vector<int> stale;
        for (const auto& [wd, path] : pathOfWatch)
            if (!visited.count(wd))
                stale.push_back(wd);
        for (int wd : stale) {
            ::inotify_rm_watch(inotify.get(), wd);
            forget(wd);
        }
    }

    void handle(const struct inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW)
            return overflowed();
        auto found = pathOfWatch.find(event.wd);
        if (found == pathOfWatch.end())
            return; // a watch already given up
        const std::string folder = found->second;
        if (event.mask & IN_IGNORED) {
            // The kernel dropped the watch: the folder was removed or unmounted.
            forget(event.wd);
            return rootLost(event.wd);
        }
        if (event.len == 0 || event.name[0] == '\0') {
            if (event.mask & IN_MOVE_SELF)
                movedSelf(event.wd, folder);
            return; // other events of the folder itself come through its parent
        }
        const char* name = event.name;
        std::string path = join(folder, name);
        if (ignored.count(path))
            return;
        note(path);
        if (!(event.mask & IN_ISDIR))
            return;
        if (event.mask & IN_CREATE) {
            if (!skipped(name))
                addTree(path);
        } else if (event.mask & IN_MOVED_FROM) {
            // Only a watched folder gets the closing IN_MOVE_SELF; one without a
            // watch needs no bookkeeping, its other end is handled as a move in.
            if (watchOfPath.count(path))
                movedAway[event.cookie] = path;
        } else if (event.mask & IN_MOVED_TO) {
            movedHere(event.cookie, path, name);
        }
    }

    void movedHere(uint32_t cookie, const std::string& path, const char* name)
    {
        bool wasWatched = false;
        auto from = movedAway.find(cookie);
        if (from != movedAway.end()) {
            wasWatched = watchOfPath.count(from->second) > 0;
            if (wasWatched)
                renameTree(from->second, path);
            movedAway.erase(from);
        }
        if (skipped(name))
            removeTree(path);
        else if (!wasWatched)
            addTree(path); // moved in from outside, or out of a folder that had no watch
    }

    // The kernel reports a folder's own move after both ends of it; a move whose
    // other end never came went out of the watched trees.
    void movedSelf(int wd, const std::string& folder)
    {
        bool movedOut = false;
        for (auto it = movedAway.begin(); it != movedAway.end(); ++it) {
            if (it->second == folder) {
                movedAway.erase(it);
                movedOut = true;
                break;
            }
        }
        bool isRoot = false;
        for (std::size_t i = 0; i < roots.size(); ++i)
            if (rootWatch[i] == wd && roots[i] == folder)
                isRoot = true;
        if (movedOut || isRoot)
            removeTree(folder);
        rootLost(wd);
    }
};

InotifyWatcher::InotifyWatcher(const QStringList& roots, std::chrono::milliseconds latency, Handler handler,
                               Options options)
    : reader_(std::make_shared<Reader>())
{
    for (const QString& root : roots) {
        QString clean = cleanRoot(root);
        if (clean.isEmpty() || roots_.contains(clean))
            continue;
        roots_.append(clean);
        reader_->roots.push_back(encode(clean));
    }
    reader_->rootNames = roots_;
    reader_->latency = std::max(latency, std::chrono::milliseconds(0));
    reader_->handler = std::move(handler);
    for (const QString& path : options.ignoredPaths)
        reader_->ignored.insert(encode(cleanRoot(path)));
    reader_->skipFolder = std::move(options.skipFolder);
    reader_->watchLimit = options.watchLimit;
    reader_->unwatchedRetry = std::max(options.unwatchedRetry, std::chrono::milliseconds(1));
    reader_->wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

InotifyWatcher::~InotifyWatcher()
{
    reader_->requestStop();
    running_ = false;
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // destroyed from inside the handler; the thread ends on return
        else
            thread_.join();
    }
}

bool InotifyWatcher::start()
{
    std::future<void> ready;
    {
        std::lock_guard lock(mutex_);
        if (started_ || stopped_ || reader_->roots.empty() || reader_->stopRequested ||
            reader_->wake.get() < 0)
            return false;
        started_ = true;
        int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0)
            return false;
        reader_->inotify.reset(fd);
        ready = reader_->ready.get_future();
        thread_ = std::thread([reader = reader_] { reader->run(); });
        readerThread_ = thread_.get_id();
    }
    ready.wait();
    // Running only once every folder is watched: a change made after this
    // answers true is never missed.
    running_ = !reader_->stopRequested;
    return running_;
}

void InotifyWatcher::stop(bool handOver)
{
    reader_->requestStop(handOver);
    running_ = false;
    if (readerThread_.load() == std::this_thread::get_id())
        return; // inside the handler: the thread ends when it returns
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (thread_.joinable()) {
        thread_.join();
        reader_->inotify.reset(); // hand the instance back to the kernel now
    }
}

std::size_t InotifyWatcher::watchCount() const
{
    return reader_->watchCount.load();
}

std::size_t InotifyWatcher::unwatchedCount() const
{
    return reader_->unwatchedCount.load();
}
