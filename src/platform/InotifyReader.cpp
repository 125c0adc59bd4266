/*
 * Keeps inotify watches over folder trees under a set of roots and reports changed paths in
 * batches. run walks each root with addTree, marks ready, then loops on poll over the inotify
 * descriptor and a wake descriptor that requestStop writes to. Each event is turned into a path by
 * the watch-to-path maps pathOfWatch and watchOfPath, which addTree, remember, forget and
 * renameTree keep inverse to each other. Noted paths wait until the latency window closes and are
 * then delivered together; folders left without a watch at the limit are retried later, and a
 * queue overflow walks every root again.
 */
#include "InotifyReader.h"

#include "NativePath.h"
#include "PlatformLog.h"
#include "UserError.h"

#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

// Paths are kept as native byte strings so they match the names inotify and readdir give; they are
// turned back into QString when reported or tested against skipFolder.
std::string InotifyPaths::encode(const QString& path)
{
    return NativePath::toNative(path).toStdString();
}

// A trailing slash and redundant separators are dropped so a root compares equal to the paths join
// builds from it; an empty result keeps the root as given.
QString InotifyPaths::cleanRoot(const QString& root)
{
    QString clean = QDir::cleanPath(root);
    return clean.isEmpty() ? root : clean;
}

using InotifyPaths::encode;

// skipFolder sees only the bare entry name; with no skipFolder set nothing is skipped.
bool InotifyWatcher::Reader::skipped(const char* name) const
{
    return skipFolder && skipFolder(NativePath::fromNative(name, std::strlen(name)));
}

// Returns how many subfolders readdir still has to find, or none when the link count can't be
// trusted; for example a folder with st_nlink 5 on ext4 gives 3.
std::optional<nlink_t> InotifyWatcher::Reader::subfolderCount(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    auto known = countsSubfolders.find(info.st_dev);
    if (known == countsSubfolders.end()) {
        // A folder links to itself and from its parent, and each subfolder
        // links back to it: where the file system keeps that count, a folder
        // of two links has no subfolder to read its entries for. Others (a
        // count of one, a network share's guess) are read whole.
        static constexpr long counting[] = {
            0xEF53,     // ext2, ext3, ext4
            0x58465342, // XFS
            0x01021994, // tmpfs
            0xF2F52010, // F2FS
        };
        struct statfs system {};
        const bool counts =
            ::fstatfs(fd, &system) == 0 &&
            std::find(std::begin(counting), std::end(counting), long(system.f_type)) != std::end(counting);
        // Cached per device, so fstatfs runs once for each file system the walk meets.
        known = countsSubfolders.emplace(info.st_dev, counts).first;
    }
    // A count below two is no count (ext4 gives 1 past 65,000 subfolders).
    if (!known->second || info.st_nlink < 2)
        return std::nullopt;
    return info.st_nlink - 2;
}

