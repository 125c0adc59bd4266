#include "index/IndexStore.h"
#include "platform/NativePath.h"
#include "support/TempDir.h"
#include "support/TestRecords.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
FileRecord record(const QString& path, FileKind kind = FileKind::Document, int64_t size = 10)
{
    FileRecord r = recordAt(path, kind, size);
    r.modified = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    return r;
}

// Waits for the child's one byte on `readEnd`, then kills it: it must end by
// the signal, with whatever it had written left as the kill found it.
void killAtItsWord(pid_t child, int readEnd)
{
    char word = 0;
    ASSERT_EQ(::read(readEnd, &word, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(readEnd);
    ASSERT_TRUE(WIFSIGNALED(status));
}
} // namespace

TEST(FolderSweep, OnlyTheRowsUnderNoListedFolderGo)
{
    // Each root's files: "/h/docs2" beside "/h/docs", a root inside a listed
    // folder, folders listed inside a root that is not, names that are no text.
    const QString raw = NativePath::fromNative(QByteArray("/h/caf\xe9"));
    const QString rawSibling = NativePath::fromNative(QByteArray("/h/caf\xe9s"));
    const QList<std::pair<QString, QStringList>> roots = {
        {"/h/docs", {"/h/docs/a.txt", "/h/docs/sub/b.txt"}},
        {"/h/docs2", {"/h/docs2/a.txt"}},
        {"/h/docs/inner", {"/h/docs/inner/c.txt"}},
        {"/h/old", {"/h/old/a.txt", "/h/old/keep/b.txt", "/h/old/keep2/c.txt", "/h/old/keep"}},
        {"/mnt/unplugged", {"/mnt/unplugged/a.txt"}},
        {raw, {raw + "/a.txt"}},
        {rawSibling, {rawSibling + "/a.txt"}},
    };
    struct Case {
        const char* what;
        QStringList listed;
        QStringList removed;
    };
    const Case cases[] = {
        {"folders removed, one listed inside a removed root, one not there",
         {"/h/docs", "/h/old/keep", raw, "/mnt/unplugged"},
         {"/h/docs2/a.txt", "/h/old/a.txt", "/h/old/keep2/c.txt", rawSibling + "/a.txt"}},
        {"listed as typed, not cleaned",
         {"/h/docs/", "/h//old/./"},
         {"/h/docs2/a.txt", "/mnt/unplugged/a.txt", raw + "/a.txt", rawSibling + "/a.txt"}},
        {"the sibling listed, not the folder it begins like",
         {"/h/docs2"},
         {"/h/docs/a.txt", "/h/docs/sub/b.txt", "/h/docs/inner/c.txt", "/h/old/a.txt", "/h/old/keep/b.txt",
          "/h/old/keep2/c.txt", "/h/old/keep", "/mnt/unplugged/a.txt", raw + "/a.txt",
          rawSibling + "/a.txt"}},
        {"the whole disk", {"/"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
        QStringList all;
        for (const auto& [root, paths] : roots) {
            QList<FileRecord> records;
            for (const QString& path : paths)
                records << record(path);
            store.fileRows().upsert(records, root, 1);
            all += paths;
        }
        for (const FileRecord& file : store.fileRows().files(FileFilter(), FileSort::Name, 100))
            store.passages().storeText(file.id, file, QStringLiteral("budget"), std::nullopt);

        // Lookups in the root and path indexes, however large the library.
        const SQLiteDatabase::Work before = store.db().work();
        EXPECT_EQ(store.sweep().removeOutside(c.listed), c.removed.size());
        EXPECT_EQ((store.db().work() - before).fullScanSteps, 0);
        QStringList expected = all;
        for (const QString& path : c.removed)
            expected.removeOne(path);
        std::sort(expected.begin(), expected.end());
        QStringList left;
        for (const FileRecord& file : store.fileRows().files(FileFilter(), FileSort::Name, 100))
            left << file.path;
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, expected);
        // Their passages went with them.
        EXPECT_EQ(
            store.fullText()
                .searchPassages(QStringLiteral("\"budget\""), {QStringLiteral("file")}, std::nullopt, 100)
                .size(),
            expected.size());
    }
}

namespace {
// A library of a listed folder ("/h/docs") and of one no longer listed
// ("/h/old", `oldFiles` files): each file with the word "budget" in its text,
// of one size (copies, as the duplicate scan sees them) and a download
// source; a desktop entry and a screenshot of each; some files wait for
// their text.
void seedListedAndOld(IndexStore& store, int oldFiles)
{
    for (const auto& [root, count] : {std::pair(QStringLiteral("/h/docs"), 3), std::pair(QStringLiteral("/h/old"), oldFiles)}) {
        QList<FileRecord> records;
        for (int i = 0; i < count; ++i) {
            FileRecord file = record(root + QStringLiteral("/budget-%1.txt").arg(i), FileKind::Document, 4096);
            file.sourceID = QStringLiteral("chrome");
            records << file;
        }
        FileRecord entry = record(root + QStringLiteral("/tool.desktop"), FileKind::App, 100);
        FileRecord shot = record(root + QStringLiteral("/shot.png"), FileKind::Image, 200);
        shot.isScreenshot = true;
        records << entry << shot << record(root + QStringLiteral("/waiting.pdf"), FileKind::Document, 300);
        store.fileRows().upsert(records, root, 1);
        QList<PassageStore::FileText> texts;
        for (const FileRecord& file : store.fileRows().files(FileFilter(), FileSort::Name, 100000))
            if (file.path.startsWith(root + QLatin1Char('/')) && file.path.contains(QStringLiteral("budget-")))
                texts.append({file.id, file, {QStringLiteral("quarterly budget figures")}, std::nullopt});
        store.passages().storeTexts(texts);
    }
}

// Every read of the files as the screens make them: the paths each one shows.
QStringList everythingShown(const IndexStore& store)
{
    QStringList shown;
    const auto add = [&](const QString& what, const QList<FileRecord>& files) {
        for (const FileRecord& file : files)
            shown << what + QLatin1Char(' ') + file.path;
    };
    add(QStringLiteral("listing"), store.fileRows().files(FileFilter(), FileSort::Name, 100000));
    FileFilter documents;
    documents.kinds = {FileKind::Document};
    add(QStringLiteral("documents"), store.fileRows().files(documents, FileSort::Recent, 100000));
    shown << QStringLiteral("count %1").arg(store.fileRows().count(FileFilter()).files);
    for (const KindStat& stat : store.fileRows().kindStats())
        shown << QStringLiteral("kind %1 %2").arg(FileKinds::toString(stat.kind)).arg(stat.count);
    for (const SourceStat& stat : store.fileRows().sourceStats())
        shown << QStringLiteral("source %1 %2").arg(stat.source.id).arg(stat.count);
    add(QStringLiteral("desktop"), store.fileRows().appDesktopEntries());
    add(QStringLiteral("waiting"), store.fileRows().pendingText(100000));
    shown << QStringLiteral("waiting %1").arg(store.fileRows().pendingTextCount());
    add(QStringLiteral("clean-up"), store.fileRows().cleanupCandidates(QStringLiteral("/h"), {QStringLiteral("pdf")}));
    for (const FileHit& hit : store.fullText().searchFiles(QStringLiteral("budget"), FileFilter(), 100000))
        shown << QStringLiteral("found ") + hit.file.path;
    for (const FileHit& hit :
         store.fullText().searchFilesAcross({QStringLiteral("quarterly"), QStringLiteral("figures")}, FileFilter(), 100000))
        shown << QStringLiteral("found across ") + hit.file.path;
    for (const QList<FileRecord>& group : store.duplicateFacts().sameSizeGroups(1))
        add(QStringLiteral("same size"), group);
    QList<int64_t> ids;
    for (const SQLRow& row : store.db().query(QStringLiteral("SELECT id FROM files")))
        ids << *row.integer(QStringLiteral("id"));
    add(QStringLiteral("by id"), store.fileRows().files(ids).values());
    for (int64_t id : ids)
        if (const std::optional<FileRecord> file = store.fileRows().file(id))
            shown << QStringLiteral("one by id ") + file->path;
    std::sort(shown.begin(), shown.end());
    return shown;
}

// What a library of the listed folder alone shows, made beside the test's.
QStringList shownByTheListedFolderAlone(const TempDir& dir)
{
    IndexStore alone(dir.file(QStringLiteral("alone/Library.sqlite")));
    seedListedAndOld(alone, 0);
    alone.fileRows().removeRoot(QStringLiteral("/h/old"));
    return everythingShown(alone);
}

int64_t rowsBelow(const IndexStore& store, const QString& folder)
{
    return std::get<int64_t>(store.db()
                                 .scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE path LIKE ? || '/%'"),
                                         {SQLValue::text(folder)})
                                 .storage());
}

// Passages of files that have no row: none, whatever the sweep had done.
int64_t strayPassages(const IndexStore& store)
{
    return std::get<int64_t>(store.db()
                                 .scalar(QStringLiteral("SELECT COUNT(*) FROM passages_content c WHERE c.c2 = 'file' "
                                                        "AND NOT EXISTS (SELECT 1 FROM files f WHERE f.id = "
                                                        "CAST(c.c3 AS INTEGER))"))
                                 .storage());
}
} // namespace

TEST(FolderSweep, TheRowsOfAFolderNoLongerListedAreShownNowhereWhileTheyGoInShortSweeps)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Library.sqlite"));
    const QStringList listedOnly = shownByTheListedFolderAlone(dir);
    ASSERT_FALSE(listedOnly.isEmpty());
    IndexStore store(path);
    seedListedAndOld(store, 100);
    ASSERT_NE(everythingShown(store), listedOnly);

    // Marked in one short write: from then on no read shows them, though they are still there.
    EXPECT_EQ(store.sweep().leaveOutside({QStringLiteral("/h/docs")}), 103);
    EXPECT_TRUE(store.sweep().hasLeavingRows());
    EXPECT_EQ(everythingShown(store), listedOnly);
    EXPECT_EQ(rowsBelow(store, QStringLiteral("/h/old")), 103);

    // A sweep goes a batch at a time; one stopped after its first batch
    // (a quit) leaves the rest marked, still shown nowhere.
    CancellationToken quit;
    int batches = 0;
    EXPECT_THROW(store.sweep().sweepLeaving(quit, [&] {
        ++batches;
        quit.cancel();
    }),
                 TaskCancelled);
    EXPECT_EQ(batches, 1);
    const int64_t left = rowsBelow(store, QStringLiteral("/h/old"));
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 103);
    EXPECT_EQ(strayPassages(store), 0);
    EXPECT_EQ(everythingShown(store), listedOnly);

    // The next open knows them from the library, and its sweep ends the work.
    {
        IndexStore next(path);
        EXPECT_TRUE(next.sweep().hasLeavingRows());
        EXPECT_EQ(everythingShown(next), listedOnly);
        EXPECT_EQ(next.sweep().sweepLeaving(CancellationToken()), left);
        EXPECT_FALSE(next.sweep().hasLeavingRows());
        EXPECT_EQ(rowsBelow(next, QStringLiteral("/h/old")), 0);
        EXPECT_EQ(strayPassages(next), 0);
        EXPECT_EQ(next.db().scalar(QStringLiteral("SELECT COUNT(*) FROM roots_leaving")), SQLValue::integer(0));
        EXPECT_EQ(everythingShown(next), listedOnly);
        EXPECT_EQ(next.sweep().sweepLeaving(CancellationToken()), 0);
    }

    // A folder removed while the library is open leaves every read at once;
    // listed again before its sweep, it keeps its rows.
    seedListedAndOld(store, 5);
    const QStringList withOld = everythingShown(store);
    store.sweep().leaveRoot(QStringLiteral("/h/old"));
    EXPECT_EQ(everythingShown(store), listedOnly);
    store.sweep().keepRoots({QStringLiteral("/h/old/")});
    EXPECT_FALSE(store.sweep().hasLeavingRows());
    EXPECT_EQ(everythingShown(store), withOld);
    EXPECT_EQ(store.sweep().sweepLeaving(CancellationToken()), 0);
    EXPECT_EQ(everythingShown(store), withOld);
}

