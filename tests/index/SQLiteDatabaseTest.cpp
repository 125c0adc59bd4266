/*
 * Exercises the SQLite connection wrapper, its row and value types, and the library schema
 * migration through GoogleTest cases. Most tests open their own in-memory or temporary-file
 * database, drive it through exec, run, query, scalar, each, transaction and asUnit, and compare
 * the results with SQLValue constants or sqlite_master contents. The schema tests build a library
 * at an older step with makeSchemaAt, close it, reopen it, call LibrarySchema::migrate, and check
 * that rows survive and that a second migrate changes nothing. The threading tests share one
 * connection across std::thread workers. The cancellation tests pair InterruptScope and
 * CancellationToken with an SQL function that signals a semaphore once a long statement has
 * started.
 */
#include "index/SQLiteDatabase.h"
#include "index/IndexStore.h"
#include "index/LibrarySchema.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace {
// Runs a query that should yield a single row and returns it, recording a test failure when the
// count differs; callers pass only statements that produce a row, so the first row is the one they
// check by column name or position.
SQLRow rowOf(SQLiteDatabase& db, const QString& sql, const QList<SQLValue>& binds = {})
{
    const QList<SQLRow> rows = db.query(sql, binds);
    EXPECT_EQ(rows.size(), 1);
    return rows.first();
}
} // namespace

TEST(SQLiteDatabase, OpensInMemoryWithPragmas)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    // Even a ":memory:" connection is expected to have foreign key enforcement on, read back as
    // integer 1; the cascade test near the end relies on this.
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA foreign_keys")), SQLValue::integer(1));
}

TEST(SQLiteDatabase, FileDatabaseUsesWriteAheadLog)
{
    TempDir dir;
    // Write-ahead logging needs a real file, so this case opens one under TempDir instead of
    // ":memory:".
    SQLiteDatabase db(dir.file(QStringLiteral("lib.sqlite")));
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA journal_mode")), SQLValue::text(QStringLiteral("wal")));
}

TEST(SQLiteDatabase, TheLogIsCopiedBackBesideTheConnectionWithoutItsLock)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("lib.sqlite"));
    SQLiteDatabase db(path);
    db.exec(QStringLiteral("CREATE TABLE t(v BLOB)"));
    // More pages than a commit leaves in the log before asking for a checkpoint.
    db.transaction([&] {
        // 1500 inserts of 4000 random bytes each, about 6,000,000 bytes in one commit, so the
        // commit leaves enough pages in the log to ask for a background checkpoint.
        for (int i = 0; i < 1500; ++i)
            db.run(QStringLiteral("INSERT INTO t VALUES(randomblob(4000))"));
    });
    // Holding the lock, as a long write would, the copy still happens.
    db.unbroken([&] { EXPECT_TRUE(waitUntil([&] { return db.backgroundCheckpoints() > 0; })); });
    // A file of at least 1500 * 4000 bytes shows the pages reached the main database file rather
    // than staying only in the log.
    EXPECT_GE(QFileInfo(path).size(), 1500 * 4000);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), SQLValue::integer(1500));
    // Small commits ask for none.
    TempDir other;
    // A second, separate library, so the checkpoint counter starts fresh for the small-commit
    // case.
    SQLiteDatabase small(other.file(QStringLiteral("lib.sqlite")));
    small.exec(QStringLiteral("CREATE TABLE t(v)"));
    // Fifty single-row inserts outside any transaction are fifty small commits; none leaves enough
    // in the log to request a checkpoint, so the counter stays 0.
    for (int i = 0; i < 50; ++i)
        small.run(QStringLiteral("INSERT INTO t VALUES(?)"), {SQLValue::integer(i)});
    EXPECT_EQ(small.backgroundCheckpoints(), 0);
}

TEST(SQLiteDatabase, OpeningInMissingFolderFailsWithCantOpen)
{
    TempDir dir;
    try {
        // The folder chain does not exist, so construction must throw; reaching FAIL would mean an
        // object was built anyway.
        SQLiteDatabase db(dir.file(QStringLiteral("no/such/folder/lib.sqlite")));
        FAIL() << "opened";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.code(), SQLITE_CANTOPEN);
        // The description puts the numeric result code in front of the engine's message, so its
        // prefix carries the same code that code() returns.
        EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("SQLite error 14: "))) << error.what();
    }
}

TEST(SQLiteDatabase, ExecOfInvalidSQLShowsCodeAndMessage)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    try {
        // The misspelled keyword makes preparation fail; the exact expected text pins the "SQLite
        // error <code>: <message>" format for a plain SQLITE_ERROR.
        db.exec(QStringLiteral("SELEC nonsense"));
        FAIL();
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.code(), SQLITE_ERROR);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("SQLite error 1: near \"SELEC\": syntax error"));
    }
}

TEST(SQLiteDatabase, ValuesRoundTripByStorageClass)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t(v)"));
    // One value per storage class: the text has a character outside the 16-bit range to test
    // UTF-16 and UTF-8 conversion, and the blob starts with a NUL byte, so it must be copied by
    // length and not as a C string.
    const QList<SQLValue> values{SQLValue::integer(-7), SQLValue::real(2.5), SQLValue::text(QStringLiteral("é😀")),
                                 SQLValue::blob(QByteArray("\0\1", 2)), SQLValue::null()};
    for (const SQLValue& v : values)
        db.run(QStringLiteral("INSERT INTO t(v) VALUES(?)"), {v});
    const QList<SQLRow> rows = db.query(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
    ASSERT_EQ(rows.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(rows[i].values().first(), values[i]) << i;
}

TEST(SQLiteDatabase, EmptyBlobIsBlobNotNull)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t(v)"));
    // An empty QByteArray has to bind as a zero-length blob; binding it as NULL would make typeof
    // report "null" and the read-back comparison fail.
    db.run(QStringLiteral("INSERT INTO t(v) VALUES(?)"), {SQLValue::blob(QByteArray())});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT typeof(v) FROM t")), SQLValue::text(QStringLiteral("blob")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")), SQLValue::blob(QByteArray()));
}

