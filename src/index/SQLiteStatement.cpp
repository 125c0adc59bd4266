#include "SQLiteStatement.h"

#include <sqlite3.h>

SQLiteDatabase::Statement::Statement(SQLiteDatabase& db, const QString& sql, bool keep) : db_(db)
{
    if (keep) {
        const auto found = db.kept_.find(sql);
        if (found == db.kept_.end()) {
            statement_ = db.prepare(sql);
            kept_ = &db.kept_.emplace(sql, Kept{statement_, true}).first->second;
            return;
        }
        // In use further up this thread's stack: this call gets one of its own.
        if (!found->second.inUse) {
            kept_ = &found->second;
            kept_->inUse = true;
            statement_ = kept_->statement;
            return;
        }
    }
    statement_ = db.prepare(sql);
}

SQLiteDatabase::Statement::~Statement()
{
    db_.work_.fullScanSteps += sqlite3_stmt_status(statement_, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    db_.work_.sorts += sqlite3_stmt_status(statement_, SQLITE_STMTSTATUS_SORT, 1);
    if (kept_) {
        // The result of reset repeats the failure of the last step, already reported.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        kept_->inUse = false;
    } else {
        sqlite3_finalize(statement_);
    }
}
