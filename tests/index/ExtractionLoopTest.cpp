#include "index/ExtractionLoop.h"

#include "IndexLogCapture.h"
#include "index/FileFilter.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "index/IsolatedExtractor.h"
#include "index/ScanJob.h"
#include "platform/UtilityThreadPool.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
class ExtractionLoopTest : public ::testing::Test {
protected:
    ExtractionLoopTest()
        : root(dir.mkdir(QStringLiteral("root"))), store(dir.file(QStringLiteral("Library.sqlite")))
    {}
    // The real extraction, counted per file; `throwsFor` names a file whose reading throws.
    ExtractionLoop::Extract counted(const QString& throwsFor = {})
    {
        return [this, throwsFor, extract = IndexerSources::standard().extract](
                   const FileRecord& file, const CancellationToken& token) {
            {
                std::lock_guard guard(mutex);
                ++calls[file.name];
            }
            if (file.name == throwsFor)
                throw std::runtime_error("the reader broke down");
            return extract(file, token);
        };
    }
    void scanRoot()
    {
        const IndexerSources sources = IndexerSources::standard();
        ASSERT_TRUE(ScanJob(store, sources, status).scanRoot(root, CancellationToken()));
    }
    int callsOf(const QString& name)
    {
        std::lock_guard guard(mutex);
        return calls[name];
    }
    std::optional<int64_t> stateOf(const QString& name) const
    {
        const SQLValue state = store.db().scalar(
            QStringLiteral("SELECT text_state FROM files WHERE name = ?"), {SQLValue::text(name)});
        return state.isInteger() ? std::optional(std::get<int64_t>(state.storage())) : std::nullopt;
    }
    bool settled() const
    {
        return store.fileRows().pendingTextCount() == 0 &&
               std::holds_alternative<IndexingStatus::Ready>(status.phase());
    }

    TempDir dir;
    QString root;
    IndexStore store;
    IndexingStatus status;
    UtilityThreadPool pool{4};
    std::mutex mutex;
    std::map<QString, int> calls;
};
} // namespace

TEST_F(ExtractionLoopTest, EveryFileEndsWithTextWithoutTextOrFailedAndFailuresAreLogged)
{
    dir.write(QStringLiteral("root/words.txt"), "several words of text");
    dir.write(QStringLiteral("root/empty.txt"), "");
    dir.write(QStringLiteral("root/broken.txt"), "the reader throws on this one");
    dir.write(QStringLiteral("root/locked.txt"), "text that cannot be stored");
    scanRoot();
    store.db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF text_state ON files "
                                   "WHEN NEW.text_state = 1 AND NEW.name = 'locked.txt' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    IndexLogCapture log;
    ExtractionLoop loop(store, status, counted(QStringLiteral("broken.txt")), pool);
    loop.request(CancellationToken());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 60000));
    EXPECT_EQ(stateOf(QStringLiteral("words.txt")), int64_t(TextState::Stored));
    EXPECT_EQ(stateOf(QStringLiteral("empty.txt")), int64_t(TextState::None));
    EXPECT_EQ(stateOf(QStringLiteral("broken.txt")), int64_t(TextState::Failed));
    EXPECT_EQ(stateOf(QStringLiteral("locked.txt")), int64_t(TextState::Failed));
    EXPECT_TRUE(log.contains(QStringLiteral("the reader broke down")));
    EXPECT_TRUE(log.contains(QStringLiteral("refused")));
    // The batch's texts failed together before each was stored alone.
    EXPECT_TRUE(log.contains(QStringLiteral("each is stored alone")));
    pool.waitForDone();
}

