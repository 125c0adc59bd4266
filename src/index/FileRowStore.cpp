#include "FileRowStore.h"

#include "ContentTypes.h"
#include "ListedRows.h"
#include "ListingPlan.h"
#include "PassageStore.h"
#include "SQLiteError.h"
#include "SegmentMerger.h"
#include "StoreSQL.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

using StoreSQL::eachRowOfPaths;
using StoreSQL::fileOwner;
using StoreSQL::pathsBelow;
using StoreSQL::placeholders;
using StoreSQL::secondsOrMinusOne;
using StoreSQL::stateValue;
using StoreSQL::versionBinds;
using StoreSQL::versionTest;

// What upsert() makes of a record's stored row.
struct StoredFileRow {
    int64_t id = 0;
    // The row holds the version of the file the record was read from.
    bool unchanged = false;
    // ... and a touch would write nothing but its seen time.
    bool touchChangesNothing = false;
};

namespace {
using Cached = SQLiteDatabase::Cached;

// Pictures and documents wait for their text; so does a file whose name gave
// no type, for a look at its first bytes (ContentTypes::awaitsContent).
TextState newFileTextState(const FileRecord& record)
{
    return record.kind == FileKind::Image || record.kind == FileKind::Document ||
                   ContentTypes::awaitsContent(record)
               ? TextState::Waiting
               : TextState::None;
}

// The columns storedRows() reads, in this order. They are all in the index
// it names, which holds nothing else: read from the rows, they would cost
// the pages of every row's text excerpt.
enum StoredColumn {
    kPath,
    kID,
    kKind,
    kUTI,
    kTextState,
    kSize,
    kModified,
    kOpened,
    kAdded,
    kSource,
    kSourceURL,
    kIsScreenshot,
    kRoot,
};
const QString kStoredColumns =
    QStringLiteral("path, id, kind, uti, text_state, size, modified, opened, added, "
                   "source, source_url, is_screenshot, root");

// The stored name of each kind, as the engine holds text.
QByteArrayView storedKindName(FileKind kind)
{
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (const FileKind each : FileKinds::all()) {
            list.resize(std::max<qsizetype>(list.size(), qsizetype(each) + 1));
            list[qsizetype(each)] = FileKinds::toString(each).toUtf8();
        }
        return list;
    }();
    return names.value(qsizetype(kind));
}

// Whether a stored row of a file whose name gives no type still is what a
// walk records of it, unread: a row whose kind its content told since holds
// more, and stands. A row of no type and no text that was never looked at
// (recorded so by a version that did not read such files) is not: it is
// queued for the look, once.
bool storedKindStands(const SQLiteDatabase::RowReader& row, const FileRecord& record)
{
    const QByteArrayView kind = row.utf8(kKind);
    if (record.kind != FileKind::Other || record.uti)
        return row.isText(kKind) && kind == storedKindName(record.kind);
    const bool neverLooked = row.isText(kKind) && kind == storedKindName(FileKind::Other) &&
                             !row.string(kUTI) && row.integer(kTextState) == int64_t(TextState::None);
    return !(neverLooked && ContentTypes::awaitsContent(record));
}

// Whether a stored time is the record's, as the store keeps times (seconds, to the millisecond).
bool sameSeconds(const std::optional<double>& stored, const std::optional<QDateTime>& date)
{
    return std::fabs(stored.value_or(-1.0) - secondsOrMinusOne(date)) < 0.001;
}

bool touchChangesNothing(const SQLiteDatabase::RowReader& row, const FileRecord& record, const QString& root,
                         const QByteArray& rootUTF8)
{
    const auto sameText = [&](int column, const std::optional<QString>& value) {
        // A rescan that finds no source keeps the stored one.
        return !value || row.string(column) == value;
    };
    const bool sameRoot = row.isText(kRoot) ? row.utf8(kRoot) == rootUTF8 : row.string(kRoot) == root;
    return sameRoot && sameSeconds(row.real(kOpened), record.opened) &&
           sameSeconds(row.real(kAdded), record.added) && sameText(kSource, record.sourceID) &&
           sameText(kSourceURL, record.sourceURL) &&
           row.integer(kIsScreenshot).value_or(0) == (record.isScreenshot ? 1 : 0);
}
} // namespace

