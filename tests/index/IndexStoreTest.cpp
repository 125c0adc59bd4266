/*
 * Checks the indexer's library store against real SQLite files in temporary folders: its file
 * rows, the full-text passages tied to them, the duplicate facts and the listings drawn from them.
 * Most tests use a fixture that opens a fresh library, upsert FileRecords under a root with a seen
 * time, and then read the files and passages tables directly to see what was kept, reset or
 * removed. Several tests read the engine's work counters (full scan steps, sorts, pages read,
 * values copied) before and after a call, to show the call reaches its rows through indexes rather
 * than by scanning or sorting. The handover tests run a write on a second thread to show that
 * adopt() waits for a running write before the store switches to another database.
 */
#include "index/IndexStore.h"
#include "index/ContentTypes.h"
#include "index/LibrarySchema.h"
#include "support/Gate.h"
#include "support/TempDir.h"
#include "support/TestRecords.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <sqlite3.h>
#include <thread>

namespace {
// Converts seconds since the epoch to a UTC QDateTime in whole milliseconds; the qint64 cast
// truncates, so at(1000.0005) gives 1000000 ms, the same as at(1000), while at(1000.002) gives
// 1000002 ms, two milliseconds later.
QDateTime at(double seconds) { return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC); }

// Builds a record through recordAt with the given kind and size, then sets its modified time from
// seconds; passing nullopt leaves r.modified as recordAt returned it.
FileRecord record(const QString& path, FileKind kind = FileKind::Document, int64_t size = 10,
                  std::optional<double> modified = 1000)
{
    FileRecord r = recordAt(path, kind, size);
    if (modified)
        r.modified = at(*modified);
    return r;
}

// Each test gets its own temporary folder and a store opened two folders below it, so the
// constructor has to create the missing parent folder. dir is declared before store, and members
// are built in declaration order, so dir exists when the store's initializer calls dir.file().
class IndexStoreTest : public ::testing::Test {
protected:
    IndexStoreTest() : store(dir.file(QStringLiteral("Ondrel/Library.sqlite"))) {}

    // Reads a row id straight from the files table; it dereferences the first row's id, so the
    // path must already have been upserted.
    int64_t idOf(const QString& path)
    {
        return *store.db().query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(path)})
                    .first()
                    .integer(QStringLiteral("id"));
    }
    SQLRow rowOf(const QString& path)
    {
        return store.db().query(QStringLiteral("SELECT * FROM files WHERE path = ?"), {SQLValue::text(path)}).first();
    }
    // File passages are keyed by owner_type 'file' and the file id written as text, so the id is
    // bound as a string; ordering by ord puts the passage that carries the title first.
    QList<SQLRow> passagesOf(int64_t id)
    {
        return store.db().query(QStringLiteral("SELECT title, body, ord FROM passages WHERE owner_type = 'file' AND "
                                               "owner_id = ? ORDER BY ord"),
                                {SQLValue::text(QString::number(id))});
    }
    // Takes the integer alternative of a single-value result, so the query has to yield an
    // integer; a SUM over no rows, for example, would yield NULL.
    int64_t count(const QString& sql) { return std::get<int64_t>(store.db().scalar(sql).storage()); }

    TempDir dir;
    IndexStore store;
};
} // namespace

// A single constructor call both creates the missing folder and migrates the new file, so
// user_version reads LibrarySchema::currentVersion, and path() returns the path it was given.
TEST_F(IndexStoreTest, ConstructorMakesFolderAndSchema)
{
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Ondrel/Library.sqlite"))));
    EXPECT_EQ(store.db().scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    EXPECT_EQ(store.path(), dir.file(QStringLiteral("Ondrel/Library.sqlite")));
}

// A regular file sits where the library's parent folder would go, so the folder cannot be made and
// the constructor throws UserError.
TEST_F(IndexStoreTest, ConstructorFailsInReadOnlyPlace)
{
    TempDir other;
    other.write(QStringLiteral("file"), "x"); // a file where a folder must be
    // The store is a temporary built inside EXPECT_THROW; had it opened, it would be destroyed at
    // once.
    EXPECT_THROW(IndexStore(other.file(QStringLiteral("file/Ondrel/Library.sqlite"))), UserError);
}

// Two programs that open a new library at the same moment both change its
// journal; SQLite answers one of them "busy" at once, without waiting, since
// waiting there could deadlock. The library is opened once the other is done,
// not given up for the run.
TEST(IndexStoreOpen, ALibraryAnotherProgramIsMakingAtThatMomentIsOpenedOnceItIsDone)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Library.sqlite"));
    sqlite3* other = nullptr;
    // A raw sqlite3 connection on the same path acts as the other program, so the locks it takes
    // are the engine's real file locks.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    const auto run = [other](const char* sql) { return sqlite3_exec(other, sql, nullptr, nullptr, nullptr); };
    // The other program is half-way through making the file: it has read it
    // and holds the lock to write it.
    ASSERT_EQ(run("BEGIN; SELECT count(*) FROM sqlite_master; CREATE TABLE theirs(x);"), SQLITE_OK);
    // The COMMIT comes 300 ms later on another thread, so the store's constructor on this thread
    // meets the other connection's write lock and has to retry; giving up at once would fail the
    // ASSERT_NO_THROW below.
    std::thread finishing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run("COMMIT");
    });
    // The guard joins the thread before closing the raw connection, so the COMMIT never runs on a
    // closed handle, and it runs even when an ASSERT returns early.
    const auto closeOther = qScopeGuard([&] {
        finishing.join();
        sqlite3_close(other);
    });
    // An optional lets the store be built inside ASSERT_NO_THROW and still be used after that
    // macro's scope.
    std::optional<IndexStore> store;
    ASSERT_NO_THROW(store.emplace(path));
    EXPECT_EQ(store->db().scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    // The other connection made the file in SQLite's default rollback journal mode, yet once the
    // store has it open it reads back as wal.
    EXPECT_EQ(store->db().scalar(QStringLiteral("PRAGMA journal_mode")), SQLValue::text(QStringLiteral("wal")));
}

// An upsert whose record agrees with the row on size and modified time, to the millisecond, keeps
// everything derived from the file (text state, excerpt, hash, passages, page count and a stored
// source) while it overwrites what the scan itself reports: seen_at, root and is_screenshot.
TEST_F(IndexStoreTest, InsertThenTouchKeepsDerivedData)
{
    FileRecord r = record(QStringLiteral("/r/doc.txt"));
    r.sourceID = QStringLiteral("slack");
    // upsert takes the records, the root they were found under and the seen time, which lands in
    // seen_at as seconds.
    store.fileRows().upsert({r}, QStringLiteral("/r"), 10);
    const int64_t id = idOf(r.path);
    // A new row starts at text_state 0, and storeText moves it to 1; its last argument, 3, becomes
    // the pages column.
    EXPECT_EQ(rowOf(r.path).integer(QStringLiteral("text_state")), 0);
    EXPECT_TRUE(store.passages().storeText(id, r, QStringLiteral("hello text"), 3));
    // sha256 is written by hand so the next upsert can show whether it survives.
    store.db().run(QStringLiteral("UPDATE files SET sha256 = 'abc' WHERE id = ?"), {SQLValue::integer(id)});

    FileRecord again = r;
    again.sourceID.reset(); // a rescan that finds no source keeps the stored one
    again.isScreenshot = true;
    // at(1000.0005) truncates to the same millisecond as at(1000), so this record still counts as
    // unchanged.
    again.modified = at(1000.0005);
    store.fileRows().upsert({again}, QStringLiteral("/r2"), 20);
    const SQLRow row = rowOf(r.path);
    EXPECT_EQ(row.integer(QStringLiteral("id")), id);
    EXPECT_EQ(row.integer(QStringLiteral("text_state")), 1);
    EXPECT_EQ(row.string(QStringLiteral("text_excerpt")), QStringLiteral("hello text"));
    EXPECT_EQ(row.string(QStringLiteral("sha256")), QStringLiteral("abc"));
    EXPECT_EQ(row.string(QStringLiteral("source")), QStringLiteral("slack"));
    EXPECT_EQ(row.integer(QStringLiteral("is_screenshot")), 1);
    EXPECT_EQ(row.real(QStringLiteral("seen_at")), 20.0);
    EXPECT_EQ(row.string(QStringLiteral("root")), QStringLiteral("/r2"));
    EXPECT_EQ(row.integer(QStringLiteral("pages")), 3);
    // Still a single passage: the short text fits in the first passage, and the unchanged upsert
    // does not rewrite it.
    EXPECT_EQ(passagesOf(id).size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 1);
}

// A modified time two milliseconds later counts as a change: the row goes back to text_state 0 and
// loses its excerpt, sha256, feature_print and the source it had kept, since the new record brings
// none.
TEST_F(IndexStoreTest, ChangedFileIsRewrittenAndQueuedAgain)
{
    FileRecord r = record(QStringLiteral("/r/doc.txt"));
    r.sourceID = QStringLiteral("slack");
    store.fileRows().upsert({r}, QStringLiteral("/r"), 10);
    const int64_t id = idOf(r.path);
    // 2000 'w' characters with one space at index 100, stored with no page count, so the file has
    // real passages that the change must drop.
    store.passages().storeText(id, r, QString(2000, u'w').replace(100, 1, QStringLiteral(" ")), std::nullopt);
    store.db().run(QStringLiteral("UPDATE files SET sha256 = 'abc', feature_print = x'01' WHERE id = ?"),
                   {SQLValue::integer(id)});

    FileRecord changed = r;
    changed.sourceID.reset();
    changed.modified = at(1000.002);
    store.fileRows().upsert({changed}, QStringLiteral("/r"), 20);
    const SQLRow row = rowOf(r.path);
    EXPECT_EQ(row.integer(QStringLiteral("text_state")), 0);
    EXPECT_EQ(row.string(QStringLiteral("text_excerpt")), std::nullopt);
    EXPECT_EQ(row.string(QStringLiteral("sha256")), std::nullopt);
    EXPECT_TRUE(row.value(QStringLiteral("feature_print"))->isNull());
    EXPECT_EQ(row.string(QStringLiteral("source")), std::nullopt);
    // After the change only one passage is left, the title passage, and its body is empty; the
    // stored text is gone.
    ASSERT_EQ(passagesOf(id).size(), 1);
    EXPECT_EQ(passagesOf(id).first().string(QStringLiteral("body")), QString());

    // The same path recorded as an Archive of 99 bytes rewrites the row with text_state 2, not the
    // 0 that a changed document gets.
    FileRecord archive = record(QStringLiteral("/r/doc.txt"), FileKind::Archive, 99);
    store.fileRows().upsert({archive}, QStringLiteral("/r"), 30);
    EXPECT_EQ(rowOf(r.path).integer(QStringLiteral("text_state")), 2);
}