TEST_F(ExtractionLoopTest, FilesWhoseNamesGiveNoTypeBecomeWhatTheirFirstBytesTellOnce)
{
    struct Case {
        QString name;
        QByteArray contents;
        FileKind kind;
        const char* word; // a word of its text that finds it, or nullptr when it has none
    };
    const QList<Case> cases = {
        {QStringLiteral("LICENSE"), "permission is hereby granted", FileKind::Document, "hereby"},
        {QStringLiteral("settings.conf"), "[main]\nvolume = eleven\n", FileKind::Document, "eleven"},
        {QStringLiteral("desktop.ini"), "[Shell]\nIconIndex=3\nlanterns\n", FileKind::Document, "lanterns"},
        {QStringLiteral("Helper.pm"), "package Helper;\nsub greet { print \"kettle\" }\n1;\n", FileKind::Document,
         "kettle"},
        {QStringLiteral("blob"), QByteArray("ab\0cd\x01\x02\x03", 8), FileKind::Other, nullptr},
    };
    for (const Case& c : cases)
        dir.write(QStringLiteral("root/") + c.name, c.contents);
    dir.write(QStringLiteral("root/EMPTY"), "");
    scanRoot();
    // The walk read none of them: they wait as of no known type.
    FileFilter others;
    others.kinds = {FileKind::Other};
    EXPECT_EQ(store.fileRows().count(others).files, 6);
    EXPECT_EQ(store.fileRows().pendingTextCount(), 5);

    ExtractionLoop loop(store, status, counted(), pool);
    const auto extracted = [&] {
        loop.request(CancellationToken());
        EXPECT_TRUE(
            waitUntil([&] { return settled(); },
                      [&] { return std::tuple(store.fileRows().pendingTextCount(), status.text()); }));
        pool.waitForDone();
    };
    extracted();
    const auto check = [&](int reads) {
        for (const Case& c : cases) {
            const std::string name = c.name.toStdString();
            const QList<SQLRow> rows = store.db().query(
                QStringLiteral("SELECT kind, uti, text_state FROM files WHERE name = ?"), {SQLValue::text(c.name)});
            ASSERT_EQ(rows.size(), 1) << name;
            const SQLRow& row = rows.first();
            EXPECT_EQ(row.string(QStringLiteral("kind")), FileKinds::toString(c.kind)) << name;
            EXPECT_TRUE(row.string(QStringLiteral("uti"))) << name;
            EXPECT_EQ(row.integer(QStringLiteral("text_state")),
                      int64_t(c.word ? TextState::Stored : TextState::None))
                << name;
            // What has no text is never given to a reader.
            EXPECT_EQ(callsOf(c.name), c.word ? reads : 0) << name;
            if (!c.word)
                continue;
            FileFilter documents;
            documents.kinds = {FileKind::Document};
            const QList<FileHit> hits = store.fullText().searchFiles(QString::fromUtf8(c.word), documents, 5);
            ASSERT_EQ(hits.size(), 1) << name;
            EXPECT_EQ(hits.first().file.name, c.name) << name;
        }
        EXPECT_EQ(stateOf(QStringLiteral("EMPTY")), int64_t(TextState::None));
    };
    check(1);

    // A scan that records them unread again leaves what their bytes told.
    scanRoot();
    EXPECT_EQ(store.fileRows().pendingTextCount(), 0);
    check(1);

    // One that an older version recorded of no type and never looked into is looked into once.
    store.db().run(QStringLiteral("UPDATE files SET kind = 'other', uti = NULL, text_state = 2 WHERE name = ?"),
                   {SQLValue::text(QStringLiteral("LICENSE"))});
    scanRoot();
    EXPECT_EQ(store.fileRows().pendingTextCount(), 1);
    extracted();
    EXPECT_EQ(callsOf(QStringLiteral("LICENSE")), 2);
    EXPECT_EQ(stateOf(QStringLiteral("LICENSE")), int64_t(TextState::Stored));
    scanRoot();
    EXPECT_EQ(store.fileRows().pendingTextCount(), 0);
}

TEST_F(ExtractionLoopTest, UnwritableFilesAreReadOnceUntilForgottenOrWritesWork)
{
    for (int i = 0; i < 3; ++i)
        dir.write(QStringLiteral("root/doc%1.txt").arg(i), "text");
    scanRoot();
    store.db().exec(QStringLiteral("CREATE TRIGGER broken BEFORE UPDATE OF text_state ON files "
                                   "BEGIN SELECT RAISE(ABORT, 'disk is failing'); END"));
    IndexLogCapture log;
    ExtractionLoop loop(store, status, counted(), pool);
    const auto readOnceEach = [&](int times) {
        return QTest::qWaitFor(
            [&] {
                return callsOf("doc0.txt") == times && callsOf("doc1.txt") == times &&
                       callsOf("doc2.txt") == times &&
                       std::holds_alternative<IndexingStatus::Ready>(status.phase());
            },
            60000);
    };
    loop.request(CancellationToken());
    ASSERT_TRUE(readOnceEach(1));
    for (int i = 0; i < 3; ++i)
        loop.request(CancellationToken());
    pool.waitForDone();
    EXPECT_TRUE(readOnceEach(1));
    // Each later pass found out that writing still failed.
    EXPECT_TRUE(log.contains(QStringLiteral("Writing still fails")));

    loop.forgetUnwritable();
    loop.request(CancellationToken());
    EXPECT_TRUE(readOnceEach(2));
    EXPECT_EQ(store.fileRows().pendingTextCount(), 3);
    pool.waitForDone();

    // Writes work again: the next pass finds out and reads them once more.
    store.db().exec(QStringLiteral("DROP TRIGGER broken"));
    loop.request(CancellationToken());
    EXPECT_TRUE(readOnceEach(3));
    pool.waitForDone();
    EXPECT_EQ(store.fileRows().pendingTextCount(), 0);
}

