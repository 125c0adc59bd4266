#pragma once

#include "ConnectionLock.h"
#include "SQLRow.h"
#include "SQLValue.h"
#include "SQLiteError.h"
#include "platform/Cancellation.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;
struct Fts5ExtensionApi;
struct Fts5Context;
struct fts5_api;

// One connection to an SQLite file, guarded by a recursive lock that every
// statement and every transaction takes; the lock is the connection's own. A
// caller that needs several statements as one unit runs them in `transaction`
// (writes) or `asUnit`.
class SQLiteDatabase {
public:
    // SQL text that runs often: prepared on its first use, kept by the
    // connection until it closes, and reset (bindings cleared) after every use.
    // Keep one as a static next to its caller; its text never changes.
    class Cached {
    public:
        explicit Cached(QString sql) : sql_(std::move(sql)) {}
        const QString& sql() const { return sql_; }

    private:
        QString sql_;
    };

    // What statements have cost since the connection opened, as the engine
    // counts it: rows stepped through by full scans of a table (an index that
    // serves a lookup makes none), sorts the engine had to run, and pages of
    // the file fetched, from the connection's cache or the file (a row read
    // by its id costs a page or more; a thousand entries of a narrow index
    // read in order, a few), of which those read from the file, not found
    // among the pages it holds in memory.
    struct Work {
        int64_t fullScanSteps = 0;
        int64_t sorts = 0;
        int64_t pageFetches = 0;
        int64_t pagesRead = 0;
        // Values copied out of the engine into the rows that query() gives:
        // a caller of each() takes only what it reads, and makes none.
        int64_t valuesCopied = 0;
        Work operator-(const Work& earlier) const
        {
            return {fullScanSteps - earlier.fullScanSteps, sorts - earlier.sorts,
                    pageFetches - earlier.pageFetches, pagesRead - earlier.pagesRead,
                    valuesCopied - earlier.valuesCopied};
        }
    };

    // The row a statement stands on, read where the engine holds it; what it
    // gives is good until the next row. For a caller that goes through many
    // rows and keeps little of each.
    class RowReader {
    public:
        explicit RowReader(sqlite3_stmt* statement) : statement_(statement) {}
        // The column's text as the engine holds it (UTF-8), not copied; empty
        // when it holds no text.
        QByteArrayView utf8(int column) const;
        bool isText(int column) const;
        // As SQLRow reads a column.
        std::optional<int64_t> integer(int column) const;
        std::optional<double> real(int column) const;
        std::optional<QString> string(int column) const;
        // The column copied out, whatever its type.
        SQLValue value(int column) const;

    private:
        sqlite3_stmt* statement_;
    };

    // Opens (creating) the file at `path`; ":memory:" opens a private in-memory
    // database. Creates no folders.
    explicit SQLiteDatabase(const QString& path);
    // Finalizes the kept statements, then closes the connection.
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    static std::shared_ptr<SQLiteDatabase> open(const QString& path);
    // How every connection reads pages: into a 32 MB page cache, never
    // through a memory map (see the constructor).
    static constexpr const char* cacheSettings = "PRAGMA cache_size = -32768;";
    // How long a statement waits for a lock another connection holds.
    static constexpr std::chrono::milliseconds busyTimeout{5000};

    // The path the connection was opened with, made absolute; ":memory:" as given.
    const QString& path() const { return path_; }
    // Whether a result code says the file itself is damaged: not a database, or malformed.
    static bool isDamage(int code);
    // Whether a result code says another connection held a lock it needed.
    static bool isBusy(int code);
    // Whether a result code says the file cannot be used: damaged, unreadable,
    // unwritable or on a full disk, unlike a failure of one statement of its own.
    static bool isFault(int code);
    // The empty file a connection that met damage leaves beside the database
    // at `path`, so that the next open checks every page of it.
    static QString damageMarkerPath(const QString& path);


    // Fails with SQLiteError when the file is found damaged: it is not a
    // database, its schema cannot be read, it holds fewer pages than it counts,
    // or a quick check of its pages fails. That check reads the whole file, so
    // it runs only over a small file, or after a connection met damage in it.
    void verify();

    // Closing leaves the write-ahead log as it is instead of copying it into
    // the file, as after damage; tests use it to keep a log to damage.
    void keepLogOnClose();
    // How many times the write-ahead log has been copied back into the file
    // beside the connection, without its lock (see logCommitted()).
    int64_t backgroundCheckpoints() const;
    // Drops the pages held in memory, so the next read goes to the file.
    void releaseMemory();
    // Calls `callback` for the events in `mask` (SQLITE_TRACE_*) of every
    // statement the connection runs; a null callback stops it. For benchmarks
    // that record the statements a search runs.
    using TraceCallback = int (*)(unsigned event, void* context, void* statement, void* detail);
    void trace(unsigned mask, TraceCallback callback, void* context);

    // Called with every failure that `isFault` names, under `lock`, on the
    // thread whose statement failed; it must not block. None by default; one
    // at a time, set by its `owner`, and removed only by the owner that set it.
    using FaultHandler = std::function<void(const SQLiteError&)>;
    void setFaultHandler(const void* owner, FaultHandler handler);
    void removeFaultHandler(const void* owner);

