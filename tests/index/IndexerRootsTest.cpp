#include "IndexLogCapture.h"
#include "IndexerFixture.h"
#include "index/RootMount.h"
#include "support/Gate.h"

#include <sys/mount.h>

#include <atomic>

// Roots that come and go while the indexer runs: removed from the list, or
// brought and taken away by disks mounted on them or above them.

namespace {
// A file system of its own mounted on a folder (an empty tmpfs, or another
// folder bound there as a disk brings its files), where this process may
// mount one; unmounted at the end.
class MountedFolder {
public:
    explicit MountedFolder(QString path) : path_(std::move(path)) {}
    ~MountedFolder()
    {
        // A folder still held (a walk's open folder) is let go of lazily:
        // no mount outlives the test.
        while (mounted_ > 0 && (unmount() || detach())) {
        }
    }
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    bool mount()
    {
        if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, "size=4m") != 0)
            return false;
        ++mounted_;
        return true;
    }
    // The folder `source` shown at the path, all at once.
    bool bind(const QString& source)
    {
        if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(path_).constData(), nullptr, MS_BIND,
                    nullptr) != 0)
            return false;
        ++mounted_;
        return true;
    }
    bool unmount()
    {
        if (::umount(QFile::encodeName(path_).constData()) != 0)
            return false;
        --mounted_;
        return true;
    }
    // Gone from the mount table at once, even while in use: a disk pulled out.
    bool detach()
    {
        if (::umount2(QFile::encodeName(path_).constData(), MNT_DETACH) != 0)
            return false;
        --mounted_;
        return true;
    }

private:
    QString path_;
    int mounted_ = 0;
};

#define SKIP_UNLESS_MOUNTED(call)                                                                                \
    do {                                                                                                         \
        if (!(call)) {                                                                                           \
            GTEST_SKIP() << "no file system can be mounted here (needs the right to mount)";                     \
        }                                                                                                        \
    } while (false)

QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }
} // namespace

class IndexerRootsTest : public IndexerTest {
protected:
    // A new start while the disk mounted on `disk` is away: the folder below
    // is not taken for the disk, whose rows stay, and the log says why.
    void restartWithTheDiskAway(const QString& disk, const QSet<QString>& onTheDisk)
    {
        IndexLogCapture log;
        indexer.reset();
        makeIndexer();
        startAndSettle({disk, root});
        EXPECT_EQ(indexedUnder(disk), onTheDisk);
        EXPECT_TRUE(row(root + "/kept.txt"));
        EXPECT_TRUE(log.contains(QStringLiteral("nothing is mounted on"))) << log.captured().join("\n").toStdString();
    }
};

TEST_F(IndexerRootsTest, ADiskGoneFromTheFolderItIsMountedOnKeepsItsRows)
{
    const QString disk = dir.mkdir("disk");
    MountedFolder mounted(disk);
    if (!mounted.mount())
        GTEST_SKIP() << "no file system can be mounted here (needs the right to mount)";
    write(disk + "/a.txt", "on the disk");
    write(disk + "/deep/b.txt", "deeper on the disk");
    write(root + "/kept.txt", "k");
    makeIndexer();
    startAndSettle({disk, root});
    const QSet<QString> onTheDisk{disk + "/a.txt", disk + "/deep/b.txt"};
    ASSERT_EQ(indexedUnder(disk), onTheDisk);

    // Unmounted while indexed: the folder left behind is empty, and is read again as a lost root is.
    const int64_t rescans = indexer->rescanCount();
    ASSERT_TRUE(mounted.unmount());
    ASSERT_TRUE(QDir(disk).isEmpty());
    ASSERT_TRUE(waitFor([&] { return indexer->rescanCount() > rescans; }));
    fence();
    EXPECT_EQ(indexedUnder(disk), onTheDisk);

    // Nor does the next start take the empty folder for the disk; it says why it leaves it.
    restartWithTheDiskAway(disk, onTheDisk);

    // Mounted again, it is read as it is.
    ASSERT_TRUE(mounted.mount());
    write(disk + "/a.txt", "on the disk");
    write(disk + "/c.txt", "new on the disk");
    startAndSettle({disk, root});
    EXPECT_EQ(indexedUnder(disk), (QSet<QString>{disk + "/a.txt", disk + "/c.txt"}));
}

TEST_F(IndexerRootsTest, ADiskTakenAwayDuringAWalkIsNotRecordedAsReadOnTheDriveBelow)
{
    const QString disk = dir.mkdir("disk");
    MountedFolder mounted(disk);
    SKIP_UNLESS_MOUNTED(mounted.mount());
    const QSet<QString> onTheDisk{disk + "/photo.txt"};
    write(disk + "/photo.txt", "a picture");
    write(root + "/kept.txt", "k");
    makeIndexer();
    startAndSettle({disk, root});
    ASSERT_EQ(store->facts().readOn(disk), canonical(disk));
    ASSERT_EQ(indexedUnder(disk), onTheDisk);

    // The next start's walk of the disk begins just after the disk is pulled
    // out: it finds the empty folder below.
    std::atomic_bool pullOut = true;
    IndexerSources sources = indexerTestSources();
    sources.walk = [&, walk = sources.walk](const QString& folder, int batchSize,
                                            const IndexerSources::Batch& onBatch,
                                            const CancellationToken& token, const HeaderLookup& recorded,
                                            std::optional<double> originsKnownBefore) {
        if (folder == disk && pullOut.exchange(false)) {
            EXPECT_TRUE(mounted.detach());
        }
        return walk(folder, batchSize, onBatch, token, recorded, originsKnownBefore);
    };
    indexer.reset();
    makeIndexer(sources);
    startAndSettle({disk, root});
    ASSERT_FALSE(pullOut);
    fence();
    EXPECT_EQ(indexedUnder(disk), onTheDisk);
    EXPECT_EQ(store->facts().readOn(disk), canonical(disk));

    // Nor does a start with the disk still away take the folder below for it.
    restartWithTheDiskAway(disk, onTheDisk);
}