TEST_F(ExtractionLoopTest, FilesOfManyBatchesAreReadOnceAndKeepOnlyTheirNewPassages)
{
    // Enough for a batch's texts to be stored while the next ones are read.
    const int count = ExtractionLoop::batchSize * 4 + 5;
    for (int i = 0; i < count; ++i)
        dir.write(QStringLiteral("root/doc%1.txt").arg(i), QStringLiteral("words of note%1x\n").arg(i).toUtf8());
    scanRoot();
    // What the status says is left, before each batch.
    QList<int64_t> left;
    QObject::connect(&status, &IndexingStatus::phaseChanged, [&] {
        if (const auto* reading = std::get_if<IndexingStatus::Reading>(&status.phase()))
            left.append(reading->remaining);
    });
    ExtractionLoop loop(store, status, counted(), pool);
    loop.request(CancellationToken());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 60000));
    pool.waitForDone();
    ASSERT_FALSE(left.isEmpty());
    EXPECT_EQ(left.first(), count);
    for (qsizetype i = 1; i < left.size(); ++i)
        EXPECT_EQ(left[i], left[i - 1] - ExtractionLoop::batchSize) << i;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("doc%1.txt").arg(i);
        EXPECT_EQ(callsOf(name), 1) << name.toStdString();
        EXPECT_EQ(stateOf(name), int64_t(TextState::Stored)) << name.toStdString();
        // The passage the scan wrote (its title alone) gave way to the text's.
        const SQLValue passages = store.db().scalar(
            QStringLiteral("SELECT count(*) FROM passages_content c JOIN files f ON c.c3 = CAST(f.id AS TEXT) "
                           "WHERE c.c2 = 'file' AND f.name = ?"),
            {SQLValue::text(name)});
        EXPECT_EQ(std::get<int64_t>(passages.storage()), 1) << name.toStdString();
        const SQLValue found = store.db().scalar(
            QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH ?"),
            {SQLValue::text(QStringLiteral("note%1x").arg(i))});
        EXPECT_EQ(std::get<int64_t>(found.storage()), 1) << name.toStdString();
    }
}

TEST_F(ExtractionLoopTest, TextReadBeforeTheFileChangedNeverTakesThePlaceOfTheNewOne)
{
    // Each file is saved again, and the change recorded, after its first
    // reading and before what that reading found is stored.
    struct Case {
        QString name;
        QByteArray first;
        bool readerFails;
    };
    const QList<Case> cases = {
        {QStringLiteral("edited.txt"), "first draft", false},
        {QStringLiteral("filled.txt"), "", false},
        {QStringLiteral("crashed.txt"), "words the reader died on", true},
        // Judged by its first bytes before it is read.
        {QStringLiteral("CHANGES"), "first draft", false},
    };
    for (const Case& c : cases)
        dir.write(QStringLiteral("root/") + c.name, c.first);
    dir.write(QStringLiteral("root/steady.txt"), "never changes");
    scanRoot();
    const IndexerSources sources = IndexerSources::standard();
    const auto extract = [&](const FileRecord& file,
                             const CancellationToken& token) -> std::optional<IndexerSources::Text> {
        int call = 0;
        {
            std::lock_guard guard(mutex);
            call = ++calls[file.name];
        }
        const auto found =
            std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == file.name; });
        if (call > 1 || found == cases.end())
            return sources.extract(file, token);
        std::optional<IndexerSources::Text> text;
        if (!found->readerFails)
            text = sources.extract(file, token);
        dir.write(QStringLiteral("root/") + file.name, "second draft of " + file.name.toUtf8());
        store.fileRows().upsert({*sources.record(file.path)}, root, 2.0);
        if (found->readerFails)
            throw std::runtime_error("the reader broke down");
        return text;
    };
    ExtractionLoop loop(store, status, extract, pool);
    loop.request(CancellationToken());
    ASSERT_TRUE(waitUntil([&] { return settled(); },
                          [&] {
                              return std::tuple(store.fileRows().pendingTextCount(), status.text(),
                                                callsOf("steady.txt"));
                          }));
    pool.waitForDone();
    for (const Case& c : cases) {
        const std::string name = c.name.toStdString();
        EXPECT_EQ(callsOf(c.name), 2) << name;
        EXPECT_EQ(stateOf(c.name), int64_t(TextState::Stored)) << name;
        const SQLValue found =
            store.db().scalar(QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH ?"),
                              {SQLValue::text(QStringLiteral("\"second draft of %1\"").arg(c.name))});
        EXPECT_EQ(std::get<int64_t>(found.storage()), 1) << name;
    }
    EXPECT_EQ(callsOf(QStringLiteral("steady.txt")), 1);
    EXPECT_EQ(stateOf(QStringLiteral("steady.txt")), int64_t(TextState::Stored));
}

