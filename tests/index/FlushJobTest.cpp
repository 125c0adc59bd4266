/*
 * Tests FlushJob, which applies a batch of changed paths and lost roots to the index, and ScanJob,
 * which reads a whole root. The fixture keeps a TempDir holding a root folder and a store under
 * data/, with the scan and flush jobs sharing that store and the standard sources. apply builds a
 * batch from plain lists, and indexed reads every file row back as a set of paths, so each test
 * changes the disk, applies or scans, and then compares the rows with what is on disk.
 */
#include "index/FlushJob.h"

#include "IndexLogCapture.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "index/ScanJob.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
// Duplicates in the list collapse into one entry.
QSet<QString> set(const QStringList& items)
{
    return QSet<QString>(items.begin(), items.end());
}

// Members are built in declaration order: dir must come before root and store, and store, status
// and sources before scan and flush, which take them.
class FlushJobTest : public ::testing::Test {
protected:
    FlushJobTest()
        : root(dir.mkdir(QStringLiteral("root"))), store(dir.file(QStringLiteral("data/Library.sqlite"))),
          scan(store, sources, status), flush(store, sources, scan)
    {}

    QString write(const QString& relative, const QByteArray& contents = "x")
    {
        return dir.write(QStringLiteral("root/") + relative, contents);
    }
    // The batch holds the changed paths, the roots to rescan and an empty third set. The token is
    // never cancelled, and the callback gives the roots that a later batch will rescan.
    void apply(const QStringList& paths, const QStringList& rescanRoots = {}, const QStringList& later = {})
    {
        flush.apply({set(paths), set(rescanRoots), {}}, {root}, CancellationToken(),
                    [&] { return set(later); });
    }
    QSet<QString> indexed() const
    {
        QSet<QString> paths;
        // A cap of 1000 rows is far above what any of these tests writes.
        for (const FileRecord& r : store.fileRows().files(FileFilter(), FileSort::Name, 1000))
            paths.insert(r.path);
        return paths;
    }

    TempDir dir;
    QString root;
    IndexStore store;
    IndexingStatus status;
    const IndexerSources sources = IndexerSources::standard();
    ScanJob scan;
    FlushJob flush;
};
} // namespace

TEST_F(FlushJobTest, ABatchLeavesTheIndexAsTheDiskNowStands)
{
    const QString kept = write(QStringLiteral("kept.txt"));
    const QString gone = write(QStringLiteral("gone.txt"));
    for (const char* name : {"old/a.txt", "old/deep/b.txt", "old/deep/c.txt"})
        write(QString::fromLatin1(name));
    // The first scan indexes five files: kept, gone and the three under old.
    ASSERT_TRUE(scan.scanRoot(root, CancellationToken()));
    ASSERT_EQ(indexed().size(), 5);

    QFile::remove(gone);
    QDir(root + QStringLiteral("/old")).removeRecursively();
    const QString added = write(QStringLiteral("new.txt"));
    const QString inNewFolder = write(QStringLiteral("fresh/deep/one.txt"));
    // The package's inner file is not indexed itself; the expected set below holds Report.pages as
    // one entry.
    write(QStringLiteral("Report.pages/Data/inner.txt"));
    // The snapshot lets the test count only the database work that apply does.
    const SQLiteDatabase::Work before = store.db().work();
    // The folder that went away is reported alone, as is the one that appeared.
    apply({gone, root + QStringLiteral("/old"), added, root + QStringLiteral("/fresh"),
           root + QStringLiteral("/Report.pages/Data/inner.txt"), root,
           dir.file(QStringLiteral("elsewhere.txt"))});
    // Removing the old folder's rows, at any depth, must take no full table scan. The root itself
    // and the path outside it add nothing.
    EXPECT_EQ((store.db().work() - before).fullScanSteps, 0);
    EXPECT_EQ(indexed(), set({kept, added, inNewFolder, root + QStringLiteral("/Report.pages")}));
}

TEST_F(FlushJobTest, GonePathsGoInOneTransactionAndAFailureEndsTheBatchWithALogLine)
{
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths << write(QStringLiteral("f%1.txt").arg(i));
    ASSERT_TRUE(scan.scanRoot(root, CancellationToken()));
    for (const QString& path : paths)
        QFile::remove(path);
    const QString added = write(QStringLiteral("added.txt"));
    // The trigger aborts the deletion of one row partway through the batch.
    store.db().exec(QStringLiteral("CREATE TRIGGER keep_f3 BEFORE DELETE ON files WHEN OLD.name = 'f3.txt' "
                                   "BEGIN SELECT RAISE(ABORT, 'disk is failing'); END"));
    {
        IndexLogCapture log;
        // The batch holds the 40 removed paths plus one new file.
        apply(paths + QStringList{added});
        EXPECT_TRUE(log.contains(QStringLiteral("disk is failing")));
    }
    // None of the batch's removals stayed, and nothing after them was written.
    EXPECT_EQ(indexed(), set(paths));

    store.db().exec(QStringLiteral("DROP TRIGGER keep_f3"));
    // With the trigger gone, the same batch removes all 40 rows and adds the new file.
    apply(paths + QStringList{added});
    EXPECT_EQ(indexed(), set({added}));
}

