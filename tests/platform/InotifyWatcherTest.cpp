/*
 * Tests InotifyWatcher against real files in a temporary folder. Each test builds a watcher over
 * one or more roots, starts it, changes the file system, and then waits on a WatchReportCollector
 * for the expected report paths or rescan requests. Reports come from the watcher's reader thread
 * after its latency window, so the tests never sleep for a fixed time. A file written last often
 * serves as a marker: once it is reported, the test checks what was not seen. watchCount,
 * foldersListed and unwatchedCount show which folders hold a watch, and Options limits or a
 * blocked handler drive the rescan paths.
 */
#include "platform/InotifyWatcher.h"
#include "platform/NativePath.h"
#include "platform/Unprivileged.h"
#include "platform/WatchReportCollector.h"
#include "support/ByteNames.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Latency given to most watchers; kept short so the waits for reports end quickly.
constexpr auto shortLatency = 50ms;

// Makes any missing parent folders first, so a deep path such as a/b/c/early.txt creates a, b and
// c in one call. Truncate makes a rewrite of an existing file a change rather than an append. A
// failed ASSERT here only leaves this helper, as gtest ASSERTs do in void functions.
void write(const QString& path, const QByteArray& contents = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(contents), contents.size());
}

// Adds to an existing file, so the watcher sees a change to a path it already knows rather than a
// creation.
void append(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(file.write(contents), contents.size());
}

// Calls rename(2) directly, so each move is a single rename in the kernel and both the old and the
// new name can show up in reports.
void move(const QString& from, const QString& to)
{
    ASSERT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0)
        << from.toStdString() << " -> " << to.toStdString();
}

// mkpath creates every missing level and also succeeds when the folder already exists.
void makeFolder(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path));
}

// The kernel's per-instance queue size: a burst larger than this must overflow.
int queuedEventLimit()
{
    // If the file cannot be opened, the stream's sentry fails, nothing is read and the default
    // 16384 is kept.
    std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
    int limit = 16384;
    in >> limit;
    return limit;
}

// Pairs a collector with a watcher that reports into it. The collector is declared first, so it is
// built first and destroyed last, and the handler outlives the watcher.
struct Watched {
    WatchReportCollector collector;
    std::unique_ptr<InotifyWatcher> watcher;

    // Only constructs the watcher; each test calls start itself and checks its result.
    explicit Watched(const QStringList& roots, InotifyWatcher::Options options = {},
                     std::chrono::milliseconds latency = shortLatency)
        : watcher(std::make_unique<InotifyWatcher>(roots, latency, collector.handler(), std::move(options)))
    {}
};

} // namespace

// The collector is cleared after each step, so each wait sees only the reports for the next
// change. The move waits for both names. The closing loop checks that no report still held after
// the last clear asked for a root rescan.
TEST(InotifyWatcherTest, ReportsCreatedChangedMovedAndRemovedFiles)
{
    TempDir dir;
    Watched w({dir.path()});
    ASSERT_TRUE(w.watcher->start());
    const QString a = dir.file("a.txt"), b = dir.file("b.txt");

    write(a);
    ASSERT_TRUE(w.collector.waitForPath(a));
    w.collector.clear();
    append(a, "more");
    ASSERT_TRUE(w.collector.waitForPath(a));
    w.collector.clear();
    move(a, b);
    ASSERT_TRUE(w.collector.waitForPaths({a, b}));
    w.collector.clear();
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(w.collector.waitForPath(b));
    for (const auto& report : w.collector.reports())
        EXPECT_TRUE(report.rescanRoots.isEmpty());
}

// The folder's name ends in a byte that is not text, and the report must carry a path that maps
// back to those same bytes through NativePath.
TEST(InotifyWatcherTest, NamesThatAreNoTextAreReportedByTheirOwnPaths)
{
    TempDir dir;
    Watched w({dir.path()});
    ASSERT_TRUE(w.watcher->start());
    const QString folder = NativePath::fromNative(NativePath::toNative(dir.path()) + "/old\xFE");
    // mkdir is given the native bytes directly, so the exact name reaches the file system without
    // passing through QString.
    ASSERT_EQ(::mkdir(NativePath::toNative(folder).constData(), 0755), 0);
    ASSERT_TRUE(w.collector.waitForPath(folder));
    // A file in the new folder: the folder got its watch under its real bytes.
    const QString file = ByteNames::write(folder, "budget\xFF.txt", "x");
    ASSERT_TRUE(w.collector.waitForPath(file));
}

