/*
 * Drives the indexer through the shared fixture against a temporary folder and library, and checks
 * what ends up in the file rows, in their text state and in the status the indexer publishes. Most
 * tests write files, build the indexer with makeIndexer (sometimes over wrapped sources), start it
 * on a list of roots and wait for it to settle before asserting. Later changes are awaited with
 * waitFor, or pinned down with fence, whose change of the root is flushed after every change
 * reported before it. ExtractionProbe wraps the extract source to count and hold extractions.
 * Other tests replace walk, extract or record with lambdas that block on a mutex and condition
 * variable, so the test can act at one exact moment of a scan. SQLite triggers, watch limits,
 * permission bits and a truncated library file drive the failure paths.
 */
#include "index/Indexer.h"

#include "HelperProcesses.h"
#include "IndexLogCapture.h"
#include "IndexerFixture.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "index/LibrarySchema.h"
#include "platform/ExtendedAttributes.h"
#include "platform/Fixtures.h"
#include "platform/Unprivileged.h"
#include "support/EmptyLog.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Counts the extractions that run, per file and at the same time, and can hold
// them until the test lets them go. The extraction itself is the real one.
class ExtractionProbe {
public:
    // Swaps extract for a closure that counts each call and then runs the real extraction, and
    // returns the sources by value for makeIndexer. The closure keeps this, so the probe must
    // outlive every indexer built from the result.
    IndexerSources wrap(IndexerSources sources)
    {
        auto extract = sources.extract;
        sources.extract = [this, extract](const FileRecord& file, const CancellationToken& token) {
            {
                std::unique_lock lock(mutex_);
                ++calls_[file.path];
                ++inFlight_;
                maxInFlight_ = std::max(maxInFlight_, inFlight_);
                changed_.notify_all();
                // The call count, the lanes in flight and the peak are all raised before the gate,
                // so a held extraction already counts as running; that is how a test sees how many
                // run at once while none can finish.
                changed_.wait(lock, [&] { return !holding_; });
            }
            // The real extraction runs outside the lock, so readers of the counts and other lanes
            // are never blocked by it.
            std::optional<IndexerSources::Text> text = extract(file, token);
            // Only once the real extraction has returned is its lane freed and any waiter woken.
            std::lock_guard lock(mutex_);
            --inFlight_;
            changed_.notify_all();
            return text;
        };
        return sources;
    }
    // Turning holding off wakes every extraction waiting at the gate; turning it on stops only
    // those that reach the gate later.
    void hold(bool on)
    {
        std::lock_guard lock(mutex_);
        holding_ = on;
        changed_.notify_all();
    }
    int inFlight() const
    {
        std::lock_guard lock(mutex_);
        return inFlight_;
    }
    int maxInFlight() const
    {
        std::lock_guard lock(mutex_);
        return maxInFlight_;
    }
    int totalCalls() const
    {
        std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [path, n] : calls_)
            total += n;
        return total;
    }
    // A copy taken under the lock, so the caller can iterate over it while extractions go on
    // adding calls.
    std::map<QString, int> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // mutable so the const readers can lock it too.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<QString, int> calls_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
    bool holding_ = false;
};

} // namespace

// A full first index, then each kind of change is made while watching and must reach the rows with
// no restart.
TEST_F(IndexerTest, FollowsCreatedChangedRemovedAndRenamedFiles)
{
    write(root + "/a.txt", "hello world");
    write(root + "/sub/b.txt", "beta");
    makeIndexer();
    startAndSettle({root});
    EXPECT_TRUE(row(root + "/sub/b.txt"));
    // Text state 1 is what every test here expects for a file whose text was stored.
    EXPECT_EQ(textState(root + "/a.txt"), 1);

    write(root + "/new.txt", "fresh words");
    ASSERT_TRUE(waitFor([&] { return textState(root + "/new.txt") == 1; }));

    write(root + "/a.txt", "hello world, now with more to say");
    // 33 is the byte length of the new contents, so the wait ends only on a row that holds the
    // rewrite.
    ASSERT_TRUE(waitFor([&] { return row(root + "/a.txt") && row(root + "/a.txt")->size == 33; }));

    ASSERT_TRUE(QFile::remove(root + "/sub/b.txt"));
    ASSERT_TRUE(waitFor([&] { return !row(root + "/sub/b.txt"); }));

    move(root + "/a.txt", root + "/renamed.txt");
    // A rename must both drop the old path and add the new one.
    ASSERT_TRUE(waitFor([&] { return !row(root + "/a.txt") && row(root + "/renamed.txt"); }));
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    // However the events arrived, the index ends equal to the files on disk.
    EXPECT_EQ(indexedUnder(root), onDisk(root));
}

TEST_F(IndexerTest, ChangeMadeAsSoonAsItWatchesIsNeverMissed)
{
    // Text extraction is still busy with these when the watcher starts.
    for (int i = 0; i < 40; ++i)
        write(root + QStringLiteral("/doc%1.txt").arg(i), "some words to read");
    makeIndexer();
    // Awaited only up to watching, not to settling, so the late write lands while the 40 files are
    // still being read.
    indexer->start({root});
    ASSERT_TRUE(waitFor([&] { return indexer->isWatching(); }));
    write(root + "/late.txt", "written the moment watching began");
    ASSERT_TRUE(waitFor([&] { return textState(root + "/late.txt") == 1; }));
}

TEST_F(IndexerTest, ChangesMadeAfterTheScanPassedAFolderAreNotLost)
{
    write(root + "/early/gone.txt", "removed once the scan has read it");
    write(root + "/early/rewritten.txt", "first draft");
    write(root + "/later/kept.txt", "stays as it is");
    // The walk of the root is over, its removal of unseen rows not yet.
    std::mutex mutex;
    std::condition_variable changed;
    bool passed = false, released = false;
    IndexerSources sources = indexerTestSources();
    // The real walk is captured before it is replaced, so the wrapper can still call it.
    auto walk = sources.walk;
    sources.walk = [&, walk](const QString& folder, int size, const IndexerSources::Batch& onBatch,
                             const CancellationToken& token, const HeaderLookup& recorded,
                             std::optional<double> originsKnownBefore) {
        // The walk finishes first and only then is the test held, so the changes below land after
        // the root was read but before the scan's later steps.
        const ScanResult result = walk(folder, size, onBatch, token, recorded, originsKnownBefore);
        std::unique_lock lock(mutex);
        // Only the first walk of the root is held; any later walk passes straight through.
        if (folder == root && !passed) {
            passed = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        }
        return result;
    };
    makeIndexer(sources);
    const qint64 before = status.scansFinished();
    indexer->start({root});
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(waitUntil(changed, lock, [&] { return passed; }));
    }
    // Nothing watches yet, so the changes below are made unseen by the watcher; the expectations
    // still require each one to reach the rows.
    EXPECT_FALSE(indexer->isWatching());
    write(root + "/early/new.txt", "made after the scan passed");
    ASSERT_TRUE(QFile::remove(root + "/early/gone.txt"));
    write(root + "/early/rewritten.txt", "second draft, with more in it");
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    ASSERT_TRUE(
        waitFor([&] { return status.scansFinished() > before && indexer->isWatching() && settled(); }));
    // fence makes a change whose flush comes after the changes above, and the settle after it lets
    // their text be read.
    fence();
    ASSERT_TRUE(waitFor([&] { return settled(); }));

    EXPECT_EQ(textState(root + "/early/new.txt"), 1);
    EXPECT_FALSE(row(root + "/early/gone.txt"));
    const std::optional<FileRecord> rewritten = row(root + "/early/rewritten.txt");
    ASSERT_TRUE(rewritten);
    // The size of the second draft shows the row was rewritten after the scan had read the first
    // one.
    EXPECT_EQ(rewritten->size, QByteArray("second draft, with more in it").size());
    // The stored passages must hold the new text, not just the new size.
    EXPECT_TRUE(store->passages().filePassages(rewritten->id).join(' ').contains("second draft"));
    EXPECT_EQ(indexedUnder(root), onDisk(root));
}

