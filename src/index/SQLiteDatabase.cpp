#include "SQLiteDatabase.h"
#include "SQLiteCheckpointer.h"
#include "SQLiteStatement.h"

#include <sqlite3.h>

#include <vector>

#include <QFile>
#include <QFileInfo>

namespace {
// Without the engine's own mutex: every use of the handle is under `lock_`
// already (sqlite3_interrupt() needs none), and the engine's would be taken
// and dropped again around each step, bind and column read.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
// The write-ahead log's own header and the header of each of its frames.
constexpr int64_t kLogHeaderBytes = 32;
constexpr int64_t kFrameHeaderBytes = 24;
constexpr int64_t kLargestPageBytes = 65536;
// A quick check reads every page, about 1.5 ms per megabyte: it runs at every
// open only up to this size, about 25 ms of start-up.
constexpr int64_t kQuickCheckBytes = int64_t(16) << 20;

QString messageOf(sqlite3* handle)
{
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("unable to open database");
}

// The innermost interrupt scope of this thread; see SQLiteDatabase::InterruptScope.
thread_local SQLiteDatabase::InterruptScope* currentInterruptScope = nullptr;

// How many virtual-machine steps a statement runs between two looks at the
// scope's token: often enough to stop within a millisecond or so, rarely
// enough to cost nothing measurable.
constexpr int kInterruptCheckSteps = 1000;
} // namespace

namespace {
// Pages of log after which a commit asks for a checkpoint (SQLite's own
// default), and after which, the checkpoints beside it falling behind, the
// commit makes one itself.
constexpr int kCheckpointPages = 1000;
constexpr int kCheckpointHerePages = 16 * kCheckpointPages;
} // namespace

int SQLiteDatabase::logCommitted(void* database, sqlite3* handle, const char* name, int pages)
{
    auto* self = static_cast<SQLiteDatabase*>(database);
    if (pages >= kCheckpointHerePages)
        sqlite3_wal_checkpoint_v2(handle, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (pages >= kCheckpointPages && self->checkpointer_)
        self->checkpointer_->request();
    return SQLITE_OK;
}

int64_t SQLiteDatabase::backgroundCheckpoints() const
{
    return checkpointer_ ? checkpointer_->count() : 0;
}

SQLiteDatabase::SQLiteDatabase(const QString& path)
    : path_(path == QLatin1String(":memory:") || path.isEmpty() ? path : QFileInfo(path).absoluteFilePath())
{
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, kOpenFlags, nullptr);
    if (rc != SQLITE_OK || !handle) {
        if (handle) {
            const QString message = messageOf(handle);
            sqlite3_close(handle);
            throw SQLiteError(rc, message);
        }
        throw SQLiteError(rc, QStringLiteral("unable to open database"));
    }
    handle_ = handle;
    if (path_ != QLatin1String(":memory:"))
        filePath_ = path_;
    sqlite3_busy_timeout(handle_, int(busyTimeout.count()));
    sqlite3_progress_handler(handle_, kInterruptCheckSteps, &SQLiteDatabase::checkInterrupt, this);
    try {
        std::lock_guard guard(lock_);
        exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;"));
        // Pages are read into a page cache, not through a memory map: a file
        // cut short under a map turns the next read of a lost page into SIGBUS
        // instead of an error. Full-text queries over a large library touch
        // many pages; with 32 MB of cache they run as fast as through a map.
        exec(QString::fromLatin1(cacheSettings));
        if (!filePath_.isEmpty()) {
            checkpointer_ = std::make_unique<Checkpointer>(QFile::encodeName(filePath_));
            // In place of the automatic checkpoint, which runs inside the commit.
            sqlite3_wal_hook(handle_, &SQLiteDatabase::logCommitted, this);
        }
    } catch (...) {
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw;
    }
}

SQLiteDatabase::~SQLiteDatabase()
{
    checkpointer_.reset();
    for (auto& [sql, kept] : kept_)
        sqlite3_finalize(kept.statement);
    if (handle_)
        sqlite3_close_v2(handle_);
}

std::shared_ptr<SQLiteDatabase> SQLiteDatabase::open(const QString& path)
{
    return std::make_shared<SQLiteDatabase>(path);
}

bool SQLiteDatabase::isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool SQLiteDatabase::isBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY;
}

bool SQLiteDatabase::isFault(int code)
{
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return false;
    }
}

QString SQLiteDatabase::damageMarkerPath(const QString& path) { return path + QStringLiteral("-damaged"); }

