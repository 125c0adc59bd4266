// A library file that is damaged, at open or while it is in use: errors, a
// copy kept aside and a new library, never a crash.
#include "index/IndexStore.h"
#include "support/EmptyLog.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {
// Every record sits under this root, and it is the root passed with each batch to `upsert`, so the
// rows all belong to one scanned folder.
const QString kRoot = QStringLiteral("/r");

// Spreads files over seven folders by `i % 7`, so record 9 becomes /r/folder2/report-9.txt; size
// and modified time grow with `i`, so no two rows match.
FileRecord record(int i)
{
    FileRecord r;
    r.name = QStringLiteral("report-%1.txt").arg(i);
    r.path = kRoot + QStringLiteral("/folder%1/").arg(i % 7) + r.name;
    r.ext = QStringLiteral("txt");
    r.kind = FileKind::Document;
    r.size = 100 + i;
    r.modified = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
    return r;
}

// Enough files and text for the library to span a few hundred pages.
void fill(IndexStore& store, int files = 300)
{
    QList<FileRecord> records;
    for (int i = 0; i < files; ++i)
        records.append(record(i));
    // The rows go in first so that the query below finds each of them with the id the database
    // gave it.
    store.fileRows().upsert(records, kRoot, 1);
    // The phrase is 42 characters, so each file gets 2520 characters of text; over the default 300
    // files that spreads the library across many pages.
    const QString text = QStringLiteral("quarterly figures for the northern region ").repeated(60);
    for (const SQLRow& row : store.db().query(QStringLiteral("SELECT f.* FROM files f")))
        store.passages().storeText(*row.integer(QStringLiteral("id")), FileRecord::fromRow(row), text,
                                   std::nullopt);
}

// A missing file reads as an empty array, so a library with no log compares equal to a copy with
// no log.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps only the first `size` bytes. The ASSERT inside ends only this helper, so a caller goes on
// after a failed truncate.
void cutShort(const QString& path, qint64 size = 8192) { ASSERT_EQ(::truncate(qPrintable(path), size), 0); }

// Closing leaves the log as it is instead of copying it into the file.
void keepLogOnClose(IndexStore& store)
{
    store.db().keepLogOnClose();
}

// One way to damage a library: `name` also becomes the test's name, and `make` leaves a damaged
// file at `path`.
struct Damage {
    const char* name;
    std::function<void(const QString& path)> make;
};

const Damage kDamages[] = {
    {"not a database",
     [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         // 31 bytes repeated 400 times makes 12400 bytes of plain text, with no database header at
         // its start.
         file.write(QByteArray("these are notes, not a library\n").repeated(400));
     }},
    {"cut short after a clean close",
     [](const QString& path) {
         {
             IndexStore store(path);
             fill(store);
         }
         // The store is closed by the end of its scope before the cut, so the file was whole and
         // closed when it lost its tail.
         cutShort(path);
     }},
    {"cut short with its log beside it",
     [](const QString& path) {
         {
             IndexStore store(path);
             fill(store);
             // Only the last write in the log: cut short, the file has lost pages that nothing holds.
             ASSERT_TRUE(emptyLog(store.db()));
             // With the log emptied just before, this row is the only thing the log holds, and
             // keeping the log on close leaves it beside the file.
             store.fileRows().upsert({record(1000)}, kRoot, 2);
             keepLogOnClose(store);
         }
         ASSERT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
         cutShort(path);
     }},
    {"a page in the middle overwritten",
     [](const QString& path) {
         {
             IndexStore store(path);
             fill(store);
         }
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         // The file must be longer than 40 pages of 4096 bytes, so that page 20, at offset 81920,
         // lies well inside it when 0xa5 bytes overwrite it.
         ASSERT_GT(file.size(), 40 * 4096);
         file.seek(20 * 4096);
         file.write(QByteArray(4096, '\xa5'));
     }},
    {"an unreadable schema",
     [](const QString& path) {
         IndexStore store(path);
         // The schema entry for `files` is rewritten as an unfinished CREATE statement, so the
         // next open cannot parse the schema.
         store.db().exec(QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE "
                                        "files(' WHERE name = 'files'; PRAGMA writable_schema = OFF;"));
     }},
};