TEST_F(IndexerTest, FolderMovedInIsAddedAndFolderMovedOutIsRemoved)
{
    write(dir.file("outside/album/one.txt"), "1");
    write(dir.file("outside/album/deep/two.txt"), "2");
    makeIndexer();
    startAndSettle({root});

    // A folder moved in arrives as one change, yet both files, one of them nested, must appear.
    move(dir.file("outside/album"), root + "/album");
    ASSERT_TRUE(waitFor([&] { return row(root + "/album/one.txt") && row(root + "/album/deep/two.txt"); }));
    // Watched from now on, all the way down.
    write(root + "/album/deep/three.txt", "3");
    // A file made deep in the moved folder must show that watches were set on it too.
    ASSERT_TRUE(waitFor([&] { return row(root + "/album/deep/three.txt").has_value(); }));

    move(root + "/album", dir.file("outside/album"));
    ASSERT_TRUE(waitFor([&] { return indexedUnder(root + "/album").isEmpty(); }));
}

TEST_F(IndexerTest, ChangesInsideAPackageAreCutBackToThePackage)
{
    write(root + "/Report.pages/Data/inner.txt", "inside");
    makeIndexer();
    startAndSettle({root});
    // The package is kept as one row, and its insides get none.
    ASSERT_TRUE(row(root + "/Report.pages"));
    EXPECT_FALSE(row(root + "/Report.pages/Data/inner.txt"));

    write(root + "/Report.pages/Data/more.txt", "more inside");
    write(root + "/Report.pages/index.xml", "<x/>");
    fence();
    EXPECT_TRUE(row(root + "/Report.pages"));
    // Changes inside the package are cut back to it, so still no row appears below it.
    EXPECT_TRUE(indexedUnder(root + "/Report.pages").isEmpty());
    // packagePath cuts a path back to the component with a package extension, upper case included;
    // a path without one comes back unchanged.
    EXPECT_EQ(Indexer::packagePath("/u/Docs/Report.pages/Data/x.txt"), "/u/Docs/Report.pages");
    EXPECT_EQ(Indexer::packagePath("/u/Apps/Tool.APP/Contents/Info.plist"), "/u/Apps/Tool.APP");
    EXPECT_EQ(Indexer::packagePath("/u/Docs/plain/x.txt"), "/u/Docs/plain/x.txt");
}

TEST_F(IndexerTest, HiddenAndSkippedPathsAreNeverAppliedByAFlush)
{
    // A root below a hidden folder is read in full by its scan, yet a file written into it later
    // must be kept out by the flush.
    const QString hiddenRoot = dir.mkdir(".stash/notes");
    write(hiddenRoot + "/kept.txt", "scanned in full");
    makeIndexer();
    startAndSettle({root, hiddenRoot});
    EXPECT_TRUE(row(hiddenRoot + "/kept.txt"));

    const QStringList ignored = {root + "/.dotfile", root + "/.hidden/inside.txt",
                                 root + "/node_modules/x/y.js", root + "/deep/build/out.o",
                                 hiddenRoot + "/later.txt"};
    for (const QString& path : ignored)
        write(path, "x");
    write(root + "/deep/kept.txt", "x");
    fence();
    // The kept file arriving shows a flush has run, so the ignored files' absence is not just
    // lateness.
    EXPECT_TRUE(waitFor([&] { return row(root + "/deep/kept.txt").has_value(); }));
    for (const QString& path : ignored)
        EXPECT_FALSE(row(path)) << path.toStdString();
    // A dot-folder is skipped with an empty skip list; named folders match case by case, so build
    // is skipped and Build is not.
    EXPECT_TRUE(Indexer::isInSkippedFolder("/a/.b/c", {}));
    EXPECT_TRUE(Indexer::isInSkippedFolder("/a/build/c", {"build"}));
    EXPECT_FALSE(Indexer::isInSkippedFolder("/a/Build/c", {"build"}));
}