// start succeeds once only: it fails with no roots, on a second call, after stop, and after a stop
// that came before any start. Calling stop twice is allowed. An empty root needs exactly one
// watch.
TEST(InotifyWatcherTest, StartsOnlyOnceAndOnlyWithRoots)
{
    TempDir dir;
    InotifyWatcher none({}, shortLatency, [](const WatchReport&) {});
    EXPECT_FALSE(none.start());
    EXPECT_FALSE(none.isRunning());

    InotifyWatcher watcher({dir.path()}, shortLatency, [](const WatchReport&) {});
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_TRUE(watcher.start());
    EXPECT_TRUE(watcher.isRunning());
    EXPECT_FALSE(watcher.start());
    EXPECT_EQ(watcher.watchCount(), 1u);
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_FALSE(watcher.start());
    watcher.stop();

    InotifyWatcher stoppedFirst({dir.path()}, shortLatency, [](const WatchReport&) {});
    stoppedFirst.stop();
    EXPECT_FALSE(stoppedFirst.start());
}

// before.txt exists before start, so no event can name it. The marker's report shows the watcher
// was running and reading when the check is made.
TEST(InotifyWatcherTest, ChangesBeforeStartAreNotReported)
{
    TempDir dir;
    const QString before = dir.write("before.txt", "x");
    Watched w({dir.path()});
    ASSERT_TRUE(w.watcher->start());
    const QString marker = dir.write("marker.txt", "x");
    ASSERT_TRUE(w.collector.waitForPath(marker));
    EXPECT_FALSE(w.collector.sawPath(before));
}

// The watcher sees only the creation of a in the root, so it must walk a itself to watch b and c.
// Four watches means the root, a, b and c, and late.txt proves c is watched.
TEST(InotifyWatcherTest, NewFolderIsReportedAndWatchedAllTheWayDown)
{
    TempDir dir;
    Watched w({dir.path()});
    ASSERT_TRUE(w.watcher->start());
    // Made in one go: the deep file most likely exists before any watch below the root.
    write(dir.file("a/b/c/early.txt"));
    ASSERT_TRUE(w.collector.waitForPath(dir.file("a")));
    const QString late = dir.file("a/b/c/late.txt");
    write(late);
    ASSERT_TRUE(w.collector.waitForPath(late));
    EXPECT_EQ(w.watcher->watchCount(), 4u);
}

// A folder that holds no subfolder is watched without reading its entries,
// and one that holds some is read only until the last of them is found,
// where the file system counts a folder's links; a subfolder made in either
// afterwards is still watched.
TEST(InotifyWatcherTest, FoldersAreReadOnlyForTheSubfoldersTheirLinkCountsTellOf)
{
    // Fifty files in each leaf folder make any reading of those folders show up in foldersListed.
    TempDir dir;
    for (const char* leaf : {"a/b", "a/c", "d"})
        for (int i = 0; i < 50; ++i)
            write(dir.file(QStringLiteral("%1/file %2.txt").arg(QLatin1String(leaf)).arg(i)));
    write(dir.file("top.txt"));
    struct stat leaf {};
    struct stat root {};
    // A folder links to itself and to its entry in its parent, and each subfolder adds one link.
    // So d has 2 links, and the root, with subfolders a and d, has 2 + 2 = 4.
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("d")).constData(), &leaf), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &root), 0);
    if (leaf.st_nlink != 2 || root.st_nlink != 4)
        GTEST_SKIP() << "this file system does not count a folder's subfolders in its links";

    Watched w({dir.path()});
    ASSERT_TRUE(w.watcher->start());
    // Five watches: the root, a, a/b, a/c and d. Only the root and a have more than 2 links, so
    // only they need their entries read.
    EXPECT_EQ(w.watcher->watchCount(), 5u);
    // The root and "a"; never the three folders of files.
    EXPECT_EQ(w.watcher->foldersListed(), 2u);

    // a/b was never listed, yet the creation of new inside it is still caught through its watch.
    // new is then walked, making six watches.
    const QString deep = dir.file("a/b/new/late.txt");
    write(dir.file("a/b/new/early.txt"));
    ASSERT_TRUE(w.collector.waitForPath(dir.file("a/b/new")));
    write(deep);
    ASSERT_TRUE(w.collector.waitForPath(deep));
    EXPECT_EQ(w.watcher->watchCount(), 6u);
}