void SQLiteDatabase::setFaultHandler(const void* owner, FaultHandler handler)
{
    std::lock_guard guard(lock_);
    faultOwner_ = owner;
    faultHandler_ = std::move(handler);
}

void SQLiteDatabase::removeFaultHandler(const void* owner)
{
    std::lock_guard guard(lock_);
    if (owner != faultOwner_)
        return;
    faultOwner_ = nullptr;
    faultHandler_ = nullptr;
}

void SQLiteDatabase::fail(int code)
{
    if (code == SQLITE_INTERRUPT && interruptedHere())
        throw TaskCancelled();
    raise(SQLiteError(code, messageOf(handle_)));
}

void SQLiteDatabase::raise(const SQLiteError& error)
{
    if (isDamage(error.code()) && !sawDamage_ && handle_) {
        sawDamage_ = true;
        // Closing would copy the log into a damaged file: it stays as it is,
        // to be set aside whole.
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (!filePath_.isEmpty()) {
            QFile marker(damageMarkerPath(filePath_));
            if (!marker.open(QIODevice::WriteOnly))
                qWarning("Couldn't leave the mark of a damaged database at %s", qPrintable(marker.fileName()));
        }
    }
    if (faultHandler_ && isFault(error.code()))
        faultHandler_(error);
    throw error;
}

SQLiteDatabase::InterruptScope::InterruptScope(const SQLiteDatabase& db, CancellationToken token)
    : db_(&db), token_(std::move(token)), outer_(currentInterruptScope)
{
    currentInterruptScope = this;
}

SQLiteDatabase::InterruptScope::~InterruptScope() { currentInterruptScope = outer_; }

bool SQLiteDatabase::interruptedHere() const
{
    for (const InterruptScope* scope = currentInterruptScope; scope; scope = scope->outer_)
        if (scope->db_ == this && scope->token_.isCancelled())
            return true;
    return false;
}

// The progress handler: runs on the thread stepping the statement, which is
// the thread whose scopes apply.
int SQLiteDatabase::checkInterrupt(void* database)
{
    return static_cast<const SQLiteDatabase*>(database)->interruptedHere() ? 1 : 0;
}

void SQLiteDatabase::exec(const QString& sql)
{
    std::lock_guard guard(lock_);
    char* error = nullptr;
    const int rc = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc == SQLITE_INTERRUPT && interruptedHere()) {
        sqlite3_free(error);
        throw TaskCancelled();
    }
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QStringLiteral("unknown error");
        sqlite3_free(error);
        raise(SQLiteError(rc, message));
    }
    sqlite3_free(error);
}

void SQLiteDatabase::verify()
{
    std::lock_guard guard(lock_);
    // A file that is not a database, or whose schema is unreadable, fails here.
    scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    if (filePath_.isEmpty())
        return;
    const auto integer = [this](const QString& sql) {
        const SQLValue value = scalar(sql);
        return value.isInteger() ? std::get<int64_t>(value.storage()) : int64_t(0);
    };
    const int64_t pageSize = integer(QStringLiteral("PRAGMA page_size"));
    const int64_t pages = integer(QStringLiteral("PRAGMA page_count"));
    if (pageSize <= 0)
        return;
    // Every page the database counts is in the file or in the log (but the one
    // page at the lock byte, which is never written): a file cut short misses
    // some, and reading them would fail only later, one by one.
    const int64_t logSize = QFileInfo(filePath_ + QStringLiteral("-wal")).size();
    const int64_t logFrames =
        logSize > kLogHeaderBytes ? (logSize - kLogHeaderBytes) / (pageSize + kFrameHeaderBytes) : 0;
    const int64_t present = QFileInfo(filePath_).size() + logFrames * pageSize + kLargestPageBytes;
    if (pages * pageSize > present)
        raise(SQLiteError(SQLITE_CORRUPT, QStringLiteral("database file is cut short: it counts %1 pages of %2 bytes "
                                                         "and holds %3 bytes")
                                              .arg(pages)
                                              .arg(pageSize)
                                              .arg(present - kLargestPageBytes)));
    const QString marker = damageMarkerPath(filePath_);
    const bool metDamage = QFileInfo::exists(marker);
    if (metDamage || pages * pageSize <= kQuickCheckBytes) {
        const SQLValue result = scalar(QStringLiteral("PRAGMA quick_check(1)"));
        if (result != SQLValue::text(QStringLiteral("ok")))
            raise(SQLiteError(SQLITE_CORRUPT,
                              result.isText() ? std::get<QString>(result.storage()) : QStringLiteral("quick check failed")));
    }
    if (metDamage)
        QFile::remove(marker);
}