TEST_F(ExtractionLoopTest, DocumentSavedWhilePicturesAreReadWaitsBehindFewOfThem)
{
    // Pictures with nothing to read are read at once: the stores, not the
    // reading, set the pace, and groups of batches form.
    const int pictures = ExtractionLoop::batchSize * ExtractionLoop::groupBatches * 3;
    for (int i = 0; i < pictures; ++i)
        dir.write(QStringLiteral("root/pic%1.png").arg(i, 3, 10, QLatin1Char('0')),
                  QByteArray("\x89PNG\r\n\x1a\n", 8));
    scanRoot();
    // The order in which files got their text, and when the document's row came.
    store.db().exec(QStringLiteral(
        "CREATE TABLE stored_order(seq INTEGER PRIMARY KEY, name TEXT);"
        "CREATE TRIGGER note_stored AFTER UPDATE OF text_state ON files WHEN NEW.text_state != 0 "
        "BEGIN INSERT INTO stored_order(name) VALUES(NEW.name); END"));
    const IndexerSources sources = IndexerSources::standard();
    const QString document = root + QStringLiteral("/saved.txt");
    std::atomic<int> read = 0;
    const auto extract = [&](const FileRecord& file, const CancellationToken& token) {
        // Saved while a batch of pictures is read, well into the queue.
        if (++read == pictures / 3) {
            dir.write(QStringLiteral("root/saved.txt"), "minutes of the review");
            store.fileRows().upsert({*sources.record(document)}, root, 2.0);
            store.db().run(QStringLiteral("INSERT INTO stored_order(name) VALUES('row of saved.txt')"));
        }
        return sources.extract(file, token);
    };
    ExtractionLoop loop(store, status, extract, pool);
    loop.request(CancellationToken());
    ASSERT_TRUE(waitUntil(
        [&] { return settled() && read > pictures; },
        [&] { return std::tuple(store.fileRows().pendingTextCount(), status.text(), read.load()); }));
    pool.waitForDone();
    const auto seqOf = [&](const QString& name) {
        return std::get<int64_t>(
            store.db()
                .scalar(QStringLiteral("SELECT seq FROM stored_order WHERE name = ?"), {SQLValue::text(name)})
                .storage());
    };
    const int64_t between = std::get<int64_t>(
        store.db()
            .scalar(QStringLiteral("SELECT count(*) FROM stored_order WHERE seq > ? AND seq < ?"),
                    {SQLValue::integer(seqOf(QStringLiteral("row of saved.txt"))),
                     SQLValue::integer(seqOf(QStringLiteral("saved.txt")))})
            .storage());
    std::printf("[          ] pictures that got their text between the document's row and its own: %lld\n",
                static_cast<long long>(between));
    // The batch being read when it came, and the one being stored.
    EXPECT_LE(between, 2 * ExtractionLoop::batchSize);
    EXPECT_EQ(stateOf(QStringLiteral("saved.txt")), int64_t(TextState::Stored));
}