TEST(SQLiteDatabase, TextEndsAtNulAndInvalidUTF8IsReplaced)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t(v)"));
    // Text is expected to end at an embedded NUL: "ab", NUL, "cd" is stored and read back as just
    // "ab".
    db.run(QStringLiteral("INSERT INTO t(v) VALUES(?)"), {SQLValue::text(QStringLiteral("ab") + QChar(0) + "cd")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")), SQLValue::text(QStringLiteral("ab")));
    // Casting bytes to TEXT stores text whose middle byte is not valid UTF-8; the expected value
    // shows that byte read back as U+FFFD while the letters around it survive.
    db.exec(QStringLiteral("DELETE FROM t; INSERT INTO t(v) VALUES(CAST(x'61ff62' AS TEXT))"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")), SQLValue::text(QStringLiteral("a\uFFFDb")));
}

TEST(SQLiteDatabase, RunReturnsChangesAndToleratesRows)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t(v); INSERT INTO t VALUES(1),(1),(2)"));
    // run returns the number of rows changed: two rows hold v = 1, so the UPDATE reports 2.
    EXPECT_EQ(db.run(QStringLiteral("UPDATE t SET v = 3 WHERE v = ?"), {SQLValue::integer(1)}), 2);
    // A SELECT passed to run is stepped through its rows without error; the 2 returned is the
    // change count left by the earlier UPDATE, since a SELECT changes no rows.
    EXPECT_EQ(db.run(QStringLiteral("SELECT * FROM t")), 2);
}

TEST(SQLiteDatabase, QueryColumnsAndScalar)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    // An empty result is an empty list from query and NULL from scalar, not an error.
    EXPECT_TRUE(db.query(QStringLiteral("SELECT 1 AS a WHERE 0")).isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 1 WHERE 0")), SQLValue::null());
    // With two columns both named "a", lookup by name resolves to the later one, so integer("a")
    // gives 2; an unknown name gives nullopt rather than throwing.
    const SQLRow row = rowOf(db, QStringLiteral("SELECT 1 AS a, 2 AS a"));
    EXPECT_EQ(row.integer(QStringLiteral("a")), 2);
    EXPECT_EQ(row.integer(QStringLiteral("missing")), std::nullopt);
}

TEST(SQLiteDatabase, BindingMoreValuesThanParametersFails)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    // More bound values than parameters throws, while fewer values leave the remaining parameters
    // NULL, as the scalar read below shows.
    EXPECT_THROW(db.run(QStringLiteral("SELECT ?"), {SQLValue::integer(1), SQLValue::integer(2)}), SQLiteError);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ?"), {}), SQLValue::null()); // parameters beyond the list are NULL
}

TEST(SQLRow, TypedAccessorsFollowTheConversionTable)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    // One conversion case: SQL yielding a single column v, and what integer("v") should return for
    // it.
    struct Case {
        const char* sql;
        std::optional<int64_t> integer;
    };
    // Text converts only when it is a whole decimal integer with an optional sign ('+42' gives 42;
    // '', '-', '4.5', '12a' and ' 1' give nullopt); reals truncate toward zero (3.9 gives 3, -3.9
    // gives -3); '9223372036854775808' is one past INT64_MAX and is refused while its negative
    // fits as INT64_MIN; 1e300 is out of range; blobs and NULL give nullopt.
    const Case cases[] = {
        {"SELECT '+42' AS v", 42},  {"SELECT '-7' AS v", -7},   {"SELECT '' AS v", std::nullopt},
        {"SELECT '-' AS v", std::nullopt}, {"SELECT '4.5' AS v", std::nullopt}, {"SELECT '12a' AS v", std::nullopt},
        {"SELECT ' 1' AS v", std::nullopt}, {"SELECT 3.9 AS v", 3},     {"SELECT -3.9 AS v", -3},
        {"SELECT '9223372036854775808' AS v", std::nullopt}, {"SELECT '-9223372036854775808' AS v", INT64_MIN},
        {"SELECT 1e300 AS v", std::nullopt}, {"SELECT x'01' AS v", std::nullopt}, {"SELECT NULL AS v", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowOf(db, QString::fromUtf8(c.sql)).integer(QStringLiteral("v")), c.integer) << c.sql;

    // A non-finite double never reaches a cast.
    const SQLRow inf = rowOf(db, QStringLiteral("SELECT ? AS v"),
                             {SQLValue::real(std::numeric_limits<double>::infinity())});
    EXPECT_EQ(inf.integer(QStringLiteral("v")), std::nullopt);
    EXPECT_EQ(inf.date(QStringLiteral("v")), std::nullopt);

    // date reads a number as seconds since the Unix epoch in UTC: 0 is the epoch itself, and 1.5
    // becomes 1500 milliseconds.
    EXPECT_EQ(rowOf(db, QStringLiteral("SELECT 0 AS v")).date(QStringLiteral("v")),
              QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(rowOf(db, QStringLiteral("SELECT 1.5 AS v")).date(QStringLiteral("v"))->toMSecsSinceEpoch(), 1500);
    // Text, even a numeric string like '0', is not accepted as a date, and string refuses blobs
    // and NULL but formats an integer, so 12 reads as "12".
    EXPECT_EQ(rowOf(db, QStringLiteral("SELECT '0' AS v")).date(QStringLiteral("v")), std::nullopt);
    EXPECT_EQ(rowOf(db, QStringLiteral("SELECT x'00' AS v")).string(QStringLiteral("v")), std::nullopt);
    EXPECT_EQ(rowOf(db, QStringLiteral("SELECT NULL AS v")).string(QStringLiteral("v")), std::nullopt);
    EXPECT_EQ(rowOf(db, QStringLiteral("SELECT 12 AS v")).string(QStringLiteral("v")), QStringLiteral("12"));
    // real does not parse text that is not a number: 'x' gives nullopt.
    EXPECT_EQ(rowOf(db, QStringLiteral("SELECT 'x' AS v")).real(QStringLiteral("v")), std::nullopt);
}

// A row read in place gives what the same row copied gives, column by column,
// and copies nothing while it is stepped through.
TEST(SQLiteDatabase, RowsReadInPlaceReadAsCopiedRowsDo)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    // Literals covering each storage class and the awkward conversions from the table above; each
    // is read once by copying and once in place.
    const char* const values[] = {"42",  "-3.9", "1.5",   "'+42'", "'12a'", "'4.5'",        "''",
                                  "'é'", "NULL", "x'01'", "1e300", "'-9223372036854775808'"};
    for (const char* value : values) {
        const QString sql = QStringLiteral("SELECT %1 AS v").arg(QString::fromUtf8(value));
        const SQLRow copied = rowOf(db, sql);
        // A Cached statement built from the same SQL text; each steps it and hands the callback a
        // RowReader over the current row.
        const SQLiteDatabase::Cached statement(sql);
        int rows = 0;
        // A snapshot of the work counters before the call, so subtracting it afterwards counts
        // only what each did.
        const SQLiteDatabase::Work before = db.work();
        db.each(statement, {}, [&](const SQLiteDatabase::RowReader& row) {
            ++rows;
            EXPECT_EQ(row.integer(0), copied.integerAt(0)) << value;
            EXPECT_EQ(row.real(0), copied.realAt(0)) << value;
            EXPECT_EQ(row.string(0), copied.stringAt(0)) << value;
            EXPECT_EQ(row.isText(0), copied.valueAt(0)->isText()) << value;
            // For text columns the raw UTF-8 bytes, decoded, must equal the string accessor's
            // result; for other columns both sides compare as an empty QString.
            EXPECT_EQ(row.isText(0) ? QString::fromUtf8(row.utf8(0)) : QString(),
                      row.isText(0) ? copied.stringAt(0).value_or(QString()) : QString())
                << value;
        });
        EXPECT_EQ(rows, 1) << value;
        // Reading in place must add nothing to valuesCopied, unlike the rowOf call just above.
        EXPECT_EQ((db.work() - before).valuesCopied, 0) << value;
    }
    // Only the rowOf calls copied values, one each for the twelve literals, so the total equals
    // the array's size.
    EXPECT_EQ(db.work().valuesCopied, int64_t(std::size(values)));
    // A failing step fails the call, as a query fails.
    EXPECT_THROW(db.each(SQLiteDatabase::Cached(QStringLiteral("SELECT * FROM nowhere")), {},
                         [](const SQLiteDatabase::RowReader&) {}),
                 SQLiteError);
}

TEST(SQLValue, EqualityAndHash)
{
    // Values of different classes never compare equal, even when numerically the same.
    EXPECT_NE(SQLValue::integer(1), SQLValue::real(1.0));
    // NaN is unequal to itself as in IEEE arithmetic, while NULL equals NULL, unlike in SQL
    // comparisons.
    EXPECT_NE(SQLValue::real(std::nan("")), SQLValue::real(std::nan("")));
    EXPECT_EQ(SQLValue::null(), SQLValue::null());
    // Negative and positive zero compare equal and also hash equally, so they fall into the same
    // bucket of a hashed container.
    EXPECT_EQ(SQLValue::real(-0.0), SQLValue::real(0.0));
    EXPECT_EQ(qHash(SQLValue::real(-0.0)), qHash(SQLValue::real(0.0)));
}

TEST(SQLiteDatabase, TransactionRollsBackOnFailureAndRefusesNesting)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t(v)"));
    // The second statement fails on a missing table; the exception leaves transaction and the
    // first insert is rolled back, so the count stays 0.
    EXPECT_THROW(db.transaction([&] {
        db.run(QStringLiteral("INSERT INTO t VALUES(1)"));
        db.run(QStringLiteral("INSERT INTO nowhere VALUES(1)"));
    }),
                 SQLiteError);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), SQLValue::integer(0));

    // Opening a transaction inside another throws SQLiteError, and the outer one then rolls back
    // too, undoing its own insert.
    EXPECT_THROW(db.transaction([&] {
        db.run(QStringLiteral("INSERT INTO t VALUES(1)"));
        db.transaction([&] { db.run(QStringLiteral("INSERT INTO t VALUES(2)")); });
    }),
                 SQLiteError);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), SQLValue::integer(0));
    // transaction hands back the callback's result, here the change count 1 from run.
    EXPECT_EQ(db.transaction([&] { return db.run(QStringLiteral("INSERT INTO t VALUES(3)")); }), 1);
}

