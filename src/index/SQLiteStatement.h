#pragma once

#include "SQLiteDatabase.h"

#include <QString>

struct sqlite3_stmt;

// A prepared statement for the length of one call, under the lock. A kept one
// goes back to the connection reset and unbound, so it holds no read open and
// keeps no value alive; any other is finalized. Either way the engine's
// counters of its work are added to the connection's.
class SQLiteDatabase::Statement {
public:
    Statement(SQLiteDatabase& db, const QString& sql, bool keep);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return statement_; }

private:
    SQLiteDatabase& db_;
    sqlite3_stmt* statement_ = nullptr;
    Kept* kept_ = nullptr;
};