TEST_F(IndexerTest, TextEndsStoredEmptyOrFailedAndIsNeverTakenAgain)
{
    write(root + "/words.txt", "several words of text");
    write(root + "/empty.txt", "");
    write(root + "/picture.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    write(root + "/locked.txt", "text that cannot be stored");
    // Storing the text of this one file fails inside SQLite itself.
    store->db().exec(
        "CREATE TRIGGER refuse_text BEFORE UPDATE OF text_state ON files "
        "WHEN NEW.text_state = 1 AND NEW.name = 'locked.txt' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ExtractionProbe probe;
    makeIndexer(probe.wrap(indexerTestSources()));
    startAndSettle({root});
    // The four end states: 1 for stored text, 2 for an empty file and for a picture whose bytes
    // give no text, 3 for text that could not be stored.
    EXPECT_EQ(textState(root + "/words.txt"), 1);
    EXPECT_EQ(textState(root + "/empty.txt"), 2);
    EXPECT_EQ(textState(root + "/picture.png"), 2);
    EXPECT_EQ(textState(root + "/locked.txt"), 3);

    // Later passes take none of them again.
    write(root + "/another.txt", "more");
    // Text being stored for another.txt means at least one later pass has run.
    ASSERT_TRUE(waitFor([&] { return textState(root + "/another.txt") == 1; }));
    // Each file was extracted exactly once, so no end state, the failed one included, brings the
    // file back for reading.
    for (const auto& [path, n] : probe.calls())
        EXPECT_EQ(n, 1) << path.toStdString();
    // However the passes overlapped, no more extractions ran at once than the indexer allows.
    EXPECT_LE(probe.maxInFlight(), Indexer::extractionsAtOnce());
}

// Text is read from as many files at once as the machine has cores, each in
// a helper at a lowered priority, so that an idle machine lends every core.
TEST_F(IndexerTest, ReadsAsManyFilesAtOnceAsTheMachineHasCores)
{
    const int lanes = Indexer::extractionsAtOnce();
    // Never fewer than 2 lanes, even on a machine with a single core.
    EXPECT_EQ(lanes, std::max(2, QThread::idealThreadCount()));
    for (int i = 0; i < Indexer::extractionBatchSize; ++i)
        write(root + QStringLiteral("/doc%1.txt").arg(i), "several words of text");
    ExtractionProbe probe;
    // Held before the indexer is made, so no extraction can end before the count is seen.
    probe.hold(true);
    makeIndexer(probe.wrap(indexerTestSources()));
    indexer->start({root});
    // With fewer files than lanes, the file count is the cap.
    const int expected = std::min(lanes, Indexer::extractionBatchSize);
    // Every lane fills up and waits at the gate, so inFlight climbs to the cap.
    EXPECT_TRUE(waitFor([&] { return probe.inFlight() >= expected; })) << probe.inFlight();
    probe.hold(false);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    // The peak is exactly the cap: every lane was used, and none beyond it.
    EXPECT_EQ(probe.maxInFlight(), expected);
    for (int i = 0; i < Indexer::extractionBatchSize; ++i)
        EXPECT_EQ(textState(root + QStringLiteral("/doc%1.txt").arg(i)), 1) << i;
}

// The walk leaves a picture's size and a PDF's pages to the extraction pass,
// which opens those files anyway: once their text is read, their rows hold
// them as a walk that read them would have, with or without any text found.
TEST_F(IndexerTest, PicturesAndPdfsGetTheirSizeAndPagesWithTheirText)
{
    Fixtures::writePicture(root + "/words.png", Fixtures::textPicture("Quarterly invoice", QSize(640, 200)), "PNG");
    Fixtures::writePicture(root + "/blank.jpg", Fixtures::textPicture("", QSize(300, 150)), "JPG");
    // A PNG whose header claims 60000 by 60000, and its row must hold those numbers.
    write(root + "/huge.png", Fixtures::pngClaiming(60000, 60000));
    Fixtures::writeTextPdf(root + "/three.pdf", {"first page", "second page", "third page"});
    makeIndexer();
    startAndSettle({root});
    struct Expected {
        const char* name;
        std::optional<int64_t> width;
        std::optional<int64_t> height;
        std::optional<int64_t> pages;
    };
    // Pictures get a width and a height but no pages; the PDF gets pages but no size.
    Expected expected[] = {
        {"words.png", 640, 200, std::nullopt},
        {"blank.jpg", 300, 150, std::nullopt},
        {"huge.png", 60000, 60000, std::nullopt},
        {"three.pdf", std::nullopt, std::nullopt, 3},
    };
    const auto check = [&](const char* when) {
        for (const Expected& e : expected) {
            const std::optional<FileRecord> found = row(root + "/" + e.name);
            ASSERT_TRUE(found) << e.name;
            EXPECT_EQ(found->width, e.width) << e.name << " " << when;
            EXPECT_EQ(found->height, e.height) << e.name << " " << when;
            EXPECT_EQ(found->pages, e.pages) << e.name << " " << when;
            // Any state but 0 shows the extraction pass is done with the file, whether or not it
            // found text.
            EXPECT_NE(textState(root + "/" + e.name), 0) << e.name << " " << when;
        }
    };
    check("after the first index");

    // A rescan of unchanged files keeps them; a picture written anew gets its new size.
    indexer->stop();
    // Only blank.jpg is rewritten while stopped; the others must keep their values through the
    // rescan.
    Fixtures::writePicture(root + "/blank.jpg", Fixtures::textPicture("", QSize(200, 120)), "JPG");
    startAndSettle({root});
    EXPECT_EQ(row(root + "/blank.jpg")->width, 200);
    EXPECT_EQ(row(root + "/blank.jpg")->height, 120);
    expected[1] = Expected{"blank.jpg", 200, 120, std::nullopt};
    check("after a rescan");
}

// "*.ogg" names a sound or a movie: the walk records such a file unread, and
// once its first bytes tell a sound it gets a sound's length like any other.
TEST_F(IndexerTest, ASoundWhoseNameGivesTwoTypesGetsItsLengthOnceItsBytesTellIt)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("ffmpeg").isEmpty()) << "ffmpeg is not installed (scripts/setup installs it)";
    const QString song = root + "/song.ogg";
    QProcess ffmpeg;
    // Two seconds of a 440 Hz tone encoded as Vorbis, hence the expected duration of 2 within 0.1.
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                            "-c:a", "libvorbis", song});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().constData();
    makeIndexer();
    startAndSettle({root});
    const std::optional<FileRecord> found = row(song);
    ASSERT_TRUE(found);
    // The kind is taken from the bytes, since the name alone fits more than one kind.
    EXPECT_EQ(found->kind, FileKind::Audio);
    ASSERT_TRUE(found->duration);
    EXPECT_NEAR(*found->duration, 2, 0.1);

    // A later walk, the file unchanged, keeps it.
    indexer->stop();
    startAndSettle({root});
    EXPECT_EQ(row(song)->kind, FileKind::Audio);
    // An unchanged file keeps its kind and length through a later walk.
    EXPECT_TRUE(row(song)->duration);
}

TEST_F(IndexerTest, PersistentWriteFailureDoesNotExtractTheSameFilesForever)
{
    for (int i = 0; i < 5; ++i)
        write(root + QString("/doc%1.txt").arg(i), "text");
    // This trigger aborts every update of text_state, so no text can ever be stored.
    store->db().exec("CREATE TRIGGER broken BEFORE UPDATE OF text_state ON files "
                     "BEGIN SELECT RAISE(ABORT, 'disk is failing'); END");
    ExtractionProbe probe;
    makeIndexer(probe.wrap(indexerTestSources()));
    const qint64 before = status.scansFinished();
    indexer->start({root});
    ASSERT_TRUE(waitFor([&] {
        // Waits until each of the 5 files was read once and the phase is Ready.
        return status.scansFinished() > before && indexer->isWatching() && probe.totalCalls() == 5 &&
               std::holds_alternative<IndexingStatus::Ready>(status.phase());
    }));
    // More flushes, more passes: still no second reading.
    fence("one.zip");
    fence("two.zip");
    EXPECT_EQ(probe.totalCalls(), 5);
    // All 5 stay pending, yet none of them was read a second time.
    EXPECT_EQ(store->fileRows().pendingTextCount(), 5);
}

