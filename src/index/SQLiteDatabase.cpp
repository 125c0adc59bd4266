#include "SQLiteDatabase.h"

#include <sqlite3.h>

#include <QHashFunctions>
#include <cmath>
#include <limits>

SQLiteError::SQLiteError(int code, QString message)
    : UserError(QStringLiteral("SQLite error %1: %2").arg(code).arg(message)), code_(code),
      message_(std::move(message))
{
}

// MARK: SQLValue

SQLValue SQLValue::date(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return null();
    return real(double(value->toMSecsSinceEpoch()) / 1000.0);
}

SQLValue SQLValue::optionalText(const std::optional<QString>& value) { return value ? text(*value) : null(); }

SQLValue SQLValue::optionalInteger(const std::optional<int64_t>& value) { return value ? integer(*value) : null(); }

SQLValue SQLValue::optionalReal(const std::optional<double>& value) { return value ? real(*value) : null(); }

bool SQLValue::operator==(const SQLValue& other) const
{
    if (storage_.index() != other.storage_.index())
        return false;
    return std::visit(
        [&](const auto& mine) {
            using T = std::decay_t<decltype(mine)>;
            return mine == std::get<T>(other.storage_);
        },
        storage_);
}

size_t qHash(const SQLValue& value, size_t seed)
{
    const size_t tag = value.storage().index();
    return std::visit(
        [&](const auto& payload) -> size_t {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, SQLValue::Null>)
                return qHashMulti(seed, tag);
            else if constexpr (std::is_same_v<T, double>)
                return qHashMulti(seed, tag, payload == 0.0 ? 0.0 : payload); // -0.0 hashes like 0.0
            else
                return qHashMulti(seed, tag, payload);
        },
        value.storage());
}

// MARK: SQLRow

const SQLValue* SQLRow::value(const QString& column) const
{
    const auto it = columns_->constFind(column);
    if (it == columns_->constEnd() || *it < 0 || *it >= values_.size())
        return nullptr;
    return &values_[*it];
}

std::optional<QString> SQLRow::string(const QString& column) const
{
    const SQLValue* cell = value(column);
    if (!cell)
        return std::nullopt;
    const auto& storage = cell->storage();
    if (const auto* i = std::get_if<int64_t>(&storage))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&storage))
        return QString::number(*d, 'g', 17);
    if (const auto* t = std::get_if<QString>(&storage))
        return *t;
    return std::nullopt;
}

namespace {
// Base-10 integer with an optional sign and nothing else, within 64 bits.
std::optional<int64_t> parseInteger(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    int index = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        index = 1;
    }
    if (index >= text.size())
        return std::nullopt;
    // Accumulate as a negative number so INT64_MIN parses.
    int64_t value = 0;
    for (; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<int64_t>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}
} // namespace

