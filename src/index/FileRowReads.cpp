#include "FileRowStore.h"

#include "ContentTypes.h"
#include "ListedRows.h"
#include "ListingPlan.h"
#include "StoreSQL.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

using StoreSQL::joinIDs;
using StoreSQL::pathsBelow;
using StoreSQL::rowsOfPaths;

// The reads of the file rows: single rows, listings and their counts, the
// summaries the screens show, and the rows owed a reading of their text.

std::optional<FileRecord> FileRowStore::file(int64_t id) const
{
    const InUse inUse(connection_);
    static const ListedRows::Statement lookup(QStringLiteral("SELECT ") + StoreSQL::fileColumns +
                                              QStringLiteral(" FROM files f WHERE id = ?{listed}"));
    const QList<SQLRow> rows = db().query(lookup(leaving()), {SQLValue::integer(id)});
    if (rows.isEmpty())
        return std::nullopt;
    return FileRecord::fromRow(rows.first());
}

QHash<int64_t, FileRecord> FileRowStore::files(const QList<int64_t>& ids) const
{
    const InUse inUse(connection_);
    QHash<int64_t, FileRecord> result;
    if (ids.isEmpty())
        return result;
    // The ids are integers, so writing them into the text is safe.
    const QList<SQLRow> rows = db().query(QStringLiteral("SELECT ") + StoreSQL::fileColumns +
                                          QStringLiteral(" FROM files f WHERE id IN (") +
                                          joinIDs(ids) + QLatin1Char(')') + ListedRows::andListed(leaving()));
    for (const SQLRow& row : rows) {
        FileRecord record = FileRecord::fromRow(row);
        result.insert(record.id, record);
    }
    return result;
}

// The filter's condition, with a folder also stated as a range of the path
// index: the prefix test alone reads every row.
FileFilter::Condition FileRowStore::listingCondition(const FileFilter& filter) const
{
    FileFilter::Condition condition = filter.whereClause();
    if (filter.folder) {
        const auto [lower, upper] = pathsBelow(*filter.folder);
        condition.sql += QStringLiteral(" AND f.path >= ? AND f.path < ?");
        condition.binds << lower << upper;
    }
    return ListedRows::listedOnly(condition, leaving());
}

QList<FileRecord> FileRowStore::files(const FileFilter& filter, FileSort sort, int64_t limit,
                                      int64_t offset) const
{
    const InUse inUse(connection_);
    const FileFilter::Condition condition = listingCondition(filter);
    QList<SQLValue> binds = condition.binds;
    binds << SQLValue::integer(limit) << SQLValue::integer(offset);
    const QList<SQLRow> rowsRead =
        db().query(ListingPlan::statement(db(), condition, sort, limit, offset, leaving()), binds);
    return FileRecord::fromRows(rowsRead);
}

FileRowStore::Count FileRowStore::count(const FileFilter& filter) const
{
    const InUse inUse(connection_);
    const FileFilter::Condition condition = listingCondition(filter);
    const QList<SQLRow> rows = db().query(
        QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(f.size), 0) AS bytes FROM files f WHERE ") +
            condition.sql,
        condition.binds);
    if (rows.isEmpty())
        return {};
    return {rows.first().integer(QStringLiteral("n")).value_or(0),
            rows.first().integer(QStringLiteral("bytes")).value_or(0)};
}

namespace {
// The rows of a count by group ("n" files of "bytes" in all), as stats: a row
// whose group `groupOf` does not read is left out.
template <typename Stat, typename GroupOf> QList<Stat> groupStats(const QList<SQLRow>& rows, GroupOf groupOf)
{
    QList<Stat> stats;
    for (const SQLRow& row : rows) {
        if (const auto group = groupOf(row))
            stats.append({*group, row.integer(QStringLiteral("n")).value_or(0),
                          row.integer(QStringLiteral("bytes")).value_or(0)});
    }
    return stats;
}
} // namespace

QList<KindStat> FileRowStore::kindStats() const
{
    const InUse inUse(connection_);
    static const ListedRows::Statement byKind(
        QStringLiteral("SELECT kind, COUNT(*) AS n, COALESCE(SUM(size), 0) AS bytes FROM files f{where "
                       "listed} GROUP BY kind"));
    return groupStats<KindStat>(db().query(byKind(leaving())), [](const SQLRow& row) {
        return FileKinds::fromString(row.string(QStringLiteral("kind")).value_or(QString()));
    });
}

QList<FileRecord> FileRowStore::appDesktopEntries() const
{
    const InUse inUse(connection_);
    static const ListedRows::Statement entries(
        QStringLiteral("SELECT ") + StoreSQL::fileColumns +
        QStringLiteral(" FROM files f WHERE kind = ? AND ext = ?{listed}"));
    return FileRecord::fromRows(
        db().query(entries(leaving()), {SQLValue::text(FileKinds::toString(FileKind::App)),
                                        SQLValue::text(QStringLiteral("desktop"))}));
}