    // SQL text of any number of statements, without parameters.
    void exec(const QString& sql);
    // One statement stepped once; returns sqlite3_changes.
    int64_t run(const QString& sql, const QList<SQLValue>& binds = {});
    int64_t run(const Cached& statement, const QList<SQLValue>& binds = {});
    // One statement stepped to the end; every row.
    QList<SQLRow> query(const QString& sql, const QList<SQLValue>& binds = {});
    QList<SQLRow> query(const Cached& statement, const QList<SQLValue>& binds = {});
    // One statement stepped to the end, `onRow` called on each row.
    void each(const Cached& statement, const QList<SQLValue>& binds,
              const std::function<void(const RowReader&)>& onRow);
    // First value of the first row, or null.
    SQLValue scalar(const QString& sql, const QList<SQLValue>& binds = {});
    // Row id of the last insert; read it inside the transaction that made the insert.
    int64_t lastInsertRowID() const;
    // Rows changed since the connection opened, those the full-text tables
    // write for themselves included (sqlite3_total_changes64).
    int64_t totalChanges() const;
    // Whether the engine takes a mutex of its own around each call on the
    // connection, besides the lock every caller here holds.
    bool engineLocksEachCall() const;
    // Whether a transaction is open on the connection; ask it holding `lock`.
    bool inTransaction() const;

    // Runs `body` between BEGIN IMMEDIATE and COMMIT while holding the lock; on
    // any failure after BEGIN it rolls back and rethrows the first error. A
    // transaction inside another one fails at its BEGIN.
    template <typename Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body>;
    // Runs `body` as one unit: within the transaction this thread already has
    // open, or else in a transaction of its own.
    template <typename Body>
    auto asUnit(Body&& body) -> std::invoke_result_t<Body>;
    // Runs `body`, statements that only read, while holding the lock: no other
    // thread's statement or transaction runs between them, so a reader waits
    // for a writer once rather than before each of its statements.
    template <typename Body>
    auto unbroken(Body&& body) -> std::invoke_result_t<Body>;
    // Between two steps of a long job, not holding the lock: lets the threads
    // that wait for it take it before the next step does.
    void yieldToWaiting() const { lock_.yieldToWaiting(); }

    // The work of every statement so far.
    Work work() const;

    // An auxiliary function of the full-text tables, under `name` (as FTS5's
    // own bm25 and snippet are), on this connection.
    using FullTextFunction = void (*)(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result,
                                      int count, sqlite3_value** values);
    void createFullTextFunction(const char* name, FullTextFunction function);
    // What the full-text tokenizer `tokenizer` (as a table declares it, such as
    // "porter unicode61 remove_diacritics 2") makes of each of `words` in a
    // query: the first token of each, or empty text where it makes none.
    QStringList fullTextTokens(const QString& tokenizer, const QStringList& words);
    // A plain SQL function of `arguments` values under `name`, on this connection.
    using ScalarFunction = void (*)(sqlite3_context* result, int count, sqlite3_value** values);
    void createScalarFunction(const char* name, int arguments, ScalarFunction function, void* data);
    // Stops whatever statement runs on the connection now, from any thread; it fails with an interrupt.
    void interrupt();
    // Sets one of the engine's run-time limits (SQLITE_LIMIT_*); returns the one before.
    int setLimit(int limit, int value);

    // While a scope lives, the statements this thread runs on the connection
    // stop soon after `token` is cancelled and fail with TaskCancelled rather
    // than SQLiteError: a superseded search lets go of the one connection at
    // once instead of finishing work nobody will read. Meant for reads, and
    // for a write that may be lost whole, as a schema upgrade at open (an
    // interrupted write rolls its transaction back). Scopes nest.
    class InterruptScope {
    public:
        InterruptScope(const SQLiteDatabase& db, CancellationToken token);
        ~InterruptScope();
        InterruptScope(const InterruptScope&) = delete;
        InterruptScope& operator=(const InterruptScope&) = delete;

    private:
        friend class SQLiteDatabase;
        const SQLiteDatabase* db_;
        CancellationToken token_;
        InterruptScope* outer_;
    };

private:
    class Statement;
    struct Kept {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };

    void bind(const QList<SQLValue>& values, sqlite3_stmt* statement);
    sqlite3_stmt* prepare(const QString& sql);
    int64_t step(Statement& statement);
    QList<SQLRow> rows(Statement& statement);
    [[noreturn]] void fail(int code);
    [[noreturn]] void raise(const SQLiteError& error);
    // The engine's full-text interface (version 2 or later); the lock is held.
    fts5_api* fullTextAPI();
    static int checkInterrupt(void* database);
    bool interruptedHere() const;
    static int logCommitted(void* database, sqlite3* handle, const char* name, int pages);

    class Checkpointer;

    mutable ConnectionLock lock_;
    sqlite3* handle_ = nullptr;
    QString path_;
    std::unordered_map<QString, Kept> kept_; // guarded by lock_; its nodes never move
    Work work_;                              // guarded by lock_
    // The database file's absolute path; empty for an in-memory database.
    QString filePath_;
    FaultHandler faultHandler_;
    const void* faultOwner_ = nullptr;
    bool sawDamage_ = false;
    // Declared last: it goes first, before the connection closes.
    std::unique_ptr<Checkpointer> checkpointer_;
};

template <typename Body>
auto SQLiteDatabase::transaction(Body&& body) -> std::invoke_result_t<Body>
{
    std::lock_guard guard(lock_);
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
            body();
            exec(QStringLiteral("COMMIT"));
        } else {
            auto result = body();
            exec(QStringLiteral("COMMIT"));
            return result;
        }
    } catch (...) {
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The first error is the one worth reporting.
        }
        throw;
    }
}

template <typename Body>
auto SQLiteDatabase::unbroken(Body&& body) -> std::invoke_result_t<Body>
{
    std::lock_guard guard(lock_);
    return body();
}

template <typename Body>
auto SQLiteDatabase::asUnit(Body&& body) -> std::invoke_result_t<Body>
{
    std::lock_guard guard(lock_);
    // Every transaction holds the lock from BEGIN to its end, so one that is
    // open now is this thread's own.
    if (inTransaction())
        return body();
    return transaction(std::forward<Body>(body));
}