QList<SQLValue> FileRowStore::metadataBinds(const FileRecord& r)
{
    return {
        SQLValue::text(r.name),
        SQLValue::text(r.ext),
        SQLValue::optionalText(r.uti),
        SQLValue::text(FileKinds::toString(r.kind)),
        SQLValue::integer(r.size),
        SQLValue::date(r.created),
        SQLValue::date(r.modified),
        SQLValue::date(r.added),
        SQLValue::date(r.opened),
        SQLValue::optionalText(r.sourceID),
        SQLValue::optionalText(r.sourceURL),
        SQLValue::optionalText(r.bundleID),
        SQLValue::integer(r.isScreenshot ? 1 : 0),
        SQLValue::optionalInteger(r.width),
        SQLValue::optionalInteger(r.height),
        SQLValue::optionalReal(r.duration),
        SQLValue::optionalInteger(r.pages),
    };
}

bool FileRowStore::upsert(const QList<FileRecord>& records, const QString& root, double seenAt,
                          QSet<int64_t>* untouched, const std::function<void(FileRecord&)>& readOrigins)
{
    const InUse inUse(connection_);
    static const Cached touch(QStringLiteral("UPDATE files SET opened = ?, added = ?, source = COALESCE(?, "
                                             "source), source_url = COALESCE(?, source_url),\n"
                                             "    is_screenshot = ?, seen_at = ?, root = ? WHERE id = ?"));
    static const Cached fullUpdate(QStringLiteral("UPDATE files SET name = ?, ext = ?, uti = ?, kind = ?, "
                                                  "size = ?, created = ?, modified = ?, added = ?, "
                                                  "opened = ?,\n"
                                                  "    source = ?, source_url = ?, bundle_id = ?, "
                                                  "is_screenshot = ?, width = ?, height = ?, duration = ?, "
                                                  "pages = ?,\n"
                                                  "    sha256 = NULL, feature_print = NULL, text_state = ?, "
                                                  "text_excerpt = NULL, seen_at = ?, root = ?\n"
                                                  "WHERE id = ?"));
    static const Cached insert(QStringLiteral(
        "INSERT INTO files(name, ext, uti, kind, size, created, modified, added, opened, source, source_url, "
        "bundle_id,\n"
        "    is_screenshot, width, height, duration, pages, text_state, seen_at, root, path)\n"
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));

    bool changed = false;
    db().transaction([&] {
        // What is stored of the batch, read in one statement per chunk: a
        // rescan of files that did not change is mostly these reads.
        const QList<std::optional<StoredFileRow>> stored = storedRows(records, root);
        // The rows written, whose title passages are replaced together once
        // the rows are (see PassageStore::deletePassages()).
        QStringList written;
        QStringList titles;
        // Rows that only need to be marked seen: one statement for all of them.
        QList<int64_t> seen;
        for (qsizetype at = 0; at < records.size(); ++at) {
            const FileRecord* given = &records[at];
            if (connection_.ownFiles().contains(given->path, root))
                continue;
            const std::optional<StoredFileRow>& found = stored[at];
            // A row written in full takes the origins the walk left unread.
            std::optional<FileRecord> completed;
            if (given->originsUnread && readOrigins && !(found && found->unchanged)) {
                completed = *given;
                readOrigins(*completed);
                completed->originsUnread = false;
                given = &*completed;
            }
            const FileRecord& record = *given;
            std::optional<int64_t> id;
            if (found)
                id = found->id;
            if (id) {
                if (found->unchanged) {
                    if (found->touchChangesNothing) {
                        if (untouched)
                            untouched->insert(*id);
                        else
                            seen.append(*id);
                    } else {
                        changed = true;
                        db().run(touch,
                                 {SQLValue::date(record.opened), SQLValue::date(record.added),
                                  SQLValue::optionalText(record.sourceID),
                                  SQLValue::optionalText(record.sourceURL),
                                  SQLValue::integer(record.isScreenshot ? 1 : 0), SQLValue::real(seenAt),
                                  SQLValue::text(root), SQLValue::integer(*id)});
                    }
                    continue;
                }
                QList<SQLValue> binds = metadataBinds(record);
                binds << stateValue(newFileTextState(record)) << SQLValue::real(seenAt)
                      << SQLValue::text(root) << SQLValue::integer(*id);
                db().run(fullUpdate, binds);
            } else {
                QList<SQLValue> binds = metadataBinds(record);
                binds << stateValue(newFileTextState(record)) << SQLValue::real(seenAt)
                      << SQLValue::text(root) << SQLValue::text(record.path);
                db().run(insert, binds);
                id = db().lastInsertRowID();
            }
            written.append(QString::number(*id));
            titles.append(PassageStore::searchableTitle(record));
        }
        passages_.deletePassages(fileOwner, written);
        for (qsizetype i = 0; i < written.size(); ++i)
            passages_.insertPassages(fileOwner, written[i], titles[i], {});
        markSeen(seen, seenAt);
        changed = changed || !written.isEmpty();
    });
    connection_.merger().mergeOwed();
    return changed;
}