namespace {

// Closes the directory stream on every way out of the listing loop; closedir also closes the
// descriptor fdopendir took, so it must not be closed again by hand.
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

QString decode(const std::string& path)
{
    return NativePath::fromNative(path.data(), path.size());
}

// The slash is added only when missing, so the folder "/" with name "a" gives "/a", not "//a".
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
    // Every absolute path lies within "/", which the general test below would miss since the
    // character after "/" is a name, not a slash.
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    // The character after the prefix must be a slash, so "/home/ab" is not within "/home/a".
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

// With handOver, run reads and delivers what is still queued before ending instead of dropping it;
// the write to the wake descriptor ends a poll that waits with no timeout.
void InotifyWatcher::Reader::requestStop(bool handOver)
{
    // Set before stopRequested so the thread never sees the stop without the handover that goes
    // with it.
    if (handOver)
        handingOver.store(true);
    stopRequested.store(true);
    if (wake.get() >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
    }
}

// ready is a promise and may be set once; run calls this after the first walk and again on
// leaving, so a waiter is released even when the walk throws.
void InotifyWatcher::Reader::markReady()
{
    if (!readySet) {
        readySet = true;
        ready.set_value();
    }
}

void InotifyWatcher::Reader::run()
{
    try {
        rootWatch.assign(roots.size(), -1);
        // Shared across roots: inotify gives the same watch to the same folder, so a folder
        // reached from two roots is listed only once.
        std::unordered_set<int> visited;
        for (std::size_t i = 0; i < roots.size() && !stopRequested; ++i)
            addTree(roots[i], true, visited);
        markReady();
        loop();
        // Events queued at the stop are read once more and delivered if any opened a window.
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

// poll waits on both descriptors with a timeout ending at the nearer of deadline and retryAt, or
// none when neither is set; a deadline 120 ms away and a retry 30 s away give a 120 ms wait, one
// already past gives 0.
void InotifyWatcher::Reader::loop()
{
    alignas(struct inotify_event) char buffer[64 * 1024];
    while (!stopRequested) {
        int timeout = -1;
        for (const auto& due : {deadline, retryAt}) {
            if (!due)
                continue;
            // Rounded up so poll never returns before the time is due and spins on a wait of zero.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
            const int wait = int(std::max<decltype(left)>(0, left));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        int ready = ::poll(fds, 2, timeout);
        // An interrupted poll loops again; any other failure ends watching.
        if (ready < 0 && errno != EINTR)
            return;
        if (stopRequested || (ready > 0 && (fds[1].revents & POLLIN)))
            return;
        // An error or hang-up on the inotify descriptor ends watching.
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            if (!readEvents(buffer, sizeof buffer))
                return;
        }
        // Checked whether or not events came, since a poll timeout is how a due retry or delivery
        // is reached.
        if (retryAt && Clock::now() >= *retryAt)
            retryUnwatched();
        if (deadline && Clock::now() >= *deadline)
            deliver();
    }
}

// Reads until the descriptor yields nothing; each read may hold several events of varying length.
// Returns false only for a stop without handover, which ends the loop.
bool InotifyWatcher::Reader::readEvents(char* buffer, std::size_t size)
{
    for (;;) {
        ssize_t length = ::read(inotify.get(), buffer, size);
        if (length <= 0)
            return true;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
            handle(*event);
            // len counts the name with its padding, so the next header starts right after it.
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
        }
        if (stopRequested && !handingOver)
            return false;
        // Delivered inside a long burst too, so a steady stream of events cannot hold a batch past
        // its deadline.
        if (deadline && Clock::now() >= *deadline)
            deliver();
    }
}

// The batch is copied into the report and cleared before the handler runs; incomplete tells the
// handler that some folders still have no watch.
void InotifyWatcher::Reader::deliver()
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
    // After a stop without handover, or with no handler, the batch is dropped.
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

// The window opens at the first change and later ones don't push it back, so a batch waits at most
// latency.
void InotifyWatcher::Reader::openWindow()
{
    if (!deadline)
        deadline = Clock::now() + latency;
}

// seen keeps paths unique while paths keeps their order of arrival.
void InotifyWatcher::Reader::note(const std::string& path)
{
    if (ignored.count(path))
        return;
    if (seen.insert(path).second)
        paths.push_back(path);
    openWindow();
}

void InotifyWatcher::Reader::rescanRoot(std::size_t root)
{
    rescan.insert(root);
    openWindow();
}

// Each root holding a folder left without a watch is rescanned, and one retry is set
// unwatchedRetry after the first such failure.
void InotifyWatcher::Reader::outOfWatches(const std::vector<std::string>& folders)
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

void InotifyWatcher::Reader::retryUnwatched()
{
    std::set<std::string> folders;
    // Swapped out so addTree, through outOfWatches, can put back whatever fails again.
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
        // A root is added again with its link followed, as on the first walk.
        const bool isRoot = std::find(roots.begin(), roots.end(), folder) != roots.end();
        addTree(folder, isRoot, visited);
        // Changes inside went unseen while it had no watch, so the folder is reported for
        // rescanning.
        rescanFolders.insert(folder);
    }
    unwatchedCount.store(unwatched.size());
    if (!unwatched.empty() && !retryAt)
        retryAt = Clock::now() + unwatchedRetry;
    openWindow();
}

// The path entry is erased only if it still names this watch, since remember or renameTree may
// have given the path to another.
void InotifyWatcher::Reader::forget(int wd)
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

// Keeps the two maps inverse: a watch moving to a new path drops its old path entry, and a path
// taken by a new watch removes the old watch.
void InotifyWatcher::Reader::remember(int wd, const std::string& path)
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
        // Erased without forget, since watchOfPath[path] is overwritten just below.
        pathOfWatch.erase(stale);
    }
    pathOfWatch[wd] = path;
    watchOfPath[path] = wd;
    watchCount.store(pathOfWatch.size());
}

