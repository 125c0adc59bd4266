/*
 * Builds the SQL text and bound values the stores share: parameter lists, id lists written into
 * the text, time and state values, a test that a row still waits for one version of a file, and
 * the path range below a folder. The path reads split a list of paths into chunks of at most 256.
 * Each chunk is bound to one cached statement whose IN list is sized to the next power of two. The
 * rows are then either collected into a list or handed one by one to a callback as they are
 * stepped.
 */
#include "StoreSQL.h"

#include <QStringList>

#include <algorithm>

namespace StoreSQL {
const QString fileOwner = QStringLiteral("file");
const QString fileColumns = QStringLiteral(
    "f.id, f.path, f.root, f.name, f.ext, f.uti, f.kind, f.size, f.created, f.modified, f.added, f.opened, "
    "f.source, f.source_url, f.bundle_id, f.is_screenshot, f.width, f.height, f.duration, f.pages, f.sha256, "
    "f.text_state, f.text_excerpt, f.seen_at");

// A count of zero or less gives an empty string; byChunks always asks for at least one place.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

QString joinIDs(const QList<int64_t>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (int64_t id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

SQLValue stateValue(TextState state)
{
    return SQLValue::integer(int64_t(state));
}

double secondsOrMinusOne(const std::optional<QDateTime>& date)
{
    return date && date->isValid() ? double(date->toMSecsSinceEpoch()) / 1000.0 : -1.0;
}

// The leading space and AND let this be appended to a WHERE clause; IFNULL turns a missing
// modified time into -1, the same value secondsOrMinusOne binds for a record with no date.
QString versionTest()
{
    return QStringLiteral(" AND text_state = ? AND size IS ? AND abs(IFNULL(modified, -1.0) - ?) < 0.001");
}

// Binds in the order of versionTest's three places: the Waiting state, the size, then the modified
// time in seconds, or -1.
QList<SQLValue> versionBinds(const FileRecord& read)
{
    return {stateValue(TextState::Waiting), SQLValue::integer(read.size),
            SQLValue::real(secondsOrMinusOne(read.modified))};
}

std::pair<SQLValue, SQLValue> pathsBelow(const QString& folder)
{
    // From the folder and "/" up to, not including, the folder and "0", the
    // character after "/".
    const QString lower = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // For folder "/a/b" the bounds are "/a/b/" and "/a/b0": '0' is the character after '/', so
    // "/a/b/c" falls between them, while "/a/b" itself and "/a/bc" fall outside.
    QString upper = lower;
    upper[upper.size() - 1] = QLatin1Char('0');
    return {SQLValue::text(lower), SQLValue::text(upper)};
}

namespace {
// Runs `read` with the statement and binds of each chunk of `paths`.
void byChunks(const QString& columns, const QStringList& paths, const QString& from,
              const std::function<void(const SQLiteDatabase::Cached&, const QList<SQLValue>&)>& read)
{
    // With no paths no statement is built and `read` is never called.
    if (paths.isEmpty())
        return;
    constexpr qsizetype kChunk = 256;
    // A statement of a power of two places, the fewest that hold a chunk,
    // so that the connection keeps a few statements for all sizes of batch;
    // places beyond the paths hold NULL, which is no path.
    qsizetype places = 1;
    // Five paths get 8 places, three of them NULL; 300 paths get 256 places, and two chunks of 256
    // and 44, the second padded with 212 NULLs.
    while (places < std::min(kChunk, paths.size()))
        places *= 2;
    const SQLiteDatabase::Cached statement(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + from +
                                           QStringLiteral(" WHERE path IN (") + placeholders(places) +
                                           QLatin1Char(')'));
    QList<SQLValue> binds;
    binds.reserve(places);
    // Every chunk reuses the same statement and the same bind list, cleared and refilled each
    // time.
    for (qsizetype start = 0; start < paths.size(); start += kChunk) {
        const qsizetype count = std::min(kChunk, paths.size() - start);
        binds.clear();
        for (qsizetype i = 0; i < count; ++i)
            binds.append(SQLValue::text(paths[start + i]));
        for (qsizetype i = count; i < places; ++i)
            binds.append(SQLValue::null());
        read(statement, binds);
    }
}
} // namespace

// The rows arrive chunk by chunk; a path with no row adds nothing, and duplicate paths in one
// chunk still match a row only once.
QList<SQLRow> rowsOfPaths(SQLiteDatabase& db, const QString& columns, const QStringList& paths,
                          const QString& from)
{
    QList<SQLRow> rows;
    byChunks(columns, paths, from,
             [&](const SQLiteDatabase::Cached& statement, const QList<SQLValue>& binds) {
                 rows += db.query(statement, binds);
             });
    return rows;
}

// Same chunking, but each row goes to onRow while the statement is stepped, so no list of rows is
// built.
void eachRowOfPaths(SQLiteDatabase& db, const QString& columns, const QStringList& paths,
                    const std::function<void(const SQLiteDatabase::RowReader&)>& onRow, const QString& from)
{
    byChunks(columns, paths, from,
             [&](const SQLiteDatabase::Cached& statement, const QList<SQLValue>& binds) {
                 db.each(statement, binds, onRow);
             });
}
} // namespace StoreSQL