QList<std::optional<StoredFileRow>> FileRowStore::storedRows(const QList<FileRecord>& records,
                                                             const QString& root) const
{
    // Each record's place by its path as the engine holds it: a row is
    // matched to its record without making text of the row's path. A path
    // given twice takes the row to both places.
    QStringList paths;
    paths.reserve(records.size());
    QList<QByteArray> encoded;
    encoded.reserve(records.size());
    QHash<QByteArray, qsizetype> places;
    places.reserve(records.size());
    // Places of a path given before, each with the place of its first.
    QList<std::pair<qsizetype, qsizetype>> repeats;
    for (qsizetype at = 0; at < records.size(); ++at) {
        paths.append(records[at].path);
        encoded.append(records[at].path.toUtf8());
        if (const auto first = places.constFind(encoded.last()); first != places.constEnd())
            repeats.append({at, *first});
        else
            places.insert(encoded.last(), at);
    }
    const QByteArray rootUTF8 = root.toUtf8();
    QList<std::optional<StoredFileRow>> stored(records.size());
    // Each row is compared with its record as it is stepped: a rescan of
    // unchanged files is mostly this, and keeps nothing of a row but its
    // id and two answers.
    const auto compare = [&](const SQLiteDatabase::RowReader& row) {
        const QByteArrayView path = row.utf8(kPath);
        const auto place = places.constFind(QByteArray::fromRawData(path.data(), path.size()));
        const std::optional<int64_t> id = row.integer(kID);
        if (place == places.constEnd() || !id)
            return;
        const auto compareAt = [&](qsizetype at) {
            const FileRecord& record = records[at];
            StoredFileRow& found = stored[at].emplace();
            found.id = *id;
            // A kind told anew (the rules that tell it changed) is a change:
            // the file may now have text to read.
            const std::optional<int64_t> size = row.integer(kSize);
            found.unchanged = size && *size == record.size &&
                              sameSeconds(row.real(kModified), record.modified) &&
                              storedKindStands(row, record);
            found.touchChangesNothing = found.unchanged && touchChangesNothing(row, record, root, rootUTF8);
        };
        compareAt(*place);
        for (const auto& [at, first] : repeats)
            if (first == *place)
                compareAt(at);
    };
    try {
        eachRowOfPaths(db(), kStoredColumns, paths, compare,
                       QStringLiteral("files INDEXED BY files_compared"));
    } catch (const SQLiteError& error) {
        // A library of a later version, which opens as it is, may not have
        // that index (LibrarySchema::migrate()); its rows are read instead.
        if (error.code() != SQLITE_ERROR)
            throw;
        stored.fill(std::nullopt);
        eachRowOfPaths(db(), kStoredColumns, paths, compare);
    }
    return stored;
}

