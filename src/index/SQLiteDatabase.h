#pragma once

#include "platform/Cancellation.h"
#include "platform/UserError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// The engine's result code and message. Its description is what the user sees
// wherever a database failure is reported.
class SQLiteError : public UserError {
public:
    SQLiteError(int code, QString message);
    int code() const { return code_; }
    const QString& message() const { return message_; }

private:
    int code_;
    QString message_;
};

// A value bound to or read from SQL.
class SQLValue {
public:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Storage = std::variant<int64_t, double, QString, QByteArray, Null>;

    SQLValue() : storage_(Null{}) {}
    SQLValue(int64_t value) : storage_(value) {}
    SQLValue(int value) : storage_(int64_t(value)) {}
    static SQLValue null() { return SQLValue(); }
    static SQLValue integer(int64_t value) { return SQLValue(value); }
    static SQLValue real(double value) { return SQLValue(Storage(value)); }
    static SQLValue text(const QString& value) { return SQLValue(Storage(value)); }
    static SQLValue blob(const QByteArray& value) { return SQLValue(Storage(value)); }
    // Seconds since 1970 as a double, or null.
    static SQLValue date(const std::optional<QDateTime>& value);
    static SQLValue optionalText(const std::optional<QString>& value);
    static SQLValue optionalInteger(const std::optional<int64_t>& value);
    static SQLValue optionalReal(const std::optional<double>& value);

    bool isNull() const { return std::holds_alternative<Null>(storage_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(storage_); }
    bool isReal() const { return std::holds_alternative<double>(storage_); }
    bool isText() const { return std::holds_alternative<QString>(storage_); }
    bool isBlob() const { return std::holds_alternative<QByteArray>(storage_); }
    const Storage& storage() const { return storage_; }

    // Same case and equal payloads; a NaN equals nothing.
    bool operator==(const SQLValue& other) const;

private:
    explicit SQLValue(Storage storage) : storage_(std::move(storage)) {}
    Storage storage_;
};

size_t qHash(const SQLValue& value, size_t seed = 0);

// One result row, read by column name. Every accessor gives no value instead of failing.
class SQLRow {
public:
    using Columns = QHash<QString, int>;
    SQLRow(std::shared_ptr<const Columns> columns, QList<SQLValue> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    const SQLValue* value(const QString& column) const;
    const QList<SQLValue>& values() const { return values_; }
    const Columns& columns() const { return *columns_; }

    std::optional<QString> string(const QString& column) const;
    std::optional<int64_t> integer(const QString& column) const;
    std::optional<double> real(const QString& column) const;
    std::optional<QDateTime> date(const QString& column) const;

private:
    std::shared_ptr<const Columns> columns_;
    QList<SQLValue> values_;
};

// One connection to an SQLite file, guarded by a recursive lock that every
// statement takes. A caller that must run several statements as one unit
// takes `lock` around them.
class SQLiteDatabase {
public:
    // Opens (creating) the file at `path`; ":memory:" opens a private in-memory
    // database. Creates no folders.
    explicit SQLiteDatabase(const QString& path);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    static std::shared_ptr<SQLiteDatabase> open(const QString& path);

    mutable std::recursive_mutex lock;

    // SQL text of any number of statements, without parameters.
    void exec(const QString& sql);
    // One statement stepped once; returns sqlite3_changes.
    int64_t run(const QString& sql, const QList<SQLValue>& binds = {});
    // One statement stepped to the end; every row.
    QList<SQLRow> query(const QString& sql, const QList<SQLValue>& binds = {});
    // First value of the first row, or null.
    SQLValue scalar(const QString& sql, const QList<SQLValue>& binds = {});
    // Row id of the last insert; read it under `lock` right after the insert.
    int64_t lastInsertRowID() const;

    // Runs `body` between BEGIN IMMEDIATE and COMMIT while holding `lock`; on
    // any failure after BEGIN it rolls back and rethrows the first error.
    template <typename Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body>;

    // Brings a freshly opened database to the current schema.
    void migrate();
    // The version-1 script; called by migrate inside its transaction.
    void createSchemaV1();

    sqlite3* handle() const { return handle_; }

    // While a scope lives, the reads this thread runs on the connection stop
    // soon after `token` is cancelled and fail with TaskCancelled rather than
    // SQLiteError: a superseded search lets go of the one connection at once
    // instead of finishing work nobody will read. Meant for reads only (an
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
    void bind(const QList<SQLValue>& values, sqlite3_stmt* statement);
    sqlite3_stmt* prepare(const QString& sql);
    [[noreturn]] void fail(int code);
    static int checkInterrupt(void* database);
    bool interruptedHere() const;

    sqlite3* handle_ = nullptr;
};

template <typename Body>
auto SQLiteDatabase::transaction(Body&& body) -> std::invoke_result_t<Body>
{
    std::lock_guard guard(lock);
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
