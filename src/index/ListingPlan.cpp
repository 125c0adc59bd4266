#include "ListingPlan.h"

#include "StoreSQL.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// Which way a listing reads: walking the order's index, or the matches
// sorted; and, when the count that chose it read them, the matches' ids.
struct Choice {
    bool walk = false;
    std::optional<QString> ids;
};

// Whether the matches of `condition` pass the line past which walking the
// order's index wins. With `leftOut`, the count reads the matches' ids as it
// goes: below the line they are the listing's rows, read then by id, where
// finding them again would take the count's whole pass once more.
Choice choose(SQLiteDatabase& db, const FileFilter::Condition& condition, int64_t limit, int64_t offset,
              bool leftOut)
{
    const int64_t wanted = std::max<int64_t>(1, limit) + std::max<int64_t>(0, offset);
    // The largest id stands for the number of files: it is read from the
    // end of the table, where a count would read all of it.
    static const SQLiteDatabase::Cached lastID(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS n FROM files"));
    const QList<SQLRow> last = db.query(lastID);
    const int64_t files = last.isEmpty() ? 0 : last.first().integer(QStringLiteral("n")).value_or(0);
    const auto threshold = int64_t(std::sqrt(double(wanted) * double(files) / 2.0));
    if (threshold <= wanted)
        return {};
    QList<SQLValue> binds = condition.binds;
    binds << SQLValue::integer(threshold + 1);
    if (!leftOut) {
        const SQLValue matches = db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM files f WHERE ") + condition.sql + QStringLiteral(" LIMIT ?)"),
            binds);
        return {matches.isInteger() && std::get<int64_t>(matches.storage()) > threshold, std::nullopt};
    }
    const QList<SQLRow> rows = db.query(QStringLiteral("SELECT COUNT(*) AS n, group_concat(id) AS ids FROM "
                                                       "(SELECT f.id AS id FROM files f WHERE ") +
                                            condition.sql + QStringLiteral(" LIMIT ?)"),
                                        binds);
    const int64_t matches = rows.isEmpty() ? 0 : rows.first().integer(QStringLiteral("n")).value_or(0);
    if (matches > threshold)
        return {true, std::nullopt};
    return {false, rows.isEmpty() ? QString() : rows.first().string(QStringLiteral("ids")).value_or(QString())};
}
} // namespace

QString ListingPlan::statement(SQLiteDatabase& db, const FileFilter::Condition& condition, FileSort sort,
                               int64_t limit, int64_t offset, bool leftOut)
{
    const Choice choice = choose(db, condition, limit, offset, leftOut);
    const bool walk = choice.walk;
    // Below the line the order is written so that no index serves it: the
    // planner would otherwise walk the order's index past every row for a
    // few hundred screenshots.
    const QString from = walk ? QStringLiteral("SELECT ") + StoreSQL::fileColumns + QStringLiteral(" FROM files f INDEXED BY ") + sortIndex(sort)
                              : QStringLiteral("SELECT ") + StoreSQL::fileColumns + QStringLiteral(" FROM files f");
    // The matches, when rows waiting to go are left out, are found on their
    // own first (by the count, or else by a subquery) and their rows read
    // after by id: the search for them then reads an index that holds every
    // column the condition tests, where there is one (files_kind_size for a
    // few kinds, with the root), and passes over the rows left out without
    // reading them. Read with the listing's columns, each of the rows left
    // out would be read to learn its root. The ids the count read are the
    // engine's own integers, safe in the text; the condition stays for its
    // binds, as one term the planner leaves to the rows read by id ("+(...)"
    // holds no column it could find through an index).
    QString where;
    if (walk || !leftOut)
        where = condition.sql;
    else if (choice.ids)
        where = (choice.ids->isEmpty() ? QStringLiteral("0")
                                       : QStringLiteral("f.id IN (") + *choice.ids + QLatin1Char(')')) +
                QStringLiteral(" AND +(") + condition.sql + QLatin1Char(')');
    else
        where = QStringLiteral("f.id IN (SELECT f.id FROM files f WHERE ") + condition.sql + QLatin1Char(')');
    return from + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") + FileSorts::orderBy(sort, walk) +
           QStringLiteral(" LIMIT ? OFFSET ?");
}