TEST_F(IndexerTest, TextWaitingWhileTheDiskWasFullIsTakenAgainOnceWritesWork)
{
    for (int i = 0; i < 3; ++i)
        write(root + QString("/doc%1.txt").arg(i), "words to keep");
    // RAISE(FAIL) with a disk-full message, unlike the ABORT above; here the pending files must be
    // read again once writes work.
    store->db().exec("CREATE TRIGGER full BEFORE UPDATE OF text_state ON files "
                     "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END");
    ExtractionProbe probe;
    makeIndexer(probe.wrap(indexerTestSources()));
    const qint64 before = status.scansFinished();
    indexer->start({root});
    ASSERT_TRUE(waitFor([&] {
        return status.scansFinished() > before && indexer->isWatching() && probe.totalCalls() == 3 &&
               std::holds_alternative<IndexingStatus::Ready>(status.phase());
    }));
    // The three files stay pending while the trigger stands.
    EXPECT_EQ(store->fileRows().pendingTextCount(), 3);
    // Room again: the next change that brings a pass has them read again,
    // though it brings no text of its own.
    store->db().exec("DROP TRIGGER full");
    // Once the trigger is dropped, a fence brings a pass with no new text of its own, and that
    // pass must read the three files again.
    fence();
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(textState(root + QString("/doc%1.txt").arg(i)), 1);
}

TEST_F(IndexerTest, FailedReadingIsTriedOnceMoreAtEachStart)
{
    write(root + "/words.txt", "words the reader never got to");
    const QString path = root + "/words.txt";
    {
        // A reader that dies at once, as one killed mid-file does.
        const QByteArray previous = qgetenv("ONDREL_EXTRACT_HELPER");
        // /bin/false exits at once, so the helper ends before it gives any text.
        qputenv("ONDREL_EXTRACT_HELPER", "/bin/false");
        ExtractionProbe probe;
        makeIndexer(probe.wrap(indexerTestSources()));
        // Put back as soon as the indexer exists; the second start below still fails, so the value
        // in force when the indexer was made is the one that counts.
        previous.isEmpty() ? qunsetenv("ONDREL_EXTRACT_HELPER") : qputenv("ONDREL_EXTRACT_HELPER", previous);
        startAndSettle({root});
        // State 3 marks the failed reading.
        EXPECT_EQ(textState(path), 3);
        fence();
        ASSERT_TRUE(waitFor([&] { return settled(); }));
        // A fence's flush and its pass do not try the file again: still one call.
        EXPECT_EQ(probe.calls()[path], 1);
        // Each start tries it once, and no more.
        startAndSettle({root});
        EXPECT_EQ(textState(path), 3);
        EXPECT_EQ(probe.calls()[path], 2);
        indexer.reset();
    }
    // A fresh indexer made with the real helper reads the file, and it ends with state 1.
    makeIndexer();
    startAndSettle({root});
    EXPECT_EQ(textState(path), 1);
}

TEST_F(IndexerTest, StopAndStartDuringExtractionNeverDoublesIt)
{
    for (int i = 0; i < 30; ++i)
        write(root + QString("/doc%1.txt").arg(i, 2, 10, QChar('0')), "words " + QByteArray::number(i));
    ExtractionProbe probe;
    makeIndexer(probe.wrap(indexerTestSources()));
    probe.hold(true);
    indexer->start({root});
    // With extractions held in flight, restart again and again.
    ASSERT_TRUE(waitFor([&] { return probe.inFlight() > 0; }));
    for (int i = 0; i < 10; ++i) {
        indexer->start({root});
        // Lets queued work from each start run before the next one.
        QCoreApplication::processEvents();
    }
    probe.hold(false);
    // And again while extraction moves on.
    for (int i = 0; i < 5; ++i) {
        const int calls = probe.totalCalls();
        // Each restart waits for one more call, or for the settle, so the restarts land while
        // extraction moves on.
        ASSERT_TRUE(waitFor([&] { return probe.totalCalls() > calls || settled(); }));
        indexer->start({root});
    }
    ASSERT_TRUE(waitFor([&] { return indexer->isWatching() && settled(); }));
    EXPECT_LE(probe.maxInFlight(), Indexer::extractionsAtOnce());
    // All 30 paths were read, each once, however often it restarted.
    EXPECT_EQ(probe.calls().size(), 30u);
    for (const auto& [path, n] : probe.calls())
        EXPECT_EQ(n, 1) << path.toStdString();
    EXPECT_EQ(store->fileRows().pendingTextCount(), 0);
}

// A helper's read goes on through a stop (a restart's next pass takes its
// text); only shutting the indexer down ends it, and the shut-down returns
// once it has ended. Nothing starts after it.
TEST_F(IndexerTest, OnlyShuttingDownEndsTheHelpersReadsAndItReturnsOnceTheyEnded)
{
    write(root + "/doc.txt", "several words of text");
    std::mutex mutex;
    std::condition_variable_any changed;
    std::optional<CancellationToken> readToken;
    std::vector<std::string> events;
    IndexerSources sources = indexerTestSources();
    // The fake reader blocks until its token is asked to stop; the predicate is never true, so
    // only a stop ends the wait.
    sources.extract = [&](const FileRecord&, const CancellationToken& token) -> std::optional<IndexerSources::Text> {
        std::unique_lock lock(mutex);
        readToken = token;
        changed.notify_all();
        // As a helper reads: until it is done, or its read is cut short.
        changed.wait(lock, token.stopToken(), [] { return false; });
        events.push_back("read ended");
        // After the stop, the read ends as cancelled rather than with no text.
        token.throwIfCancelled();
        return std::nullopt;
    };
    makeIndexer(sources);
    indexer->start({root});
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return readToken.has_value();
    }));

    // A stop alone must leave the read running.
    indexer->stop();
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(readToken->isCancelled());
    }
    // shutDown runs on another thread because it blocks until the read has ended, and the test
    // thread has to wait on it.
    std::future<void> shutDown = std::async(std::launch::async, [&] {
        indexer->shutDown();
        std::lock_guard lock(mutex);
        events.push_back("shut down");
    });
    ASSERT_TRUE(waitForResult(shutDown));
    // The order shows that shutDown returned only after the read had ended.
    EXPECT_EQ(events, (std::vector<std::string>{"read ended", "shut down"}));
    EXPECT_TRUE(readToken->isCancelled());
    // Cut short, the read leaves the file waiting for the next run.
    EXPECT_EQ(textState(root + "/doc.txt"), 0);

    const QString other = dir.mkdir("other");
    // After shutDown, a start changes nothing: the roots stay as they were and the other folder is
    // not added.
    indexer->start({root, other});
    EXPECT_EQ(indexer->roots(), QStringList{root});
    indexer->shutDown();
}