void SQLiteDatabase::createScalarFunction(const char* name, int arguments, ScalarFunction function, void* data)
{
    std::lock_guard guard(lock_);
    const int rc = sqlite3_create_function(handle_, name, arguments, SQLITE_UTF8, data, function, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

// The engine allows this from any thread, without the connection's lock: the
// point is to stop a statement that holds it.
void SQLiteDatabase::interrupt() { sqlite3_interrupt(handle_); }

int SQLiteDatabase::setLimit(int limit, int value)
{
    std::lock_guard guard(lock_);
    return sqlite3_limit(handle_, limit, value);
}

void SQLiteDatabase::trace(unsigned mask, TraceCallback callback, void* context)
{
    std::lock_guard guard(lock_);
    sqlite3_trace_v2(handle_, callback ? mask : 0, callback, context);
}

void SQLiteDatabase::keepLogOnClose()
{
    std::lock_guard guard(lock_);
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void SQLiteDatabase::releaseMemory()
{
    std::lock_guard guard(lock_);
    sqlite3_db_release_memory(handle_);
}

sqlite3_stmt* SQLiteDatabase::prepare(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(handle_, sql.toUtf8().constData(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        fail(rc);
    }
    return statement;
}

void SQLiteDatabase::bind(const QList<SQLValue>& values, sqlite3_stmt* statement)
{
    static const char empty = 0;
    int index = 1;
    for (const SQLValue& value : values) {
        int rc = SQLITE_OK;
        const auto& storage = value.storage();
        if (const auto* i = std::get_if<int64_t>(&storage)) {
            rc = sqlite3_bind_int64(statement, index, *i);
        } else if (const auto* d = std::get_if<double>(&storage)) {
            rc = sqlite3_bind_double(statement, index, *d);
        } else if (const auto* t = std::get_if<QString>(&storage)) {
            // Length -1: the engine reads up to the first NUL.
            rc = sqlite3_bind_text(statement, index, t->toUtf8().constData(), -1, SQLITE_TRANSIENT);
        } else if (const auto* b = std::get_if<QByteArray>(&storage)) {
            // A non-null pointer even when empty, so an empty blob is never NULL.
            const char* data = b->isEmpty() ? &empty : b->constData();
            rc = sqlite3_bind_blob(statement, index, data, int(b->size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(statement, index);
        }
        if (rc != SQLITE_OK)
            fail(rc);
        ++index;
    }
}

int64_t SQLiteDatabase::step(Statement& statement)
{
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc);
    return sqlite3_changes64(handle_);
}

int64_t SQLiteDatabase::run(const QString& sql, const QList<SQLValue>& binds)
{
    std::lock_guard guard(lock_);
    Statement statement(*this, sql, false);
    bind(binds, statement.get());
    return step(statement);
}

int64_t SQLiteDatabase::run(const Cached& cached, const QList<SQLValue>& binds)
{
    std::lock_guard guard(lock_);
    Statement statement(*this, cached.sql(), true);
    bind(binds, statement.get());
    return step(statement);
}

QList<SQLRow> SQLiteDatabase::rows(Statement& statement)
{
    sqlite3_stmt* const handle = statement.get();
    int rc = sqlite3_step(handle);
    // Read after the first step: a kept statement that the schema changed
    // under is prepared again by that step, and may name other columns now.
    const int count = sqlite3_column_count(handle);
    auto columns = std::make_shared<SQLRow::Columns>();
    columns->reserve(count);
    for (int i = 0; i < count; ++i)
        columns->append(QString::fromUtf8(sqlite3_column_name(handle, i)));
    const RowReader reader(handle);
    QList<SQLRow> rows;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(handle)) {
        QList<SQLValue> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(reader.value(i));
        rows.append(SQLRow(columns, std::move(values)));
    }
    work_.valuesCopied += int64_t(rows.size()) * count;
    if (rc != SQLITE_DONE)
        fail(rc);
    return rows;
}

void SQLiteDatabase::each(const Cached& cached, const QList<SQLValue>& binds,
                          const std::function<void(const RowReader&)>& onRow)
{
    std::lock_guard guard(lock_);
    Statement statement(*this, cached.sql(), true);
    bind(binds, statement.get());
    const RowReader row(statement.get());
    int rc = sqlite3_step(statement.get());
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement.get()))
        onRow(row);
    if (rc != SQLITE_DONE)
        fail(rc);
}

QList<SQLRow> SQLiteDatabase::query(const QString& sql, const QList<SQLValue>& binds)
{
    std::lock_guard guard(lock_);
    Statement statement(*this, sql, false);
    bind(binds, statement.get());
    return rows(statement);
}

QList<SQLRow> SQLiteDatabase::query(const Cached& cached, const QList<SQLValue>& binds)
{
    std::lock_guard guard(lock_);
    Statement statement(*this, cached.sql(), true);
    bind(binds, statement.get());
    return rows(statement);
}

SQLValue SQLiteDatabase::scalar(const QString& sql, const QList<SQLValue>& binds)
{
    const QList<SQLRow> rows = query(sql, binds);
    if (rows.isEmpty() || rows.first().values().isEmpty())
        return SQLValue::null();
    return rows.first().values().first();
}

int64_t SQLiteDatabase::lastInsertRowID() const
{
    std::lock_guard guard(lock_);
    return sqlite3_last_insert_rowid(handle_);
}

int64_t SQLiteDatabase::totalChanges() const
{
    std::lock_guard guard(lock_);
    return sqlite3_total_changes64(handle_);
}

bool SQLiteDatabase::engineLocksEachCall() const { return handle_ && sqlite3_db_mutex(handle_) != nullptr; }

bool SQLiteDatabase::inTransaction() const { return handle_ && sqlite3_get_autocommit(handle_) == 0; }

SQLiteDatabase::Work SQLiteDatabase::work() const
{
    std::lock_guard guard(lock_);
    Work work = work_;
    for (const int counter : {SQLITE_DBSTATUS_CACHE_HIT, SQLITE_DBSTATUS_CACHE_MISS}) {
        int current = 0;
        int highest = 0;
        if (sqlite3_db_status(handle_, counter, &current, &highest, 0) == SQLITE_OK) {
            work.pageFetches += current;
            if (counter == SQLITE_DBSTATUS_CACHE_MISS)
                work.pagesRead = current;
        }
    }
    return work;
}

fts5_api* SQLiteDatabase::fullTextAPI()
{
    // The engine hands out its full-text interface through a pointer bound to this statement.
    fts5_api* api = nullptr;
    {
        Statement statement(*this, QStringLiteral("SELECT fts5(?1)"), false);
        sqlite3_bind_pointer(statement.get(), 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(rc);
    }
    if (!api || api->iVersion < 2)
        throw SQLiteError(SQLITE_ERROR, QStringLiteral("full-text search is not available"));
    return api;
}

void SQLiteDatabase::createFullTextFunction(const char* name, FullTextFunction function)
{
    std::lock_guard guard(lock_);
    fts5_api* api = fullTextAPI();
    const int created = api->xCreateFunction(api, name, nullptr, function, nullptr);
    if (created != SQLITE_OK)
        fail(created);
}

QStringList SQLiteDatabase::fullTextTokens(const QString& tokenizer, const QStringList& words)
{
    std::lock_guard guard(lock_);
    fts5_api* api = fullTextAPI();
    const QList<QByteArray> parts = [&] {
        QList<QByteArray> list;
        for (const QString& part : tokenizer.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            list.append(part.toUtf8());
        return list;
    }();
    if (parts.isEmpty())
        throw SQLiteError(SQLITE_ERROR, QStringLiteral("no tokenizer named"));
    void* context = nullptr;
    fts5_tokenizer methods{};
    int rc = api->xFindTokenizer(api, parts.front().constData(), &context, &methods);
    if (rc != SQLITE_OK)
        fail(rc);
    std::vector<const char*> arguments;
    for (qsizetype i = 1; i < parts.size(); ++i)
        arguments.push_back(parts[i].constData());
    Fts5Tokenizer* made = nullptr;
    rc = methods.xCreate(context, arguments.data(), int(arguments.size()), &made);
    if (rc != SQLITE_OK)
        fail(rc);
    const std::unique_ptr<Fts5Tokenizer, void (*)(Fts5Tokenizer*)> owned(made, methods.xDelete);

    struct First {
        QByteArray token;
        bool seen = false;
    };
    const auto take = [](void* data, int, const char* token, int size, int, int) -> int {
        auto* first = static_cast<First*>(data);
        if (!first->seen) {
            first->token = QByteArray(token, size);
            first->seen = true;
        }
        return SQLITE_OK;
    };
    QStringList tokens;
    tokens.reserve(words.size());
    for (const QString& word : words) {
        const QByteArray text = word.toUtf8();
        First first;
        rc = methods.xTokenize(made, &first, FTS5_TOKENIZE_QUERY, text.constData(), int(text.size()), take);
        if (rc != SQLITE_OK)
            fail(rc);
        tokens.append(QString::fromUtf8(first.token));
    }
    return tokens;
}