std::optional<int64_t> SQLRow::integer(const QString& column) const
{
    const SQLValue* cell = value(column);
    if (!cell)
        return std::nullopt;
    const auto& storage = cell->storage();
    if (const auto* i = std::get_if<int64_t>(&storage))
        return *i;
    if (const auto* d = std::get_if<double>(&storage)) {
        // A plain cast of a non-finite or out-of-range double is undefined behaviour.
        const double truncated = std::trunc(*d);
        if (!std::isfinite(truncated) || truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
            return std::nullopt;
        return int64_t(truncated);
    }
    if (const auto* t = std::get_if<QString>(&storage))
        return parseInteger(*t);
    return std::nullopt;
}

std::optional<double> SQLRow::real(const QString& column) const
{
    const SQLValue* cell = value(column);
    if (!cell)
        return std::nullopt;
    const auto& storage = cell->storage();
    if (const auto* i = std::get_if<int64_t>(&storage))
        return double(*i);
    if (const auto* d = std::get_if<double>(&storage))
        return *d;
    return std::nullopt;
}

std::optional<QDateTime> SQLRow::date(const QString& column) const
{
    const SQLValue* cell = value(column);
    if (!cell || !(cell->isInteger() || cell->isReal()))
        return std::nullopt;
    const double seconds = *real(column);
    const double msecs = std::round(seconds * 1000.0);
    if (!std::isfinite(msecs) || std::fabs(msecs) > 8.0e15) // beyond any date QDateTime holds
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(int64_t(msecs), Qt::UTC);
}

// MARK: SQLiteDatabase

namespace {
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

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

struct StatementGuard {
    sqlite3_stmt* statement;
    ~StatementGuard() { sqlite3_finalize(statement); }
};
} // namespace

SQLiteDatabase::SQLiteDatabase(const QString& path)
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
    sqlite3_busy_timeout(handle_, 5000);
    sqlite3_progress_handler(handle_, kInterruptCheckSteps, &SQLiteDatabase::checkInterrupt, this);
    try {
        std::lock_guard guard(lock);
        exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;"));
        // Reads through a memory map: full-text queries over a large library
        // touch many pages, and copying each through read() doubles their cost.
        exec(QStringLiteral("PRAGMA mmap_size = 1073741824;"));
    } catch (...) {
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw;
    }
}

SQLiteDatabase::~SQLiteDatabase()
{
    if (handle_)
        sqlite3_close_v2(handle_);
}

std::shared_ptr<SQLiteDatabase> SQLiteDatabase::open(const QString& path)
{
    return std::make_shared<SQLiteDatabase>(path);
}

void SQLiteDatabase::fail(int code)
{
    if (code == SQLITE_INTERRUPT && interruptedHere())
        throw TaskCancelled();
    throw SQLiteError(code, messageOf(handle_));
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
    std::lock_guard guard(lock);
    char* error = nullptr;
    const int rc = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QStringLiteral("unknown error");
        sqlite3_free(error);
        throw SQLiteError(rc, message);
    }
    sqlite3_free(error);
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

int64_t SQLiteDatabase::run(const QString& sql, const QList<SQLValue>& binds)
{
    std::lock_guard guard(lock);
    StatementGuard statement{prepare(sql)};
    bind(binds, statement.statement);
    const int rc = sqlite3_step(statement.statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc);
    return sqlite3_changes64(handle_);
}

namespace {
SQLValue readColumn(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return SQLValue::integer(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return SQLValue::real(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return SQLValue::text(text ? QString::fromUtf8(text) : QString());
    }
    case SQLITE_BLOB: {
        const int bytes = sqlite3_column_bytes(statement, column);
        if (bytes < 1)
            return SQLValue::blob(QByteArray());
        return SQLValue::blob(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)), bytes));
    }
    default:
        return SQLValue::null();
    }
}
} // namespace

QList<SQLRow> SQLiteDatabase::query(const QString& sql, const QList<SQLValue>& binds)
{
    std::lock_guard guard(lock);
    StatementGuard statement{prepare(sql)};
    bind(binds, statement.statement);
    const int count = sqlite3_column_count(statement.statement);
    auto columns = std::make_shared<SQLRow::Columns>();
    for (int i = 0; i < count; ++i)
        columns->insert(QString::fromUtf8(sqlite3_column_name(statement.statement, i)), i);
    QList<SQLRow> rows;
    int rc;
    while ((rc = sqlite3_step(statement.statement)) == SQLITE_ROW) {
        QList<SQLValue> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(readColumn(statement.statement, i));
        rows.append(SQLRow(columns, std::move(values)));
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    return rows;
}

SQLValue SQLiteDatabase::scalar(const QString& sql, const QList<SQLValue>& binds)
{
    const QList<SQLRow> rows = query(sql, binds);
    if (rows.isEmpty() || rows.first().values().isEmpty())
        return SQLValue::null();
    return rows.first().values().first();
}

int64_t SQLiteDatabase::lastInsertRowID() const { return sqlite3_last_insert_rowid(handle_); }