// The first screens' summaries and listings leave the waiting rows out in
// an index that holds their root: read row by row, a folder of documents
// removed from a small library would cost each start a read of all of it.
TEST(FolderSweep, TheSummariesAndAFewKindsListedPassOverTheWaitingRowsInAnIndex)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    constexpr int kOld = 2000;
    seedListedAndOld(store, kOld);
    // As a folder of documents leaves them: each row with the first 600
    // characters of its text, a few rows to a page.
    store.db().run(QStringLiteral("UPDATE files SET text_excerpt = printf('%.600c', 'x') WHERE root = '/h/old'"));
    ASSERT_EQ(store.sweep().leaveOutside({QStringLiteral("/h/docs")}), kOld + 3);
    FileFilter documents;
    documents.kinds = {FileKind::Document};
    FileFilter videos;
    videos.kinds = {FileKind::Video};
    store.fileRows().upsert({record(QStringLiteral("/h/old/clip.mp4"), FileKind::Video, 5)}, QStringLiteral("/h/old"), 1);
    FileFilter shown; // what Home lists as recent
    shown.kinds = {FileKind::Image, FileKind::Video, FileKind::Audio, FileKind::Document, FileKind::Archive};
    struct Read {
        const char* what;
        std::function<QString()> read;
        QString expected;
    };
    const auto paths = [](const QList<FileRecord>& files) {
        QStringList out;
        for (const FileRecord& file : files)
            out << file.path;
        return out.join(QLatin1Char(' '));
    };
    const Read reads[] = {
        {"the figures by kind",
         [&] {
             QStringList out;
             for (const KindStat& stat : store.fileRows().kindStats())
                 out << QStringLiteral("%1 %2 %3").arg(FileKinds::toString(stat.kind)).arg(stat.count).arg(stat.bytes);
             std::sort(out.begin(), out.end());
             return out.join(QLatin1Char(','));
         },
         QStringLiteral("app 1 100,document 4 12588,image 1 200")},
        {"a count of one kind",
         [&] {
             const FileRowStore::Count count = store.fileRows().count(documents);
             return QStringLiteral("%1 %2").arg(count.files).arg(count.bytes);
         },
         QStringLiteral("4 12588")},
        {"the recent files of a few kinds",
         [&] { return paths(store.fileRows().files(shown, FileSort::Recent, 24)); },
         QStringLiteral("/h/docs/budget-0.txt /h/docs/budget-1.txt /h/docs/budget-2.txt /h/docs/shot.png "
                        "/h/docs/waiting.pdf")},
        {"one kind by name",
         [&] { return paths(store.fileRows().files(documents, FileSort::Name, 10)); },
         QStringLiteral("/h/docs/budget-0.txt /h/docs/budget-1.txt /h/docs/budget-2.txt /h/docs/waiting.pdf")},
        {"a kind no listed file has",
         [&] { return paths(store.fileRows().files(videos, FileSort::Size, 10)); },
         QString()},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.what);
        const SQLiteDatabase::Work before = store.db().work();
        EXPECT_EQ(read.read(), read.expected);
        // A row read costs a page or more; the index's entries of all the
        // rows, a page for a hundred or so.
        EXPECT_LT((store.db().work() - before).pageFetches, kOld / 10);
    }
}