TEST(SQLiteDatabase, AsUnitJoinsTheOpenTransactionOrOpensItsOwn)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t(v UNIQUE)"));
    // Inserts the same value twice, so the UNIQUE column makes the second insert fail.
    const auto insertTwice = [&](int v) {
        db.asUnit([&] {
            db.run(QStringLiteral("INSERT INTO t VALUES(?)"), {SQLValue::integer(v)});
            db.run(QStringLiteral("INSERT INTO t VALUES(?)"), {SQLValue::integer(v)});
        });
    };
    // Alone, the second insert's failure takes the first one back with it.
    EXPECT_THROW(insertTwice(1), SQLiteError);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), SQLValue::integer(0));
    // Inside a transaction it opens none of its own and is undone with it.
    EXPECT_THROW(db.transaction([&] {
        db.asUnit([&] { db.run(QStringLiteral("INSERT INTO t VALUES(2)")); });
        db.run(QStringLiteral("INSERT INTO nowhere VALUES(1)"));
    }),
                 SQLiteError);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), SQLValue::integer(0));
    // When the outer transaction commits, asUnit's work commits with it, leaving the single row 3.
    db.transaction([&] { db.asUnit([&] { db.run(QStringLiteral("INSERT INTO t VALUES(3)")); }); });
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")), SQLValue::integer(3));
}

TEST(SQLiteDatabase, CachedStatementsAreResetUnboundAndOutliveSchemaChanges)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t(a UNIQUE, b)"));
    // Static Cached objects hold only the SQL text here; the same object is reused for every call
    // below and comes back reset and unbound each time.
    static const SQLiteDatabase::Cached insert(QStringLiteral("INSERT INTO t VALUES(?, ?)"));
    static const SQLiteDatabase::Cached read(QStringLiteral("SELECT * FROM t ORDER BY a"));

    EXPECT_EQ(db.run(insert, {SQLValue::integer(1), SQLValue::text(QStringLiteral("one"))}), 1);
    // Values of the last use are not left bound: a parameter left out is NULL.
    db.run(insert, {SQLValue::integer(2)});
    EXPECT_EQ(rowOf(db, QStringLiteral("SELECT b FROM t WHERE a = 2")).value(QStringLiteral("b"))->isNull(), true);
    // A failure leaves the statement as usable as before.
    EXPECT_THROW(db.run(insert, {SQLValue::integer(1)}), SQLiteError);
    db.run(insert, {SQLValue::integer(3), SQLValue::text(QStringLiteral("three"))});
    EXPECT_EQ(db.query(read).size(), 3);

    // Stepped once and put back reset, it holds no read open: the table can go.
    db.run(read);
    db.exec(QStringLiteral("DROP TABLE t"));
    EXPECT_THROW(db.query(read), SQLiteError);
    // The same text over a new table of another shape reads the new table.
    db.exec(QStringLiteral("CREATE TABLE t(a UNIQUE, b, c); INSERT INTO t VALUES(7, 'x', 'y')"));
    const QList<SQLRow> rows = db.query(read);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().string(QStringLiteral("c")), QStringLiteral("y"));
}

