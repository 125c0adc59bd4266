#pragma once

#include "FileFilter.h"
#include "FileRecord.h"
#include "SQLValue.h"
#include "SQLiteDatabase.h"
#include "TextState.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// Pieces of SQL text and values that the library's stores all write the same way.
namespace StoreSQL {
// The owner type of a file's passages.
extern const QString fileOwner;
// Every column of a file row (alias f) but its feature print, for the reads
// that make records: a picture's print, stored with its detail, is some
// 17 KB, and a read that sorts its rows carries every column it names
// through the sort.
extern const QString fileColumns;

// "?,?,…": `count` parameters for an IN list.
QString placeholders(qsizetype count);
// The ids, as a list written into the text: they are integers, so that is safe.
QString joinIDs(const QList<int64_t>& ids);
SQLValue stateValue(TextState state);
// A time as the store keeps it (seconds, to the millisecond), or -1 for none.
double secondsOrMinusOne(const std::optional<QDateTime>& date);

// That a row still waits for the text of the version a record was read from:
// the same size, and the same modification time to the millisecond, as an
// upsert tells an unchanged file. versionBinds() gives its values.
QString versionTest();
QList<SQLValue> versionBinds(const FileRecord& read);

// The bounds of every path strictly below `folder` in the order of the path
// index (bytes of UTF-8), for "path >= ? AND path < ?": a range, unlike a
// prefix test on each path, is a lookup in that index.
std::pair<SQLValue, SQLValue> pathsBelow(const QString& folder);

// The file rows of `paths` with `columns`, read from `from` (the table, or
// the table through one of its indexes) with bound parameters in chunks: one
// statement per chunk instead of one per path, and the same kept statement
// for every chunk instead of one made for each.
QList<SQLRow> rowsOfPaths(SQLiteDatabase& db, const QString& columns, const QStringList& paths,
                          const QString& from = QStringLiteral("files"));
// The same, each row handed to `onRow` as it is stepped, for a caller that
// keeps little of each.
void eachRowOfPaths(SQLiteDatabase& db, const QString& columns, const QStringList& paths,
                    const std::function<void(const SQLiteDatabase::RowReader&)>& onRow,
                    const QString& from = QStringLiteral("files"));
} // namespace StoreSQL