void FileRowStore::markSeen(const QList<int64_t>& ids, double seenAt)
{
    constexpr qsizetype kChunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const qsizetype count = std::min(kChunk, ids.size() - start);
        QList<SQLValue> binds{SQLValue::real(seenAt)};
        binds.reserve(count + 1);
        for (qsizetype i = 0; i < count; ++i)
            binds.append(SQLValue::integer(ids[start + i]));
        db().run(QStringLiteral("UPDATE files SET seen_at = ? WHERE id IN (") + placeholders(count) +
                     QLatin1Char(')'),
                 binds);
    }
}

bool FileRowStore::setTextState(int64_t fileID, TextState state)
{
    const InUse inUse(connection_);
    static const Cached update(QStringLiteral("UPDATE files SET text_state = ? WHERE id = ?"));
    return db().run(update, {stateValue(state), SQLValue::integer(fileID)}) > 0;
}

bool FileRowStore::setTextStateOfVersion(const FileRecord& read, TextState state)
{
    const InUse inUse(connection_);
    static const Cached update(QStringLiteral("UPDATE files SET text_state = ? WHERE id = ?") +
                               versionTest());
    QList<SQLValue> binds{stateValue(state), SQLValue::integer(read.id)};
    binds += versionBinds(read);
    return db().run(update, binds) > 0;
}

int64_t FileRowStore::retryFailedText()
{
    const InUse inUse(connection_);
    static const Cached update(QStringLiteral("UPDATE files SET text_state = ? WHERE text_state = ?"));
    return db().run(update, {stateValue(TextState::Waiting), stateValue(TextState::Failed)});
}

int64_t FileRowStore::removeIDs(const QList<SQLRow>& rows)
{
    QList<int64_t> ids;
    for (const SQLRow& row : rows)
        if (const auto id = row.integer(QStringLiteral("id")))
            ids.append(*id);
    return removeIDs(std::move(ids));
}

int64_t FileRowStore::removeIDs(QList<int64_t> ids)
{
    static const Cached remove(QStringLiteral("DELETE FROM files WHERE id = ?"));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // All their passages at once, in rowid order (see PassageStore::deletePassages()).
    QStringList owners;
    for (const int64_t id : ids)
        owners.append(QString::number(id));
    passages_.deletePassages(fileOwner, owners);
    for (const int64_t id : ids)
        db().run(remove, {SQLValue::integer(id)});
    return ids.size();
}

QList<SQLRow> FileRowStore::exactPathRows(const QString& path) const
{
    static const Cached lookup(QStringLiteral("SELECT id FROM files WHERE path = ?"));
    return db().query(lookup, {SQLValue::text(path)});
}

QList<SQLRow> FileRowStore::rowsBelow(const QString& folder) const
{
    static const Cached lookup(QStringLiteral("SELECT id FROM files WHERE path >= ? AND path < ?"));
    const auto [lower, upper] = pathsBelow(folder);
    return db().query(lookup, {lower, upper});
}

void FileRowStore::removeFiles(const QStringList& paths)
{
    const InUse inUse(connection_);
    db().transaction([&] {
        QList<SQLRow> rows;
        for (const QString& path : paths)
            rows += exactPathRows(path);
        removeIDs(rows);
    });
    connection_.merger().mergeOwed();
}

int64_t FileRowStore::removePaths(const QStringList& paths)
{
    const InUse inUse(connection_);
    if (paths.isEmpty())
        return 0;
    const int64_t removed = db().transaction([&] {
        QList<SQLRow> rows;
        for (const QString& path : paths)
            rows += exactPathRows(path) + rowsBelow(path);
        return removeIDs(rows);
    });
    connection_.merger().mergeOwed();
    return removed;
}