// Each helper holds its readers in memory: once nothing is left to read for
// a while, the helpers end, and a file to read later has them back.
TEST_F(IndexerTest, HelpersEndOnceNothingIsLeftToReadAndComeBackForTheNextFile)
{
    // Helpers end after 200 ms with nothing to read.
    options.restAfter = 200ms;
    write(root + "/first.txt", "words of the first file");
    // Helpers already present are taken away from each count, so only those the indexer starts are
    // seen.
    const QSet<qint64> before = extractionHelpers();
    std::mutex mutex;
    QSet<qint64> reading;
    IndexerSources sources = indexerTestSources();
    sources.extract = [&, extract = sources.extract](const FileRecord& file, const CancellationToken& token) {
        std::optional<IndexerSources::Text> text = extract(file, token);
        std::lock_guard lock(mutex);
        // Taken right after each extraction, while its helper is still there.
        reading += extractionHelpers() - before;
        return text;
    };
    const auto takeReading = [&] {
        std::lock_guard lock(mutex);
        // Empties the set and returns what it held, so each phase sees only its own helpers.
        return std::exchange(reading, {});
    };
    makeIndexer(sources);
    startAndSettle({root});
    const QSet<qint64> first = takeReading();
    ASSERT_FALSE(first.isEmpty());
    // The helpers that read the first file end once nothing is left to read.
    EXPECT_TRUE(waitUntil([&] { return !extractionHelpers().intersects(first); }));

    write(root + "/second.txt", "words of a file written later");
    ASSERT_TRUE(waitFor([&] { return textState(root + "/second.txt") == 1; }));
    // Minus the first set: at least one new helper has to come back for the second file.
    const QSet<qint64> second = takeReading() - first;
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !extractionHelpers().intersects(second); }));
}

TEST_F(IndexerTest, ScanPublishesItsProgressOncePerStoredBatch)
{
    // Archives by their names: nothing waits for text.
    for (int i = 0; i < 1000; ++i)
        write(root + QString("/item-%1.zip").arg(i), QByteArray(1, '\0'));
    std::vector<int64_t> counts;
    QObject::connect(&status, &IndexingStatus::phaseChanged, [&] {
        if (const auto* scanning = std::get_if<IndexingStatus::Scanning>(&status.phase())) {
            // The progress names the root by its own folder name.
            EXPECT_EQ(scanning->folder, "root");
            counts.push_back(scanning->found);
        }
    });
    QSignalSpy revisions(&status, &IndexingStatus::revisionChanged);
    makeIndexer();
    startAndSettle({root});
    // 1000 files give progress at 400, 800 and 1000: batches of 400, the last one holding the 200
    // left over.
    EXPECT_EQ(counts, (std::vector<int64_t>{400, 800, 1000}));
    // One per stored batch; nothing waits for text.
    EXPECT_EQ(revisions.count(), 3);
    EXPECT_EQ(status.text(), "Up to date");

    // Read again unchanged: the same progress, and no screen is told to read
    // again, neither by a batch that changed nothing nor by the scan's end.
    counts.clear();
    revisions.clear();
    indexer->stop();
    // The write count before the unchanged rescan, checked unchanged after it.
    const int64_t written = store->db().totalChanges();
    const qint64 scans = status.scansFinished();
    startAndSettle({root});
    EXPECT_EQ(counts, (std::vector<int64_t>{400, 800, 1000}));
    // Batches that change nothing, and the end of a scan that found nothing, do not move the
    // revision.
    EXPECT_EQ(revisions.count(), 0);
    EXPECT_EQ(status.scansFinished(), scans + 1);
    // Nor is anything written: what reads again only once the library was written need not.
    EXPECT_EQ(store->db().totalChanges(), written);
    EXPECT_EQ(status.text(), "Up to date");
}

TEST_F(IndexerTest, AScanTellsTheScreensOfEveryChangeItFindsAndOfNothingElse)
{
    // Archives by their names: nothing waits for text, so only the scan moves the revision.
    const auto archive = [](int i) { return QByteArray(1, '\0') + QByteArray::number(i); };
    const auto file = [&](const QString& name) { return root + "/deep/" + name; };
    for (int i = 0; i < 20; ++i)
        write(file(QString("item-%1.zip").arg(i)), archive(i));
    makeIndexer();
    startAndSettle({root});
    struct Case {
        const char* change;
        std::function<void()> make;
        std::function<bool()> found;
    };
    const std::vector<Case> cases{
        {"nothing", [] {}, [] { return true; }},
        {"added", [&] { write(file("added.zip"), archive(100)); },
         [&] { return row(file("added.zip")).has_value(); }},
        {"changed", [&] { write(file("item-1.zip"), archive(1000)); },
         [&] {
             const std::optional<FileRecord> changed = row(file("item-1.zip"));
             return changed && changed->size == archive(1000).size();
         }},
        {"renamed", [&] { move(file("item-2.zip"), file("renamed.zip")); },
         [&] { return row(file("renamed.zip")) && !row(file("item-2.zip")); }},
        // Its folder keeps its times: the removal alone tells.
        {"removed",
         [&] {
             const QByteArray folder = QFile::encodeName(root + "/deep");
             // The folder's access and modify times are put back after the removal, so the
             // folder's times cannot reveal it.
             struct stat before {};
             ASSERT_EQ(::stat(folder.constData(), &before), 0);
             ASSERT_TRUE(QFile::remove(file("item-3.zip")));
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, folder.constData(), times, 0), 0);
         },
         [&] { return !row(file("item-3.zip")); }},
        {"nothing again", [] {}, [] { return true; }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.change);
        // Made while nothing watches: only the scan at the next start can find it.
        indexer->stop();
        each.make();
        const qint64 revision = status.revision();
        startAndSettle({root});
        EXPECT_TRUE(each.found());
        // The revision must move for every case but those whose names start with nothing; rfind at
        // position 0 tests that prefix.
        EXPECT_EQ(status.revision() > revision, std::string(each.change).rfind("nothing", 0) != 0);
    }
}

TEST_F(IndexerTest, CancelledScanRemovesNothingAndNeitherWatchesNorExtracts)
{
    write(root + "/stays.txt", "in the index from before");
    // A row from before, put straight into the store with its text still pending, so any
    // extraction pass would take it.
    store->fileRows().upsert({*indexerTestSources().record(root + "/stays.txt")}, root, 1.0);
    std::mutex mutex;
    std::condition_variable changed;
    bool walking = false, released = false;
    ExtractionProbe probe;
    IndexerSources sources = probe.wrap(indexerTestSources());
    auto walk = sources.walk;
    sources.walk = [&, walk](const QString& folder, int size, const IndexerSources::Batch& onBatch,
                             const CancellationToken& token, const HeaderLookup& recorded,
                             std::optional<double> originsKnownBefore) {
        std::unique_lock lock(mutex);
        walking = true;
        changed.notify_all();
        // The walk is held before it starts, until the test has stopped the indexer.
        changed.wait(lock, [&] { return released; });
        lock.unlock();
        return walk(folder, size, onBatch, token, recorded, originsKnownBefore);
    };
    makeIndexer(sources);
    indexer->start({root});
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(waitUntil(changed, lock, [&] { return walking; }));
    }
    indexer->stop(); // during the last (only) root
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    indexer.reset(); // waits for the scan to end
    // The cancelled scan removed no row, read no text and left the old row pending.
    EXPECT_TRUE(row(root + "/stays.txt"));
    EXPECT_EQ(probe.totalCalls(), 0);
    EXPECT_EQ(store->fileRows().pendingTextCount(), 1);
}