// The moved-in folder arrives by rename from outside any watch, so it has to be walked like a new
// one. x, y and z each get a watch, which makes four with the root.
TEST(InotifyWatcherTest, FolderMovedInIsReportedAndWatched)
{
    TempDir dir;
    makeFolder(dir.file("root"));
    write(dir.file("outside/x/y/z/old.txt"));
    Watched w({dir.file("root")});
    ASSERT_TRUE(w.watcher->start());

    move(dir.file("outside/x"), dir.file("root/x"));
    ASSERT_TRUE(w.collector.waitForPath(dir.file("root/x")));
    const QString inside = dir.file("root/x/y/z/new.txt");
    write(inside);
    ASSERT_TRUE(w.collector.waitForPath(inside));
    EXPECT_EQ(w.watcher->watchCount(), 4u);
}

// Four watches: the root, other, c (formerly a) and b. The trailing slash lets the report of a
// itself count, while no path below the old name may appear after the rename.
TEST(InotifyWatcherTest, FolderRenamedInsideKeepsItsWatchesUnderTheNewName)
{
    TempDir dir;
    makeFolder(dir.file("a/b"));
    makeFolder(dir.file("other"));
    Watched w({dir.path()});
    ASSERT_TRUE(w.watcher->start());

    move(dir.file("a"), dir.file("other/c"));
    ASSERT_TRUE(w.collector.waitForPaths({dir.file("a"), dir.file("other/c")}));
    const QString inside = dir.file("other/c/b/f.txt");
    write(inside);
    ASSERT_TRUE(w.collector.waitForPath(inside));
    EXPECT_FALSE(w.collector.sawPathUnder(dir.file("a/")));
    EXPECT_EQ(w.watcher->watchCount(), 4u);
}

// Three watches at first: root, a and b.
TEST(InotifyWatcherTest, FolderMovedOutLosesItsWatches)
{
    TempDir dir;
    makeFolder(dir.file("root/a/b"));
    makeFolder(dir.file("outside"));
    Watched w({dir.file("root")});
    ASSERT_TRUE(w.watcher->start());
    EXPECT_EQ(w.watcher->watchCount(), 3u);

    // Once a is outside, the watches for a and b are dropped, leaving only the root. The write
    // under outside/a must not be reported, and the marker written after it shows the watcher has
    // moved past that point.
    move(dir.file("root/a"), dir.file("outside/a"));
    ASSERT_TRUE(w.collector.waitForPath(dir.file("root/a")));
    write(dir.file("outside/a/b/f.txt"));
    const QString marker = dir.write("root/marker.txt", "x");
    ASSERT_TRUE(w.collector.waitForPath(marker));
    EXPECT_FALSE(w.collector.sawPathUnder(dir.file("outside")));
    EXPECT_FALSE(w.collector.sawPathUnder(dir.file("root/a/")));
    EXPECT_EQ(w.watcher->watchCount(), 1u);
}