// A search someone waits for (one typed in Search) runs whole before the
// sweep's next batch: the batch would hold it up and change what it leaves out.
TEST(FolderSweep, ASearchSomeoneWaitsForGoesBeforeTheSweepsNextBatch)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    seedListedAndOld(store, 100);
    ASSERT_EQ(store.sweep().leaveOutside({QStringLiteral("/h/docs")}), 103);

    std::mutex mutex;
    QStringList events;
    const auto note = [&](const QString& event) {
        std::lock_guard lock(mutex);
        events.append(event);
    };
    std::atomic_bool swept = false;
    std::thread sweep;
    {
        const LibraryConnection::Awaited searching = store.fullText().awaited();
        sweep = std::thread([&] {
            store.sweep().sweepLeaving(CancellationToken(), [&] { note(QStringLiteral("batch")); });
            swept = true;
        });
        ASSERT_TRUE(waitUntil([&] { return store.sweep().waitingForSearches() == 1 || swept.load(); }));
        // Meanwhile its searches run, on rows nothing changes.
        EXPECT_EQ(store.fullText().searchFiles(QStringLiteral("\"budget\""), FileFilter(), 10).size(), 3);
        EXPECT_EQ(rowsBelow(store, QStringLiteral("/h/old")), 103);
        note(QStringLiteral("search ended"));
    }
    sweep.join();
    ASSERT_GE(events.size(), 2);
    EXPECT_EQ(events.first(), QStringLiteral("search ended"));
    EXPECT_EQ(rowsBelow(store, QStringLiteral("/h/old")), 0);

    // A quit while the sweep waits ends the wait, with its rows left for the next.
    seedListedAndOld(store, 5);
    store.sweep().leaveRoot(QStringLiteral("/h/old"));
    const int64_t waiting = rowsBelow(store, QStringLiteral("/h/old"));
    ASSERT_GT(waiting, 0);
    CancellationToken quit;
    std::atomic_bool ended = false;
    std::atomic_bool cancelled = false;
    {
        const LibraryConnection::Awaited searching = store.fullText().awaited();
        sweep = std::thread([&] {
            try {
                store.sweep().sweepLeaving(quit);
            } catch (const TaskCancelled&) {
                cancelled = true;
            }
            ended = true;
        });
        ASSERT_TRUE(waitUntil([&] { return store.sweep().waitingForSearches() == 1 || ended.load(); }));
        quit.cancel();
        sweep.join();
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(rowsBelow(store, QStringLiteral("/h/old")), waiting);
}