TEST(SQLiteDatabase, WorkCountsFullScansAndSortsNotIndexLookups)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    // 500 rows with an index on a, and b taking values 0 to 6 with no index, so the two queries
    // below differ only in whether an index serves them.
    db.exec(QStringLiteral("CREATE TABLE t(a, b); CREATE INDEX t_a ON t(a);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                           "INSERT INTO t SELECT i, i % 7 FROM n;"));
    const SQLiteDatabase::Work start = db.work();
    // A range on the indexed column ordered by that same column is answered from the index: no
    // full-scan steps and no sort.
    db.query(QStringLiteral("SELECT * FROM t WHERE a >= 10 AND a < 20 ORDER BY a"));
    const SQLiteDatabase::Work lookup = db.work() - start;
    EXPECT_EQ(lookup.fullScanSteps, 0);
    EXPECT_EQ(lookup.sorts, 0);

    // Ordering by the unindexed b forces a scan of every row and one sort; the difference is
    // measured from start, which includes the lookup's zero counts.
    db.query(QStringLiteral("SELECT * FROM t ORDER BY b"));
    const SQLiteDatabase::Work scan = db.work() - start;
    EXPECT_GE(scan.fullScanSteps, 499);
    EXPECT_EQ(scan.sorts, 1);
}

TEST(SQLiteDatabase, KnowsThePathItWasOpenedWith)
{
    TempDir dir;
    // path returns the string passed to the constructor unchanged, including the special
    // ":memory:" name.
    EXPECT_EQ(SQLiteDatabase(dir.file(QStringLiteral("lib.sqlite"))).path(), dir.file(QStringLiteral("lib.sqlite")));
    EXPECT_EQ(SQLiteDatabase(QStringLiteral(":memory:")).path(), QStringLiteral(":memory:"));
}

TEST(SQLiteDatabase, LockedByAnotherProcessFailsAfterBusyTimeout)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("lib.sqlite"));
    SQLiteDatabase db(path);
    // migrate creates the files table that the later DELETE writes to.
    LibrarySchema::migrate(db);
    // Another process holds the write lock for longer than our 5 s busy timeout.
    QProcess other;
    // The sqlite3 command-line shell acts as a second process on the same file; BEGIN IMMEDIATE
    // takes the write lock, and the SELECT prints a line only once that lock is held.
    other.start(QStringLiteral("sqlite3"), {path});
    other.write("BEGIN IMMEDIATE;\nSELECT 'locked';\n");
    // The wait also ends if the process exits, so a shell that failed to start fails the next
    // assertion instead of blocking the test.
    ASSERT_TRUE(waitUntil([&] { return other.canReadLine() || other.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(other.canReadLine());
    try {
        // The write has to wait for the other process's lock until the busy timeout ends, then
        // fail with SQLITE_BUSY.
        db.transaction([&] { db.run(QStringLiteral("DELETE FROM files")); });
        FAIL() << "wrote through another process's lock";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.code(), SQLITE_BUSY);
    }
    // Releasing the lock and quitting the shell, then waiting for it to exit, lets the same write
    // go through.
    other.write("ROLLBACK;\n.quit\n");
    waitForEnd(other);
    db.transaction([&] { db.run(QStringLiteral("DELETE FROM files")); });
}

namespace {
// The schema as an older version of the app left it, at `version` (1 to 6).
void makeSchemaAt(SQLiteDatabase& db, int version)
{
    // Runs the migration steps from version 0 up to `version` in one transaction, leaving a file
    // stopped at that step for a later migrate to finish.
    db.transaction([&] { LibrarySchema::runSteps(db, 0, version); });
}
} // namespace

TEST(LibrarySchema, NewFileGetsEveryObjectAndTheCurrentVersion)
{
    TempDir dir;
    SQLiteDatabase db(dir.file(QStringLiteral("lib.sqlite")));
    // A new, empty file is expected to go straight to currentVersion with every table and index
    // listed below.
    LibrarySchema::migrate(db);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    QStringList tables;
    // Shadow tables of the two full-text tables, named with the passages_ and passage_titles_
    // prefixes, are left out of the list.
    for (const SQLRow& row : db.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'passages_%' "
             "AND name NOT LIKE 'passage_titles_%' ORDER BY name")))
        tables << *row.string(QStringLiteral("name"));
    EXPECT_EQ(tables, (QStringList{"files", "live_answers", "meetings", "passage_titles", "passages", "roots_leaving",
                                   "segments"}));
    QStringList indexes;
    // Indexes with NULL sql are the automatic ones behind UNIQUE and PRIMARY KEY constraints, so
    // only explicitly created indexes are listed.
    for (const SQLRow& row : db.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name")))
        indexes << *row.string(QStringLiteral("name"));
    EXPECT_EQ(indexes, (QStringList{"files_compared", "files_ext", "files_kind", "files_kind_name", "files_kind_size",
                                    "files_modified", "files_name", "files_recent", "files_root", "files_screenshot",
                                    "files_size", "files_source", "files_text_queue", "live_answers_meeting",
                                    "meetings_started", "passages_owner", "passages_owner_of", "segments_meeting"}));
}

