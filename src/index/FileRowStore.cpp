#include "FileRowStore.h"

#include "ContentTypes.h"
#include "LibrarySchema.h"
#include "PassageStore.h"
#include "SegmentMerger.h"
#include "StoreSQL.h"

#include "platform/NativePath.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using StoreSQL::fileOwner;
using StoreSQL::joinIDs;
using StoreSQL::placeholders;
using StoreSQL::secondsOrMinusOne;
using StoreSQL::stateValue;
using StoreSQL::versionBinds;
using StoreSQL::versionTest;

// What upsert() compares a record with, read from its stored row.
struct StoredFileRow {
    std::optional<int64_t> id;
    std::optional<QString> kind;
    std::optional<QString> uti;
    std::optional<int64_t> textState;
    std::optional<int64_t> size;
    std::optional<double> modified;
    std::optional<double> opened;
    std::optional<double> added;
    std::optional<QString> source;
    std::optional<QString> sourceURL;
    std::optional<int64_t> isScreenshot;
    std::optional<QString> root;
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

// Whether a stored row of a file whose name gives no type still is what a
// walk records of it, unread: a row whose kind its content told since holds
// more, and stands. A row of no type and no text that was never looked at
// (recorded so by a version that did not read such files) is not: it is
// queued for the look, once.
bool storedKindStands(const StoredFileRow& row, const FileRecord& record)
{
    const QString kind = row.kind.value_or(QString());
    if (record.kind != FileKind::Other || record.uti)
        return kind == FileKinds::toString(record.kind);
    const bool neverLooked = kind == FileKinds::toString(FileKind::Other) && !row.uti &&
                             row.textState == int64_t(TextState::None);
    return !(neverLooked && ContentTypes::awaitsContent(record));
}

// The bounds of every path strictly below `folder` in the order of the path
// index (bytes of UTF-8): from the folder and "/" up to, not including, the
// folder and "0", the character after "/". A range, unlike a prefix test on
// each path, is a lookup in that index.
std::pair<SQLValue, SQLValue> pathsBelow(const QString& folder)
{
    const QString lower = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QString upper = lower;
    upper[upper.size() - 1] = QLatin1Char('0');
    return {SQLValue::text(lower), SQLValue::text(upper)};
}

// Whether a stored time is the record's, as the store keeps times (seconds, to the millisecond).
bool sameSeconds(const std::optional<double>& stored, const std::optional<QDateTime>& date)
{
    return std::fabs(stored.value_or(-1.0) - secondsOrMinusOne(date)) < 0.001;
}

bool touchChangesNothing(const StoredFileRow& row, const FileRecord& record, const QString& root)
{
    const auto sameText = [&](const std::optional<QString>& stored, const std::optional<QString>& value) {
        // A rescan that finds no source keeps the stored one.
        return !value || stored == value;
    };
    return sameSeconds(row.opened, record.opened) && sameSeconds(row.added, record.added) &&
           sameText(row.source, record.sourceID) && sameText(row.sourceURL, record.sourceURL) &&
           row.isScreenshot.value_or(0) == (record.isScreenshot ? 1 : 0) && row.root == root;
}

// The rows of `paths` with `columns`, read with bound parameters in chunks:
// one statement per chunk instead of one per path.
QList<SQLRow> rowsOfPaths(SQLiteDatabase& db, const QString& columns, const QStringList& paths)
{
    QList<SQLRow> rows;
    constexpr qsizetype kChunk = 250;
    for (qsizetype start = 0; start < paths.size(); start += kChunk) {
        const qsizetype count = std::min(kChunk, paths.size() - start);
        QList<SQLValue> binds;
        binds.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            binds.append(SQLValue::text(paths[start + i]));
        rows += db.query(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM files WHERE path IN (") +
                             placeholders(count) + QLatin1Char(')'),
                         binds);
    }
    return rows;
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

void FileRowStore::upsert(const QList<FileRecord>& records, const QString& root, double seenAt,
                          QSet<int64_t>* untouched)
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

    db().transaction([&] {
        // What is stored of the batch, read in one statement per chunk: a
        // rescan of files that did not change is mostly these reads.
        const QHash<QString, StoredFileRow> stored = storedRows(records);
        // The rows written, whose title passages are replaced together once
        // the rows are (see PassageStore::deletePassages()).
        QStringList written;
        QStringList titles;
        // Rows that only need to be marked seen: one statement for all of them.
        QList<int64_t> seen;
        for (const FileRecord& record : records) {
            if (connection_.ownFiles().contains(record.path, root))
                continue;
            const auto found = stored.constFind(record.path);
            std::optional<int64_t> id;
            if (found != stored.constEnd())
                id = found->id;
            if (id) {
                const StoredFileRow& row = *found;
                // A kind told anew (the rules that tell it changed) is a change:
                // the file may now have text to read.
                const bool unchanged = row.size && *row.size == record.size &&
                                       sameSeconds(row.modified, record.modified) && storedKindStands(row, record);
                if (unchanged) {
                    if (touchChangesNothing(row, record, root)) {
                        if (untouched)
                            untouched->insert(*id);
                        else
                            seen.append(*id);
                    } else {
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
    });
    connection_.merger().mergeOwed();
}

QHash<QString, StoredFileRow> FileRowStore::storedRows(const QList<FileRecord>& records) const
{
    QStringList paths;
    paths.reserve(records.size());
    for (const FileRecord& record : records)
        paths.append(record.path);
    // What upsert() compares a record with, in this order: each row is read
    // by position, not by name, a rescan of unchanged files being mostly this.
    static const QString columns = QStringLiteral("path, id, kind, uti, text_state, size, modified, opened, "
                                                  "added, source, source_url, is_screenshot, root");
    QHash<QString, StoredFileRow> rows;
    rows.reserve(paths.size());
    for (const SQLRow& row : rowsOfPaths(db(), columns, paths)) {
        StoredFileRow stored;
        stored.id = row.integerAt(1);
        stored.kind = row.stringAt(2);
        stored.uti = row.stringAt(3);
        stored.textState = row.integerAt(4);
        stored.size = row.integerAt(5);
        stored.modified = row.realAt(6);
        stored.opened = row.realAt(7);
        stored.added = row.realAt(8);
        stored.source = row.stringAt(9);
        stored.sourceURL = row.stringAt(10);
        stored.isScreenshot = row.integerAt(11);
        stored.root = row.stringAt(12);
        rows.insert(row.stringAt(0).value_or(QString()), std::move(stored));
    }
    return rows;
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
    static const Cached remove(QStringLiteral("DELETE FROM files WHERE id = ?"));
    QList<int64_t> ids;
    for (const SQLRow& row : rows)
        if (const auto id = row.integer(QStringLiteral("id")))
            ids.append(*id);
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
// Leaves out of `rows` those in `untouched` and those at or below any of
// `kept`: a walk up each path's few folders.
void dropKept(QList<SQLRow>& rows, const QStringList& kept, const QSet<int64_t>& untouched)
{
    QSet<QString> keptPaths;
    for (const QString& path : kept)
        keptPaths.insert(path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path);
    rows.removeIf([&](const SQLRow& row) {
        if (untouched.contains(row.integer(QStringLiteral("id")).value_or(0)))
            return true;
        if (keptPaths.isEmpty())
            return false;
        const QString path = row.string(QStringLiteral("path")).value_or(QString());
        for (qsizetype end = path.size(); end > 0; end = path.lastIndexOf(QLatin1Char('/'), end - 1))
            if (keptPaths.contains(path.left(end)))
                return true;
        return false;
    });
}
} // namespace

int64_t FileRowStore::removeUnseen(const QString& root, double before, const QStringList& kept,
                                   const QSet<int64_t>& untouched)
{
    const InUse inUse(connection_);
    static const Cached lookup(QStringLiteral("SELECT id, path FROM files WHERE root = ? AND seen_at < ?"));
    const int64_t removed = db().transaction([&] {
        QList<SQLRow> gone = db().query(lookup, {SQLValue::text(root), SQLValue::real(before)});
        dropKept(gone, kept, untouched);
        return removeIDs(gone);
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
    const auto [lower, upper] = pathsBelow(folder);
    const int64_t removed = db().transaction([&] {
        QList<SQLRow> gone = db().query(lookup, {lower, upper, SQLValue::real(before)});
        dropKept(gone, kept, untouched);
        return removeIDs(gone);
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
    dropKept(rows, kept, {});
    return rows;
}

QStringList FileRowStore::storedRoots() const
{
    // A hop from each root to the next in the root index: as many lookups as
    // there are roots, where DISTINCT would read every row's entry.
    static const Cached lookup(QStringLiteral(
        "WITH RECURSIVE roots(root) AS (SELECT MIN(root) FROM files\n"
        "    UNION ALL SELECT (SELECT MIN(root) FROM files WHERE root > roots.root) FROM roots\n"
        "    WHERE roots.root IS NOT NULL)\n"
        "SELECT root FROM roots WHERE root IS NOT NULL"));
    QStringList roots;
    for (const SQLRow& row : db().query(lookup))
        if (const std::optional<QString> root = row.string(QStringLiteral("root")))
            roots.append(*root);
    return roots;
}

namespace {
QString cleanedFolder(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}
} // namespace

namespace {
QString readOnKey(const QString& root)
{
    return QStringLiteral("read-on:") + root;
}
} // namespace

std::optional<QString> FileRowStore::readOn(const QString& root) const
{
    const InUse inUse(connection_);
    LibrarySchema::addLibraryFacts(db());
    static const Cached lookup(QStringLiteral("SELECT value FROM library_facts WHERE key = ?"));
    const QList<SQLRow> rows = db().query(lookup, {SQLValue::text(readOnKey(root))});
    return rows.isEmpty() ? std::nullopt : rows.first().string(QStringLiteral("value"));
}

void FileRowStore::setReadOn(const QString& root, const QString& mountPoint)
{
    const InUse inUse(connection_);
    LibrarySchema::addLibraryFacts(db());
    static const Cached store(QStringLiteral("INSERT OR REPLACE INTO library_facts(key, value) VALUES(?, ?)"));
    db().run(store, {SQLValue::text(readOnKey(root)), SQLValue::text(mountPoint)});
}

int64_t FileRowStore::leaveOutside(const QStringList& folders)
{
    const InUse inUse(connection_);
    LibrarySchema::addLeavingRoots(db());
    QStringList listed;
    for (const QString& folder : folders)
        if (const QString clean = cleanedFolder(folder); !clean.isEmpty())
            listed.append(clean);
    static const Cached leave(QStringLiteral("INSERT OR IGNORE INTO roots_leaving(root) VALUES(?)"));
    static const Cached keep(QStringLiteral("DELETE FROM roots_leaving WHERE root = ?"));
    static const Cached reroot(
        QStringLiteral("UPDATE files SET root = ? WHERE root = ? AND (path = ? OR (path >= ? AND path < ?))"));
    static const Cached waiting(QStringLiteral("SELECT COUNT(*) AS n FROM files WHERE root = ?"));
    return db().transaction([&] {
        for (const QString& root : storedRoots()) {
            const QString clean = cleanedFolder(root);
            if (std::any_of(listed.begin(), listed.end(),
                            [&](const QString& folder) { return NativePath::isWithin(clean, folder); })) {
                db().run(keep, {SQLValue::text(root)});
                continue;
            }
            for (const QString& folder : listed) {
                if (!NativePath::isWithin(folder, clean))
                    continue;
                const auto [lower, upper] = pathsBelow(folder);
                db().run(reroot, {SQLValue::text(folder), SQLValue::text(root), SQLValue::text(folder), lower, upper});
            }
            db().run(leave, {SQLValue::text(root)});
        }
        int64_t count = 0;
        const QStringList leavingRoots = rootsLeaving();
        for (const QString& root : leavingRoots) {
            const QList<SQLRow> rows = db().query(waiting, {SQLValue::text(root)});
            count += rows.isEmpty() ? 0 : rows.first().integer(QStringLiteral("n")).value_or(0);
        }
        // Marked roots whose rows are all gone wait for the sweep to clear them.
        connection_.setLeavingRows(!leavingRoots.isEmpty());
        return count;
    });
}

void FileRowStore::leaveRoot(const QString& root)
{
    const InUse inUse(connection_);
    LibrarySchema::addLeavingRoots(db());
    static const Cached leave(QStringLiteral("INSERT OR IGNORE INTO roots_leaving(root) VALUES(?)"));
    db().transaction([&] {
        db().run(leave, {SQLValue::text(root)});
        connection_.setLeavingRows(true);
    });
}

void FileRowStore::keepRoots(const QStringList& roots)
{
    const InUse inUse(connection_);
    if (roots.isEmpty() || !leaving())
        return;
    static const Cached keep(QStringLiteral("DELETE FROM roots_leaving WHERE root = ?"));
    db().transaction([&] {
        for (const QString& root : roots) {
            db().run(keep, {SQLValue::text(root)});
            if (const QString clean = cleanedFolder(root); clean != root)
                db().run(keep, {SQLValue::text(clean)});
        }
        connection_.setLeavingRows(!rootsLeaving().isEmpty());
    });
}

QStringList FileRowStore::rootsLeaving() const
{
    static const Cached lookup(QStringLiteral("SELECT root FROM roots_leaving WHERE root >= '' ORDER BY root"));
    QStringList roots;
    for (const SQLRow& row : db().query(lookup))
        if (const std::optional<QString> root = row.string(QStringLiteral("root")))
            roots.append(*root);
    return roots;
}

bool FileRowStore::hasLeavingRows() const
{
    const InUse inUse(connection_);
    return leaving();
}

int64_t FileRowStore::sweepLeaving(const CancellationToken& token, const std::function<void()>& afterBatch)
{
    static const Cached firstRoot(
        QStringLiteral("SELECT root FROM roots_leaving WHERE root >= '' ORDER BY root LIMIT 1"));
    static const Cached next(QStringLiteral("SELECT id FROM files WHERE root = ? LIMIT ?"));
    static const Cached cleared(QStringLiteral("DELETE FROM roots_leaving WHERE root = ?"));
    // What a batch costs is mostly its passages, which vary from one title
    // to a long document's hundred: the batch is sized by the time the last
    // one took, so that a search or a quit never waits long for one.
    int64_t batch = 32;
    int64_t removed = 0;
    for (;;) {
        token.throwIfCancelled();
        const auto started = std::chrono::steady_clock::now();
        bool done = false;
        {
            const InUse inUse(connection_);
            if (!leaving())
                return removed;
            const SQLiteDatabase::InterruptScope interruptible(db(), token);
            removed += db().transaction([&]() -> int64_t {
                const QList<SQLRow> first = db().query(firstRoot);
                const std::optional<QString> root =
                    first.isEmpty() ? std::nullopt : first.first().string(QStringLiteral("root"));
                if (!root) {
                    connection_.setLeavingRows(false);
                    done = true;
                    return 0;
                }
                const QList<SQLRow> rows = db().query(next, {SQLValue::text(*root), SQLValue::integer(batch)});
                // A root's last rows went with the batch before: the next batch takes the next root.
                if (rows.isEmpty())
                    db().run(cleared, {SQLValue::text(*root)});
                return removeIDs(rows);
            });
        }
        // The passages' indexes owe merging for what went; a step or two,
        // the rest after a later write.
        connection_.merger().mergeOwed(2, [&] { return !token.isCancelled(); });
        if (done)
            return removed;
        if (afterBatch)
            afterBatch();
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
        const double scale = double(std::chrono::microseconds(batchTime).count()) / double(std::max<int64_t>(took, 1));
        batch = std::clamp<int64_t>(int64_t(double(batch) * std::clamp(scale, 0.5, 2.0)), 4, 2000);
        // A thread waiting for the connection takes it before the next batch does.
        std::this_thread::sleep_for(SegmentMerger::pause);
    }
}

int64_t FileRowStore::removeOutside(const QStringList& folders)
{
    leaveOutside(folders);
    return sweepLeaving(CancellationToken());
}

std::optional<FileRecord> FileRowStore::file(int64_t id) const
{
    const InUse inUse(connection_);
    static const StoreSQL::ListedStatement lookup(QStringLiteral("SELECT f.* FROM files f WHERE id = ?{listed}"));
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
    const QList<SQLRow> rows = db().query(QStringLiteral("SELECT f.* FROM files f WHERE id IN (") + joinIDs(ids) +
                                          QLatin1Char(')') + (leaving() ? QStringLiteral(" AND ") + StoreSQL::notLeaving() : QString()));
    for (const SQLRow& row : rows) {
        FileRecord record = FileRecord::fromRow(row);
        result.insert(record.id, record);
    }
    return result;
}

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
} // namespace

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
    return StoreSQL::listedOnly(condition, leaving());
}

QList<FileRecord> FileRowStore::files(const FileFilter& filter, FileSort sort, int64_t limit,
                                      int64_t offset) const
{
    const InUse inUse(connection_);
    const FileFilter::Condition condition = listingCondition(filter);
    // Two ways to list: find the matches through the filter's own index and
    // sort them, or walk the order's index and keep the matches until the
    // limit. Walking reads about wanted × files ÷ matches rows, sorting reads
    // every match, so walking wins once the matches pass the square root of
    // wanted × files (halved, as sorting costs more than reading). A capped
    // count tells which side of that line the filter falls on; the planner
    // alone, without statistics, sorts every match of a broad filter.
    const int64_t wanted = std::max<int64_t>(1, limit) + std::max<int64_t>(0, offset);
    // The largest id stands for the number of files: it is read from the
    // end of the table, where a count would read all of it.
    static const Cached lastID(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS n FROM files"));
    const QList<SQLRow> last = db().query(lastID);
    const int64_t files = last.isEmpty() ? 0 : last.first().integer(QStringLiteral("n")).value_or(0);
    const auto threshold = int64_t(std::sqrt(double(wanted) * double(files) / 2.0));
    bool walk = false;
    if (threshold > wanted) {
        QList<SQLValue> binds = condition.binds;
        binds << SQLValue::integer(threshold + 1);
        const SQLValue matches =
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM files f WHERE ") + condition.sql +
                            QStringLiteral(" LIMIT ?)"),
                        binds);
        walk = matches.isInteger() && std::get<int64_t>(matches.storage()) > threshold;
    }
    QList<SQLValue> binds = condition.binds;
    binds << SQLValue::integer(limit) << SQLValue::integer(offset);
    // Below the line the order is written so that no index serves it: the
    // planner would otherwise walk the order's index past every row for a
    // few hundred screenshots.
    const QString from = walk ? QStringLiteral("SELECT f.* FROM files f INDEXED BY ") + sortIndex(sort)
                              : QStringLiteral("SELECT f.* FROM files f");
    const QList<SQLRow> rowsRead =
        db().query(from + QStringLiteral(" WHERE ") + condition.sql + QStringLiteral(" ORDER BY ") +
                       FileSorts::orderBy(sort, walk) + QStringLiteral(" LIMIT ? OFFSET ?"),
                   binds);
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

QList<KindStat> FileRowStore::kindStats() const
{
    const InUse inUse(connection_);
    QList<KindStat> stats;
    static const StoreSQL::ListedStatement byKind(QStringLiteral(
        "SELECT kind, COUNT(*) AS n, COALESCE(SUM(size), 0) AS bytes FROM files f{where listed} GROUP BY kind"));
    const QList<SQLRow> rows = db().query(byKind(leaving()));
    for (const SQLRow& row : rows) {
        const auto kind = FileKinds::fromString(row.string(QStringLiteral("kind")).value_or(QString()));
        if (!kind)
            continue;
        stats.append({*kind, row.integer(QStringLiteral("n")).value_or(0),
                      row.integer(QStringLiteral("bytes")).value_or(0)});
    }
    return stats;
}

QList<FileRecord> FileRowStore::appDesktopEntries() const
{
    const InUse inUse(connection_);
    static const StoreSQL::ListedStatement entries(
        QStringLiteral("SELECT f.* FROM files f WHERE kind = ? AND ext = ?{listed}"));
    return FileRecord::fromRows(db().query(
        entries(leaving()), {SQLValue::text(FileKinds::toString(FileKind::App)), SQLValue::text(QStringLiteral("desktop"))}));
}

QList<SourceStat> FileRowStore::sourceStats() const
{
    const InUse inUse(connection_);
    QList<SourceStat> stats;
    static const StoreSQL::ListedStatement sources(
        QStringLiteral("SELECT source, COUNT(*) AS n, COALESCE(SUM(size), 0) AS bytes FROM files f\n"
                       "WHERE source IS NOT NULL{listed} GROUP BY source ORDER BY n DESC"));
    const QList<SQLRow> rows = db().query(sources(leaving()));
    for (const SQLRow& row : rows) {
        const SQLValue* source = row.value(QStringLiteral("source"));
        if (!source || !source->isText())
            continue;
        stats.append({DownloadSource{std::get<QString>(source->storage())},
                      row.integer(QStringLiteral("n")).value_or(0),
                      row.integer(QStringLiteral("bytes")).value_or(0)});
    }
    return stats;
}

QList<FileRecord> FileRowStore::pendingText(int64_t limit) const
{
    const InUse inUse(connection_);
    // One kind at a time, each in the order of the waiting-files index, so
    // the engine reads the first `limit` entries and sorts nothing. Files of
    // no known type wait for a look at their first bytes, which is quick and
    // may find a document: they go between documents and pictures.
    static const StoreSQL::ListedStatement waiting(
        QStringLiteral("SELECT f.* FROM files f WHERE text_state = 0 AND kind = ?{listed}\n"
                       "ORDER BY is_screenshot DESC, modified DESC LIMIT ?"));
    QList<FileRecord> records;
    for (FileKind kind : {FileKind::Document, FileKind::Other, FileKind::Image}) {
        if (records.size() >= limit)
            break;
        const QList<SQLRow> rows = db().query(
            waiting(leaving()), {SQLValue::text(FileKinds::toString(kind)), SQLValue::integer(limit - records.size())});
        for (const SQLRow& row : rows)
            records.append(FileRecord::fromRow(row));
    }
    return records;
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
    static const StoreSQL::ListedStatement count(QStringLiteral(
        "SELECT COUNT(*) AS n FROM files f WHERE text_state = 0 AND kind IN ('document', 'other', 'image'){listed}"));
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
    binds += folder.binds;
    const QList<SQLRow> rows =
        db().query(QStringLiteral("SELECT f.* FROM files f\n"
                                  "WHERE (f.ext IN (") +
                       marks.join(QStringLiteral(", ")) +
                       QStringLiteral(") OR f.kind = 'app' OR f.is_screenshot = 1\n"
                                      "   OR (f.kind = 'video' AND f.size >= 500000000) OR ") +
                       folder.sql + QLatin1Char(')') +
                       (leaving() ? QStringLiteral(" AND ") + StoreSQL::notLeaving() : QString()),
                   binds);
    QList<FileRecord> records;
    for (const SQLRow& row : rows)
        records.append(FileRecord::fromRow(row));
    return records;
}