TEST_F(IndexerTest, AnUnchangedRescanReadsNoOriginsOfFilesWhoseStatusStayedYetMissesNoneThatChanged)
{
    // Archives by their names: nothing waits for text.
    const auto setOrigin = [](const QString& path, const QByteArray& url) {
        // The origin is stored as an extended attribute on the file.
        ASSERT_EQ(::setxattr(QFile::encodeName(path).constData(), ExtendedAttributes::kOriginURL,
                             url.constData(), std::size_t(url.size()), 0),
                  0);
    };
    const auto source = [&](const QString& path) {
        const std::optional<FileRecord> found = row(path);
        // Tells a missing row apart from a row that has no source.
        return found ? found->sourceID.value_or("none") : QString("no row");
    };
    for (int i = 0; i < 30; ++i)
        write(root + QString("/plain/f%1.zip").arg(i), "x");
    const QString kept = root + "/downloads/kept.zip";
    const QString retyped = root + "/downloads/retyped.zip";
    const QString later = root + "/downloads/later.zip";
    write(kept, "kept");
    setOrigin(kept, "https://www.example.org/kept.zip");
    write(retyped, "retyped");
    setOrigin(retyped, "https://www.example.org/retyped.zip");
    write(later, "later");
    write(root + "/.hidden/shown.zip", "shown");
    setOrigin(root + "/.hidden/shown.zip", "https://www.example.com/shown.zip");
    // Every file's status changed well before the first full read began.
    QThread::msleep(1100);
    makeIndexer();
    startAndSettle({root});
    ASSERT_EQ(source(kept), "web:example.org");
    ASSERT_EQ(source(later), "none");
    ASSERT_EQ(source(root + "/plain/f0.zip"), "none");

    indexer->stop();
    // Made while nothing watches, each found by the next full read only: an
    // origin given to a file whose contents stay, a folder that stops being
    // hidden with a download in it whose status is older than that read,
    // and a row the read writes in full (its kind told anew).
    setOrigin(later, "https://www.example.net/later.zip");
    // Renaming the folder leaves its files' status times as they were, so shown.zip is found only
    // because its folder is no longer hidden.
    move(root + "/.hidden", root + "/shown");
    // The kind is changed in the store only, so the read must write this row in full.
    store->db().exec(QString("UPDATE files SET kind = 'document' WHERE path = '%1'").arg(retyped));
    const int64_t listed = ExtendedAttributes::listings();
    startAndSettle({root});
    EXPECT_EQ(source(later), "web:example.net");
    EXPECT_EQ(source(root + "/shown/shown.zip"), "web:example.com");
    EXPECT_EQ(source(retyped), "web:example.org");
    EXPECT_EQ(source(kept), "web:example.org");
    EXPECT_EQ(source(root + "/plain/f0.zip"), "none");
    // Those three, and no other.
    EXPECT_EQ(ExtendedAttributes::listings() - listed, 3);
}

TEST_F(IndexerTest, EmptyRootsStillRunOneExtractionPass)
{
    write(dir.file("loose/note.txt"), "waiting text");
    // A row outside any root, with its text still pending.
    store->fileRows().upsert({*indexerTestSources().record(dir.file("loose/note.txt"))}, dir.file("loose"),
                             1.0);
    makeIndexer();
    const qint64 before = status.scansFinished();
    // Started with no roots at all: the pass still reads the pending text, and nothing is watched.
    indexer->start({});
    ASSERT_TRUE(waitFor([&] { return status.scansFinished() > before && settled(); }));
    EXPECT_EQ(textState(dir.file("loose/note.txt")), 1);
    EXPECT_FALSE(indexer->isWatching());
}

TEST_F(IndexerTest, RootThatGoesAwayLosesItsRows)
{
    struct Case {
        const char* name;
        bool moveAway;
    };
    for (const Case& c : {Case{"removed", false}, Case{"moved away", true}}) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case, so the second run finds nothing the first one left.
        const QString gone = dir.file(QString("gone-%1").arg(c.moveAway));
        write(gone + "/a.txt", "a");
        write(gone + "/deep/b.txt", "b");
        write(root + "/kept.txt", "k");
        makeIndexer();
        startAndSettle({gone, root});
        ASSERT_EQ(indexedUnder(gone).size(), 2);
        if (c.moveAway)
            move(gone, dir.file(QString("elsewhere-%1").arg(c.moveAway)));
        else
            ASSERT_TRUE(QDir(gone).removeRecursively());
        ASSERT_TRUE(waitFor([&] { return indexedUnder(gone).isEmpty(); }));
        EXPECT_TRUE(row(root + "/kept.txt"));
        // Each case builds its indexer afresh.
        indexer.reset();
    }
}

TEST_F(IndexerTest, NestedRootsAndTrailingSlashes)
{
    write(root + "/top.txt", "top");
    write(root + "/inner/in.txt", "in");
    makeIndexer();
    // A trailing slash and a doubled slash are dropped, and the inner root nested in the outer one
    // is kept as a root.
    startAndSettle({root + "/", root + "/inner//"});
    EXPECT_EQ(indexer->roots(), QStringList({root, root + "/inner"}));
    // Files seen through both roots are counted once.
    EXPECT_EQ(rowCount(), 2);
    write(root + "/inner/new.txt", "new");
    ASSERT_TRUE(waitFor([&] { return row(root + "/inner/new.txt").has_value(); }));
    ASSERT_TRUE(QFile::remove(root + "/inner/in.txt"));
    ASSERT_TRUE(waitFor([&] { return !row(root + "/inner/in.txt"); }));
    EXPECT_EQ(indexedUnder(root), onDisk(root));
}