TEST(LibrarySchema, CompletesVersionZeroAndSkipsLaterVersions)
{
    TempDir dir;
    {
        SQLiteDatabase db(dir.file(QStringLiteral("zero.sqlite")));
        // A meetings table created by hand with user_version still 0 stands for a library from
        // before versioning; migrate must complete it in place and keep its row.
        db.exec(QStringLiteral("CREATE TABLE meetings(id TEXT PRIMARY KEY, title TEXT NOT NULL, started REAL NOT "
                               "NULL, ended REAL, user_notes TEXT NOT NULL DEFAULT '', enhanced_json TEXT, "
                               "enhanced_at REAL, locale TEXT); INSERT INTO meetings(id, title, started) "
                               "VALUES('m', 'Kept', 1)"));
        LibrarySchema::migrate(db);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")),
                  SQLValue::integer(LibrarySchema::currentVersion));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT title FROM meetings")), SQLValue::text(QStringLiteral("Kept")));
    }
    SQLiteDatabase six(dir.file(QStringLiteral("six.sqlite")));
    // A user_version above currentVersion marks a file from a newer build; migrate must leave it
    // alone, so the empty file stays without any objects.
    six.exec(QStringLiteral("PRAGMA user_version = %1").arg(LibrarySchema::currentVersion + 1));
    LibrarySchema::migrate(six);
    EXPECT_EQ(six.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")), SQLValue::integer(0));
}

TEST(LibrarySchema, VersionOneGainsTheTextQueueIndexAndKeepsItsRows)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("one.sqlite"));
    {
        SQLiteDatabase db(path);
        makeSchemaAt(db, 1);
        db.exec(QStringLiteral("INSERT INTO files(path, root, name, ext, kind, size) "
                               "VALUES('/r/a.pdf', '/r', 'a.pdf', 'pdf', 'document', 1)"));
    }
    SQLiteDatabase db(path);
    LibrarySchema::migrate(db);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'files_text_queue'")),
              SQLValue::integer(1));
    // files_text_state must not exist after migrating, while files_text_queue must.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'files_text_state'")),
              SQLValue::integer(0));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT path FROM files")), SQLValue::text(QStringLiteral("/r/a.pdf")));
}

TEST(LibrarySchema, ALibraryWithoutTheListingIndexesGainsThemAndKeepsItsRows)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("two.sqlite"));
    {
        SQLiteDatabase db(path);
        makeSchemaAt(db, 2);
        db.exec(QStringLiteral("INSERT INTO files(path, root, name, ext, kind, size) "
                               "VALUES('/r/a.pdf', '/r', 'a.pdf', 'pdf', 'document', 1)"));
        // Confirms the version-2 file really lacks the listing indexes before migrating.
        ASSERT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'files_recent'")),
                  SQLValue::integer(0));
    }
    SQLiteDatabase db(path);
    LibrarySchema::migrate(db);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    // All six listing indexes exist after migrate, and the file's row is still there.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('files_recent', "
                                       "'files_name', 'files_kind_name', 'files_kind_size', 'files_screenshot', "
                                       "'files_ext')")),
              SQLValue::integer(6));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT path FROM files")), SQLValue::text(QStringLiteral("/r/a.pdf")));
}

TEST(LibrarySchema, ALibraryOfEachVersionGainsTheIndexARescanComparesThroughAndKeepsItsRows)
{
    for (int version = 1; version <= LibrarySchema::currentVersion; ++version) {
        SCOPED_TRACE(version);
        TempDir dir;
        const QString path = dir.file(QStringLiteral("old.sqlite"));
        {
            SQLiteDatabase db(path);
            // Below currentVersion the file is built at that step; at currentVersion it is fully
            // migrated and then files_compared is dropped, so migrate must restore the index even
            // when no step is owed.
            if (version < LibrarySchema::currentVersion) {
                makeSchemaAt(db, version);
            } else {
                LibrarySchema::migrate(db);
                db.exec(QStringLiteral("DROP INDEX files_compared"));
            }
            db.exec(QStringLiteral("INSERT INTO files(path, root, name, ext, kind, size) "
                                   "VALUES('/r/a.pdf', '/r', 'a.pdf', 'pdf', 'document', 1)"));
        }
        SQLiteDatabase db(path);
        LibrarySchema::migrate(db);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'files_compared'")),
                  SQLValue::integer(1));
        // INDEXED BY makes the query fail if files_compared is missing or cannot serve a lookup by
        // path, so a returned size of 1 proves the index exists and is usable.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT size FROM files INDEXED BY files_compared WHERE path = "
                                           "'/r/a.pdf'")),
                  SQLValue::integer(1));
    }
}