TEST_F(IndexerRootsTest, FilesPutWhereADiskWasAreReadAndTheDisksRecordGoes)
{
    const QString disk = dir.mkdir("disk");
    MountedFolder mounted(disk);
    SKIP_UNLESS_MOUNTED(mounted.mount());
    write(disk + "/a.txt", "on the disk");
    makeIndexer();
    startAndSettle({disk, root});
    ASSERT_EQ(store->facts().readOn(disk), canonical(disk));

    // The disk is gone for good, and the folder below it holds files of its own now.
    indexer.reset();
    ASSERT_TRUE(mounted.unmount());
    write(disk + "/moved.txt", "on the main drive");
    makeIndexer();
    startAndSettle({disk, root});
    EXPECT_EQ(indexedUnder(disk), QSet<QString>{disk + "/moved.txt"});
    EXPECT_EQ(store->facts().readOn(disk), std::nullopt);

    // From then on it is a folder like any other: read, and followed.
    indexer.reset();
    write(disk + "/later.txt", "written while the app was away");
    makeIndexer();
    startAndSettle({disk, root});
    EXPECT_EQ(indexedUnder(disk), (QSet<QString>{disk + "/moved.txt", disk + "/later.txt"}));
    EXPECT_EQ(store->facts().readOn(disk), RootMount::mountPointOf(disk));
    write(disk + "/new.txt", "new");
    ASSERT_TRUE(waitFor([&] { return row(disk + "/new.txt").has_value(); }));
}

TEST_F(IndexerRootsTest, ADiskMountedWhileTheIndexerRunsIsReadAndFollowed)
{
    // "disk" is a listed folder that a disk is mounted on; "media/photos" a
    // listed folder inside a disk that brings its mount point with it, not
    // there at the start.
    const QString disk = dir.mkdir("disk");
    const QString media = dir.mkdir("media");
    const QString photos = media + "/photos";
    const QString stick = dir.mkdir("stick");
    write(stick + "/a.txt", "on the stick");
    const QString card = dir.mkdir("card");
    write(card + "/photos/p.txt", "on the card");
    MountedFolder onDisk(disk);
    MountedFolder onMedia(media);
    write(root + "/kept.txt", "k");
    makeIndexer();
    const qint64 before = status.scansFinished();
    indexer->start({disk, root}, {photos});
    ASSERT_TRUE(
        waitFor([&] { return status.scansFinished() > before && indexer->isWatching() && settled(); }));
    EXPECT_EQ(indexer->roots(), (QStringList{disk, root}));
    EXPECT_TRUE(indexedUnder(disk).isEmpty());

    SKIP_UNLESS_MOUNTED(onDisk.bind(stick));
    ASSERT_TRUE(waitFor([&] { return row(disk + "/a.txt").has_value(); }));
    // Its changes are followed: the watches are on the disk, not on the folder below it.
    write(disk + "/b.txt", "written on the stick");
    ASSERT_TRUE(waitFor([&] { return row(disk + "/b.txt").has_value(); }));

    ASSERT_TRUE(onMedia.bind(card));
    ASSERT_TRUE(waitFor([&] { return row(photos + "/p.txt").has_value(); }));
    EXPECT_EQ(indexer->roots(), (QStringList{disk, root, photos}));
    write(photos + "/q.txt", "written on the card");
    ASSERT_TRUE(waitFor([&] { return row(photos + "/q.txt").has_value(); }));
    EXPECT_TRUE(row(root + "/kept.txt"));
}

TEST_F(IndexerRootsTest, ARemovedRootIsNeitherWalkedNorWatchedFromThen)
{
    // "big" is walked in batches; its walk is held after its first batch,
    // while it is taken out of the list.
    const QString big = dir.mkdir("big");
    for (int i = 0; i < Indexer::batchSize + 10; ++i)
        write(big + QString("/f%1.txt").arg(i), "x");
    write(root + "/kept.txt", "k");
    Gate held;
    std::atomic_int batches = 0;
    IndexerSources sources = indexerTestSources();
    sources.walk = [&, walk = sources.walk](const QString& folder, int batchSize,
                                            const IndexerSources::Batch& onBatch,
                                            const CancellationToken& token, const HeaderLookup& recorded,
                                            std::optional<double> originsKnownBefore) {
        return walk(
            folder, batchSize,
            [&](const QList<FileRecord>& batch) {
                onBatch(batch);
                if (folder == big && batches++ == 0)
                    held.pass();
            },
            token, recorded, originsKnownBefore);
    };
    makeIndexer(sources);
    const qint64 before = status.scansFinished();
    indexer->start({big, root});
    ASSERT_TRUE(held.waitForArrivals(1));
    indexer->dropRoot(big + "/");
    held.release();
    ASSERT_TRUE(
        waitFor([&] { return status.scansFinished() > before && indexer->isWatching() && settled(); }));
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(indexer->roots(), QStringList{root});
    EXPECT_TRUE(row(root + "/kept.txt"));

    // What is written in it is not followed; the other root's changes are.
    const QSet<QString> stored = indexedUnder(big);
    ASSERT_FALSE(stored.isEmpty());
    const QString seen = *stored.begin();
    write(big + "/new.txt", "new");
    write(seen, "changed");
    fence();
    EXPECT_FALSE(row(big + "/new.txt"));
    EXPECT_EQ(row(seen)->size, 1);
}