TEST(FolderSweep, AKillDuringTheSweepLeavesALibraryWhoseNextOpenGoesOn)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Library.sqlite"));
    {
        IndexStore store(path);
        seedListedAndOld(store, 2000);
    }
    // A process of its own marks the rows, as each open does, sweeps, and is
    // killed as soon as its first batch is in.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        try {
            IndexStore store(path);
            store.sweep().leaveOutside({QStringLiteral("/h/docs")});
            store.sweep().sweepLeaving(CancellationToken(), [&] {
                const char batch = 'b';
                (void)!::write(pipe[1], &batch, 1);
            });
        } catch (...) {
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    ASSERT_NO_FATAL_FAILURE(killAtItsWord(child, pipe[0]));

    IndexStore store(path);
    EXPECT_EQ(store.db().scalar(QStringLiteral("PRAGMA integrity_check")), SQLValue::text(QStringLiteral("ok")));
    const int64_t left = rowsBelow(store, QStringLiteral("/h/old"));
    EXPECT_LT(left, 2003);
    EXPECT_GT(left, 0);
    EXPECT_EQ(strayPassages(store), 0);
    EXPECT_EQ(store.fileRows().count(FileFilter()).files, 6);
    EXPECT_EQ(store.sweep().sweepLeaving(CancellationToken()), left);
    EXPECT_EQ(rowsBelow(store, QStringLiteral("/h/old")), 0);
    EXPECT_EQ(strayPassages(store), 0);
    EXPECT_EQ(store.fileRows().count(FileFilter()).files, 6);
}