TEST(LibrarySchema, VersionTwoKeepsItsPassagesAndGainsTheirTitlesAndPrefixes)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("two.sqlite"));
    // Reads every passage column with its rowid in rowid order, so rows can be compared before and
    // after migrating.
    const auto passages = [](SQLiteDatabase& db) {
        QList<QList<SQLValue>> rows;
        for (const SQLRow& row : db.query(
                 QStringLiteral("SELECT rowid, title, body, owner_type, owner_id, ord FROM passages ORDER BY rowid")))
            rows.append(row.values());
        return rows;
    };
    QList<QList<SQLValue>> before;
    {
        SQLiteDatabase db(path);
        makeSchemaAt(db, 2);
        // As version 2 wrote them: the title on each owner's first passage only.
        db.exec(QStringLiteral(
            "INSERT INTO files(id, path, root, name, ext, kind, size) "
            "VALUES(7, '/r/Taxes/invoice march.pdf', '/r', 'invoice march.pdf', 'pdf', 'document', 1);"
            "INSERT INTO passages(title, body, owner_type, owner_id, ord) "
            "VALUES('invoice march.pdf invoice march Taxes', 'paid in full', 'file', '7', 0);"
            "INSERT INTO passages(title, body, owner_type, owner_id, ord) VALUES('', 'second page', 'file', '7', 1);"
            "INSERT INTO passages(title, body, owner_type, owner_id, ord) VALUES('Budget review', 'numbers', 'note', 'm', 0);"
            "DELETE FROM passages WHERE rowid = 1;"
            "INSERT INTO passages(title, body, owner_type, owner_id, ord) "
            "VALUES('invoice march.pdf invoice march Taxes', 'paid in full', 'file', '7', 0);"));
        before = passages(db);
        ASSERT_EQ(before.size(), 3);
    }
    {
        SQLiteDatabase db(path);
        LibrarySchema::migrate(db);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")),
                  SQLValue::integer(LibrarySchema::currentVersion));
        // The same rows under the same row ids, so the newest stay last.
        EXPECT_EQ(passages(db), before);
        QList<std::pair<int64_t, QString>> titles;
        for (const SQLRow& row : db.query(QStringLiteral("SELECT rowid AS id, title FROM passage_titles ORDER BY rowid")))
            titles.append({*row.integer(QStringLiteral("id")), *row.string(QStringLiteral("title"))});
        // Only passages with a non-empty title get a passage_titles row, under the passage's
        // rowid: 3 for the note and 4 for the file, with nothing for rowid 2.
        EXPECT_EQ(titles, (QList<std::pair<int64_t, QString>>{{3, QStringLiteral("Budget review")},
                                                               {4, QStringLiteral("invoice march.pdf invoice march Taxes")}}));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'passages_owner'")),
                  SQLValue::integer(1));
        // No tables with the passages_v3 prefix remain after migrating.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'passages_v3%'")),
                  SQLValue::integer(0));
        // A second migrate on the upgraded file must leave the passages exactly as they were.
        LibrarySchema::migrate(db);
        EXPECT_EQ(passages(db), before);
    }
    IndexStore store(path);
    // A prefix query, two body words, and a folder word in another case each have to find only
    // file 7 through the migrated tables.
    for (const QString& match : {QStringLiteral("\"inv\"*"), QStringLiteral("\"paid\" AND \"full\""),
                                 QStringLiteral("\"taxes\"")}) {
        const QList<FileHit> hits = store.fullText().searchFiles(match, FileFilter(), 10);
        ASSERT_EQ(hits.size(), 1) << match.toStdString();
        EXPECT_EQ(hits.first().file.id, 7);
    }
    // Replacing an owner's passages replaces its title too.
    store.passages().replacePassages(QStringLiteral("note"), QStringLiteral("m"),
                                     QStringLiteral("Budget plan"), {QStringLiteral("x")});
    EXPECT_EQ(store.db().scalar(QStringLiteral("SELECT group_concat(title, '|') FROM passage_titles WHERE "
                                               "passage_titles MATCH 'budget'")),
              SQLValue::text(QStringLiteral("Budget plan")));
    // Deleting file 7's passages also removes its title, leaving only the note's, so the count is
    // 1.
    store.passages().deletePassages(QStringLiteral("file"), QStringLiteral("7"));
    EXPECT_EQ(store.db().scalar(QStringLiteral("SELECT COUNT(*) FROM passage_titles")), SQLValue::integer(1));
}

TEST(LibrarySchema, TheFullTextIndexesOfANewOrAnOlderLibraryAreNotMergedByTheirWrites)
{
    TempDir dir;
    const QString older = dir.file(QStringLiteral("three.sqlite"));
    {
        SQLiteDatabase db(older);
        makeSchemaAt(db, 3);
        ASSERT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")), SQLValue::integer(3));
        db.exec(QStringLiteral("INSERT INTO passages(title, body, owner_type, owner_id, ord) "
                               "VALUES('Budget review', 'numbers', 'note', 'm', 0)"));
    }
    // The same checks run on a brand-new file and on the version-3 file once each is migrated.
    for (const QString& path : {dir.file(QStringLiteral("new.sqlite")), older}) {
        SQLiteDatabase db(path);
        LibrarySchema::migrate(db);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")),
                  SQLValue::integer(LibrarySchema::currentVersion));
        // Each full-text table's _config shadow table must have automerge set to 0 once migrated.
        for (const QString& table : {QStringLiteral("passages"), QStringLiteral("passage_titles")})
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM %1_config WHERE k = 'automerge'").arg(table)),
                      SQLValue::integer(0))
                << path.toStdString() << " " << table.toStdString();
    }
    SQLiteDatabase db(older);
    // Reopened without migrating again, the older file still answers a full-text match on its
    // passage.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT body FROM passages WHERE passages MATCH 'numbers'")),
              SQLValue::text(QStringLiteral("numbers")));
}

TEST(LibrarySchema, VersionFourKeepsItsMeetingsWithNothingOwedAndCanMarkThem)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("four.sqlite"));
    {
        SQLiteDatabase db(path);
        makeSchemaAt(db, 4);
        ASSERT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")), SQLValue::integer(4));
        db.exec(QStringLiteral("INSERT INTO meetings(id, title, started) VALUES('m', 'Kept', 1)"));
    }
    SQLiteDatabase db(path);
    LibrarySchema::migrate(db);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    const QList<SQLRow> rows = db.query(QStringLiteral("SELECT * FROM meetings"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().string(QStringLiteral("title")), QStringLiteral("Kept"));
    // value returns a pointer that is null when the column does not exist, so this assertion
    // checks the column was added before its NULL is inspected.
    const SQLValue* since = rows.first().value(QStringLiteral("recording_since"));
    ASSERT_TRUE(since);
    EXPECT_TRUE(since->isNull()) << "no recording under way";
    EXPECT_EQ(rows.first().integer(QStringLiteral("write_up_owed")), 0) << "no notes owed";
    // Values set after the first migrate must survive a second one: 2 + 1 reads back as the real
    // 3, so the added columns are not reset.
    db.run(QStringLiteral("UPDATE meetings SET recording_since = 2, write_up_owed = 1"));
    LibrarySchema::migrate(db);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT recording_since + write_up_owed FROM meetings")), SQLValue::real(3))
        << "migrated once, kept since";
}

TEST(LibrarySchema, VersionFiveKeepsWhatItsMeetingsOweWithNoWriteUpFailed)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("five.sqlite"));
    {
        SQLiteDatabase db(path);
        makeSchemaAt(db, 5);
        ASSERT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")), SQLValue::integer(5));
        // A version-5 meeting that still owes its write-up, kept as owed while the
        // failure-tracking columns are added.
        db.exec(QStringLiteral("INSERT INTO meetings(id, title, started, ended, write_up_owed) "
                               "VALUES('m', 'Kept', 1, 2, 1)"));
    }
    SQLiteDatabase db(path);
    LibrarySchema::migrate(db);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    const QList<SQLRow> rows = db.query(QStringLiteral("SELECT * FROM meetings"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().string(QStringLiteral("title")), QStringLiteral("Kept"));
    EXPECT_EQ(rows.first().integer(QStringLiteral("write_up_owed")), 1) << "still owed";
    EXPECT_EQ(rows.first().integer(QStringLiteral("write_up_failures")), 0);
    // Both added columns exist and start NULL.
    for (const char* column : {"write_up_failure", "write_up_failed_at"}) {
        const SQLValue* value = rows.first().value(QLatin1String(column));
        ASSERT_TRUE(value) << column;
        EXPECT_TRUE(value->isNull()) << column;
    }
    // A failure count set after migrating must survive a second migrate.
    db.run(QStringLiteral("UPDATE meetings SET write_up_failures = 2"));
    LibrarySchema::migrate(db);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT write_up_failures FROM meetings")), SQLValue::integer(2))
        << "migrated once, kept since";
}