namespace {
// The folders of `kept`, as paths are compared with them.
QSet<QString> keptFolders(const QStringList& kept)
{
    QSet<QString> folders;
    for (const QString& path : kept)
        folders.insert(path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path);
    return folders;
}

// Whether `path` is at or below one of `folders`: a walk up its few folders.
bool isKept(const QString& path, const QSet<QString>& folders)
{
    for (qsizetype end = path.size(); end > 0; end = path.lastIndexOf(QLatin1Char('/'), end - 1))
        if (folders.contains(path.left(end)))
            return true;
    return false;
}

// Leaves out of `rows` those at or below any of `kept`.
void dropKept(QList<SQLRow>& rows, const QStringList& kept)
{
    if (kept.isEmpty())
        return;
    const QSet<QString> folders = keptFolders(kept);
    rows.removeIf(
        [&](const SQLRow& row) { return isKept(row.string(QStringLiteral("path")).value_or(QString()), folders); });
}
} // namespace

QList<int64_t> FileRowStore::unseenIDs(const SQLiteDatabase::Cached& statement, const QList<SQLValue>& binds,
                                       const QStringList& kept, const QSet<int64_t>& untouched) const
{
    // After a rescan that found nothing changed every row is unseen and
    // untouched: each is passed over as it is stepped, and its path read
    // (as text) only when some are kept by path.
    const QSet<QString> folders = keptFolders(kept);
    QList<int64_t> gone;
    db().each(statement, binds, [&](const SQLiteDatabase::RowReader& row) {
        const std::optional<int64_t> id = row.integer(0);
        if (!id || untouched.contains(*id))
            return;
        if (!folders.isEmpty() && isKept(row.string(1).value_or(QString()), folders))
            return;
        gone.append(*id);
    });
    return gone;
}

int64_t FileRowStore::removeUnseen(const QString& root, double before, const QStringList& kept,
                                   const QSet<int64_t>& untouched)
{
    const InUse inUse(connection_);
    static const Cached lookup(QStringLiteral("SELECT id, path FROM files WHERE root = ? AND seen_at < ?"));
    static const Cached ids(QStringLiteral("SELECT id FROM files WHERE root = ? AND seen_at < ?"));
    const int64_t removed = db().transaction([&] {
        return removeIDs(
            unseenIDs(kept.isEmpty() ? ids : lookup, {SQLValue::text(root), SQLValue::real(before)}, kept, untouched));
    });
    connection_.merger().mergeOwed();
    return removed;
}

int64_t FileRowStore::removeUnseenBelow(const QString& folder, double before, const QStringList& kept,
                                        const QSet<int64_t>& untouched)
{
    const InUse inUse(connection_);
    static const Cached lookup(
        QStringLiteral("SELECT id, path FROM files WHERE path >= ? AND path < ? AND seen_at < ?"));
    static const Cached ids(QStringLiteral("SELECT id FROM files WHERE path >= ? AND path < ? AND seen_at < ?"));
    const auto [lower, upper] = pathsBelow(folder);
    const int64_t removed = db().transaction([&] {
        return removeIDs(unseenIDs(kept.isEmpty() ? ids : lookup, {lower, upper, SQLValue::real(before)}, kept,
                                   untouched));
    });
    connection_.merger().mergeOwed();
    return removed;
}

void FileRowStore::removeFolder(const QString& path)
{
    const InUse inUse(connection_);
    db().transaction([&] { removeIDs(rowsBelow(path)); });
    connection_.merger().mergeOwed();
}

void FileRowStore::removeRoot(const QString& root)
{
    const InUse inUse(connection_);
    db().transaction([&] { removeIDs(rootRows(root)); });
    connection_.merger().mergeOwed();
}

QList<SQLRow> FileRowStore::rootRows(const QString& root, const QStringList& kept) const
{
    static const Cached lookup(QStringLiteral("SELECT id, path FROM files WHERE root = ?"));
    QList<SQLRow> rows = db().query(lookup, {SQLValue::text(root)});
    dropKept(rows, kept);
    return rows;
}