class LibraryDamageTest : public ::testing::TestWithParam<Damage> {};
} // namespace

TEST_P(LibraryDamageTest, IsSetAsideWithItsLogAndANewLibraryMade)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Ondrel/Library.sqlite"));
    QDir().mkpath(dir.file(QStringLiteral("Ondrel")));
    // The damaged file and its log are read before the store opens, because opening moves them
    // aside and starts a new library.
    GetParam().make(path);
    const QByteArray damaged = contents(path);
    const QByteArray log = contents(path + QStringLiteral("-wal"));

    IndexStore store(path);
    ASSERT_TRUE(store.damagedCopy().has_value());
    const QString copy = *store.damagedCopy();
    // The copy keeps the library's path, followed by ".damaged-" and whatever tells copies apart.
    EXPECT_TRUE(copy.startsWith(path + QStringLiteral(".damaged-"))) << copy.toStdString();
    EXPECT_EQ(contents(copy), damaged);
    EXPECT_EQ(contents(copy + QStringLiteral("-wal")), log);
    // Once the library is set aside, no mark of damage is left for the next open.
    EXPECT_FALSE(QFile::exists(SQLiteDatabase::damageMarkerPath(path)));

    // The new library is empty and works.
    EXPECT_EQ(store.fileRows().count(FileFilter()).files, 0);
    store.fileRows().upsert({record(1)}, kRoot, 1);
    EXPECT_EQ(store.fileRows().count(FileFilter()).files, 1);
}

// Parameter names may hold only letters, digits and underscores, so every other character is
// dropped: "cut short after a clean close" becomes "cutshortafteracleanclose".
INSTANTIATE_TEST_SUITE_P(Damages, LibraryDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST(LibraryDamage, ASoundLibraryIsKept)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Library.sqlite"));
    {
        IndexStore store(path);
        fill(store, 20);
        // The log stays beside the file, as after a crash, and the next open must still treat the
        // library as sound.
        keepLogOnClose(store); // a log left by a killed app is no damage
    }
    // Nor is a mark of damage met before, once every page checks out.
    dir.write(QStringLiteral("Library.sqlite-damaged"), QByteArray());
    IndexStore store(path);
    EXPECT_FALSE(store.damagedCopy().has_value());
    EXPECT_FALSE(QFile::exists(SQLiteDatabase::damageMarkerPath(path)));
    EXPECT_EQ(store.fileRows().count(FileFilter()).files, 20);
    // Nothing was set aside: there is no copy whose name matches the damaged-copy pattern.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files), QStringList());
}

TEST(LibraryDamage, TwoDamagedLibrariesInOneSecondAreBothKept)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Library.sqlite"));
    for (int i = 0; i < 2; ++i) {
        // Each pass appends its own number, so the two damaged files differ, and both are opened
        // within the same second; the copies must still get different names.
        dir.write(QStringLiteral("Library.sqlite"), QByteArray("not a library ").repeated(1000) + QByteArray::number(i));
        IndexStore store(path);
        EXPECT_TRUE(store.damagedCopy().has_value());
    }
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("Library.sqlite.damaged-*")}, QDir::Files);
    EXPECT_EQ(copies.size(), 2) << copies.join(QLatin1Char(' ')).toStdString();
}

