#pragma once

#include "index/SQLiteDatabase.h"
#include "support/Waiting.h"

// Copies the whole write-ahead log into the database file and empties the
// log, for a test that then damages the file alone. A checkpoint that meets
// another one running (the connection's own, in the background) gives up and
// leaves the log holding every page, so that the file could be cut short
// without harm: it is tried until the log is empty.
inline bool emptyLog(SQLiteDatabase& db)
{
    return waitUntil([&] {
        const QList<SQLRow> rows = db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return !rows.isEmpty() && rows.first().integer(QStringLiteral("busy")) == 0 &&
               rows.first().integer(QStringLiteral("log")) == 0;
    });
}