TEST_F(FlushJobTest, LostRootsAreReadAgainInFullAndLaterOnesWait)
{
    const QString first = write(QStringLiteral("first.txt"));
    ASSERT_TRUE(scan.scanRoot(root, CancellationToken()));
    QFile::remove(first);
    const QString second = write(QStringLiteral("second.txt"));

    // The next batch reads the root again: its paths wait for that.
    apply({second}, {}, {root});
    // The root is listed for a later batch, so this batch writes nothing: first stays and second
    // is not added.
    EXPECT_EQ(indexed(), set({first}));
    EXPECT_EQ(flush.rescanCount(), 0);

    // A lost root is read again in full, even with no path of its own.
    apply({}, {root});
    // The full read drops first and adds second, and it counts as one rescan.
    EXPECT_EQ(indexed(), set({second}));
    EXPECT_EQ(flush.rescanCount(), 1);
}

TEST(ScanJob, AFailingRootKeepsItsRowsAndSaysWhyOnlyWhenAsked)
{
    TempDir dir;
    const QString root = dir.mkdir(QStringLiteral("root"));
    dir.write(QStringLiteral("root/old.txt"), "x");
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    IndexingStatus status;
    const IndexerSources sources = IndexerSources::standard();
    ScanJob scan(store, sources, status);
    ASSERT_TRUE(scan.scanRoot(root, CancellationToken()));
    QFile::remove(dir.file(QStringLiteral("root/old.txt")));
    dir.write(QStringLiteral("root/refused.txt"), "x");
    // Refusing the insert makes the second scan fail partway through.
    store.db().exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON files WHEN NEW.name = 'refused.txt' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "log enabled" : "log as by default");
        IndexLogCapture log(enabled);
        EXPECT_FALSE(scan.scanRoot(root, CancellationToken()));
        // The failed scan keeps old.txt's row even though the file is gone.
        EXPECT_EQ(store.fileRows().count(FileFilter()).files, 1) << "the unseen row stays";
        // The reason, which names the root, is logged only when logging is enabled.
        EXPECT_EQ(log.contains(root), enabled);
    }
}

TEST_F(FlushJobTest, AFullScanFindsEveryFileChangedWhileNothingWatchedAndLeavesTheOthersAsTheyWere)
{
    const QString same = write(QStringLiteral("same.txt"), "as it was");
    const QString grown = write(QStringLiteral("a/grown.txt"), "short");
    const QString redated = write(QStringLiteral("a/b/redated.txt"), "same size");
    const QString gone = write(QStringLiteral("a/gone.txt"));
    ASSERT_TRUE(scan.scanRoot(root, CancellationToken()));
    // Each with its text read, as a library holds them.
    for (const FileRecord& r : store.fileRows().files(FileFilter(), FileSort::Name, 100))
        ASSERT_TRUE(store.passages().storeText(r.id, r, QStringLiteral("read"), std::nullopt));

    write(QStringLiteral("a/grown.txt"), "much longer than before");
    // The same size, written a little later.
    const QFileInfo before(redated);
    // The time is moved five seconds later while the size stays the same, so only the modification
    // time tells of the change.
    const int64_t later = before.lastModified().toSecsSinceEpoch() + 5;
    const struct timespec times[2] = {{later, 0}, {later, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(redated).constData(), times, 0), 0);
    QFile::remove(gone);
    const QString added = write(QStringLiteral("a/b/new.txt"));
    ASSERT_TRUE(scan.scanRoot(root, CancellationToken()));

    // Only gone.txt is dropped, and new.txt is added.
    EXPECT_EQ(indexed(), set({same, grown, redated, added}));
    QHash<QString, int64_t> states;
    for (const SQLRow& row : store.db().query(QStringLiteral("SELECT path, text_state FROM files")))
        states.insert(*row.string(QStringLiteral("path")), *row.integer(QStringLiteral("text_state")));
    // The untouched file keeps its text, while grown, redated and added wait to be read.
    EXPECT_EQ(states.value(same), int64_t(TextState::Stored));
    for (const QString& path : {grown, redated, added})
        EXPECT_EQ(states.value(path, -1), int64_t(TextState::Waiting)) << path.toStdString();
}
