#include "ListingPlan.h"

#include "StoreSQL.h"

#include <algorithm>
#include <cmath>

namespace {
// The index that holds the files in each listing order, so that a listing
// of many matches walks it and stops at the limit instead of sorting them all.
QString sortIndex(FileSort sort)
{
    switch (sort) {
    case FileSort::Recent:
        return QStringLiteral("files_recent");
    case FileSort::Name:
        return QStringLiteral("files_name");
    case FileSort::Size:
        return QStringLiteral("files_size");
    case FileSort::Kind:
        return QStringLiteral("files_kind_name");
    }
    return QStringLiteral("files_size");
}

// Whether the matches of `condition` pass the line past which walking the
// order's index wins.
bool walksOrderIndex(SQLiteDatabase& db, const FileFilter::Condition& condition, int64_t limit, int64_t offset)
{
    const int64_t wanted = std::max<int64_t>(1, limit) + std::max<int64_t>(0, offset);
    // The largest id stands for the number of files: it is read from the
    // end of the table, where a count would read all of it.
    static const SQLiteDatabase::Cached lastID(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS n FROM files"));
    const QList<SQLRow> last = db.query(lastID);
    const int64_t files = last.isEmpty() ? 0 : last.first().integer(QStringLiteral("n")).value_or(0);
    const auto threshold = int64_t(std::sqrt(double(wanted) * double(files) / 2.0));
    if (threshold <= wanted)
        return false;
    QList<SQLValue> binds = condition.binds;
    binds << SQLValue::integer(threshold + 1);
    const SQLValue matches = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM files f WHERE ") + condition.sql + QStringLiteral(" LIMIT ?)"),
        binds);
    return matches.isInteger() && std::get<int64_t>(matches.storage()) > threshold;
}
} // namespace

QString ListingPlan::statement(SQLiteDatabase& db, const FileFilter::Condition& condition, FileSort sort,
                               int64_t limit, int64_t offset, bool leftOut)
{
    const bool walk = walksOrderIndex(db, condition, limit, offset);
    // Below the line the order is written so that no index serves it: the
    // planner would otherwise walk the order's index past every row for a
    // few hundred screenshots.
    const QString from = walk ? QStringLiteral("SELECT ") + StoreSQL::fileColumns + QStringLiteral(" FROM files f INDEXED BY ") + sortIndex(sort)
                              : QStringLiteral("SELECT ") + StoreSQL::fileColumns + QStringLiteral(" FROM files f");
    // The matches, when rows waiting to go are left out, are found on their
    // own first and their rows read after: the search for them then reads an
    // index that holds every column the condition tests, where there is one
    // (files_kind_size for a few kinds, with the root), and passes over the
    // rows left out without reading them. Read with the listing's columns,
    // each of the rows left out would be read to learn its root.
    const QString where = walk || !leftOut
                              ? condition.sql
                              : QStringLiteral("f.id IN (SELECT f.id FROM files f WHERE ") + condition.sql +
                                    QLatin1Char(')');
    return from + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") + FileSorts::orderBy(sort, walk) +
           QStringLiteral(" LIMIT ? OFFSET ?");
}