TEST_F(IndexStoreTest, AFileToldOfAnotherKindThanItsRowIsQueuedForItsTextThoughUnchanged)
{
    // A README that an older library recorded as of no known kind and never
    // looked into, and that a later scan records the same: same size, same date.
    const FileRecord untyped = record(QStringLiteral("/r/README"), FileKind::Other);
    // Upserting the same Other record again, with the same size and date, puts a text_state of 2
    // back to 0, so a row of kind other is queued again even though nothing about the file
    // changed.
    store.fileRows().upsert({untyped}, QStringLiteral("/r"), 10);
    store.db().run(QStringLiteral("UPDATE files SET text_state = 2 WHERE path = '/r/README'"));
    store.fileRows().upsert({untyped}, QStringLiteral("/r"), 20);
    EXPECT_EQ(rowOf(untyped.path).integer(QStringLiteral("text_state")), 0);

    // Its first bytes told a document: it is stored so with its text, and the
    // scans that record it unread again leave it so.
    FileRecord told = untyped;
    // A FileText needs the row id, so it is read back before the text is stored.
    told.id = idOf(untyped.path);
    told.kind = FileKind::Document;
    told.uti = QStringLiteral("text/plain");
    // The FileText fields are the id, the record whose kind and uti go with it, the passage
    // bodies, and the page count, here none.
    PassageStore::FileText text{told.id, told, {QStringLiteral("how to build the kettle")}, std::nullopt};
    text.onlyOverReadVersion = true;
    text.typeToldByContent = true;
    store.passages().storeTexts({text});
    // Two later scans that still report the file as Other leave it as a document in state 1: a
    // kind set from the file's content is not undone by a scan that knows only the name.
    for (const double seen : {30.0, 40.0})
        store.fileRows().upsert({untyped}, QStringLiteral("/r"), seen);
    SQLRow row = rowOf(untyped.path);
    EXPECT_EQ(row.string(QStringLiteral("kind")), QStringLiteral("document"));
    EXPECT_EQ(row.string(QStringLiteral("uti")), QStringLiteral("text/plain"));
    EXPECT_EQ(row.integer(QStringLiteral("text_state")), 1);
    // The stored passage is searchable, so the file is found by a word of its text.
    EXPECT_EQ(store.fullText().searchFiles(QStringLiteral("kettle"), FileFilter{}, 10).size(), 1);

    // A kind its name tells anew is a change all the same: the file may now have text to read.
    FileRecord named = untyped;
    named.kind = FileKind::Archive;
    named.uti = QStringLiteral("application/zip");
    // A scan that reports a new kind by name, archive, replaces the stored kind even after a kind
    // was set from content.
    store.fileRows().upsert({named}, QStringLiteral("/r"), 50);
    EXPECT_EQ(rowOf(untyped.path).string(QStringLiteral("kind")), QStringLiteral("archive"));
    FileRecord plain = named;
    plain.kind = FileKind::Document;
    plain.uti = QStringLiteral("text/plain");
    // Moving back to document is again a change of kind, so the row is queued for text once more
    // at state 0.
    store.fileRows().upsert({plain}, QStringLiteral("/r"), 60);
    row = rowOf(untyped.path);
    EXPECT_EQ(row.string(QStringLiteral("kind")), QStringLiteral("document"));
    EXPECT_EQ(row.integer(QStringLiteral("text_state")), 0);

    // One looked into and found of no known type is never queued again.
    const FileRecord blob = record(QStringLiteral("/r/blob"), FileKind::Other);
    store.fileRows().upsert({blob}, QStringLiteral("/r"), 10);
    FileRecord binary = blob;
    binary.id = idOf(blob.path);
    // The uti of unknownContent with no passages records a file whose content was looked at and
    // matched no type.
    binary.uti = QString(ContentTypes::unknownContent);
    PassageStore::FileText none{binary.id, binary, {}, std::nullopt};
    none.onlyOverReadVersion = true;
    none.typeToldByContent = true;
    store.passages().storeTexts({none});
    // A later scan still reporting Other leaves kind other, the unknown uti and state 2, so this
    // file is not queued again.
    store.fileRows().upsert({blob}, QStringLiteral("/r"), 20);
    row = rowOf(blob.path);
    EXPECT_EQ(row.string(QStringLiteral("kind")), QStringLiteral("other"));
    EXPECT_EQ(row.string(QStringLiteral("uti")), QString(ContentTypes::unknownContent));
    EXPECT_EQ(row.integer(QStringLiteral("text_state")), 2);
}

TEST_F(IndexStoreTest, MissingModifiedDatesMatch)
{
    // Passing nullopt for modified leaves the record's time as recordAt set it; two such identical
    // records must compare as unchanged.
    const FileRecord r = record(QStringLiteral("/r/x"), FileKind::Document, 5, std::nullopt);
    store.fileRows().upsert({r}, QStringLiteral("/r"), 1);
    store.passages().storeText(idOf(r.path), r, QStringLiteral("kept"), std::nullopt);
    store.fileRows().upsert({r}, QStringLiteral("/r"), 2);
    // The second upsert found nothing changed, so the stored text still counts and the state stays
    // 1.
    EXPECT_EQ(rowOf(r.path).integer(QStringLiteral("text_state")), 1);
}

TEST_F(IndexStoreTest, BatchInsertGivesEachItsOwnTitlePassage)
{
    // Two new files inserted in one call must each get exactly one title passage, and that title
    // must start with their own file name, the last path section.
    store.fileRows().upsert({record(QStringLiteral("/r/one.pdf")), record(QStringLiteral("/r/two.pdf"))},
                            QStringLiteral("/r"), 1);
    for (const QString& path : {QStringLiteral("/r/one.pdf"), QStringLiteral("/r/two.pdf")}) {
        const QList<SQLRow> passages = passagesOf(idOf(path));
        ASSERT_EQ(passages.size(), 1);
        EXPECT_TRUE(passages.first().string(QStringLiteral("title"))->startsWith(path.section('/', -1)));
    }
}