// A file cut short under a running app: every read and write after it fails
// with an error, in a child process so that a signal would show as its death.
// The next open sets the file aside.
TEST(LibraryDamage, ALibraryCutShortWhileInUseFailsWithErrors)
{
    // The threadsafe style runs the child as a fresh run of the test binary, not a plain fork of
    // this process with its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Library.sqlite"));
    {
        IndexStore store(path);
        fill(store);
    }
    // The child reports on stderr and exits 0; a signal or an uncaught exception ends it
    // otherwise, and the expectation fails.
    EXPECT_EXIT(
        {
            int failures = 0;
            {
                IndexStore store(path);
                const auto attempt = [&](const std::function<void()>& step) {
                    // Only SQLiteError counts as a failure here; any other exception escapes and
                    // ends the child.
                    try {
                        step();
                    } catch (const SQLiteError&) {
                        ++failures;
                    }
                };
                // In use, with writes in its log; then most of the file and
                // the pages held in memory are lost.
                store.fileRows().files(FileFilter(), FileSort::Name, 10);
                store.fileRows().upsert({record(4000)}, kRoot, 2);
                cutShort(path);
                store.db().releaseMemory();
                attempt([&] { store.fileRows().files(FileFilter(), FileSort::Size, 1000); });
                attempt(
                    [&] { store.fullText().searchFiles(QStringLiteral("\"quarterly\""), FileFilter(), 80); });
                attempt([&] { store.fileRows().upsert({record(5000)}, kRoot, 3); });
                attempt([&] {
                    // This is the fourth attempt, and every one of the four must fail for the
                    // output to read "failures 4".
                    store.passages().storeText(1, record(1), QStringLiteral("new text"), std::nullopt);
                });
            }
            const bool marked = QFile::exists(SQLiteDatabase::damageMarkerPath(path));
            IndexStore next(path);
            std::fprintf(stderr, "failures %d, marked %d, set aside %d\n", failures, int(marked),
                         int(next.damagedCopy().has_value()));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "failures 4, marked 1, set aside 1");
}

TEST(LibraryDamage, FaultsReachTheHandlerAndStatementErrorsDoNot)
{
    // Per result code: `fault` says whether the code reaches the fault handler, and `damage`
    // whether it means the file itself is damaged.
    const struct {
        int code;
        bool fault;
        bool damage;
    } cases[] = {
        {SQLITE_CORRUPT, true, true},       {SQLITE_CORRUPT_VTAB, true, true}, {SQLITE_NOTADB, true, true},
        {SQLITE_IOERR_SHORT_READ, true, false}, {SQLITE_FULL, true, false},  {SQLITE_READONLY, true, false},
        {SQLITE_BUSY, false, false},        {SQLITE_ERROR, false, false},      {SQLITE_CONSTRAINT, false, false},
        {SQLITE_INTERRUPT, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQLiteDatabase::isFault(c.code), c.fault) << c.code;
        EXPECT_EQ(SQLiteDatabase::isDamage(c.code), c.damage) << c.code;
    }

    TempDir dir;
    const QString path = dir.file(QStringLiteral("Library.sqlite"));
    IndexStore store(path);
    fill(store, 20);
    QList<int> seen;
    store.db().setFaultHandler(&seen, [&](const SQLiteError& error) { seen.append(error.code()); });
    // A syntax error and an unbalanced full-text query both throw, but they are faults of the
    // statement, so they reach no handler and leave no mark.
    EXPECT_THROW(store.db().exec(QStringLiteral("SELEC nonsense")), SQLiteError);
    EXPECT_THROW(store.fullText().searchFiles(QStringLiteral("\"unbalanced"), FileFilter(), 10), SQLiteError);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(QFile::exists(SQLiteDatabase::damageMarkerPath(path)));

    // Overwritten in place under the open connection.
    ASSERT_TRUE(emptyLog(store.db()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The log is emptied first so that every page lives only in the file; the whole file is
        // then overwritten with 0x5a bytes.
        file.write(QByteArray(int(file.size()), '\x5a'));
    }
    // Pages still held in memory would answer the count, so they are released and the next read
    // goes to the overwritten file.
    store.db().releaseMemory();
    EXPECT_THROW(store.fileRows().count(FileFilter()), SQLiteError);
    ASSERT_FALSE(seen.isEmpty());
    // The first code the handler saw is one of damage, and that fault also writes the mark checked
    // on the next line.
    EXPECT_TRUE(SQLiteDatabase::isDamage(seen.first())) << seen.first();
    EXPECT_TRUE(QFile::exists(SQLiteDatabase::damageMarkerPath(path)));
}