QList<SourceStat> FileRowStore::sourceStats() const
{
    const InUse inUse(connection_);
    static const ListedRows::Statement sources(
        QStringLiteral("SELECT source, COUNT(*) AS n, COALESCE(SUM(size), 0) AS bytes FROM files f\n"
                       "WHERE source IS NOT NULL{listed} GROUP BY source ORDER BY n DESC"));
    return groupStats<SourceStat>(db().query(sources(leaving())),
                                  [](const SQLRow& row) -> std::optional<DownloadSource> {
                                      const SQLValue* source = row.value(QStringLiteral("source"));
                                      if (!source || !source->isText())
                                          return std::nullopt;
                                      return DownloadSource{std::get<QString>(source->storage())};
                                  });
}

namespace {
// One kind at a time, each in the order of the waiting-files index, so the
// engine reads the first `limit` entries and sorts nothing.
QList<FileRecord> waitingOfKinds(SQLiteDatabase& db, bool leaving, std::initializer_list<FileKind> kinds,
                                 int64_t limit)
{
    static const ListedRows::Statement waiting(
        QStringLiteral("SELECT ") + StoreSQL::fileColumns +
        QStringLiteral(" FROM files f WHERE text_state = 0 AND kind = ?{listed}\n"
                       "ORDER BY is_screenshot DESC, modified DESC LIMIT ?"));
    QList<FileRecord> records;
    for (FileKind kind : kinds) {
        if (records.size() >= limit)
            break;
        const QList<SQLRow> rows = db.query(waiting(leaving), {SQLValue::text(FileKinds::toString(kind)),
                                                               SQLValue::integer(limit - records.size())});
        for (const SQLRow& row : rows)
            records.append(FileRecord::fromRow(row));
    }
    return records;
}
} // namespace

QList<FileRecord> FileRowStore::pendingText(int64_t limit) const
{
    const InUse inUse(connection_);
    // Files of no known type wait for a look at their first bytes, which is
    // quick and may find a document: they go between documents and pictures.
    return waitingOfKinds(db(), leaving(), {FileKind::Document, FileKind::Other, FileKind::Image}, limit);
}

QList<FileRecord> FileRowStore::pendingPictures(int64_t limit) const
{
    const InUse inUse(connection_);
    return waitingOfKinds(db(), leaving(), {FileKind::Image}, limit);
}

QHash<QString, RecordedHeaders> FileRowStore::recordedHeaders(const QStringList& paths) const
{
    const InUse inUse(connection_);
    QHash<QString, RecordedHeaders> recorded;
    const QList<SQLRow> rows = rowsOfPaths(
        db(), QStringLiteral("path, size, modified, added, width, height, duration, pages"), paths);
    for (const SQLRow& row : rows) {
        RecordedHeaders facts;
        facts.size = row.integer(QStringLiteral("size")).value_or(-1);
        facts.modified = row.real(QStringLiteral("modified"));
        facts.changed = row.real(QStringLiteral("added"));
        facts.headers.width = row.integer(QStringLiteral("width"));
        facts.headers.height = row.integer(QStringLiteral("height"));
        facts.headers.duration = row.real(QStringLiteral("duration"));
        facts.headers.pages = row.integer(QStringLiteral("pages"));
        recorded.insert(row.string(QStringLiteral("path")).value_or(QString()), facts);
    }
    return recorded;
}

int64_t FileRowStore::pendingTextCount() const
{
    const InUse inUse(connection_);
    static const ListedRows::Statement count(
        QStringLiteral("SELECT COUNT(*) AS n FROM files f WHERE text_state = 0 AND kind IN ('document', "
                       "'other', 'image'){listed}"));
    const QList<SQLRow> rows = db().query(count(leaving()));
    return rows.isEmpty() ? 0 : rows.first().integer(QStringLiteral("n")).value_or(0);
}

QList<FileRecord> FileRowStore::cleanupCandidates(const QString& downloadsPath,
                                                  const QSet<QString>& installerExtensions) const
{
    const InUse inUse(connection_);
    FileFilter below;
    below.folder = downloadsPath;
    const FileFilter::Condition folder = below.whereClause();
    QList<SQLValue> binds;
    QStringList marks;
    for (const QString& ext : installerExtensions) {
        binds.append(SQLValue::text(ext));
        marks.append(QStringLiteral("?"));
    }
    // "IN ()" is no SQL; an empty text matches no extension a rule knows.
    if (marks.isEmpty()) {
        binds.append(SQLValue::text(QString()));
        marks.append(QStringLiteral("?"));
    }
    // The folder is also a range of paths, which the paths' index finds: with
    // it each term of the test finds its rows by an index, and the candidates
    // are read without reading every row of the library. Under the binary
    // order, the paths that begin with "folder/" are those from it up to
    // "folder0", '0' following '/'.
    const auto [lower, upper] = pathsBelow(downloadsPath);
    binds << lower << upper;
    binds += folder.binds;
    const QList<SQLRow> rows =
        db().query(QStringLiteral("SELECT ") + StoreSQL::fileColumns + QStringLiteral(" FROM files f\n"
                                  "WHERE (f.ext IN (") +
                       marks.join(QStringLiteral(", ")) +
                       QStringLiteral(") OR f.kind = 'app' OR f.is_screenshot = 1\n"
                                      "   OR (f.kind = 'video' AND f.size >= 500000000)\n"
                                      "   OR (f.path >= ? AND f.path < ? AND ") +
                       folder.sql + QStringLiteral("))") + ListedRows::andListed(leaving()),
                   binds);
    QList<FileRecord> records;
    for (const SQLRow& row : rows)
        records.append(FileRecord::fromRow(row));
    return records;
}