TEST_F(IndexStoreTest, FailingBatchLeavesNothing)
{
    // Before the failing batch, /r/a exists with size 10 and its one title passage.
    store.fileRows().upsert({record(QStringLiteral("/r/a"))}, QStringLiteral("/r"), 1);
    // A trigger makes the third record's insert fail.
    store.db().exec(QStringLiteral("CREATE TRIGGER no_c BEFORE INSERT ON files WHEN NEW.path = '/r/c' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger aborts the insert of /r/c inside the same call that changes /r/a to 77 bytes and
    // inserts /r/b; the SQLiteError reaches the caller and the whole batch rolls back, so /r/a
    // keeps size 10, /r/b is absent and a single passage remains.
    EXPECT_THROW(store.fileRows().upsert({record(QStringLiteral("/r/a"), FileKind::Document, 77),
                                          record(QStringLiteral("/r/b")), record(QStringLiteral("/r/c"))},
                                         QStringLiteral("/r"), 2),
                 SQLiteError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 1);
    EXPECT_EQ(rowOf(QStringLiteral("/r/a")).integer(QStringLiteral("size")), 10);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages")), 1);
}

TEST_F(IndexStoreTest, StoreTextPassagesExcerptAndEmptyText)
{
    const FileRecord r = record(QStringLiteral("/r/long.txt"));
    store.fileRows().upsert({r}, QStringLiteral("/r"), 1);
    const int64_t id = idOf(r.path);
    QString text;
    // The sentence is 28 characters, so the loop stops after 72 of them at 2016 characters, enough
    // text to be cut into three passages.
    while (text.size() < 2000)
        text += QStringLiteral("Lorem ipsum dolor sit amet. ");
    ASSERT_TRUE(store.passages().storeText(id, r, text, 7));
    const QList<SQLRow> passages = passagesOf(id);
    // Three passages numbered 0 to 2 by ord; only the first carries a title, the others have an
    // empty one.
    ASSERT_EQ(passages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(passages[i].integer(QStringLiteral("ord")), i);
        EXPECT_EQ(passages[i].string(QStringLiteral("title"))->isEmpty(), i > 0);
    }
    // The excerpt is cut to exactly 600 characters of the text, and the page count of 7 is stored.
    EXPECT_EQ(rowOf(r.path).string(QStringLiteral("text_excerpt"))->size(), 600);
    EXPECT_EQ(rowOf(r.path).integer(QStringLiteral("pages")), 7);

    // Whitespace-only text counts as stored but empty: state 2, no excerpt, and only the title
    // passage left. The nullopt page count leaves the earlier 7 in place rather than clearing it.
    ASSERT_TRUE(store.passages().storeText(id, r, QStringLiteral(" \n\t"), std::nullopt));
    EXPECT_EQ(rowOf(r.path).integer(QStringLiteral("text_state")), 2);
    EXPECT_EQ(rowOf(r.path).string(QStringLiteral("text_excerpt")), std::nullopt);
    EXPECT_EQ(rowOf(r.path).integer(QStringLiteral("pages")), 7);
    EXPECT_EQ(passagesOf(id).size(), 1);
}

TEST_F(IndexStoreTest, SeveralTextsGoInOneTransactionAllOrNone)
{
    QList<FileRecord> records;
    for (const char* name : {"/r/a.txt", "/r/b.txt", "/r/c.txt"})
        records.append(record(QString::fromLatin1(name)));
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    QList<PassageStore::FileText> texts;
    for (FileRecord& r : records) {
        r.id = idOf(r.path);
        texts.append({r.id, r, {QStringLiteral("words of ") + r.name}, std::nullopt});
    }
    // The trigger refuses the state update for c.txt only, so the batch of three fails after a.txt
    // and b.txt have been written inside it.
    store.db().exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF text_state ON files WHEN NEW.name = 'c.txt' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(store.passages().storeTexts(texts), SQLiteError);
    // None of the three reaches state 1: the failure undid the two earlier files' updates as well.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE text_state = 1")), 0);
    // The first two alone go through, in one transaction, and b.txt's only body is its own text.
    store.passages().storeTexts(texts.mid(0, 2));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE text_state = 1")), 2);
    EXPECT_EQ(passagesOf(records[1].id).first().string(QStringLiteral("body")),
              QStringLiteral("words of b.txt"));

    // Stored again, each file keeps one passage and one title (c.txt its
    // title's own): the old ones go with the batch.
    store.passages().storeTexts(texts.mid(0, 2));
    // Three passages: one for each of the two files with text, plus c.txt's title passage; storing
    // the same two texts again replaced their passages rather than adding to them.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passage_titles")), 3);
    // Only a.txt's title holds the token 'a', so a title search finds exactly one row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passage_titles WHERE passage_titles MATCH 'a'")), 1);
}

namespace {
// How many segments a full-text table's index has.
int64_t segments(SQLiteDatabase& db, const QString& table)
{
    // Returns -1 when the structure cannot be read, so a test that expects a count fails rather
    // than passing on a default.
    const std::optional<SegmentMerger::Structure> structure = SegmentMerger::structure(db, table);
    return structure ? structure->segments : -1;
}
} // namespace

TEST_F(IndexStoreTest, ABatchOfTextsOrRemovalsWritesOneNewSegmentWhateverItsOrder)
{
    QList<FileRecord> records;
    for (int i = 0; i < 12; ++i)
        records.append(record(QStringLiteral("/r/file%1.txt").arg(i)));
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    // Newer passages than the batch's: with the newest gone, new rows would
    // take their rowids again, below those deleted.
    store.passages().replacePassages(QStringLiteral("note"), QStringLiteral("m"), QStringLiteral("a meeting"),
                                     {});
    // Each table's FTS5 'optimize' command merges its whole index into one segment, so the counts
    // below start from 1.
    store.db().exec(QStringLiteral("INSERT INTO passages(passages) VALUES('optimize');"
                                   "INSERT INTO passage_titles(passage_titles) VALUES('optimize')"));
    ASSERT_EQ(segments(store.db(), QStringLiteral("passages")), 1);
    ASSERT_EQ(segments(store.db(), QStringLiteral("passage_titles")), 1);

    // The newest files first: each one's old passages lie below the new
    // passages of the one before.
    QList<PassageStore::FileText> texts;
    // Built newest file first, so the batch deletes and inserts rowids in an order that would
    // split into several segments if each step flushed on its own.
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        FileRecord& r = records[i];
        r.id = idOf(r.path);
        texts.append({r.id,
                      r,
                      {QStringLiteral("first words of ") + r.name, QStringLiteral("more words")},
                      std::nullopt});
    }
    // All twelve texts in one call add exactly one segment to each table.
    store.passages().storeTexts(texts);
    EXPECT_EQ(segments(store.db(), QStringLiteral("passages")), 2);
    EXPECT_EQ(segments(store.db(), QStringLiteral("passage_titles")), 2);
    for (const FileRecord& r : records) {
        const QList<SQLRow> passages = passagesOf(r.id);
        ASSERT_EQ(passages.size(), 2) << r.path.toStdString();
        EXPECT_EQ(passages[0].string(QStringLiteral("body")), QStringLiteral("first words of ") + r.name);
        EXPECT_TRUE(passages[0].string(QStringLiteral("title"))->startsWith(r.name));
    }
    // Thirteen titles: one for each of the twelve files and one for the note.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passage_titles")), 13);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages WHERE passages MATCH 'first'")), 12);

    // Paths gone, in no order, and one changed file: one segment more each.
    QStringList gone;
    for (int i : {9, 2, 11, 0, 5})
        gone.append(records[i].path);
    // records[2]'s path is given twice, yet only the five distinct rows are removed and counted.
    EXPECT_EQ(store.fileRows().removePaths(gone + QStringList{records[2].path}), 5);
    EXPECT_EQ(segments(store.db(), QStringLiteral("passages")), 3);
    // Both records now have 99 bytes against 10 stored, so both rows are rewritten, and the two
    // changes add one segment between them.
    store.fileRows().upsert(
        {record(records[7].path, FileKind::Document, 99), record(records[3].path, FileKind::Document, 99)},
        QStringLiteral("/r"), 2);
    EXPECT_EQ(segments(store.db(), QStringLiteral("passages")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 7);
    // The five untouched files keep two passages each, the two changed files are back to their
    // title passage, and the note has one: 5 * 2 + 2 + 1 = 13.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages")), 5 * 2 + 2 + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages WHERE passages MATCH 'first'")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passage_titles")), 8);
    EXPECT_EQ(passagesOf(records[7].id).size(), 1);
}

TEST_F(IndexStoreTest, ManySmallWritesHaveTheirSegmentsMergedAndEveryPassageStaysFound)
{
    // Each file's text is stored alone, a segment of its own, in words of its
    // own that the stemmer leaves as they are.
    const auto word = [](int i, int n) { return QStringLiteral("zq%1").arg(i * 1000 + n); };
    // 120 files of 600 words each, stored one call at a time so each call would write a segment of
    // its own.
    constexpr int kFiles = 120;
    QList<FileRecord> records;
    for (int i = 0; i < kFiles; ++i)
        records.append(record(QStringLiteral("/r/file%1.txt").arg(i)));
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    for (int i = 0; i < kFiles; ++i) {
        FileRecord& r = records[i];
        r.id = idOf(r.path);
        QStringList words;
        for (int n = 0; n < 600; ++n)
            words.append(word(i, n));
        // Each word is unique to a file, e.g. file 7's first word is zq7000, so a search for it
        // can only find that file.
        ASSERT_TRUE(store.passages().storeText(r.id, r, words.join(QLatin1Char(' ')), std::nullopt));
    }
    const std::optional<SegmentMerger::Structure> merged =
        SegmentMerger::structure(store.db(), QStringLiteral("passages"));
    ASSERT_TRUE(merged);
    // Unmerged there would be one segment per write; merged only when a level
    // reaches 16 segments, as the engine does inside a commit, 15.
    EXPECT_LT(merged->segments, 12);

    // Half the files go, in one more segment.
    QStringList gone;
    // The even-numbered files, 60 of the 120, go in a single removeFiles call.
    for (int i = 0; i < kFiles; i += 2)
        gone.append(records[i].path);
    store.fileRows().removeFiles(gone);
    // FTS5's 'integrity-check' command returns an error if either index disagrees with its table,
    // so exec fails here if the merged segments lost or kept a row wrongly.
    store.db().exec(QStringLiteral("INSERT INTO passages(passages) VALUES('integrity-check');"
                                   "INSERT INTO passage_titles(passage_titles) VALUES('integrity-check')"));
    for (int i = 0; i < kFiles; ++i) {
        const QList<PassageHit> hits = store.fullText().searchPassages(
            QStringLiteral("\"%1\"").arg(word(i, 0)), {QStringLiteral("file")}, std::nullopt, 5);
        // An even file's first word finds nothing, and an odd file's finds exactly one passage,
        // owned by that file's id.
        ASSERT_EQ(hits.size(), i % 2 == 0 ? 0 : 1) << i;
        if (!hits.isEmpty()) {
            EXPECT_EQ(hits.first().ownerID, QString::number(records[i].id));
        }
    }
    // file7 is odd and was kept, so its title is still found by name.
    EXPECT_EQ(store.fullText().searchFiles(QStringLiteral("\"file7\""), FileFilter(), 5).size(), 1);
}

TEST_F(IndexStoreTest, MergingAWriterHoldsBackWaitsForALaterWriteOrACrowdedLevel)
{
    const auto word = [](int i, int n) { return QStringLiteral("zq%1x%2").arg(i).arg(n); };
    constexpr int kFiles = 60;
    QList<FileRecord> records;
    for (int i = 0; i < kFiles; ++i)
        records.append(record(QStringLiteral("/r/file%1.txt").arg(i)));
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    int asked = 0;
    // A merge callback that counts how often it is asked and always answers false, so the writer
    // does no merging beyond what it must.
    const auto heldBack = [&] {
        ++asked;
        return false;
    };
    // Stores one file's text in its own call, passing mergeMore on to storeTexts as its merge
    // callback.
    const auto storeAlone = [&](int i, const std::function<bool()>& mergeMore) {
        FileRecord& r = records[i];
        r.id = idOf(r.path);
        QStringList words;
        // Enough words for each write to owe a step of merging.
        for (int n = 0; n < 6000; ++n)
            words.append(word(i, n));
        store.passages().storeTexts(
            {PassageStore::FileText{r.id, r, {words.join(QLatin1Char(' '))}, std::nullopt}}, mergeMore);
    };
    // A default Structure stands in when the table's structure cannot be read.
    const auto structure = [&] {
        return SegmentMerger::structure(store.db(), QStringLiteral("passages")).value_or(SegmentMerger::Structure{});
    };
    // Fewer writes than crowd a level: nothing merged, each its own segment.
    const int64_t before = structure().segments;
    // Four held-back writes: the callback is asked at least once, and each write adds a segment to
    // the one level.
    for (int i = 0; i < 4; ++i)
        storeAlone(i, heldBack);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(structure().segments, before + 4);
    EXPECT_EQ(structure().levels, 1);
    // A write that may merge starts on what the others owe (its own leaves
    // alone owe less than a step): the merged segment goes a level up.
    storeAlone(4, {});
    EXPECT_GE(structure().levels, 2);

    // Held back for long, no level grows past a crowded one: the engine's own
    // merge of a whole level inside a commit never comes.
    for (int i = 5; i < kFiles; ++i) {
        storeAlone(i, heldBack);
        ASSERT_LE(structure().fullestLevel, SegmentMerger::crowdedLevel + 1) << i;
    }
    // Every file's last word, word(i, 5999), is still found exactly once after all the merging.
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(store.fullText()
                      .searchPassages(QStringLiteral("\"%1\"").arg(word(i, 5999)), {QStringLiteral("file")},
                                      std::nullopt, 5)
                      .size(),
                  1)
            << i;
}

// Text stored for a file removed after it was read writes nothing and returns false; removeFiles
// already took the row's title passage, so no passages are left.
TEST_F(IndexStoreTest, StoreTextForRemovedFileStoresNothing)
{
    const FileRecord r = record(QStringLiteral("/r/gone.txt"));
    store.fileRows().upsert({r}, QStringLiteral("/r"), 1);
    const int64_t id = idOf(r.path);
    store.fileRows().removeFiles({r.path});
    EXPECT_FALSE(store.passages().storeText(id, r, QStringLiteral("orphan words"), std::nullopt));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages")), 0);
}

TEST_F(IndexStoreTest, Removals)
{
    // /a/bc shares the prefix /a/b, and /z/1 lies in another root.
    store.fileRows().upsert({record(QStringLiteral("/a/b/c")), record(QStringLiteral("/a/b/d/e")),
                             record(QStringLiteral("/a/bc"))},
                            QStringLiteral("/a"), 1);
    store.fileRows().upsert({record(QStringLiteral("/z/1"))}, QStringLiteral("/z"), 1);
    // Removing a path with no row does nothing and does not fail.
    store.fileRows().removeFiles({QStringLiteral("/nowhere")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 4);

    // Removing the folder /a/b takes /a/b/c and /a/b/d/e but leaves /a/bc; with them go their
    // passages, leaving two rows and two passages.
    store.fileRows().removeFolder(QStringLiteral("/a/b"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages")), 2);

    store.fileRows().upsert({record(QStringLiteral("/a/bc"))}, QStringLiteral("/a"), 5);
    // removeUnseen deletes rows of a root whose seen time is not the one given: at 5, /a/bc was
    // just seen and nothing goes; at 9, /a/bc (seen at 5) goes and /a/new stays.
    EXPECT_EQ(store.fileRows().removeUnseen(QStringLiteral("/a"), 5), 0);
    store.fileRows().upsert({record(QStringLiteral("/a/new"))}, QStringLiteral("/a"), 9);
    EXPECT_EQ(store.fileRows().removeUnseen(QStringLiteral("/a"), 9), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE root = '/a'")), 1);

    // Removing a root takes all its rows and their passages, leaving /a/new alone.
    store.fileRows().removeRoot(QStringLiteral("/z"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages")), 1);
}

TEST_F(IndexStoreTest, UnseenRowsGoSaveThoseAtOrBelowAnUnreadPath)
{
    const QStringList paths = {"/r/a.txt",   "/r/closed/in.txt", "/r/closed/deep/x.txt", "/r/closed2/y.txt",
                               "/r/odd.txt", "/r/oddity.txt",    "/r/sub/gone.txt",      "/r/closed"};
    QList<FileRecord> records;
    for (const QString& path : paths)
        records.append(record(path));
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    store.fileRows().upsert({record(QStringLiteral("/elsewhere/kept.txt"))}, QStringLiteral("/elsewhere"), 1);
    // '/r/closed/' shields everything under /r/closed as well as the row /r/closed itself, but not
    // /r/closed2; '/r/odd.txt' shields exactly that path and not /r/oddity.txt. a.txt,
    // closed2/y.txt, oddity.txt and sub/gone.txt go, four in all, and the other root is untouched.
    EXPECT_EQ(store.fileRows().removeUnseen(QStringLiteral("/r"), 2,
                                            {QStringLiteral("/r/closed/"), QStringLiteral("/r/odd.txt")}),
              4);
    QStringList left;
    for (const SQLRow& row : store.db().query(QStringLiteral("SELECT path FROM files ORDER BY path")))
        left.append(*row.string(QStringLiteral("path")));
    EXPECT_EQ(left, QStringList({"/elsewhere/kept.txt", "/r/closed", "/r/closed/deep/x.txt",
                                 "/r/closed/in.txt", "/r/odd.txt"}));
}

TEST_F(IndexStoreTest, AScanThatFindsNothingChangedWritesNothingYetKeepsWhatItSaw)
{
    const QList<FileRecord> records = {record(QStringLiteral("/r/a.txt")), record(QStringLiteral("/r/b.txt")),
                                       record(QStringLiteral("/r/gone.txt"))};
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    QSet<int64_t> untouched;
    // Nothing changed, so nothing is written, and seen_at stays 1.0; instead the ids of the rows
    // found unchanged are added to untouched.
    store.fileRows().upsert(records.mid(0, 2), QStringLiteral("/r"), 5, &untouched);
    EXPECT_EQ(rowOf(QStringLiteral("/r/a.txt")).real(QStringLiteral("seen_at")), 1.0);
    EXPECT_EQ(untouched, QSet<int64_t>({idOf(QStringLiteral("/r/a.txt")), idOf(QStringLiteral("/r/b.txt"))}));
    // A file that changed is written, seen time and all.
    FileRecord changed = record(QStringLiteral("/r/c.txt"));
    store.fileRows().upsert({changed}, QStringLiteral("/r"), 1);
    changed.size = 99;
    // The size changed from 10 to 99, so the row is written with the new seen time, and it is not
    // added to untouched.
    store.fileRows().upsert({changed}, QStringLiteral("/r"), 5, &untouched);
    EXPECT_EQ(rowOf(changed.path).real(QStringLiteral("seen_at")), 5.0);
    // Given the untouched ids, removeUnseen keeps a.txt and b.txt despite their old seen time and
    // takes only gone.txt.
    EXPECT_EQ(store.fileRows().removeUnseen(QStringLiteral("/r"), 5, {}, untouched), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 3);
}

TEST_F(IndexStoreTest, ARescanComparesEachFileThroughAnIndexWithoutItsRowYetFindsEveryChange)
{
    // Documents with their text, as a library holds them: a row is mostly its excerpt.
    QList<FileRecord> records;
    for (int i = 0; i < 400; ++i) {
        // 400 documents spread over ten folders; file i has size 100 + i, is modified at 1000 + i
        // and was added at 500 + i, values the cases below check.
        FileRecord r = record(QStringLiteral("/r/folder %1/notes %2.txt").arg(i / 40).arg(i), FileKind::Document,
                              100 + i, 1000 + i);
        r.added = at(500 + i);
        records << r;
    }
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    QList<PassageStore::FileText> texts;
    for (const FileRecord& r : store.fileRows().files(FileFilter(), FileSort::Name, 1000)) {
        QStringList words;
        for (int w = 0; w < 150; ++w)
            words << QStringLiteral("word%1").arg((r.id * 7 + w) % 997);
        texts << PassageStore::FileText{r.id, r, {words.join(QLatin1Char(' '))}, std::nullopt};
    }
    store.passages().storeTexts(texts);
    // Pages that the excerpts alone fill; with more than 40 of them, reading every row in full
    // would cost many pages.
    const int64_t excerptPages =
        count(QStringLiteral("SELECT SUM(length(text_excerpt)) FROM files")) / count(QStringLiteral("PRAGMA page_size"));
    ASSERT_GT(excerptPages, 40);

    // Nothing changed: each file is compared, from pages of the index alone.
    store.db().releaseMemory();
    const SQLiteDatabase::Work before = store.db().work();
    QSet<int64_t> untouched;
    // upsert returns false when it wrote nothing, and every one of the 400 ids is reported
    // untouched.
    EXPECT_FALSE(store.fileRows().upsert(records, QStringLiteral("/r"), 5, &untouched));
    const SQLiteDatabase::Work work = store.db().work() - before;
    EXPECT_EQ(untouched.size(), records.size());
    EXPECT_EQ(work.fullScanSteps, 0);
    EXPECT_LT(work.pagesRead, excerptPages / 3);
    // Nor does it copy the columns of each row out of the engine to compare
    // them, nor read how the passages' indexes stand, no passage having changed.
    EXPECT_EQ(work.valuesCopied, 0);
    // The rows it found as they were stay, each passed over as it is read.
    const SQLiteDatabase::Work beforeRemoval = store.db().work();
    // The rows found unchanged are all shielded by untouched, so nothing goes, and still no column
    // values are copied out.
    EXPECT_EQ(store.fileRows().removeUnseen(QStringLiteral("/r"), 5, {}, untouched), 0);
    EXPECT_EQ((store.db().work() - beforeRemoval).valuesCopied, 0);

    // Each change is found all the same, the others stay as they were.
    struct Case {
        const char* what;
        int file;
        std::function<void(FileRecord&)> change;
        // What the row holds after the rescan: its size, whether it waits for its text again, when it came.
        int64_t size;
        bool waits;
        double added;
    };
    // File 3 grows to 104 bytes and waits again; file 50 moves two milliseconds later and waits;
    // file 60's time truncates to the same millisecond and stays read; file 120 changes only its
    // added time, which is written without queueing it; file 399 under a new path is a new row of
    // 499 bytes added at 899, waiting.
    const Case cases[] = {
        {"a size", 3, [](FileRecord& r) { r.size += 1; }, 104, true, 503},
        {"a modification time", 50, [](FileRecord& r) { r.modified = at(1050.002); }, 150, true, 550},
        {"a time within a millisecond", 60, [](FileRecord& r) { r.modified = at(1060.0005); }, 160, false, 560},
        {"a move into the folder", 120, [](FileRecord& r) { r.added = at(9000); }, 220, false, 9000},
        {"a new file in place of another", 399, [](FileRecord& r) { r.path = QStringLiteral("/r/new.txt"); }, 499, true, 899},
    };
    QList<FileRecord> rescanned = records;
    for (const Case& c : cases)
        c.change(rescanned[c.file]);
    const FileRecord gone = records[7];
    // records[7] disappears from the rescan, so it must be removed.
    rescanned.removeAt(7);
    untouched.clear();
    EXPECT_TRUE(store.fileRows().upsert(rescanned, QStringLiteral("/r"), 9, &untouched));
    // Two rows go: the file dropped from the rescan and the row under file 399's old path.
    EXPECT_EQ(store.fileRows().removeUnseen(QStringLiteral("/r"), 9, {}, untouched), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files after index 7 moved down one place when records[7] was removed from rescanned.
        const SQLRow row = rowOf(rescanned[c.file > 7 ? c.file - 1 : c.file].path);
        EXPECT_EQ(row.integer(QStringLiteral("size")), c.size);
        EXPECT_EQ(row.integer(QStringLiteral("text_state")), c.waits ? 0 : 1);
        EXPECT_EQ(row.real(QStringLiteral("added")), c.added);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE path = '") + gone.path + QLatin1Char('\'')), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE path = '") + records[399].path +
                    QLatin1Char('\'')),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 399);
    // Of 400 files with text, the two removed rows drop it to 398, and the size and time changes
    // put two more back in the queue: 396 stay at state 1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE text_state = 1")), 396);
}

TEST_F(IndexStoreTest, ALibraryWithoutTheIndexOfComparedColumnsIsRescannedAllTheSame)
{
    // As a library of a later version may be, which opens as it is.
    const QList<FileRecord> records = {record(QStringLiteral("/r/a.txt")), record(QStringLiteral("/r/b.txt"))};
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    // With the index that the comparison reads gone, a rescan still finds the one size change and
    // reports only a.txt untouched.
    store.db().exec(QStringLiteral("DROP INDEX files_compared"));
    QList<FileRecord> rescanned = records;
    rescanned[1].size += 1;
    QSet<int64_t> untouched;
    EXPECT_TRUE(store.fileRows().upsert(rescanned, QStringLiteral("/r"), 5, &untouched));
    EXPECT_EQ(untouched, QSet<int64_t>({idOf(QStringLiteral("/r/a.txt"))}));
    EXPECT_EQ(rowOf(QStringLiteral("/r/b.txt")).integer(QStringLiteral("size")), 11);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 2);
}

TEST_F(IndexStoreTest, ReplacePassagesWithNoBodiesLeavesTitleRow)
{
    // Replacing a note's passages with no bodies leaves a single row, the title with an empty
    // body, and the title stays searchable.
    store.passages().replacePassages(QStringLiteral("note"), QStringLiteral("m1"), QStringLiteral("Title"),
                                     {QStringLiteral("a"), QStringLiteral("b")});
    store.passages().replacePassages(QStringLiteral("note"), QStringLiteral("m1"), QStringLiteral("Title"),
                                     {});
    const QList<SQLRow> rows = store.db().query(QStringLiteral("SELECT title, body FROM passages"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().string(QStringLiteral("title")), QStringLiteral("Title"));
    EXPECT_EQ(rows.first().string(QStringLiteral("body")), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages WHERE passages MATCH '\"title\"'")), 1);
}

TEST(IndexStoreHandover, TheLibraryTakesTheStandInsPlaceOnceWhatRunsOnItHasEnded)
{
    TempDir dir;
    // An in-memory database, migrated to the schema, serves as the store's first database.
    auto standIn = SQLiteDatabase::open(QStringLiteral(":memory:"));
    LibrarySchema::migrate(*standIn);
    IndexStore store(standIn);
    const QString path = QStringLiteral("/r/notes.txt");
    store.fileRows().upsert({record(path)}, QStringLiteral("/r"), 1);
    const int64_t id = store.fileRows().files(FileFilter{}, FileSort::Name, 1).first().id;

    // A write held halfway: its text is in, its merging not yet done.
    Gate gate;
    // The writer stores text and then stops in its merge callback at gate.pass() until the main
    // thread calls release(), so the write is in progress while adopt() is called.
    std::thread writer([&] {
        store.passages().storeTexts(
            {{id, record(path), {QStringLiteral("minutes of the review")}, std::nullopt}}, [&] {
                gate.pass();
                return true;
            });
    });
    ASSERT_TRUE(gate.waitForArrivals(1));
    const QString library = dir.file(QStringLiteral("Ondrel/Library.sqlite"));
    std::atomic_bool adopted = false;
    // adopt() runs on its own thread because it must not return while the write is unfinished.
    std::thread handover([&] {
        store.adopt(IndexStore(library));
        adopted = true;
    });
    // After 200 ms the handover has still not happened, and the store still reports the in-memory
    // path.
    QTest::qWait(200);
    EXPECT_FALSE(adopted);
    EXPECT_EQ(store.path(), QStringLiteral(":memory:"));

    // The write ends where it began, and what comes after it reads the library.
    gate.release();
    writer.join();
    handover.join();
    EXPECT_EQ(store.path(), library);
    // The new library holds no files, while the in-memory database holds the row at state 1 with
    // its passage searchable: the write ended on the database it began on.
    EXPECT_EQ(store.fileRows().count(FileFilter{}).files, 0);
    EXPECT_EQ(standIn->scalar(QStringLiteral("SELECT text_state FROM files")), SQLValue::integer(1));
    EXPECT_EQ(standIn->scalar(QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH 'review'")),
              SQLValue::integer(1));
}

// The stores reach the file through the library, never on their own: one
// adopt() moves every one of them, and so does moving the library itself.
TEST(IndexStoreHandover, EveryStoreWorksOnTheFileAdopted)
{
    TempDir dir;
    auto standIn = SQLiteDatabase::open(QStringLiteral(":memory:"));
    LibrarySchema::migrate(*standIn);
    IndexStore store(standIn);
    const QString path = dir.file(QStringLiteral("Ondrel/Library.sqlite"));
    // The store is moved twice, into library and then into adopt, so the test covers a move as
    // well as adopt.
    IndexStore opened(path);
    IndexStore library(std::move(opened));
    store.adopt(std::move(library));

    const FileRecord notes = record(QStringLiteral("/r/notes.txt"));
    store.fileRows().upsert({notes}, QStringLiteral("/r"), 1);
    const int64_t id = store.fileRows().files(FileFilter{}, FileSort::Name, 1).first().id;
    // Each sub-store (file rows, passages, duplicate facts, full text) writes or reads through the
    // adopted file.
    EXPECT_TRUE(store.passages().storeText(id, notes, QStringLiteral("minutes of the review"), std::nullopt));
    store.duplicateFacts().storeFeaturePrint(id, QByteArrayLiteral("print"));
    EXPECT_EQ(store.duplicateFacts().featurePrints({id}).value(id), QByteArrayLiteral("print"));
    EXPECT_EQ(store.fullText().searchFiles(QStringLiteral("\"review\""), FileFilter{}, 10).size(), 1);
    EXPECT_EQ(store.fullText()
                  .searchPassages(QStringLiteral("\"review\""), {QStringLiteral("file")}, std::nullopt, 10)
                  .size(),
              1);

    // The in-memory database got nothing, while a separate connection to the file sees the feature
    // print and the passage.
    EXPECT_EQ(standIn->scalar(QStringLiteral("SELECT count(*) FROM files")), SQLValue::integer(0));
    const auto file = SQLiteDatabase::open(path);
    EXPECT_EQ(file->scalar(QStringLiteral("SELECT count(*) FROM files WHERE feature_print IS NOT NULL")),
              SQLValue::integer(1));
    EXPECT_EQ(file->scalar(QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH 'review'")),
              SQLValue::integer(1));
}

TEST(IndexStoreTitle, SearchableTitles)
{
    struct Case {
        QString path;
        QString title;
    };
    // The cases show the title's shape: the full name, then the name without its last extension,
    // split where a lower-case letter meets an upper-case one and where a letter meets a digit,
    // then the nearest parent folders, two at most. A leading dot is not treated as an extension,
    // and 'HTMLParser' and '2024Ö' stay whole.
    const Case cases[] = {
        {"/Users/ana/Documents/Invoices/AcmeInvoice2024.pdf",
         "AcmeInvoice2024.pdf Acme Invoice 2024 Documents Invoices"},
        {"/a.txt", "a.txt a"},
        {"/Users/a.txt", "a.txt a Users"},
        {"/x/report.final.PDF", "report.final.PDF report.final x"},
        {"/x/.profile", ".profile .profile x"},
        {"/x/HTMLParser v2", "HTMLParser v2 HTMLParser v 2 x"},
        {"/x/Été2024Ö.txt", "Été2024Ö.txt Été 2024Ö x"},
    };
    for (const Case& c : cases) {
        FileRecord r;
        r.path = c.path;
        // Only path and name are set; searchableTitle builds the title from these two.
        r.name = c.path.section(QLatin1Char('/'), -1);
        EXPECT_EQ(PassageStore::searchableTitle(r), c.title);
    }
}

TEST_F(IndexStoreTest, ListingsCountsAndStats)
{
    // Two records share a source, 300 + 100 = 400 bytes, and b has no modified time given.
    FileRecord a = record(QStringLiteral("/r/b.png"), FileKind::Image, 300, 50);
    a.sourceID = QStringLiteral("slack");
    FileRecord b = record(QStringLiteral("/r/A.txt"), FileKind::Document, 100, std::nullopt);
    b.sourceID = QStringLiteral("slack");
    FileRecord c = record(QStringLiteral("/r/c.mp3"), FileKind::Audio, 200, 90);
    c.sourceID = QStringLiteral("web:example.com");
    store.fileRows().upsert({a, b, c}, QStringLiteral("/r"), 1);
    // A raw insert with a kind string the app does not know, bypassing upsert.
    store.db().run(QStringLiteral("INSERT INTO files(path, root, name, ext, kind, size) VALUES('/r/q', '/r', 'q', '', "
                                  "'Weird', 1)"));

    auto paths = [](const QList<FileRecord>& records) {
        QStringList list;
        for (const auto& r : records)
            list << r.path;
        return list;
    };
    // Recent puts c (90) before b.png (50), then the two rows with no modified time given.
    EXPECT_EQ(paths(store.fileRows().files(FileFilter(), FileSort::Recent, 10)),
              (QStringList{"/r/c.mp3", "/r/b.png", "/r/A.txt", "/r/q"}));
    // Names sort case-insensitively, A.txt, b.png, c.mp3, q; skipping one and taking two gives
    // b.png and c.mp3.
    EXPECT_EQ(paths(store.fileRows().files(FileFilter(), FileSort::Name, 2, 1)),
              (QStringList{"/r/b.png", "/r/c.mp3"}));
    EXPECT_EQ(paths(store.fileRows().files(FileFilter(), FileSort::Size, 1)), QStringList{"/r/b.png"});
    // The unknown kind string reads back as Other, a missing id gives nullopt, an empty id list
    // gives an empty hash, and ids with no row are skipped.
    EXPECT_EQ(store.fileRows().file(idOf(QStringLiteral("/r/q")))->kind, FileKind::Other);
    EXPECT_EQ(store.fileRows().file(99999), std::nullopt);
    EXPECT_TRUE(store.fileRows().files(QList<int64_t>{}).isEmpty());
    EXPECT_EQ(store.fileRows().files(QList<int64_t>{idOf(QStringLiteral("/r/b.png")), 424242}).size(), 1);

    FileFilter images;
    images.kinds = {FileKind::Image};
    // Count holds the number of matching files and their total bytes: one image of 300 bytes.
    EXPECT_EQ(store.fileRows().count(images), (FileRowStore::Count{1, 300}));
    auto empty = std::make_shared<SQLiteDatabase>(QStringLiteral(":memory:"));
    LibrarySchema::migrate(*empty);
    EXPECT_EQ(IndexStore(empty).fileRows().kindStats().size(), 0);
    EXPECT_EQ(IndexStore(empty).fileRows().count(FileFilter()), (FileRowStore::Count{0, 0}));

    const QList<KindStat> kinds = store.fileRows().kindStats();
    // 'Weird' is left out of the kind stats, so only the three real kinds are counted.
    EXPECT_EQ(kinds.size(), 3); // "Weird" is no kind
    const QList<SourceStat> sources = store.fileRows().sourceStats();
    ASSERT_EQ(sources.size(), 2);
    // The first source stat is the source shared by a and b: two files, 400 bytes.
    EXPECT_EQ(sources[0], (SourceStat{DownloadSource{"slack"}, 2, 400}));
}

TEST_F(IndexStoreTest, SearchFilesFoldsRowsPerFile)
{
    FileRecord r = record(QStringLiteral("/r/Notes/budget.txt"));
    FileRecord other = record(QStringLiteral("/r/Notes/budget plan.png"), FileKind::Image);
    store.fileRows().upsert({r, other}, QStringLiteral("/r"), 1);
    QString text;
    for (int i = 0; i < 3; ++i)
        text += QString(800, u'x').replace(0, 1, QStringLiteral("budget ")) + QStringLiteral("\n\n");
    store.passages().storeText(idOf(r.path), r, text, std::nullopt);

    QList<FileHit> hits = store.fullText().searchFiles(QStringLiteral("\"budget\""), FileFilter(), 10);
    // One hit per file despite several matching passages, plus the image whose title alone
    // matches.
    ASSERT_EQ(hits.size(), 2);
    // cutSnippets fills the snippets of the hits from index 0, two of them here.
    store.fullText().cutSnippets(hits, 0, 2);
    EXPECT_EQ(hits[0].file.path, r.path);
    EXPECT_GT(hits[0].score, 0);
    ASSERT_TRUE(hits[0].snippet);
    // The match is marked in the snippet between ⟦ and ⟧.
    EXPECT_TRUE(hits[0].snippet->contains(QStringLiteral("⟦budget⟧")));
    EXPECT_EQ(hits[1].snippet, std::nullopt); // title-only match has no marked body snippet

    FileFilter docs;
    docs.kinds = {FileKind::Document};
    EXPECT_EQ(store.fullText().searchFiles(QStringLiteral("\"budget\""), docs, 10).size(), 1);
    EXPECT_EQ(store.fullText().searchFiles(QStringLiteral("\"budget\""), FileFilter(), 1).size(), 1);
    // An unbalanced quote is an FTS5 syntax error, and it reaches the caller as SQLiteError.
    EXPECT_THROW(store.fullText().searchFiles(QStringLiteral("\"unbalanced"), FileFilter(), 10), SQLiteError);
}

TEST_F(IndexStoreTest, SearchPassagesByOwnerTypeWithExclusion)
{
    store.passages().replacePassages(QStringLiteral("note"), QStringLiteral("m1"), QStringLiteral("Standup"),
                                     {QStringLiteral("roadmap review")});
    store.passages().replacePassages(QStringLiteral("transcript"), QStringLiteral("m2"),
                                     QStringLiteral("Sync"), {QStringLiteral("roadmap talk")});
    store.passages().replacePassages(QStringLiteral("file"), QStringLiteral("5"), QStringLiteral("f"),
                                     {QStringLiteral("roadmap file")});
    const QSet<QString> meetings{QStringLiteral("note"), QStringLiteral("transcript")};
    // Only the owner types asked for are searched, so the file's passage is not found; giving m1
    // as the owner to exclude leaves only m2.
    EXPECT_EQ(
        store.fullText().searchPassages(QStringLiteral("\"roadmap\""), meetings, std::nullopt, 10).size(), 2);
    const QList<PassageHit> hits =
        store.fullText().searchPassages(QStringLiteral("\"roadmap\""), meetings, QStringLiteral("m1"), 10);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].ownerID, QStringLiteral("m2"));
    EXPECT_TRUE(hits[0].snippet.contains(QStringLiteral("⟦roadmap⟧")));
    EXPECT_LT(hits[0].score, 0);
    // An empty set of owner types finds nothing at all.
    EXPECT_TRUE(
        store.fullText().searchPassages(QStringLiteral("\"roadmap\""), {}, std::nullopt, 10).isEmpty());
}

TEST_F(IndexStoreTest, PendingTextOrder)
{
    FileRecord shot = record(QStringLiteral("/r/shot.png"), FileKind::Image, 1, 10);
    shot.isScreenshot = true;
    // Files whose names give no type wait for a look at their first bytes
    // between documents and pictures, unless they are empty or too large to
    // be text worth a look.
    store.fileRows().upsert(
        {record(QStringLiteral("/r/old.png"), FileKind::Image, 1, 50), shot,
         record(QStringLiteral("/r/doc.pdf"), FileKind::Document, 1, 5),
         record(QStringLiteral("/r/a.mp3"), FileKind::Audio), record(QStringLiteral("/r/done.pdf")),
         record(QStringLiteral("/r/README"), FileKind::Other, 1, 1),
         record(QStringLiteral("/r/EMPTY"), FileKind::Other, 0, 2),
         record(QStringLiteral("/r/disk"), FileKind::Other, ContentTypes::largestJudgedByContent + 1, 3)},
        QStringLiteral("/r"), 1);
    // State 3 takes done.pdf out of the queue.
    store.db().run(QStringLiteral("UPDATE files SET text_state = 3 WHERE path = '/r/done.pdf'"));
    QStringList order;
    for (const FileRecord& r : store.fileRows().pendingText(10))
        order << r.path;
    // Documents first, then README, whose type must come from its content, then the screenshot
    // ahead of the newer ordinary picture; the audio file, done.pdf, the empty file and the
    // oversized one do not wait.
    EXPECT_EQ(order, (QStringList{"/r/doc.pdf", "/r/README", "/r/shot.png", "/r/old.png"}));
    EXPECT_EQ(store.fileRows().pendingTextCount(), 4);
}

TEST_F(IndexStoreTest, ChoosingABatchReadsTheWaitingInTheirOrderWithoutSortingOrScanning)
{
    // Many waiting files of both kinds, and many more that wait for nothing.
    QList<FileRecord> records;
    for (int i = 0; i < 600; ++i) {
        // i % 3 spreads 200 documents, 200 images and 200 audio files, so 400 files wait for text,
        // and images with i % 7 == 0 are screenshots.
        const FileKind kind = i % 3 == 0 ? FileKind::Document : i % 3 == 1 ? FileKind::Image : FileKind::Audio;
        // Modified times repeat, since (i * 37) % 500 over 600 files must, so the order can tie
        // and the checks below compare fields, not ids.
        FileRecord r = record(QStringLiteral("/r/f%1").arg(i), kind, 1, 1000 + (i * 37) % 500);
        r.isScreenshot = kind == FileKind::Image && i % 7 == 0;
        records << r;
    }
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);

    const SQLiteDatabase::Work before = store.db().work();
    const QList<FileRecord> batch = store.fileRows().pendingText(250);
    EXPECT_EQ(store.fileRows().pendingTextCount(), 400);
    const SQLiteDatabase::Work work = store.db().work() - before;
    // The batch of 250 comes in order straight from an index: no sort step and no full scan.
    EXPECT_EQ(work.sorts, 0);
    EXPECT_EQ(work.fullScanSteps, 0);

    // The same files as sorting all of them would give, in the same order.
    QList<FileRecord> waiting;
    for (const FileRecord& r : records)
        if (r.kind != FileKind::Audio)
            waiting << r;
    // stable_sort keeps the original order among ties: documents first, then screenshots, then
    // newest modified first.
    std::stable_sort(waiting.begin(), waiting.end(), [](const FileRecord& a, const FileRecord& b) {
        if (a.kind != b.kind)
            return a.kind == FileKind::Document;
        if (a.isScreenshot != b.isScreenshot)
            return a.isScreenshot;
        return *a.modified > *b.modified;
    });
    ASSERT_EQ(batch.size(), 250);
    for (qsizetype i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(batch[i].kind, waiting[i].kind) << i;
        EXPECT_EQ(batch[i].isScreenshot, waiting[i].isScreenshot) << i;
        EXPECT_EQ(batch[i].modified, waiting[i].modified) << i;
    }
}

TEST_F(IndexStoreTest, GonePathsTakeTheirRowAndEverythingBelowItAndNothingBeside)
{
    // Neighbours of /a/b follow it with a space, '!', '.' or '0', characters that sort just below
    // and just above '/', so a prefix range on /a/b that was off by one would take them; é paths
    // check the same past ASCII.
    const QStringList paths = {
        "/a/b",     "/a/b/c",     "/a/b/d/e", "/a/b2",   "/a/bc",    "/a/b.txt", "/a/b!",    "/a/b0",
        "/a/b 1/x", "/a",         "/a/c/b",   "/a/é",    "/a/é/f",   "/a/éa",    "/a/e/f",   "/z/a/b/c",
        "/t/x",     "/t/x/y.pdf", "/t/xy",    "/t/x/ü/1"};
    QList<FileRecord> records;
    for (const QString& path : paths)
        records << record(path);
    store.fileRows().upsert(records, QStringLiteral("/"), 1);

    struct Case {
        QStringList gone;
        QStringList removed;
    };
    const Case cases[] = {
        {{"/a/b"}, {"/a/b", "/a/b/c", "/a/b/d/e"}},
        {{"/a/é"}, {"/a/é", "/a/é/f"}},
        // A folder without a row of its own, and a trailing slash.
        {{"/t/x/"}, {"/t/x/y.pdf", "/t/x/ü/1"}},
        {{"/nowhere", "/a/b2"}, {"/a/b2"}},
        {{"/z/"}, {"/z/a/b/c"}},
    };
    QStringList remaining = paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gone.join(QLatin1Char(' ')).toStdString());
        const SQLiteDatabase::Work before = store.db().work();
        // removePaths returns how many rows went, and it finds them without a full scan.
        EXPECT_EQ(store.fileRows().removePaths(c.gone), c.removed.size());
        EXPECT_EQ((store.db().work() - before).fullScanSteps, 0);
        for (const QString& path : c.removed)
            remaining.removeOne(path);
        QStringList left;
        for (const FileRecord& r : store.fileRows().files(FileFilter(), FileSort::Name, 100))
            left << r.path;
        std::sort(left.begin(), left.end());
        QStringList expected = remaining;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        // Each remaining row keeps exactly one title passage, so the passage count follows the row
        // count.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM passages")), remaining.size());
    }

    // A folder removed whole keeps the folder's own row (a package recorded as one file).
    store.fileRows().removeFolder(QStringLiteral("/t/x"));
    // removeFolder takes only what is below /t/x, keeping the row for /t/x itself and its
    // neighbour /t/xy.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE path = '/t/x'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files WHERE path = '/t/xy'")), 1);
}

TEST_F(IndexStoreTest, TextStateAndTheTextOfOneFile)
{
    store.fileRows().upsert({record(QStringLiteral("/r/a.pdf")), record(QStringLiteral("/r/b.pdf"))},
                            QStringLiteral("/r"), 1);
    const int64_t a = idOf(QStringLiteral("/r/a.pdf"));
    const int64_t b = idOf(QStringLiteral("/r/b.pdf"));
    // replacePassages writes a file's passages directly, with the id as the owner string.
    store.passages().replacePassages(
        QStringLiteral("file"), QString::number(a), QStringLiteral("a.pdf"),
        {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    store.passages().replacePassages(QStringLiteral("file"), QString::number(b), QStringLiteral("b.pdf"),
                                     {QStringLiteral("other")});
    // A meeting whose id reads like the file's is another owner.
    store.passages().replacePassages(QStringLiteral("note"), QString::number(a), QStringLiteral("notes"),
                                     {QStringLiteral("not the file")});

    const SQLiteDatabase::Work before = store.db().work();
    // filePassages returns the file's bodies in order through an index, without the note that
    // shares its id string.
    EXPECT_EQ(store.passages().filePassages(a), (QStringList{"first", "second", "third"}));
    EXPECT_EQ((store.db().work() - before).fullScanSteps, 0);
    EXPECT_TRUE(store.passages().filePassages(999).isEmpty());

    // setTextState returns true when the row exists; Failed stores 3 and takes b out of the
    // pending count, and Waiting puts it back.
    EXPECT_TRUE(store.fileRows().setTextState(b, TextState::Failed));
    EXPECT_EQ(rowOf(QStringLiteral("/r/b.pdf")).integer(QStringLiteral("text_state")), 3);
    EXPECT_EQ(store.fileRows().pendingTextCount(), 1);
    EXPECT_TRUE(store.fileRows().setTextState(b, TextState::Waiting));
    EXPECT_EQ(store.fileRows().pendingTextCount(), 2);
    // For an id with no row it returns false.
    EXPECT_FALSE(store.fileRows().setTextState(999, TextState::None));
}

TEST_F(IndexStoreTest, SameSizeGroupsFeaturePrintsAndCleanup)
{
    store.fileRows().upsert({record(QStringLiteral("/r/b"), FileKind::Document, 5),
                             record(QStringLiteral("/r/a"), FileKind::Document, 5),
                             record(QStringLiteral("/r/app"), FileKind::App, 5),
                             record(QStringLiteral("/r/x1"), FileKind::App, 9),
                             record(QStringLiteral("/r/x2"), FileKind::App, 9),
                             record(QStringLiteral("/r/s1"), FileKind::Document, 2),
                             record(QStringLiteral("/r/s2"), FileKind::Document, 2)},
                            QStringLiteral("/r"), 1);
    // Only the 5-byte set comes back, its members sorted by path and of mixed kinds.
    const auto groups = store.duplicateFacts().sameSizeGroups(3);
    ASSERT_EQ(groups.size(), 1);
    QStringList paths;
    for (const auto& r : groups[0])
        paths << r.path;
    EXPECT_EQ(paths, (QStringList{"/r/a", "/r/app", "/r/b"}));

    QList<int64_t> ids;
    for (int64_t i = 1; i <= 1200; ++i)
        ids << i;
    store.db().run(QStringLiteral("UPDATE files SET feature_print = x'0102' WHERE path = '/r/a'"));
    // 1200 ids are asked for, and only ids with a stored print come back, with its bytes.
    const auto prints = store.duplicateFacts().featurePrints(ids);
    ASSERT_EQ(prints.size(), 1);
    EXPECT_EQ(prints.value(idOf(QStringLiteral("/r/a"))), QByteArray("\x01\x02", 2));

    // 500,000,000 bytes is in the candidates below and one byte less is not; the archive
    // extensions and the download folder decide the rest.
    FileRecord bigVideo = record(QStringLiteral("/v/big.mov"), FileKind::Video, 500000000);
    FileRecord smallVideo = record(QStringLiteral("/v/small.mov"), FileKind::Video, 499999999);
    FileRecord dmg = record(QStringLiteral("/v/setup.dmg"), FileKind::Archive);
    FileRecord deb = record(QStringLiteral("/v/tool.deb"), FileKind::Archive);
    FileRecord download = record(QStringLiteral("/home/u/Downloads/x.txt"));
    store.fileRows().upsert({bigVideo, smallVideo, dmg, deb, download}, QStringLiteral("/v"), 1);
    QStringList candidates;
    for (const auto& r :
         store.fileRows().cleanupCandidates(QStringLiteral("/home/u/Downloads"), {"dmg", "deb"}))
        candidates << r.path;
    candidates.sort();
    // Candidates here are the download, the App kind files, the large video and the archives with
    // the given extensions; the documents under /r are not.
    EXPECT_EQ(candidates, (QStringList{"/home/u/Downloads/x.txt", "/r/app", "/r/x1", "/r/x2", "/v/big.mov",
                                       "/v/setup.dmg", "/v/tool.deb"}));
    // Only the extensions asked for.
    candidates.clear();
    for (const auto& r : store.fileRows().cleanupCandidates(QStringLiteral("/home/u/Downloads"), {"deb"}))
        candidates << r.path;
    EXPECT_FALSE(candidates.contains(QStringLiteral("/v/setup.dmg")));
    EXPECT_TRUE(candidates.contains(QStringLiteral("/v/tool.deb")));
}

// The clean-up reads its candidates whenever Home shows: they are found by
// the indexes, not by reading every row, and the downloads folder holds only
// what lies below it, whatever the neighbours' names.
TEST_F(IndexStoreTest, CleanUpCandidatesAreFoundWithoutReadingEveryRowAndOnlyBelowTheDownloadsFolder)
{
    QList<FileRecord> records;
    for (int i = 0; i < 300; ++i)
        records << record(QStringLiteral("/home/u/Documents/note%1.txt").arg(i));
    for (const QString& path :
         {QStringLiteral("/home/u/Downloads/x.txt"), QStringLiteral("/home/u/Downloads/sub/caf\u00e9 \u2603.txt"),
          QStringLiteral("/home/u/Downloads0/y.txt"), QStringLiteral("/home/u/Downloads-old/z.txt"),
          QStringLiteral("/home/u/Downloads"), QStringLiteral("/home/u/Downloads\u00e9/w.txt"),
          QStringLiteral("/home/u/Download/v.txt")})
        records << record(path);
    records << record(QStringLiteral("/home/u/Documents/tool.deb"), FileKind::Archive);
    store.fileRows().upsert(records, QStringLiteral("/home/u"), 1);

    const SQLiteDatabase::Work before = store.db().work();
    QStringList candidates;
    // 300 other rows and folders whose names begin like the downloads folder; only what lies below
    // /home/u/Downloads and the .deb elsewhere come back, without a full scan.
    for (const FileRecord& r : store.fileRows().cleanupCandidates(QStringLiteral("/home/u/Downloads"), {"deb"}))
        candidates << r.path;
    EXPECT_EQ((store.db().work() - before).fullScanSteps, 0);
    candidates.sort();
    EXPECT_EQ(candidates, (QStringList{"/home/u/Documents/tool.deb", "/home/u/Downloads/sub/caf\u00e9 \u2603.txt",
                                       "/home/u/Downloads/x.txt"}));
}

TEST_F(IndexStoreTest, HostileNamesSurvive)
{
    // The path holds SQL quotes and FTS5 query syntax, and the name an embedded NUL character, to
    // show they are bound as values, not spliced into a query.
    FileRecord r = record(QStringLiteral("/r/we'ird \"name\" NEAR( OR -x:y*.txt"));
    r.name = r.path.section('/', -1) + QChar(0) + QStringLiteral("after");
    FileRecord composed = record(QStringLiteral("/r/caf\u00e9.txt"));
    // The same name composed and decomposed, plus invalid UTF-8: all four rows are stored.
    FileRecord decomposed = record(QStringLiteral("/r/cafe\u0301.txt"));
    FileRecord invalid = record(QString::fromUtf8("/r/bad\xff.txt"));
    store.fileRows().upsert({r, composed, decomposed, invalid}, QStringLiteral("/r"), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM files")), 4);
    // A search for "cafe" finds both forms of café, so accents and composition are folded in the
    // full-text index.
    EXPECT_EQ(store.fullText().searchFiles(QStringLiteral("\"cafe\""), FileFilter(), 10).size(), 2);
}

TEST_F(IndexStoreTest, TheLibrarysOwnFilesAreNeverRows)
{
    const QString folder = dir.file(QStringLiteral("Ondrel"));
    const QString link = dir.file(QStringLiteral("link"));
    // A symbolic link to the temporary folder gives a second path to the same library files.
    ASSERT_TRUE(QFile::link(dir.path(), link));
    QList<FileRecord> records;
    // The library file, its -wal, -shm and -journal files and its damaged copies, reached both
    // through the real folder and through the link; none of them is stored.
    for (const QString& top : {folder, link + QStringLiteral("/Ondrel")})
        for (const char* name :
             {"Library.sqlite", "Library.sqlite-wal", "Library.sqlite-shm", "Library.sqlite-journal",
              "Library.sqlite.damaged-20250101-120000", "Library.sqlite.damaged-20250101-120000-shm"})
            records.append(record(top + QLatin1Char('/') + QLatin1String(name)));
    // Names close to the library's, in its folder, below it or beside it, are ordinary files and
    // are kept.
    const QStringList kept = {
        folder + QStringLiteral("/Library.sqlite.txt"), folder + QStringLiteral("/Library.sqlite2"),
        folder + QStringLiteral("/sub/Library.sqlite"), dir.file(QStringLiteral("Library.sqlite"))};
    for (const QString& path : kept)
        records.append(record(path));
    // Each under the root it was met in.
    store.fileRows().upsert(records.mid(0, 6) + records.mid(12), dir.path(), 10);
    store.fileRows().upsert(records.mid(6, 6), link, 10);
    QStringList stored;
    for (const SQLRow& row : store.db().query(QStringLiteral("SELECT path FROM files ORDER BY path")))
        stored.append(*row.string(QStringLiteral("path")));
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(stored, expected);
}

TEST_F(IndexStoreTest, ListingsOfManyAndOfFewMatchesKeepTheOrderAndNeitherSortsAllNorScans)
{
    // Ties of date, of name but for case, and of size; missing dates; some
    // files added later than modified.
    QList<FileRecord> records;
    // 1400 rows with ties on every order: names repeat every 500 in both cases, sizes cycle mod
    // 300, every eleventh has no modified time, every fifth an added time and every fortieth is a
    // screenshot.
    for (int i = 0; i < 1400; ++i) {
        const QString folder = i % 9 == 0 ? QStringLiteral("/r/sub/") : QStringLiteral("/r/");
        const QString name = QStringLiteral("%1ile %2").arg(i % 2 ? QLatin1Char('F') : QLatin1Char('f')).arg(i % 500);
        FileRecord r = record(folder + name + QStringLiteral(" %1").arg(i), FileKinds::all()[i % 7], (i * 37) % 300,
                              i % 11 == 0 ? std::nullopt : std::optional<double>(1000 + (i * 13) % 400));
        r.name = name;
        if (i % 5 == 0)
            r.added = at(1200 + i % 7);
        r.isScreenshot = i % 40 == 0;
        records << r;
    }
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    QList<int64_t> ids;
    for (const SQLRow& row : store.db().query(QStringLiteral("SELECT id FROM files")))
        ids << *row.integer(QStringLiteral("id"));
    const QHash<int64_t, FileRecord> all = store.fileRows().files(ids);

    // Recent orders by the later of modified and added, with a missing time counted as 0.
    const auto stamp = [](const FileRecord& r) {
        const auto seconds = [](const std::optional<QDateTime>& d) { return d ? d->toMSecsSinceEpoch() : 0; };
        return std::max(seconds(r.modified), seconds(r.added));
    };
    // The order each sort is expected to give, with ties broken by id; Kind sorts by the kind's
    // string, then by name.
    const auto before = [&](FileSort sort, const FileRecord& a, const FileRecord& b) {
        const int names = a.name.compare(b.name, Qt::CaseInsensitive);
        switch (sort) {
        case FileSort::Recent:
            if (stamp(a) != stamp(b))
                return stamp(a) > stamp(b);
            break;
        case FileSort::Name:
            if (names != 0)
                return names < 0;
            break;
        case FileSort::Size:
            if (a.size != b.size)
                return a.size > b.size;
            break;
        case FileSort::Kind:
            if (a.kind != b.kind)
                return FileKinds::toString(a.kind) < FileKinds::toString(b.kind);
            if (names != 0)
                return names < 0;
            break;
        }
        return a.id < b.id;
    };

    // The folder filter matches only paths below folder plus '/', not the folder's own row.
    const auto admits = [](const FileFilter& filter, const FileRecord& r) {
        return (filter.kinds.isEmpty() || filter.kinds.contains(r.kind)) && (!filter.minSize || r.size >= *filter.minSize) &&
               (!filter.screenshotsOnly || r.isScreenshot) &&
               (!filter.folder || r.path.startsWith(*filter.folder + QLatin1Char('/')));
    };
    FileFilter broad;
    broad.kinds = {FileKind::Image, FileKind::Video, FileKind::Audio, FileKind::Document, FileKind::Archive,
                   FileKind::Other};
    FileFilter oneKind;
    oneKind.kinds = {FileKind::Audio};
    FileFilter screenshots;
    screenshots.screenshotsOnly = true;
    FileFilter folder;
    folder.folder = QStringLiteral("/r/sub");
    FileFilter large;
    large.minSize = 100;
    struct Case {
        const char* name;
        FileFilter filter;
        bool many;
    };
    // The broad, one-kind and large filters match many rows; screenshots and the sub folder match
    // few.
    for (const Case& c : {Case{"broad", broad, true}, Case{"one kind", oneKind, true},
                          Case{"large", large, true}, Case{"screenshots", screenshots, false},
                          Case{"folder", folder, false}}) {
        for (FileSort sort : FileSorts::all()) {
            SCOPED_TRACE(std::string(c.name) + " by " + FileSorts::toString(sort).toStdString());
            QList<FileRecord> expected;
            for (const FileRecord& r : all)
                if (admits(c.filter, r))
                    expected << r;
            std::sort(expected.begin(), expected.end(),
                      [&](const FileRecord& a, const FileRecord& b) { return before(sort, a, b); });
            const SQLiteDatabase::Work start = store.db().work();
            // Forty rows after skipping five, compared id by id with the expected order.
            const QList<FileRecord> listed = store.fileRows().files(c.filter, sort, 40, 5);
            const SQLiteDatabase::Work work = store.db().work() - start;
            ASSERT_EQ(listed.size(), std::min<qsizetype>(40, expected.size() - 5));
            for (qsizetype i = 0; i < listed.size(); ++i)
                EXPECT_EQ(listed[i].id, expected[i + 5].id) << i;
            // Many matches walk the order's index; a few are found through
            // the filter's own index and sorted.
            if (c.many)
                EXPECT_EQ(work.sorts, 0);
            else
                EXPECT_EQ(work.fullScanSteps, 0);
            // count agrees with the expected rows in number and in total bytes for every filter.
            EXPECT_EQ(store.fileRows().count(c.filter),
                      (FileRowStore::Count{expected.size(), [&] {
                                               int64_t bytes = 0;
                                               for (const FileRecord& r : expected)
                                                   bytes += r.size;
                                               return bytes;
                                           }()}));
        }
    }
}