TEST(LibrarySchema, VersionSixGainsTheRootInTheKindAndSizeIndexAndKeepsItsRows)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("six.sqlite"));
    // Lists the key columns of files_kind_size in index order.
    const auto columns = [](SQLiteDatabase& db) {
        QStringList names;
        for (const SQLRow& row : db.query(QStringLiteral("SELECT name FROM pragma_index_info('files_kind_size')")))
            names << row.string(QStringLiteral("name")).value_or(QString());
        return names;
    };
    {
        SQLiteDatabase db(path);
        makeSchemaAt(db, 6);
        // The listing indexes as version 6 had them.
        db.exec(QStringLiteral(
            "CREATE INDEX files_recent ON files(MAX(COALESCE(modified, 0), COALESCE(added, 0)) DESC);"
            "CREATE INDEX files_name ON files(name COLLATE NOCASE);"
            "CREATE INDEX files_kind_name ON files(kind, name COLLATE NOCASE);"
            "CREATE INDEX files_kind_size ON files(kind, size DESC);"
            "CREATE INDEX files_screenshot ON files(is_screenshot, size);"
            "CREATE INDEX files_ext ON files(ext);"
            "INSERT INTO files(path, root, name, ext, kind, size) VALUES"
            "('/r/a.pdf', '/r', 'a.pdf', 'pdf', 'document', 1), ('/s/b.png', '/s', 'b.png', 'png', 'image', 2);"
            "INSERT INTO meetings(id, title, started) VALUES('m', 'Kept', 1)"));
        ASSERT_EQ(columns(db), (QStringList{"kind", "size"}));
    }
    SQLiteDatabase db(path);
    LibrarySchema::migrate(db);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")), SQLValue::integer(LibrarySchema::currentVersion));
    // Migrating adds root as the index's third key column while keeping both files and the
    // meeting.
    EXPECT_EQ(columns(db), (QStringList{"kind", "size", "root"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(path || ' ' || root, ',') FROM "
                                       "(SELECT path, root FROM files ORDER BY path)")),
              SQLValue::text(QStringLiteral("/r/a.pdf /r,/s/b.png /s")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT title FROM meetings")), SQLValue::text(QStringLiteral("Kept")));
    // The counts of a kind without the rows of a root read that index alone.
    QStringList plan;
    // With kind, size and root all in the index, grouping by kind while excluding a root can be
    // answered from the index without reading table rows, which the plan reports as a covering
    // index.
    for (const SQLRow& row : db.query(QStringLiteral(
             "EXPLAIN QUERY PLAN SELECT kind, COUNT(*), SUM(size) FROM files WHERE root != '/s' GROUP BY kind")))
        plan << row.string(QStringLiteral("detail")).value_or(QString());
    EXPECT_TRUE(plan.join(QLatin1Char(' ')).contains(QStringLiteral("COVERING INDEX files_kind_size")))
        << plan.join(QLatin1Char(' ')).toStdString();
    // Running migrate again must leave the rebuilt index and the rows as they are.
    LibrarySchema::migrate(db);
    EXPECT_EQ(columns(db), (QStringList{"kind", "size", "root"})) << "migrated once, kept since";
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM files")), SQLValue::integer(2));
}

TEST(LibrarySchema, FailedInstallLeavesVersionZero)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    // A view named like one of the script's indexes makes the script fail midway.
    db.exec(QStringLiteral("CREATE VIEW files_size AS SELECT 1"));
    // migrate must throw and roll back everything it had created, leaving user_version at 0 and no
    // files table.
    EXPECT_THROW(LibrarySchema::migrate(db), SQLiteError);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")), SQLValue::integer(0));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'files'")),
              SQLValue::integer(0));
}

TEST(LibrarySchema, DeletingMeetingCascadesAndStemmingWorks)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    LibrarySchema::migrate(db);
    // One meeting with a segment, a live answer and a note passage, then the meeting is deleted in
    // the same batch.
    db.exec(QStringLiteral("INSERT INTO meetings(id, title, started) VALUES('m', 'T', 0);"
                           "INSERT INTO segments(meeting_id, speaker, start, end, text) VALUES('m', 'me', 0, 1, 'hi');"
                           "INSERT INTO live_answers VALUES('a', 'm', 'q', 'a', '[]', 0);"
                           "INSERT INTO passages(title, body, owner_type, owner_id, ord) VALUES('', 'Café invoices', "
                           "'note', 'm', 0);"
                           "DELETE FROM meetings;"));
    // Segments and live answers go with their meeting, which relies on the foreign-key enforcement
    // checked in the first test.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM segments")), SQLValue::integer(0));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM live_answers")), SQLValue::integer(0));
    // The passage survives the delete, and "cafe" AND "invoice" matches "Café invoices", showing
    // accents folded and the plural reduced to its stem.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM passages WHERE passages MATCH ?"),
                        {SQLValue::text(QStringLiteral("\"cafe\" AND \"invoice\""))}),
              SQLValue::integer(1));
}

TEST(SQLiteDatabase, ConcurrentWritersAreSerialised)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t(v INTEGER)"));
    std::vector<std::thread> threads;
    // Four threads run 50 transactions each on the same connection; had their transactions
    // overlapped, the nesting refusal shown earlier would throw, so a total of 200 rows shows they
    // ran one after another.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&db, t] {
            for (int i = 0; i < 50; ++i)
                db.transaction([&] {
                    db.run(QStringLiteral("INSERT INTO t VALUES(?)"), {SQLValue::integer(t)});
                    // lastInsertRowID is read inside the transaction, so it belongs to this
                    // thread's insert and not to another thread's.
                    EXPECT_GT(db.lastInsertRowID(), 0);
                });
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), SQLValue::integer(200));
}