TEST_F(IndexerTest, RenameStormEndsWithTheLastNames)
{
    for (int i = 0; i < 20; ++i)
        write(root + QString("/a/f%1.txt").arg(i), "x");
    makeIndexer();
    startAndSettle({root});
    for (int i = 0; i < 300; ++i) {
        const bool even = i % 2 == 0;
        // Even steps move a to b and odd steps move b back; after 300 moves the files are back in
        // a, and f0 is renamed to g0 and back again each time.
        move(root + (even ? "/a" : "/b"), root + (even ? "/b" : "/a"));
        const QString folder = root + (even ? "/b" : "/a");
        move(folder + "/f0.txt", folder + "/g0.txt");
        move(folder + "/g0.txt", folder + "/f0.txt");
    }
    ASSERT_TRUE(waitFor([&] { return indexedUnder(root) == onDisk(root) && settled(); }));
    EXPECT_EQ(indexedUnder(root + "/a").size(), 20);
}

TEST_F(IndexerTest, BurstOfFiftyThousandFilesEndsWithTheIndexMatchingTheDisk)
{
    makeIndexer();
    startAndSettle({root});
    // Several writers at once outrun the watcher's reader, so the kernel's queue overflows.
    constexpr int writers = 4, each = 12500;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < each; ++i) {
                const QByteArray path = QFile::encodeName(root + QString("/burst-%1-%2.bin").arg(w).arg(i));
                // Empty files, made as fast as each thread can make them.
                FILE* file = std::fopen(path.constData(), "w");
                if (file)
                    std::fclose(file);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // All 50000 must be there; the fence then lets the later events be applied.
    ASSERT_TRUE(waitFor([&] { return rowCount() >= writers * each; }));
    fence();
    EXPECT_EQ(indexedUnder(root), onDisk(root));
    // Prints the number of full rescans after lost events for information; nothing asserts on it.
    std::printf("[          ] burst of %d files: %lld full rescans after lost events\n", writers * each,
                static_cast<long long>(indexer->rescanCount()));
}

TEST_F(IndexerTest, RunningOutOfWatchesReadsTheRootAgain)
{
    // The watch limit stands in for the kernel's ENOSPC: both take the same road.
    for (const char* folder : {"a", "b", "c"})
        write(root + "/" + folder + "/f.txt", "x");
    // The root and the three folders need four watches, so two are too few.
    options.watchLimit = 2;
    makeIndexer();
    startAndSettle({root});
    // Running out of watches has already brought a rescan.
    ASSERT_TRUE(waitFor([&] { return indexer->rescanCount() >= 1; }));
    const int64_t rescans = indexer->rescanCount();
    write(root + "/d/new.txt", "made where no watch can go");
    ASSERT_TRUE(waitFor([&] { return row(root + "/d/new.txt").has_value(); }));
    // A file in a folder with no watch still arrives, through another rescan.
    ASSERT_TRUE(waitFor([&] { return indexer->rescanCount() > rescans; }));
    EXPECT_EQ(indexedUnder(root), onDisk(root));
}

TEST_F(IndexerTest, ALibraryCutShortWhileIndexingIsReportedOnce)
{
    // 300 notes of 1160 bytes each.
    for (int i = 0; i < 300; ++i)
        write(root + QString("/notes/note%1.txt").arg(i), QByteArray("minutes of the weekly review ").repeated(40));
    makeIndexer();
    startAndSettle({root});
    QSignalSpy told(&status, &IndexingStatus::libraryErrorChanged);
    ASSERT_TRUE(emptyLog(store->db()));
    // The library file is cut to 8192 bytes under the open store.
    ASSERT_EQ(::truncate(QFile::encodeName(dir.file("data/Library.sqlite")).constData(), 8192), 0);
    store->db().releaseMemory();

    // Each change is a write that fails, and so is every one after it.
    for (const QString name : {"new.txt", "newer.txt", "newest.txt"}) {
        const qint64 before = status.revision();
        write(root + "/" + name, "fresh");
        // The revision still moves for each change, though each write fails.
        ASSERT_TRUE(waitFor([&] { return status.revision() > before; }));
    }
    QCoreApplication::processEvents();
    // Three failing writes, yet the library error is signalled once.
    EXPECT_EQ(told.count(), 1);
    EXPECT_TRUE(status.libraryError().startsWith("SQLite error ")) << status.libraryError().toStdString();
}

TEST_F(IndexerTest, FoldersLeftWithoutWatchesAreReadAgainUntilTheyHaveThem)
{
    for (const char* folder : {"a", "b"})
        write(root + "/" + folder + "/f.txt", "x");
    options.watchLimit = 2; // the root and one of its folders
    // Folders left without a watch are read again every 100 ms.
    options.unwatchedRescanInterval = 100ms;
    makeIndexer();
    startAndSettle({root});
    ASSERT_TRUE(waitFor([&] { return status.changesMayBeLate(); }));
    EXPECT_TRUE(status.text().endsWith(" · Changes may show late")) << status.text().toStdString();

    // Made, changed and removed in both, the one with no watch included.
    for (const char* folder : {"a", "b"}) {
        write(root + "/" + folder + "/new.txt", "new");
        write(root + "/" + folder + "/f.txt", "changed");
    }
    ASSERT_TRUE(waitFor([&] {
        // 7 is the length of the new contents, so the rows show the change.
        return row(root + "/a/new.txt") && row(root + "/b/new.txt") && row(root + "/a/f.txt")->size == 7 &&
               row(root + "/b/f.txt")->size == 7;
    }));
    ASSERT_TRUE(QFile::remove(root + "/a/new.txt"));
    ASSERT_TRUE(QFile::remove(root + "/b/new.txt"));
    ASSERT_TRUE(waitFor([&] { return !row(root + "/a/new.txt") && !row(root + "/b/new.txt"); }));

    // Both go: no folder is left without a watch, and the status says so.
    ASSERT_TRUE(QDir(root + "/a").removeRecursively());
    ASSERT_TRUE(QDir(root + "/b").removeRecursively());
    // With both folders gone, every folder left has a watch, and the late-changes flag clears.
    ASSERT_TRUE(waitFor([&] { return !status.changesMayBeLate() && indexedUnder(root).isEmpty(); }));
    write(root + "/c/later.txt", "watched");
    ASSERT_TRUE(waitFor([&] { return row(root + "/c/later.txt").has_value(); }));
    EXPECT_FALSE(status.changesMayBeLate());
    EXPECT_EQ(indexedUnder(root), onDisk(root));
}

