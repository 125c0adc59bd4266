/*
 * Tests the watcher by pairing each one with a collector that receives its reports, changing the
 * disk through TempDir and then waiting on the collector for the paths expected. The tests cover
 * what a watcher holds before it starts, how changes inside one latency window merge into a single
 * report, and how the library database and its companion files are kept out even through a linked
 * root. They also check that nothing arrives after stop or release, and that changes the watcher
 * cannot follow come back as roots to rescan.
 */
#include "index/FileSystemWatcher.h"
#include "index/SQLiteDatabase.h"
#include "platform/WatchReportCollector.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Short enough to keep the tests quick; coalescing is the same at any latency.
constexpr double latency = 0.05;

// The collector is declared first, so it exists when its handler is handed to the watcher and,
// being destroyed last, outlives the watcher.
struct Watched {
    WatchReportCollector collector;
    std::unique_ptr<FileSystemWatcher> watcher;

    explicit Watched(const QStringList& paths, FileSystemWatcher::Options options = {},
                     double seconds = latency)
        : watcher(
              std::make_unique<FileSystemWatcher>(paths, seconds, collector.handler(), std::move(options)))
    {}
};

} // namespace

TEST(FileSystemWatcherTest, StoresItsValuesAndStartsNothingUntilAsked)
{
    TempDir dir;
    Watched w({dir.path()}, {}, 1.5);
    EXPECT_EQ(w.watcher->paths(), QStringList{dir.path()});
    EXPECT_DOUBLE_EQ(w.watcher->latency(), 1.5);
    EXPECT_FALSE(w.watcher->isRunning());
    // The file is written before start, so it must not show up among the reports checked below.
    dir.write("unseen.txt", "x");
    w.watcher->start();
    EXPECT_TRUE(w.watcher->isRunning());
    w.watcher->stop();
    EXPECT_FALSE(w.watcher->isRunning());
    EXPECT_TRUE(w.collector.reports().empty());

    // With no paths there is nothing to stream, so start leaves the watcher stopped.
    Watched none({});
    none.watcher->start();
    EXPECT_FALSE(none.watcher->isRunning());
}

TEST(FileSystemWatcherTest, ChangesWithinTheLatencyArriveTogether)
{
    TempDir dir;
    // A latency of 1.5 seconds lets three quick writes fall into one window.
    Watched w({dir.path()}, {}, 1.5);
    w.watcher->start();
    w.watcher->start(); // a second start makes no second stream
    const QStringList files = {dir.write("a.txt", "1"), dir.write("b.txt", "2"), dir.write("c.txt", "3")};
    ASSERT_TRUE(w.collector.waitForPaths(files));
    ASSERT_EQ(w.collector.reports().size(), 1u);
    const WatchReport report = w.collector.reports().front();
    // The list comparison is ordered: the report holds the paths in the order they were written.
    EXPECT_EQ(report.paths, files);
    EXPECT_TRUE(report.rescanRoots.isEmpty());
}

TEST(FileSystemWatcherTest, LibraryDatabaseInsideARootIsNeverReported)
{
    TempDir dir;
    const QString real = dir.mkdir("real");
    ASSERT_TRUE(QFile::link(real, dir.file("link")));
    // The root reaches the database's folder through a link: the other spelling is ignored too.
    struct Case {
        const char* name;
        QString root;
    };
    for (const Case& c : {Case{"same spelling", real}, Case{"through a link", dir.file("link")}}) {
        SCOPED_TRACE(c.name);
        FileSystemWatcher::Options options;
        options.databasePath = real + "/Library.sqlite";
        Watched w({c.root}, options);
        w.watcher->start();
        {
            // The inserts change the database and its companion files inside the watched folder.
            SQLiteDatabase database(options.databasePath);
            database.exec("CREATE TABLE IF NOT EXISTS notes (body TEXT)");
            for (int i = 0; i < 20; ++i)
                database.run("INSERT INTO notes (body) VALUES (?)", {SQLValue::text(QString::number(i))});
        }
        const QString marker = c.root + "/marker.txt";
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // The marker is written after the database work, so once it is reported the database
        // writes have had their chance to appear.
        ASSERT_TRUE(w.collector.waitForPath(marker));
        EXPECT_FALSE(w.collector.sawPathUnder(c.root + "/Library.sqlite"));
        EXPECT_FALSE(w.collector.sawPathUnder(real + "/Library.sqlite"));
        // Removing the database and its companions lets the second case start without them.
        for (const QString& path : FileSystemWatcher::databaseFiles(options.databasePath))
            QFile::remove(path);
        QFile::remove(marker);
    }
}

TEST(FileSystemWatcherTest, DatabaseFilesAreTheFileAndItsCompanions)
{
    // The doubled slash is folded, and the companions are the -wal, -shm and -journal files.
    EXPECT_EQ(FileSystemWatcher::databaseFiles("/d/x//Library.sqlite"),
              QStringList({"/d/x/Library.sqlite", "/d/x/Library.sqlite-wal", "/d/x/Library.sqlite-shm",
                           "/d/x/Library.sqlite-journal"}));
    EXPECT_TRUE(FileSystemWatcher::databaseFiles(":memory:").isEmpty());
    EXPECT_TRUE(FileSystemWatcher::databaseFiles("").isEmpty());
}

TEST(FileSystemWatcherTest, NothingIsReportedAfterStopOrRelease)
{
    TempDir dir;
    Watched stopped({dir.path()});
    Watched released({dir.path()});
    // The witness proves the write was reported, so the silence of the other two watchers means
    // something.
    Watched witness({dir.path()});
    stopped.watcher->start();
    released.watcher->start();
    witness.watcher->start();
    stopped.watcher->stop();
    // Resetting the pointer destroys the watcher without calling stop first.
    released.watcher.reset();
    const QString file = dir.write("later.txt", "x");
    ASSERT_TRUE(witness.collector.waitForPath(file));
    EXPECT_TRUE(stopped.collector.reports().empty());
    EXPECT_TRUE(released.collector.reports().empty());

    // Started again, a stopped watcher watches from that moment.
    stopped.watcher->start();
    const QString again = dir.write("again.txt", "x");
    ASSERT_TRUE(stopped.collector.waitForPath(again));
    EXPECT_FALSE(stopped.collector.sawPath(file));
}

TEST(FileSystemWatcherTest, LostChangesComeBackAsRootsToRescan)
{
    TempDir dir;
    dir.mkdir("root/a");
    dir.mkdir("root/b");
    FileSystemWatcher::Options options;
    // With at most two watches and b skipped, the folder c made after start has to come back as a
    // rescan of root, and c's own path is still reported.
    options.watchLimit = 2;
    options.skipFolder = [](const QString& name) { return name == "b"; };
    Watched w({dir.file("root")}, options);
    w.watcher->start();
    dir.mkdir("root/c");
    ASSERT_TRUE(w.collector.waitForRescan(dir.file("root")));
    EXPECT_TRUE(w.collector.sawPath(dir.file("root/c")));
}