namespace {
// A process of its own that holds `pid`, a child of this process, as a
// tracer does: once `pid` is killed, only the holder may collect it, so its
// parent cannot, as with a helper stuck in the kernel. It lets go when it ends.
class Holder {
public:
    explicit Holder(pid_t pid)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        holder_ = ::fork();
        if (holder_ == 0) {
            const char held = ::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = 'n';
        holds_ = holder_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~Holder() { letGo(); }
    bool holds() const { return holds_; }
    void letGo()
    {
        if (holder_ <= 0)
            return;
        ::kill(holder_, SIGKILL);
        int status = 0;
        ::waitpid(holder_, &status, 0);
        holder_ = -1;
    }

private:
    pid_t holder_ = -1;
    bool holds_ = false;
};
} // namespace

TEST_F(ExtractionLoopTest, AReaderStuckOnAFileHoldsUpOneLaneAndAQuitWaitsForNoHelper)
{
    // The reader of one file never answers, as on a share that stopped
    // answering: a helper stand-in that sleeps, and that, once killed,
    // cannot be collected until the share answers.
    const QString pidFile = dir.file(QStringLiteral("stuck.pid"));
    const QString standIn =
        dir.write(QStringLiteral("stuck-helper"),
                  QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 100000\n").arg(pidFile).toUtf8());
    ASSERT_TRUE(QFile::setPermissions(standIn, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    IsolatedExtractor::Options options;
    options.helperPath = standIn;
    options.extractionTimeout = options.extractionStall = options.extractionBackstop =
        Waiting::kPatience * 10;
    IsolatedExtractor stuckReader(options);

    const int others = ExtractionLoop::batchSize * 3;
    dir.write(QStringLiteral("root/on-the-share.txt"), "never read");
    for (int i = 0; i < others; ++i)
        dir.write(QStringLiteral("root/note%1.txt").arg(i, 2, 10, QLatin1Char('0')), "words of a note");
    scanRoot();
    const IndexerSources sources = IndexerSources::standard();
    const auto extract = [&](const FileRecord& file,
                             const CancellationToken& token) -> std::optional<IndexerSources::Text> {
        if (file.name != QLatin1String("on-the-share.txt"))
            return sources.extract(file, token);
        stuckReader.extract(file, &token);
        return std::nullopt;
    };
    const auto stillWaiting = [&] {
        return std::get<int64_t>(
            store.db().scalar(QStringLiteral("SELECT count(*) FROM files WHERE text_state = 0")).storage());
    };
    ExtractionLoop loop(store, status, extract, pool);
    CancellationToken run;
    loop.request(run);

    // Every other file is read while that one is stuck.
    ASSERT_TRUE(waitUntil([&] { return stillWaiting() == 1; }, stillWaiting));
    EXPECT_EQ(stateOf(QStringLiteral("on-the-share.txt")), int64_t(TextState::Waiting));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(pidFile).size() > 0; }));
    QFile pidText(pidFile);
    ASSERT_TRUE(pidText.open(QIODevice::ReadOnly));
    const pid_t helper = pid_t(pidText.readAll().trimmed().toInt());
    ASSERT_GT(helper, 0);
    Holder holder(helper);
    ASSERT_TRUE(holder.holds());

    // Quit: the work in flight ends without waiting for the helper to.
    run.cancel();
    std::future<void> quit = std::async(std::launch::async, [&] { pool.waitForDone(); });
    const bool quitReturned =
        waitUntil([&] { return quit.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(quitReturned);
    EXPECT_EQ(::kill(helper, 0), 0)
        << "the helper is gone already: nothing showed that the quit did not wait";
    // The helper is collected once it can be.
    holder.letGo();
    quit.wait();
    EXPECT_TRUE(waitUntil([&] { return ::kill(helper, 0) != 0 && errno == ESRCH; }));
    EXPECT_EQ(stateOf(QStringLiteral("on-the-share.txt")), int64_t(TextState::Waiting));
}

namespace {
// The real reading, held for the files a test names until it lets them go:
// reads that go on as a helper's does on a share that stopped answering.
// Whatever way a test ends, the reads are let go, so that a failed check
// fails the test instead of leaving the pool waiting for them for ever.
class HeldReads {
public:
    explicit HeldReads(std::function<bool(const QString& name)> holds) : holds_(std::move(holds)) {}
    ~HeldReads() { letGo(); }
    ExtractionLoop::Extract extract()
    {
        return [this](const FileRecord& file, const CancellationToken& token) {
            if (holds_(file.name)) {
                std::unique_lock lock(mutex_);
                ++inFlight_;
                changed_.wait(lock, [&] { return !holding_; });
                --inFlight_;
                ++ended_;
            }
            return sources_.extract(file, token);
        };
    }
    int inFlight() const
    {
        std::lock_guard lock(mutex_);
        return inFlight_;
    }
    int ended() const
    {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    void letGo()
    {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }

private:
    const IndexerSources sources_ = IndexerSources::standard();
    const std::function<bool(const QString&)> holds_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = true;
    int inFlight_ = 0;
    int ended_ = 0;
};

// A library of the files named, each holding a few words, scanned and waiting for its text.
struct WaitingFiles {
    explicit WaitingFiles(const QStringList& names) : root(dir.mkdir(QStringLiteral("root")))
    {
        for (const QString& name : names)
            add(name);
    }
    void add(const QString& name)
    {
        dir.write(QStringLiteral("root/") + name, "a few words");
        ASSERT_TRUE(ScanJob(store, IndexerSources::standard(), status).scanRoot(root, CancellationToken()));
    }
    SQLValue stateOf(const QString& name) const
    {
        return store.db().scalar(QStringLiteral("SELECT text_state FROM files WHERE name = ?"),
                                 {SQLValue::text(name)});
    }
    bool isStored(const QString& name) const
    {
        return stateOf(name) == SQLValue::integer(int64_t(TextState::Stored));
    }

    TempDir dir;
    QString root;
    IndexStore store{dir.file(QStringLiteral("Library.sqlite"))};
    IndexingStatus status;
};

// However a test ends, before the loop goes: the held reads are let go and
// the pool's work, the pass's included, is waited for.
auto endingReads(CancellationToken& run, UtilityThreadPool& pool, std::initializer_list<HeldReads*> reads)
{
    return qScopeGuard([&run, &pool, held = std::vector<HeldReads*>(reads)] {
        run.cancel();
        for (HeldReads* r : held)
            r->letGo();
        pool.waitForDone();
    });
}

QString heldName(int i)
{
    return QStringLiteral("held%1.txt").arg(i, 2, 10, QLatin1Char('0'));
}
} // namespace

// Reads that go on after their pass was cancelled, as a helper's read does
// (it ends only when the indexer goes): the pass ends at the cancel, whatever
// wait it is in, and none of the reads has ended by then.
TEST(ExtractionLoopCancel, EndsThePassAtOnceWhileItsReadsStillRun)
{
    struct Case {
        const char* what;
        int held;      // files whose reads go on until the test lets them go
        bool freeRead; // one more file, read at once and stored before the cancel
    };
    const QList<Case> cases = {
        // The pass waits in its batch for a lane to be free.
        {"every lane held and files waiting for one",
         std::min(ExtractionLoop::batchSize, ExtractionLoop::lanes() + 1), false},
        // The pass has stored what it could and waits for the last read.
        {"only the last read held", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList names;
        for (int i = 0; i < c.held; ++i)
            names << heldName(i);
        if (c.freeRead)
            names << QStringLiteral("quick.txt");
        WaitingFiles library(names);
        UtilityThreadPool pool(ExtractionLoop::lanes() + 1);
        HeldReads reads([](const QString& name) { return name.startsWith(QLatin1String("held")); });
        ExtractionLoop loop(library.store, library.status, reads.extract(), pool);
        CancellationToken run;
        const auto ending = endingReads(run, pool, {&reads});
        loop.request(run);
        ASSERT_TRUE(waitUntil([&] {
            return reads.inFlight() > 0 && std::holds_alternative<IndexingStatus::Reading>(library.status.phase());
        }));
        if (c.freeRead) {
            // Each store raises the revision.
            ASSERT_TRUE(waitUntil([&] { return library.isStored(QStringLiteral("quick.txt")); },
                                  [&] { return library.status.text(); }))
                << library.status.text().toStdString();
        }

        run.cancel();
        // Nothing else moves: only the cancel can end the wait.
        EXPECT_TRUE(waitUntil([&] { return std::holds_alternative<IndexingStatus::Ready>(library.status.phase()); }));
        EXPECT_EQ(reads.ended(), 0);
        EXPECT_GT(reads.inFlight(), 0);
        reads.letGo();
        pool.waitForDone();
        // What the held reads gave waits for the next pass.
        for (int i = 0; i < c.held; ++i)
            EXPECT_EQ(library.stateOf(heldName(i)), SQLValue::integer(int64_t(TextState::Waiting))) << i;
    }
}

// Once no file waits, one read stuck on a file (a share that stopped
// answering) holds back none of the others: a read that ends meanwhile is
// stored, and a file saved meanwhile is read, while the stuck one goes on.
TEST(ExtractionLoopStuckRead, HoldsBackNoOtherFileOnceNoneWaits)
{
    struct Case {
        const char* what;
        // A read that ends only after the batch went on without it, on
        // lanes enough that its batch leaves one free.
        bool slowRead;
    };
    const QList<Case> cases = {
        {"a read that ends after its batch went on", true},
        {"a file saved while the last read is stuck", false},
    };
    const QString other = QStringLiteral("other.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int lanes = 3;
        WaitingFiles library(c.slowRead ? QStringList{heldName(0), other} : QStringList{heldName(0)});
        UtilityThreadPool pool(lanes + 1);
        HeldReads stuck([](const QString& name) { return name.startsWith(QLatin1String("held")); });
        HeldReads slow([&](const QString& name) { return name == other; });
        const ExtractionLoop::Extract readStuck = stuck.extract();
        const ExtractionLoop::Extract readSlowly = slow.extract();
        const auto extract = [&](const FileRecord& file, const CancellationToken& token) {
            return file.name == other ? readSlowly(file, token) : readStuck(file, token);
        };
        if (!c.slowRead)
            slow.letGo();
        ExtractionLoop loop(library.store, library.status, extract, pool, {}, lanes);
        CancellationToken run;
        const auto ending = endingReads(run, pool, {&stuck, &slow});
        loop.request(run);
        ASSERT_TRUE(waitUntil([&] { return stuck.inFlight() > 0; }));
        // The batch holding the stuck read gives up waiting for it, and no
        // other file waits: the pass is left with the stuck read alone.
        pumpEvents(int(std::chrono::milliseconds(ExtractionLoop::holdBack).count()) * 2);
        if (c.slowRead) {
            ASSERT_EQ(slow.inFlight(), 1);
            slow.letGo();
        } else {
            library.add(other);
            loop.request(run);
        }
        EXPECT_TRUE(waitUntil([&] { return library.isStored(other); }, [&] { return library.status.text(); }))
            << library.status.text().toStdString();
        EXPECT_EQ(stuck.ended(), 0);
        EXPECT_EQ(library.stateOf(heldName(0)), SQLValue::integer(int64_t(TextState::Waiting)));

        // Once it ends, its text is stored too.
        stuck.letGo();
        EXPECT_TRUE(waitUntil([&] { return library.isStored(heldName(0)); }));
        EXPECT_TRUE(waitUntil([&] { return std::holds_alternative<IndexingStatus::Ready>(library.status.phase()); }));
        pool.waitForDone();
    }
}

// A picture takes long to read, and each is read on one thread: once every
// file of a batch of pictures is on a lane, a lane that comes free goes on
// with the next batch rather than wait for the batch's last read. A batch of
// documents is read whole before the next, so that their groups stay large.
TEST(ExtractionLoopLanes, ALaneFreeWhileAPictureIsStillReadGoesOnWithTheNextPictures)
{
    struct Case {
        const char* what;
        const char* extension;
        bool goesOn; // whether the next batch is read while the first read is held
    };
    const QList<Case> cases = {
        {"pictures", "png", true},
        {"documents", "txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int files = ExtractionLoop::batchSize * 2 + 1;
        QStringList names;
        for (int i = 0; i < files; ++i)
            names << QStringLiteral("file%1.%2")
                         .arg(i, 2, 10, QLatin1Char('0'))
                         .arg(QLatin1String(c.extension));
        WaitingFiles library(names);
        const int lanes = 3;
        UtilityThreadPool pool(lanes + 1);
        // The first read is held until the test lets it go; every other one
        // ends at once with no text.
        std::atomic<int> started = 0;
        HeldReads first([](const QString&) { return true; });
        const ExtractionLoop::Extract held = first.extract();
        const auto extract = [&](const FileRecord& file,
                                 const CancellationToken& token) -> std::optional<IndexerSources::Text> {
            if (started++ == 0)
                return held(file, token);
            return std::nullopt;
        };
        // Only a lane that goes on unasked lets the next batch start while
        // the first read is held.
        const auto never = std::chrono::duration_cast<std::chrono::milliseconds>(Waiting::kPatience * 10);
        ExtractionLoop loop(library.store, library.status, extract, pool, {}, lanes, never);
        CancellationToken run;
        const auto ending = endingReads(run, pool, {&first});
        loop.request(run);
        ASSERT_TRUE(waitUntil([&] { return first.inFlight() == 1; }));
        if (c.goesOn) {
            EXPECT_TRUE(waitUntil([&] { return started.load() == files; }, [&] { return started.load(); }))
                << started.load();
        } else {
            ASSERT_TRUE(waitUntil([&] { return started.load() == ExtractionLoop::batchSize; },
                                  [&] { return started.load(); }));
            pumpEvents(300);
            EXPECT_EQ(started.load(), ExtractionLoop::batchSize);
        }
        EXPECT_EQ(first.ended(), 0);

        first.letGo();
        EXPECT_TRUE(
            waitUntil([&] { return std::holds_alternative<IndexingStatus::Ready>(library.status.phase()); },
                      [&] { return library.status.text(); }));
        EXPECT_EQ(started.load(), files);
        EXPECT_EQ(
            std::get<int64_t>(library.store.db()
                                  .scalar(QStringLiteral("SELECT count(*) FROM files WHERE text_state = 0"))
                                  .storage()),
            0);
        pool.waitForDone();
    }
}

namespace {
// Holds every store of a text in its transaction until opened, through a
// trigger on the library's connection; opened however the test ends.
class StoreGate {
public:
    explicit StoreGate(SQLiteDatabase& db)
    {
        db.createScalarFunction(
            "store_gate", 0,
            [](sqlite3_context* context, int, sqlite3_value**) {
                auto* gate = static_cast<StoreGate*>(sqlite3_user_data(context));
                std::unique_lock lock(gate->mutex_);
                ++gate->held_;
                gate->changed_.wait(lock, [gate] { return gate->open_; });
                sqlite3_result_int(context, 1);
            },
            this);
        db.exec(QStringLiteral("CREATE TRIGGER hold_store AFTER UPDATE OF text_state ON files "
                               "WHEN NEW.text_state = 1 BEGIN SELECT store_gate(); END"));
    }
    ~StoreGate() { open(); }
    int held() const
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int held_ = 0;
};
} // namespace

// Storing, not reading, sets the pace of documents: while the loop waits
// for a store, lanes that would stand idle read the first pictures waiting.
// They are stored with a later group, and every file ends with its text.
TEST_F(ExtractionLoopTest, PicturesAreReadWhileTheLoopWaitsForAStoreOfDocuments)
{
    const int documents = ExtractionLoop::batchSize * ExtractionLoop::groupBatches * 3;
    const int pictures = 4;
    for (int i = 0; i < documents; ++i)
        dir.write(QStringLiteral("root/doc%1.txt").arg(i, 3, 10, QLatin1Char('0')), "a note");
    for (int i = 0; i < pictures; ++i)
        dir.write(QStringLiteral("root/pic%1.png").arg(i), QByteArray("\x89PNG\r\n\x1a\n", 8));
    scanRoot();
    std::atomic<int> started = 0;
    std::atomic<int> picturesStarted = 0;
    const auto extract = [&](const FileRecord& file,
                             const CancellationToken&) -> std::optional<IndexerSources::Text> {
        ++started;
        if (file.kind == FileKind::Image) {
            ++picturesStarted;
            return std::nullopt;
        }
        return IndexerSources::Text{QStringLiteral("a note called ") + file.name, std::nullopt, {}};
    };
    const int lanes = 4;
    UtilityThreadPool lanePool(lanes + 1);
    StoreGate gate(store.db());
    ExtractionLoop loop(store, status, extract, lanePool, {}, lanes);
    CancellationToken run;
    const auto ending = qScopeGuard([&] {
        run.cancel();
        gate.open();
        lanePool.waitForDone();
    });
    loop.request(run);
    // The first store is held: the loop reads documents until its group is
    // full, then waits for the store. Only lanes that go on without it move.
    ASSERT_TRUE(waitUntil([&] { return gate.held() > 0; }));
    EXPECT_TRUE(waitUntil([&] { return picturesStarted.load() > 0; }, [&] { return started.load(); }))
        << started.load();
    EXPECT_LT(started.load(), documents);

    gate.open();
    ASSERT_TRUE(waitUntil([&] { return settled() && started.load() >= documents + pictures; },
                          [&] { return std::tuple(store.fileRows().pendingTextCount(), started.load()); }));
    lanePool.waitForDone();
    EXPECT_EQ(started.load(), documents + pictures);
    EXPECT_EQ(picturesStarted.load(), pictures);
    EXPECT_EQ(stateOf(QStringLiteral("doc000.txt")), int64_t(TextState::Stored));
    EXPECT_EQ(stateOf(QStringLiteral("pic0.png")), int64_t(TextState::None));
}

// Pictures read while the loop waits for a store of documents take lanes of
// their own, as many as leave one core to the store; a batch of documents
// read meanwhile still has every lane, so the pictures slow no document.
TEST_F(ExtractionLoopTest, PicturesReadBesideDocumentsTakeNoLaneOfTheDocuments)
{
    const int documents = ExtractionLoop::batchSize * ExtractionLoop::groupBatches * 3;
    const int pictures = 8;
    for (int i = 0; i < documents; ++i)
        dir.write(QStringLiteral("root/doc%1.txt").arg(i, 3, 10, QLatin1Char('0')), "a note");
    for (int i = 0; i < pictures; ++i)
        dir.write(QStringLiteral("root/pic%1.png").arg(i), QByteArray("\x89PNG\r\n\x1a\n", 8));
    scanRoot();
    const int lanes = 4;
    ASSERT_EQ(ExtractionLoop::alongsideFor(lanes), lanes - 1);
    // Pictures are held until the test lets them go; documents too, once
    // the pictures beside them are on their lanes.
    std::atomic<bool> holdDocuments = false;
    HeldReads heldPictures([](const QString& name) { return name.startsWith(QLatin1String("pic")); });
    HeldReads heldDocuments(
        [&](const QString& name) { return name.startsWith(QLatin1String("doc")) && holdDocuments; });
    const ExtractionLoop::Extract pictureRead = heldPictures.extract();
    const ExtractionLoop::Extract documentRead = heldDocuments.extract();
    std::atomic<int> started = 0;
    const auto extract = [&](const FileRecord& file,
                             const CancellationToken& token) -> std::optional<IndexerSources::Text> {
        ++started;
        return file.kind == FileKind::Image ? pictureRead(file, token) : documentRead(file, token);
    };
    UtilityThreadPool lanePool(ExtractionLoop::threadsFor(lanes));
    StoreGate gate(store.db());
    ExtractionLoop loop(store, status, extract, lanePool, {}, lanes);
    CancellationToken run;
    const auto ending = qScopeGuard([&] {
        run.cancel();
        gate.open();
        heldPictures.letGo();
        heldDocuments.letGo();
        lanePool.waitForDone();
    });
    loop.request(run);
    ASSERT_TRUE(waitUntil([&] { return gate.held() > 0; }));
    EXPECT_TRUE(waitUntil([&] { return heldPictures.inFlight() == lanes - 1; }, [&] { return started.load(); }))
        << heldPictures.inFlight();

    // The store ends: the next batches of documents are read beside the pictures.
    holdDocuments = true;
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return heldDocuments.inFlight() == lanes; }, [&] { return started.load(); }))
        << heldDocuments.inFlight();
    EXPECT_EQ(heldPictures.inFlight(), lanes - 1);
    EXPECT_EQ(heldPictures.ended(), 0);

    heldDocuments.letGo();
    heldPictures.letGo();
    ASSERT_TRUE(waitUntil([&] { return settled() && started.load() >= documents + pictures; },
                          [&] { return std::tuple(store.fileRows().pendingTextCount(), started.load()); }));
    lanePool.waitForDone();
    EXPECT_EQ(started.load(), documents + pictures);
    EXPECT_EQ(stateOf(QStringLiteral("doc000.txt")), int64_t(TextState::Stored));
    EXPECT_EQ(stateOf(QStringLiteral("doc%1.txt").arg(documents - 1)), int64_t(TextState::Stored));
}