TEST_F(IndexerTest, LibraryInsideARootIsNeverRecordedNorFedBackIntoIt)
{
    openStore(root + "/Library.sqlite");
    write(root + "/Library.sqlite.damaged-20250101-120000", "a damaged library set aside");
    write(root + "/Library.sqlite.damaged-20250101-120000-wal", "its log");
    write(root + "/Library.sqlite-damaged", "");
    write(root + "/Library.sqlite notes.txt", "the user's own file");
    const QString link = dir.file("link");
    ASSERT_TRUE(QFile::link(root, link));
    // The library's own files, its side files and its damaged copies; none may ever get a row.
    const QStringList own = {"Library.sqlite",
                             "Library.sqlite-wal",
                             "Library.sqlite-shm",
                             "Library.sqlite-damaged",
                             "Library.sqlite.damaged-20250101-120000",
                             "Library.sqlite.damaged-20250101-120000-wal",
                             "Library.sqlite.damaged-later"};
    // The root as the library names it, and through a link to it.
    for (const QString& top : {root, link}) {
        SCOPED_TRACE(top.toStdString());
        makeIndexer();
        // Each pass starts from the root or from a link to it, so the library's files must be
        // known under both paths.
        startAndSettle({top});
        // The user's own file shares the name's prefix, yet is recorded.
        EXPECT_TRUE(row(top + "/Library.sqlite notes.txt"));
        // Each flush commits to the library: were its files recorded, each commit would bring a flush.
        fence(QString("first-%1.zip").arg(fences_), top);
        // A damaged copy written while watched must be kept out as well.
        write(root + "/Library.sqlite.damaged-later", "set aside while watched");
        fence(QString("second-%1.zip").arg(fences_), top);
        for (const QString& name : own)
            EXPECT_FALSE(row(top + "/" + name)) << name.toStdString();
        indexer.reset();
    }
}

TEST_F(IndexerTest, ALibraryTakenOverAfterTheIndexerWasMadeIsNeverFedBackIntoIt)
{
    // As at start-up: the indexer is made over a stand-in in memory, and the
    // library file, inside the root, takes its place before indexing starts.
    auto standIn = SQLiteDatabase::open(":memory:");
    LibrarySchema::migrate(*standIn);
    // The store starts over an in-memory database and takes over the library file inside the root
    // only after the indexer is made.
    store = std::make_unique<IndexStore>(standIn);
    std::mutex mutex;
    QStringList asked;
    IndexerSources sources = indexerTestSources();
    // Logs every path whose record is asked for, under the mutex since the indexer calls this from
    // its own threads.
    sources.record = [&, record = sources.record](const QString& path) {
        {
            std::lock_guard lock(mutex);
            asked.append(path);
        }
        return record(path);
    };
    makeIndexer(sources);
    store->adopt(IndexStore(root + "/Library.sqlite"));
    write(root + "/a.txt", "words to read");
    startAndSettle({root});

    // Commits to the library; then a change of the root, applied by a flush
    // that comes after every change reported before it.
    for (int i = 0; i < 3; ++i) {
        FileRecord record;
        record.path = dir.file(QString("elsewhere/%1.txt").arg(i));
        record.name = QString("%1.txt").arg(i);
        // Three upserts commit to the library, each touching its files inside the root.
        store->fileRows().upsert({record}, dir.file("elsewhere"), i);
    }
    fence();
    std::lock_guard lock(mutex);
    for (const QString& path : asked)
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith("Library.sqlite")) << path.toStdString();
    // The fence's file was asked for, so its flush ran after the commits.
    EXPECT_TRUE(asked.contains(root + "/fence.zip"));
}

TEST_F(IndexerTest, FileReplacedInPlaceByALinkAFifoOrAFolderLosesItsRowAndText)
{
    write(dir.file("outside/secret.txt"), "outside words never indexed");
    for (const char* name : {"link.txt", "fifo.txt", "folder.txt"})
        write(root + "/" + name, "zephyrine text of " + QByteArray(name));
    makeIndexer();
    startAndSettle({root});
    // Counts the passages holding a word found only in the three files.
    const auto hits = [&] {
        return store->fullText().searchPassages("zephyrine", {"file"}, std::nullopt, 10).size();
    };
    ASSERT_EQ(hits(), 3);

    ASSERT_TRUE(QFile::remove(root + "/link.txt"));
    // A link to a file outside the root takes one file's place.
    ASSERT_TRUE(QFile::link(dir.file("outside/secret.txt"), root + "/link.txt"));
    const QByteArray fifo = QFile::encodeName(dir.file("outside/fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    // A FIFO made outside the root is moved in over the second file.
    move(dir.file("outside/fifo"), root + "/fifo.txt");
    ASSERT_TRUE(QFile::remove(root + "/folder.txt"));
    // A folder takes the third file's name, with a file inside it.
    write(root + "/folder.txt/inside.txt", "inside");
    fence();
    ASSERT_TRUE(waitFor([&] { return row(root + "/folder.txt/inside.txt").has_value() && settled(); }));
    for (const char* name : {"link.txt", "fifo.txt", "folder.txt"})
        EXPECT_FALSE(row(root + "/" + name)) << name;
    // The old text goes with the rows, and nothing is read through the link.
    EXPECT_EQ(hits(), 0);
    EXPECT_EQ(indexedUnder(root), onDisk(root));
}

TEST_F(IndexerTest, ClosedFolderKeepsOnlyItsOwnRowsAndTheRestOfItsRootIsCleaned)
{
    // A privileged process reads a folder with mode 0 anyway, so the test would prove nothing
    // there.
    if (!runsUnprivileged())
        return;
    for (const char* name :
         {"a.txt", "sub/b.txt", "closed/inner.txt", "closed/deep/more.txt", "closedness.txt"})
        write(root + "/" + name, "words");
    makeIndexer();
    startAndSettle({root});
    ASSERT_EQ(rowCount(), 5);
    // Removed while the app was not running, and one folder closed.
    indexer.reset();
    for (const char* name : {"a.txt", "sub/b.txt", "closedness.txt"})
        ASSERT_TRUE(QFile::remove(root + "/" + name));
    const QByteArray closed = QFile::encodeName(root + "/closed");
    // Mode 0: the closed folder can be neither listed nor entered.
    ASSERT_EQ(::chmod(closed.constData(), 0), 0);
    makeIndexer();
    startAndSettle({root});
    // The closed folder keeps its own rows, while closedness.txt, which shares its prefix, loses
    // its row like the other removed files.
    EXPECT_EQ(indexedUnder(root),
              QSet<QString>({root + "/closed/inner.txt", root + "/closed/deep/more.txt"}));
    ::chmod(closed.constData(), 0755);
}

TEST_F(IndexerTest, UnreadableRootKeepsItsRowsAndTheOthersGoOn)
{
    if (!runsUnprivileged())
        return;
    const QString locked = dir.mkdir("locked");
    write(locked + "/private.txt", "mine");
    write(root + "/open.txt", "open");
    makeIndexer();
    startAndSettle({locked, root});
    ASSERT_TRUE(row(locked + "/private.txt"));
    // The root can no longer be read.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    startAndSettle({locked, root});
    // Its rows survive the new start, and the other root is still followed.
    EXPECT_TRUE(row(locked + "/private.txt"));
    write(root + "/later.txt", "still followed");
    ASSERT_TRUE(waitFor([&] { return row(root + "/later.txt").has_value(); }));
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}