// With a positive watchLimit a new folder past it fails with ENOSPC as the kernel's own limit
// does, so addTree treats both alike; a folder already watched passes since inotify reuses its
// watch.
int InotifyWatcher::Reader::addWatch(const std::string& folder, bool isRoot)
{
    if (watchLimit > 0 && pathOfWatch.size() >= watchLimit && !watchOfPath.count(folder)) {
        errno = ENOSPC;
        return -1;
    }
    // Only a root may be a followed symlink; below it IN_DONT_FOLLOW keeps a link from leading the
    // walk elsewhere, and IN_ONLYDIR makes a file fail.
    int wd = ::inotify_add_watch(inotify.get(), folder.c_str(), watchMask | (isRoot ? 0 : IN_DONT_FOLLOW));
    if (wd >= 0)
        remember(wd, folder);
    return wd;
}

// Depth first with an explicit stack, so depth costs heap rather than call stack; only the first
// folder popped is treated as a root.
void InotifyWatcher::Reader::addTree(const std::string& top, bool isRoot, std::unordered_set<int>& visited)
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
        // A watch already listed in this walk, the same folder under another path, is not listed
        // again.
        if (!visited.insert(wd).second)
            continue;
        // O_NOFOLLOW matches IN_DONT_FOLLOW: a non-root path that is a symlink is not opened.
        int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (rootFolder ? 0 : O_NOFOLLOW);
        int fd = ::open(folder.c_str(), flags);
        if (fd < 0)
            continue;
        // Counted after the watch is in place: a subfolder made since is
        // reported by it, and watched then.
        std::optional<nlink_t> left = subfolderCount(fd);
        // A counted folder with no subfolders needs no listing.
        if (left == nlink_t(0)) {
            ::close(fd);
            continue;
        }
        UniqueDir dir(::fdopendir(fd));
        if (!dir.get()) {
            ::close(fd);
            continue;
        }
        foldersListed.fetch_add(1);
        // Once every subfolder the count tells of is found, the rest are files.
        while (!(left && *left == 0)) {
            const dirent* entry = ::readdir(dir.get());
            if (!entry)
                break;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            // Where readdir gives no type, fstatat without following links tells a folder from a
            // link to one.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                isFolder = ::fstatat(::dirfd(dir.get()), name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(info.st_mode);
            }
            if (!isFolder)
                continue;
            // Counted before the skip test, since the link count includes skipped folders.
            if (left)
                --*left;
            if (!skipped(name))
                stack.push_back(join(folder, name));
        }
    }
}

void InotifyWatcher::Reader::addTree(const std::string& top)
{
    std::unordered_set<int> visited;
    addTree(top, false, visited);
}

// Keys with the prefix form one run in the ordered map, and the loop stops at the first without
// it; the prefix ends in "/" so "/ab" is not taken for a child of "/a".
std::vector<std::pair<std::string, int>> InotifyWatcher::Reader::tree(const std::string& folder) const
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

// tree returns a copy, so forget can erase map entries while this loops.
void InotifyWatcher::Reader::removeTree(const std::string& folder)
{
    for (const auto& [path, wd] : tree(folder)) {
        ::inotify_rm_watch(inotify.get(), wd);
        forget(wd);
    }
}

// Old path entries are all erased before new ones are written, so no new entry is erased as an old
// one later; moving "/r/a" to "/r/b" turns "/r/a/c" into "/r/b/c" by swapping the prefix of from's
// length.
void InotifyWatcher::Reader::renameTree(const std::string& from, const std::string& to)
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

// Every root using this watch, possibly several naming the same folder, gets -1 and is queued for
// rescanning.
void InotifyWatcher::Reader::rootLost(int wd)
{
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (rootWatch[i] == wd) {
            rootWatch[i] = -1;
            rescanRoot(i);
        }
    }
}

// Events were lost, so every root is rescanned and walked again; watches the walk didn't reach are
// removed afterwards, and pending move-outs are dropped since their pairs may be lost.
void InotifyWatcher::Reader::overflowed()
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

void InotifyWatcher::Reader::handle(const struct inotify_event& event)
{
    // IN_Q_OVERFLOW names no watch, so it is handled before the folder is looked up.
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
    // Every named change is reported, file or folder; a folder's change then also updates the
    // watches.
    note(path);
    if (!(event.mask & IN_ISDIR))
        return;
    if (event.mask & IN_CREATE) {
        // A folder created a moment ago may already hold subfolders; addTree lists them.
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

// The move-in is paired with its move-out by cookie; a watched source has its whole subtree
// renamed in place instead of watched again, and a folder moved under a skipped name loses its
// watches.
void InotifyWatcher::Reader::movedHere(uint32_t cookie, const std::string& path, const char* name)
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

// A folder still in movedAway left the watched trees, since a move within them was paired and
// erased by movedHere; such a folder, or a moved root, has its watches dropped.
void InotifyWatcher::Reader::movedSelf(int wd, const std::string& folder)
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