// The connection's own lock is the only one: the engine's, taken around every
// step and column read besides it, would double what reading a row costs. So
// readers stepping kept statements row by row beside writers on other threads
// must still each see whole rows and whole transactions.
TEST(SQLiteDatabase, ReadersAndWritersOnManyThreadsShareOneLockAndSeeWholeTransactions)
{
    TempDir dir;
    SQLiteDatabase db(dir.file(QStringLiteral("shared.sqlite")));
    // The engine's own per-call locking is expected to be off, leaving the connection's lock as
    // the only guard for all threads below.
    EXPECT_FALSE(db.engineLocksEachCall());
    db.exec(QStringLiteral("CREATE TABLE t(k INTEGER, v TEXT)"));
    constexpr int kWriters = 3;
    constexpr int kRounds = 60;
    // Readers loop until every writer has finished, and each reader always completes at least one
    // pass; torn counts groups that show half a transaction or the wrong text.
    std::atomic<int> writersLeft = kWriters;
    std::atomic<int> torn = 0;
    std::atomic<int> reads = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            // Key w * 1000 + i encodes writer and round, which readers recover with / 1000 and %
            // 1000 since rounds stay below 1000.
            for (int i = 0; i < kRounds; ++i)
                // Two rows of the same key and text, always together.
                db.transaction([&] {
                    const QString text = QStringLiteral("writer %1 round %2").arg(w).arg(i);
                    for (int copy = 0; copy < 2; ++copy)
                        db.run(QStringLiteral("INSERT INTO t VALUES(?, ?)"),
                               {SQLValue::integer(w * 1000 + i), SQLValue::text(text)});
                });
            --writersLeft;
        });
    // Each group should hold exactly two rows, because both copies of a key are written in one
    // transaction.
    static const SQLiteDatabase::Cached pairs(QStringLiteral("SELECT k, v, COUNT(*) FROM t GROUP BY k, v"));
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            do {
                db.each(pairs, {}, [&](const SQLiteDatabase::RowReader& row) {
                    const int64_t key = row.integer(0).value_or(-1);
                    const QString expected =
                        QStringLiteral("writer %1 round %2").arg(key / 1000).arg(key % 1000);
                    // A count of 1 would mean a reader saw one row of a transaction without the
                    // other; a text mismatch would mean a row was read while it was still being
                    // written.
                    if (row.integer(2) != 2 || row.string(1) != expected)
                        ++torn;
                });
                ++reads;
            } while (writersLeft > 0);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
    // Two readers each finish at least one pass, so reads is at least 2.
    EXPECT_GE(reads.load(), 2);
    // 3 writers by 60 rounds by 2 rows gives 360.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), SQLValue::integer(2 * kWriters * kRounds));
}

namespace {
// A statement that counts for minutes unless something stops it; it calls
// started() once when it begins.
const QString kEndlessCount = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT started() UNION ALL SELECT x + 1 FROM c WHERE x < 4000000000) "
    "SELECT COUNT(*) FROM c");

// Registers started() with the semaphore as its user data; each call releases one permit and
// returns 1, so the counting statement starts at 1 and the test thread learns the statement is
// already running.
void addStartedFunction(SQLiteDatabase& db, QSemaphore& started)
{
    db.createScalarFunction(
        "started", 0,
        [](sqlite3_context* context, int, sqlite3_value**) {
            static_cast<QSemaphore*>(sqlite3_user_data(context))->release();
            sqlite3_result_int(context, 1);
        },
        &started);
}
} // namespace

TEST(SQLiteDatabase, CancellingAScopesTokenStopsItsRunningRead)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    QSemaphore started;
    addStartedFunction(db, started);
    CancellationToken token;
    std::exception_ptr failure;
    bool finished = false;
    std::thread reader([&] {
        try {
            // The scope binds the token to this thread's statements on db for the lifetime of the
            // block.
            const SQLiteDatabase::InterruptScope scope(db, token);
            db.query(kEndlessCount);
            finished = true;
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Cancelling only after started() has run means the interrupt hits a statement in progress
    // rather than one not yet begun.
    started.acquire();
    token.cancel();
    reader.join();
    EXPECT_FALSE(finished);
    ASSERT_TRUE(failure);
    // A cancel made through the scope surfaces as TaskCancelled, not as a plain SQLiteError.
    EXPECT_THROW(std::rethrow_exception(failure), TaskCancelled);

    // The connection goes on serving; a live token changes nothing.
    const SQLiteDatabase::InterruptScope live(db, CancellationToken());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT 7")), SQLValue::integer(7));
}

TEST(SQLiteDatabase, AScopeOnlyStopsItsOwnThreadsStatementsOnItsOwnConnection)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    SQLiteDatabase other(QStringLiteral(":memory:"));
    CancellationToken cancelled;
    cancelled.cancel();
    const QString count = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) SELECT COUNT(*) FROM c");
    {
        // The token is cancelled before anything runs: statements on the scoped connection fail at
        // once, while db is untouched.
        const SQLiteDatabase::InterruptScope scope(other, cancelled);
        EXPECT_EQ(db.scalar(count), SQLValue::integer(100000));
        EXPECT_THROW(other.scalar(count), TaskCancelled);
    }
    QSemaphore holding;
    QSemaphore done;
    // Another thread holds a cancelled scope on db until released, yet this thread's query on db
    // still finishes.
    std::thread holder([&] {
        const SQLiteDatabase::InterruptScope scope(db, cancelled);
        holding.release();
        done.acquire();
    });
    holding.acquire();
    EXPECT_EQ(db.scalar(count), SQLValue::integer(100000));
    done.release();
    holder.join();

    // An interrupt nobody asked for through a scope stays an SQLite error.
    QSemaphore started;
    addStartedFunction(db, started);
    // Calls interrupt directly once the endless count has started, with no scope involved.
    std::thread interrupter([&] {
        started.acquire();
        db.interrupt();
    });
    // Without a scope asking for it, the interrupt surfaces as SQLiteError rather than
    // TaskCancelled.
    EXPECT_THROW(db.query(kEndlessCount), SQLiteError);
    interrupter.join();
}