// Each case gets its own TempDir, and SCOPED_TRACE labels any failure with the case name. Three
// watches are gone, gone/sub and kept.
TEST(InotifyWatcherTest, RootThatGoesAwayIsReportedForRescan)
{
    struct Case {
        const char* name;
        bool moveAway; // else removed
    };
    for (const Case& c : {Case{"removed", false}, Case{"moved away", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write(dir.file("gone/sub/f.txt"));
        makeFolder(dir.file("kept"));
        const QString gone = dir.file("gone"), kept = dir.file("kept");
        Watched w({gone, kept});
        ASSERT_TRUE(w.watcher->start());
        ASSERT_EQ(w.watcher->watchCount(), 3u);

        if (c.moveAway)
            move(gone, dir.file("elsewhere"));
        else
            ASSERT_TRUE(QDir(gone).removeRecursively());
        // The lost root is reported for rescan. The other root is not, and only kept's watch
        // remains.
        ASSERT_TRUE(w.collector.waitForRescan(gone));
        EXPECT_FALSE(w.collector.sawRescan(kept));
        // Nothing of the old root is watched any more, wherever it went.
        write(dir.file("elsewhere/later.txt"));
        const QString marker = dir.write("kept/marker.txt", "x");
        ASSERT_TRUE(w.collector.waitForPath(marker));
        EXPECT_FALSE(w.collector.sawPathUnder(dir.file("elsewhere")));
        EXPECT_EQ(w.watcher->watchCount(), 1u);
    }
}

// Roots are taken without trailing slashes and duplicates are dropped, keeping the order of first
// appearance. The inner root stays in the list but shares the outer root's watches, giving three
// watches: the outer root, inner and deep.
TEST(InotifyWatcherTest, NestedRootsAndTrailingSlashesShareOneSetOfWatches)
{
    TempDir dir;
    makeFolder(dir.file("inner/deep"));
    Watched w({dir.path() + "/", dir.file("inner") + "//", dir.path()});
    EXPECT_EQ(w.watcher->roots(), QStringList({dir.path(), dir.file("inner")}));
    ASSERT_TRUE(w.watcher->start());
    EXPECT_EQ(w.watcher->watchCount(), 3u);

    const QString file = dir.file("inner/deep/f.txt");
    write(file);
    ASSERT_TRUE(w.collector.waitForPath(file));
    // Report paths are built from the cleaned roots, so no doubled slash may appear.
    for (const auto& report : w.collector.reports())
        for (const QString& path : report.paths)
            EXPECT_FALSE(path.contains("//")) << path.toStdString();

    // The inner root renamed inside the outer one: the outer keeps following
    // it, the inner is gone from its path.
    move(dir.file("inner"), dir.file("renamed"));
    ASSERT_TRUE(w.collector.waitForRescan(dir.file("inner")));
    EXPECT_FALSE(w.collector.sawRescan(dir.path()));
    const QString moved = dir.file("renamed/deep/g.txt");
    write(moved);
    ASSERT_TRUE(w.collector.waitForPath(moved));
}

// Holding the handler stops the reader thread from draining the kernel queue, so the burst of
// creations overflows it. The watcher must then ask for a rescan of the root and walk it again to
// catch the folders made during the loss.
TEST(InotifyWatcherTest, QueueOverflowAsksForRescanAndWatchesWhatWasMissed)
{
    TempDir dir;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false;
    WatchReportCollector collector;
    // The first report holds the reader thread, so the burst below fills the kernel's queue.
    InotifyWatcher watcher({dir.path()}, shortLatency, [&](const WatchReport& report) {
        std::unique_lock lock(mutex);
        if (!entered) {
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        }
        // The lock is released before add, so the collector never runs under this mutex.
        lock.unlock();
        collector.add(report);
    });
    ASSERT_TRUE(watcher.start());
    write(dir.file("first.txt"));
    {
        std::unique_lock lock(mutex);
        // The burst starts only once the reader thread is known to be stuck in the handler.
        ASSERT_TRUE(waitUntil(changed, lock, [&] { return entered; }));
    }
    // Each open with O_CREAT yields at least one event, so limit + 16 files give more events than
    // the queue can hold.
    const int burst = queuedEventLimit() + 16;
    for (int i = 0; i < burst; ++i) {
        int fd = ::open(QFile::encodeName(dir.file(QString("f%1").arg(i))).constData(),
                        O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Its creation is lost with the rest: only the rewatching after the overflow finds it.
    makeFolder(dir.file("made-while-lost/sub"));
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    ASSERT_TRUE(collector.waitForRescan(dir.path()));
    const QString late = dir.file("made-while-lost/sub/late.txt");
    write(late);
    ASSERT_TRUE(collector.waitForPath(late));
    // Three watches: the root, made-while-lost and sub, all found by the walk after the overflow.
    EXPECT_EQ(watcher.watchCount(), 3u);
}

// Four folders need a watch, and the limit is 3. As the test expects, small takes one watch and
// big with one of its subfolders takes the other two, so the subfolder left over makes only big
// ask for a rescan.
TEST(InotifyWatcherTest, RunningOutOfWatchesAsksForRescanOfTheAffectedRoots)
{
    // The limit stands in for the kernel's ENOSPC: both take the same road.
    TempDir dir;
    makeFolder(dir.file("small"));
    makeFolder(dir.file("big/one"));
    makeFolder(dir.file("big/two"));
    const QString small = dir.file("small"), big = dir.file("big");
    InotifyWatcher::Options options;
    options.watchLimit = 3;
    Watched w({small, big}, options);
    ASSERT_TRUE(w.watcher->start());
    ASSERT_TRUE(w.collector.waitForRescan(big));
    EXPECT_FALSE(w.collector.sawRescan(small));
    EXPECT_EQ(w.watcher->watchCount(), 3u);

    // A folder made later that finds no watch left asks again, and is reported itself.
    w.collector.clear();
    // With no watch left, small/third is reported by its own path and its root asks for a rescan
    // once more.
    makeFolder(dir.file("small/third"));
    ASSERT_TRUE(w.collector.waitForPath(dir.file("small/third")));
    ASSERT_TRUE(w.collector.waitForRescan(small));
}

// With two watches, one of a and b is left out and retried every 100 ms. Each retry that still
// finds no watch sends that folder in rescanFolders with incomplete set.
TEST(InotifyWatcherTest, FoldersLeftWithoutAWatchAreReadAgainUntilTheyHaveOne)
{
    TempDir dir;
    const QString root = dir.file("root");
    makeFolder(root + "/a");
    makeFolder(root + "/b");
    InotifyWatcher::Options options;
    options.watchLimit = 2; // the root and one of its folders
    options.unwatchedRetry = std::chrono::milliseconds(100);
    Watched w({root}, options);
    ASSERT_TRUE(w.watcher->start());
    ASSERT_TRUE(w.collector.waitForRescan(root));
    EXPECT_EQ(w.watcher->unwatchedCount(), 1u);

    // Reported again and again while it has no watch, each time said incomplete.
    QString unwatched;
    // The predicate counts over every report held so far, so rounds reaches 2 after two separate
    // retries.
    ASSERT_TRUE(w.collector.waitUntil([&](const std::vector<WatchReport>& reports) {
        int rounds = 0;
        for (const WatchReport& report : reports) {
            if (report.rescanFolders.size() == 1 && report.incomplete) {
                unwatched = report.rescanFolders.first();
                ++rounds;
            }
        }
        return rounds >= 2;
    }));
    // Which folder misses out is not fixed, so the test learns it from the reports.
    ASSERT_TRUE(unwatched == root + "/a" || unwatched == root + "/b") << unwatched.toStdString();
    const QString watched = unwatched == root + "/a" ? root + "/b" : root + "/a";

    // The watched folder goes and gives its watch back: the other has it at
    // its next try, and is read once more for what changed before.
    ASSERT_TRUE(QDir(watched).removeRecursively());
    w.collector.clear();
    ASSERT_TRUE(w.collector.waitUntil([&](const std::vector<WatchReport>& reports) {
        return std::any_of(reports.begin(), reports.end(), [&](const WatchReport& report) {
            return report.rescanFolders == QStringList{unwatched} && !report.incomplete;
        });
    }));
    // No folder remains without a watch.
    EXPECT_EQ(w.watcher->unwatchedCount(), 0u);
    // Watched from now on: its changes come as they happen, and no more reads.
    write(unwatched + "/late.txt");
    ASSERT_TRUE(w.collector.waitForPath(unwatched + "/late.txt"));
    w.collector.clear();
    write(unwatched + "/later.txt");
    ASSERT_TRUE(w.collector.waitForPath(unwatched + "/later.txt"));
    // After the last clear, only event reports remain, with no folder reads.
    for (const WatchReport& report : w.collector.reports()) {
        EXPECT_TRUE(report.rescanFolders.isEmpty());
        EXPECT_FALSE(report.incomplete);
    }
}

// ignoredPaths are matched as whole paths, and skipFolder is given only the folder's name. Both
// node_modules and .git are skipped, so the root is the only watch.
TEST(InotifyWatcherTest, IgnoredPathsAndSkippedFoldersAreNeverReported)
{
    TempDir dir;
    const QString database = dir.file("Library.sqlite");
    makeFolder(dir.file("node_modules/pkg"));
    makeFolder(dir.file(".git/objects"));
    InotifyWatcher::Options options;
    options.ignoredPaths = {database, database + "-wal"};
    options.skipFolder = [](const QString& name) { return name.startsWith('.') || name == "node_modules"; };
    Watched w({dir.path()}, options);
    ASSERT_TRUE(w.watcher->start());
    EXPECT_EQ(w.watcher->watchCount(), 1u);

    // Repeated rewrites of the ignored files must still produce no report for them.
    for (int i = 0; i < 5; ++i) {
        write(database, QByteArray::number(i));
        write(database + "-wal", QByteArray::number(i));
    }
    write(dir.file("node_modules/pkg/index.js"));
    write(dir.file(".git/objects/abc"));
    const QString marker = dir.write("marker.txt", "x");
    ASSERT_TRUE(w.collector.waitForPath(marker));
    EXPECT_FALSE(w.collector.sawPath(database));
    EXPECT_FALSE(w.collector.sawPath(database + "-wal"));
    EXPECT_FALSE(w.collector.sawPathUnder(dir.file("node_modules/")));
    EXPECT_FALSE(w.collector.sawPathUnder(dir.file(".git/")));

    // Renamed to an ordinary name, the skipped folder gains watches; renamed back, it loses them.
    move(dir.file("node_modules"), dir.file("modules"));
    // Under the new name the folder is watched like any other, giving three watches: the root,
    // modules and pkg.
    ASSERT_TRUE(w.collector.waitForPath(dir.file("modules")));
    const QString inside = dir.file("modules/pkg/main.js");
    write(inside);
    ASSERT_TRUE(w.collector.waitForPath(inside));
    EXPECT_EQ(w.watcher->watchCount(), 3u);
    w.collector.clear();
    move(dir.file("modules"), dir.file("node_modules"));
    // The rename back is still reported under the skipped name itself. Only paths below it stay
    // unreported, and its watches are dropped.
    ASSERT_TRUE(w.collector.waitForPath(dir.file("node_modules")));
    EXPECT_EQ(w.watcher->watchCount(), 1u);
}

TEST(InotifyWatcherTest, SteadyStreamOfChangesStillGetsReported)
{
    // The window is fixed from its first event: a sliding one would never close
    // while a write comes every few milliseconds.
    TempDir dir;
    // With a 200 ms window and a write every 10 ms, a window that slid on each event would never
    // close.
    Watched w({dir.path()}, {}, 200ms);
    ASSERT_TRUE(w.watcher->start());
    const QString file = dir.file("growing.bin");
    write(file, "");
    bool reported = false;
    // The loop ends at the first report; 3000 rounds is only an upper bound for the wait.
    for (int i = 0; i < 3000 && !reported; ++i) {
        append(file, QByteArray(512, 'x'));
        std::this_thread::sleep_for(10ms);
        reported = !w.collector.reports().empty();
    }
    EXPECT_TRUE(reported);
}

// Both watchers share one folder. The witness's report proves the write happened and was read, so
// the stopped watcher's empty list is meaningful.
TEST(InotifyWatcherTest, StopEndsReportsAtOnce)
{
    TempDir dir;
    Watched stopped({dir.path()});
    Watched witness({dir.path()});
    ASSERT_TRUE(stopped.watcher->start());
    ASSERT_TRUE(witness.watcher->start());
    stopped.watcher->stop();
    const QString file = dir.write("after.txt", "x");
    ASSERT_TRUE(witness.collector.waitForPath(file));
    EXPECT_TRUE(stopped.collector.reports().empty());
}

// The first block stops the watcher from inside its own handler. The second block destroys the
// watcher there.
TEST(InotifyWatcherTest, HandlerMayStopOrDestroyItsWatcher)
{
    TempDir dir;
    {
        std::atomic_int calls = 0;
        // The pointer is assigned before start, so the handler, which captures it by reference,
        // never sees it empty.
        std::unique_ptr<InotifyWatcher> watcher;
        watcher =
            std::make_unique<InotifyWatcher>(QStringList{dir.path()}, shortLatency, [&](const WatchReport&) {
                ++calls;
                watcher->stop();
            });
        ASSERT_TRUE(watcher->start());
        WatchReportCollector witness;
        InotifyWatcher other({dir.path()}, shortLatency, witness.handler());
        ASSERT_TRUE(other.start());
        const QString first = dir.write("one.txt", "x");
        ASSERT_TRUE(witness.waitForPath(first));
        ASSERT_TRUE(witness.waitUntil([&](const auto&) { return calls.load() == 1; }));
        const QString second = dir.write("two.txt", "x");
        ASSERT_TRUE(witness.waitForPath(second));
        // The second write is reported to the witness, yet the stopped watcher's handler is not
        // called again.
        EXPECT_EQ(calls.load(), 1);
        EXPECT_FALSE(watcher->isRunning());
    }
    {
        std::mutex mutex;
        std::condition_variable done;
        bool destroyed = false;
        // The holder is shared and captured by value, so the lambda can reset it after the test
        // scope has handed it over.
        auto watcher = std::make_shared<std::unique_ptr<InotifyWatcher>>();
        *watcher = std::make_unique<InotifyWatcher>(QStringList{dir.path()}, shortLatency,
                                                    [&, watcher](const WatchReport&) {
                                                        watcher->reset();
                                                        std::lock_guard lock(mutex);
                                                        destroyed = true;
                                                        done.notify_all();
                                                    });
        ASSERT_TRUE((*watcher)->start());
        dir.write("three.txt", "x");
        std::unique_lock lock(mutex);
        EXPECT_TRUE(waitUntil(done, lock, [&] { return destroyed; }));
    }
}

// Only the first call throws, since exchange returns false just once. A later report reaching the
// collector shows the reader thread survived the exception, and the log holds its message.
TEST(InotifyWatcherTest, HandlerThatThrowsIsLoggedAndWatchingGoesOn)
{
    TempDir dir;
    LogCapture log("ondrel.platform");
    WatchReportCollector collector;
    std::atomic_bool thrown = false;
    InotifyWatcher watcher({dir.path()}, shortLatency, [&](const WatchReport& report) {
        if (!thrown.exchange(true))
            throw std::runtime_error("the handler broke down");
        collector.add(report);
    });
    ASSERT_TRUE(watcher.start());
    dir.write("one.txt", "x");
    ASSERT_TRUE(waitUntil([&] { return thrown.load(); }));
    const QString second = dir.write("two.txt", "x");
    ASSERT_TRUE(collector.waitForPath(second));
    EXPECT_TRUE(log.contains(QStringLiteral("the handler broke down")));
}

TEST(InotifyWatcherTest, RenameStormEndsWithWatchesUnderTheLastName)
{
    TempDir dir;
    makeFolder(dir.file("a/b"));
    write(dir.file("a/b/f.txt"));
    Watched w({dir.path()});
    ASSERT_TRUE(w.watcher->start());
    // 501 rounds is an odd count, so the last round (i = 500, even) leaves the folder named c.
    // Each round renames the folder and then renames a file inside it twice.
    for (int i = 0; i < 501; ++i) {
        if (i % 2 == 0)
            move(dir.file("a"), dir.file("c"));
        else
            move(dir.file("c"), dir.file("a"));
        move(dir.file(i % 2 == 0 ? "c/b/f.txt" : "a/b/f.txt"),
             dir.file(i % 2 == 0 ? "c/b/g.txt" : "a/b/g.txt"));
        move(dir.file(i % 2 == 0 ? "c/b/g.txt" : "a/b/g.txt"),
             dir.file(i % 2 == 0 ? "c/b/f.txt" : "a/b/f.txt"));
    }
    const QString file = dir.file("c/b/last.txt");
    write(file);
    ASSERT_TRUE(w.collector.waitForPath(file));
    // Three watches: the root, c and b. None remains under a.
    EXPECT_EQ(w.watcher->watchCount(), 3u);
}

// The missing root does not exist and the locked one has mode 0. start must still succeed, and the
// open root must still report.
TEST(InotifyWatcherTest, MissingAndUnreadableRootsDoNotStopTheOthers)
{
    if (!runsUnprivileged())
        return;
    TempDir dir;
    makeFolder(dir.file("locked/sub"));
    makeFolder(dir.file("open"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("locked")).constData(), 0), 0);
    Watched w({dir.file("missing"), dir.file("locked"), dir.file("open")});
    ASSERT_TRUE(w.watcher->start());
    const QString file = dir.write("open/f.txt", "x");
    ASSERT_TRUE(w.collector.waitForPath(file));
    // Root reads the locked folder anyway; anyone else gets no watch there.
    EXPECT_EQ(w.watcher->watchCount(), ::geteuid() == 0 ? 3u : 1u);
    ::chmod(QFile::encodeName(dir.file("locked")).constData(), 0755);
}