namespace {
// Another connection to the library: whether it saw a write to it (its
// PRAGMA data_version moves), and the marks it sees.
struct Onlooker {
    explicit Onlooker(const QString& path) : db(SQLiteDatabase::open(path)) {}
    int64_t version() { return std::get<int64_t>(db->scalar(QStringLiteral("PRAGMA data_version")).storage()); }
    int64_t marks()
    {
        return std::get<int64_t>(db->scalar(QStringLiteral("SELECT COUNT(*) FROM roots_leaving")).storage());
    }
    std::shared_ptr<SQLiteDatabase> db;
};
} // namespace

TEST(FolderSweep, TheOpensMarksWaitForTheSweepToReachTheLibraryYetHideTheRowsAtOnce)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Library.sqlite"));
    const QStringList listedOnly = shownByTheListedFolderAlone(dir);
    {
        IndexStore seeded(path);
        seedListedAndOld(seeded, 100);
    }
    const QString docs = QStringLiteral("/h/docs");

    // Marked at an open: nothing is written to the library (the run's first
    // write would wait for the disk), yet no read shows the rows.
    {
        IndexStore store(path);
        Onlooker onlooker(path);
        const int64_t before = onlooker.version();
        EXPECT_EQ(store.sweep().leaveOutside({docs}), 103);
        EXPECT_EQ(onlooker.version(), before);
        EXPECT_EQ(onlooker.marks(), 0);
        EXPECT_TRUE(store.sweep().hasLeavingRows());
        EXPECT_EQ(everythingShown(store), listedOnly);
        // The folder listed again keeps its rows, still with nothing written.
        store.sweep().keepRoots({QStringLiteral("/h/old")});
        EXPECT_FALSE(store.sweep().hasLeavingRows());
        EXPECT_NE(everythingShown(store), listedOnly);
        EXPECT_EQ(onlooker.version(), before);
        EXPECT_EQ(store.sweep().leaveOutside({docs}), 103);
        EXPECT_EQ(everythingShown(store), listedOnly);
    }

    // Killed between the mark and the sweep: the next open finds the rows
    // unmarked, marks them again, and they go.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        try {
            IndexStore store(path);
            store.sweep().leaveOutside({docs});
            const char marked = 'm';
            (void)!::write(pipe[1], &marked, 1);
            ::pause();
        } catch (...) {
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    ASSERT_NO_FATAL_FAILURE(killAtItsWord(child, pipe[0]));
    {
        IndexStore store(path);
        EXPECT_FALSE(store.sweep().hasLeavingRows());
        EXPECT_EQ(rowsBelow(store, QStringLiteral("/h/old")), 103);
        EXPECT_EQ(store.sweep().leaveOutside({docs}), 103);
        EXPECT_EQ(everythingShown(store), listedOnly);

        // The sweep's first batch puts the marks in the library: a quit after
        // it leaves the rest to the next open, marked or not.
        Onlooker onlooker(path);
        CancellationToken quit;
        EXPECT_THROW(store.sweep().sweepLeaving(quit, [&] { quit.cancel(); }), TaskCancelled);
        EXPECT_EQ(onlooker.marks(), 1);
        EXPECT_EQ(everythingShown(store), listedOnly);
    }
    IndexStore next(path);
    EXPECT_TRUE(next.sweep().hasLeavingRows());
    EXPECT_EQ(everythingShown(next), listedOnly);
    EXPECT_GT(next.sweep().sweepLeaving(CancellationToken()), 0);
    EXPECT_EQ(rowsBelow(next, QStringLiteral("/h/old")), 0);
    EXPECT_EQ(strayPassages(next), 0);
    EXPECT_EQ(everythingShown(next), listedOnly);
}
