#pragma once

#include "FileFilter.h"
#include "SQLiteDatabase.h"

#include <QString>

// Which rows of `files` a read shows. While the rows of folders no longer
// listed wait to be swept (FolderSweep), every read leaves them out: a listing,
// a count, a search, the extraction queue, the duplicate scan. These are the
// pieces of SQL each read adds for it, written once.
namespace ListedRows {
// Whether any root's rows wait to go (roots_leaving): one value, 1 or 0.
extern const QString anyRootLeaving;
// The condition on the `files` row named `alias` that it is none of the rows
// waiting to go.
QString notLeaving(const QString& alias = QStringLiteral("f"));
// " AND " and notLeaving() when `leaving`, else nothing: for a statement
// written whole by its read.
QString andListed(bool leaving, const QString& alias = QStringLiteral("f"));
// A condition on passages (their owner_type and owner_id columns) that holds
// for every passage but those of files waiting to go.
QString ownerNotLeaving();
// `condition` with notLeaving() added when `leaving`.
FileFilter::Condition listedOnly(FileFilter::Condition condition, bool leaving,
                                 const QString& alias = QStringLiteral("f"));

// A statement that reads `files`, kept in two forms: as written, and with the
// rows waiting to go left out. `sql` holds "{listed}" where " AND " and
// notLeaving() go, or "{where listed}" where " WHERE " and it go.
class Statement {
public:
    explicit Statement(const QString& sql, const QString& alias = QStringLiteral("f"));
    const SQLiteDatabase::Cached& operator()(bool leaving) const { return leaving ? listed_ : all_; }

private:
    SQLiteDatabase::Cached all_;
    SQLiteDatabase::Cached listed_;
};
} // namespace ListedRows
