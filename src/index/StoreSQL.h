#pragma once

#include "FileFilter.h"
#include "FileRecord.h"
#include "SQLiteDatabase.h"
#include "SQLValue.h"
#include "TextState.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// Pieces of SQL text and values that the library's stores all write the same way.
namespace StoreSQL {
// The owner type of a file's passages.
extern const QString fileOwner;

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

// Whether any root's rows wait to go (roots_leaving): one value, 1 or 0.
extern const QString anyRootLeaving;
// While the rows of folders no longer listed wait to be swept, reads leave
// them out: this condition on the `files` row named `alias` says a row is
// none of them.
QString notLeaving(const QString& alias = QStringLiteral("f"));
// A condition on passages (their owner_type and owner_id columns) that holds
// for every passage but those of files that wait to be swept.
QString ownerNotLeaving();
// `condition` with notLeaving() added when `leaving`.
FileFilter::Condition listedOnly(FileFilter::Condition condition, bool leaving,
                                 const QString& alias = QStringLiteral("f"));

// A statement that reads `files`, kept in two forms: as written, and with the
// rows of folders no longer listed left out, for while they wait to be swept.
// `sql` holds "{listed}" where " AND " and notLeaving() go, or "{where listed}"
// where " WHERE " and it go.
class ListedStatement {
public:
    explicit ListedStatement(const QString& sql, const QString& alias = QStringLiteral("f"));
    const SQLiteDatabase::Cached& operator()(bool leaving) const { return leaving ? listed_ : all_; }

private:
    SQLiteDatabase::Cached all_;
    SQLiteDatabase::Cached listed_;
};
} // namespace StoreSQL
