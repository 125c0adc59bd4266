#include "IndexStore.h"

#include "TextChunker.h"
#include "platform/StandardLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {
using Cached = SQLiteDatabase::Cached;

const QString kFileOwner = QStringLiteral("file");

TextState newFileTextState(const FileRecord& record)
{
    return record.kind == FileKind::Image || record.kind == FileKind::Document ? TextState::Waiting : TextState::None;
}

SQLValue stateValue(TextState state) { return SQLValue::integer(int64_t(state)); }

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

double secondsOrMinusOne(const std::optional<QDateTime>& date)
{
    return date && date->isValid() ? double(date->toMSecsSinceEpoch()) / 1000.0 : -1.0;
}

// Whether a stored time is the record's, as the store keeps times (seconds, to the millisecond).
bool sameSeconds(const std::optional<double>& stored, const std::optional<QDateTime>& date)
{
    return std::fabs(stored.value_or(-1.0) - secondsOrMinusOne(date)) < 0.001;
}

// Whether the columns a rescan updates on an unchanged file already hold
// what the record says: then only its seen time moves.
bool touchChangesNothing(const SQLRow& row, const FileRecord& record, const QString& root)
{
    const auto sameText = [&](const char* column, const std::optional<QString>& value) {
        // A rescan that finds no source keeps the stored one.
        return !value || row.string(QLatin1String(column)) == value;
    };
    return sameSeconds(row.real(QStringLiteral("opened")), record.opened) &&
           sameSeconds(row.real(QStringLiteral("added")), record.added) &&
           sameText("source", record.sourceID) && sameText("source_url", record.sourceURL) &&
           row.integer(QStringLiteral("is_screenshot")).value_or(0) == (record.isScreenshot ? 1 : 0) &&
           row.string(QStringLiteral("root")) == root;
}

// The first `count` user-perceived characters of a text.
QString leadingCharacters(const QString& text, int count)
{
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    return finder.position() < 0 ? text : text.left(finder.position());
}

bool isLetter(char32_t c) { return QChar::isLetter(c); }
bool isNumber(char32_t c) { return QChar::isNumber(c); }

QString spacedName(const QString& base)
{
    const QList<uint> codes = base.toUcs4();
    QString out;
    out.reserve(base.size() + 8);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (i > 0) {
            const char32_t a = codes[i - 1];
            const char32_t b = codes[i];
            if ((QChar::isLower(a) && QChar::isUpper(b)) || (isLetter(a) && isNumber(b)))
                out += QLatin1Char(' ');
        }
        const char32_t c = codes[i];
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString baseName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name whose only dot is its first character has no extension.
    if (dot <= 0)
        return name;
    return name.left(dot);
}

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
} // namespace

QString IndexStore::defaultPath()
{
    return StandardLocations::dataHome() + QStringLiteral("/Ondrel/Library.sqlite");
}

IndexStore::IndexStore(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Couldn't create the folder “%1”.").arg(folder));
    db_ = SQLiteDatabase::open(path);
    db_->migrate();
    ownFiles_ = std::make_shared<const LibraryFiles>(db_->path());
}

IndexStore::IndexStore(std::shared_ptr<SQLiteDatabase> db)
    : db_(std::move(db)), ownFiles_(std::make_shared<const LibraryFiles>(db_->path()))
{}

// MARK: Writing

QList<SQLValue> IndexStore::metadataBinds(const FileRecord& r)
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

void IndexStore::upsert(const QList<FileRecord>& records, const QString& root, double seenAt,
                        QSet<int64_t>* untouched)
{
    static const Cached touch(QStringLiteral(
        "UPDATE files SET opened = ?, added = ?, source = COALESCE(?, source), source_url = COALESCE(?, source_url),\n"
        "    is_screenshot = ?, seen_at = ?, root = ? WHERE id = ?"));
    static const Cached fullUpdate(QStringLiteral(
        "UPDATE files SET name = ?, ext = ?, uti = ?, kind = ?, size = ?, created = ?, modified = ?, added = ?, "
        "opened = ?,\n"
        "    source = ?, source_url = ?, bundle_id = ?, is_screenshot = ?, width = ?, height = ?, duration = ?, "
        "pages = ?,\n"
        "    sha256 = NULL, feature_print = NULL, text_state = ?, text_excerpt = NULL, seen_at = ?, root = ?\n"
        "WHERE id = ?"));
    static const Cached insert(QStringLiteral(
        "INSERT INTO files(name, ext, uti, kind, size, created, modified, added, opened, source, source_url, "
        "bundle_id,\n"
        "    is_screenshot, width, height, duration, pages, text_state, seen_at, root, path)\n"
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));

    db_->transaction([&] {
        // What is stored of the batch, read in one statement per chunk: a
        // rescan of files that did not change is mostly these reads.
        const QHash<QString, SQLRow> stored = storedRows(records);
        // Rows that only need to be marked seen: one statement for all of them.
        QList<int64_t> seen;
        for (const FileRecord& record : records) {
            if (ownFiles_->contains(record.path, root))
                continue;
            const auto found = stored.constFind(record.path);
            std::optional<int64_t> id;
            if (found != stored.constEnd())
                id = found->integer(QStringLiteral("id"));
            if (id) {
                const SQLRow& row = *found;
                const std::optional<int64_t> size = row.integer(QStringLiteral("size"));
                const bool unchanged = size && *size == record.size &&
                                       sameSeconds(row.real(QStringLiteral("modified")), record.modified);
                if (unchanged) {
                    if (touchChangesNothing(row, record, root)) {
                        if (untouched)
                            untouched->insert(*id);
                        else
                            seen.append(*id);
                    } else {
                        db_->run(touch,
                                 {SQLValue::date(record.opened), SQLValue::date(record.added),
                                  SQLValue::optionalText(record.sourceID),
                                  SQLValue::optionalText(record.sourceURL),
                                  SQLValue::integer(record.isScreenshot ? 1 : 0), SQLValue::real(seenAt),
                                  SQLValue::text(root), SQLValue::integer(*id)});
                    }
                    continue;
                }
                QList<SQLValue> binds = metadataBinds(record);
                binds << stateValue(newFileTextState(record)) << SQLValue::real(seenAt) << SQLValue::text(root)
                      << SQLValue::integer(*id);
                db_->run(fullUpdate, binds);
            } else {
                QList<SQLValue> binds = metadataBinds(record);
                binds << stateValue(newFileTextState(record)) << SQLValue::real(seenAt) << SQLValue::text(root)
                      << SQLValue::text(record.path);
                db_->run(insert, binds);
                id = db_->lastInsertRowID();
            }
            replacePassages(kFileOwner, QString::number(*id), searchableTitle(record), {});
        }
        markSeen(seen, seenAt);
    });
}

QHash<QString, SQLRow> IndexStore::storedRows(const QList<FileRecord>& records) const
{
    QHash<QString, SQLRow> rows;
    constexpr qsizetype kChunk = 250;
    for (qsizetype start = 0; start < records.size(); start += kChunk) {
        const qsizetype count = std::min(kChunk, records.size() - start);
        QList<SQLValue> binds;
        binds.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            binds.append(SQLValue::text(records[start + i].path));
        const QList<SQLRow> found = db_->query(
            QStringLiteral(
                "SELECT id, path, size, modified, opened, added, source, source_url, is_screenshot, root "
                "FROM files WHERE path IN (") +
                placeholders(count) + QLatin1Char(')'),
            binds);
        for (const SQLRow& row : found)
            rows.insert(row.string(QStringLiteral("path")).value_or(QString()), row);
    }
    return rows;
}

void IndexStore::markSeen(const QList<int64_t>& ids, double seenAt)
{
    constexpr qsizetype kChunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const qsizetype count = std::min(kChunk, ids.size() - start);
        QList<SQLValue> binds{SQLValue::real(seenAt)};
        binds.reserve(count + 1);
        for (qsizetype i = 0; i < count; ++i)
            binds.append(SQLValue::integer(ids[start + i]));
        db_->run(QStringLiteral("UPDATE files SET seen_at = ? WHERE id IN (") + placeholders(count) +
                     QLatin1Char(')'),
                 binds);
    }
}

void IndexStore::deletePassages(const QString& ownerType, const QString& ownerID)
{
    // Through the owner index of the content table: a plain WHERE on the
    // unindexed owner columns would scan every passage.
    static const Cached remove(QStringLiteral("DELETE FROM passages WHERE rowid IN "
                                              "(SELECT id FROM passages_content WHERE c2 = ? AND c3 = ?)"));
    db_->run(remove, {SQLValue::text(ownerType), SQLValue::text(ownerID)});
}

void IndexStore::replacePassages(const QString& ownerType, const QString& ownerID, const QString& title,
                                 const QStringList& bodies)
{
    static const Cached insert(
        QStringLiteral("INSERT INTO passages(title, body, owner_type, owner_id, ord) VALUES(?, ?, ?, ?, ?)"));
    db_->asUnit([&] {
        deletePassages(ownerType, ownerID);
        const QStringList rows = bodies.isEmpty() ? QStringList{QString()} : bodies;
        for (qsizetype i = 0; i < rows.size(); ++i)
            db_->run(insert, {SQLValue::text(i == 0 ? title : QString()), SQLValue::text(rows[i]),
                              SQLValue::text(ownerType), SQLValue::text(ownerID), SQLValue::integer(i)});
    });
}

QString IndexStore::searchableTitle(const FileRecord& record)
{
    QStringList parts{record.name, spacedName(baseName(record.name))};
    const qsizetype slash = record.path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash >= 0 ? record.path.left(slash) : QString();
    QStringList folders = parent.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (folders.size() > 2)
        folders.removeFirst();
    parts += folders;
    return parts.join(QLatin1Char(' '));
}

bool IndexStore::storeText(int64_t fileID, const FileRecord& record, const QString& text,
                           std::optional<int64_t> pages)
{
    const FileText item{fileID, record, TextChunker::chunks(text), pages};
    return db_->transaction([&] { return storeTextUnit(item); });
}

void IndexStore::storeTexts(const QList<FileText>& texts)
{
    if (texts.isEmpty())
        return;
    db_->transaction([&] {
        for (const FileText& text : texts)
            storeTextUnit(text);
    });
}

bool IndexStore::storeTextUnit(const FileText& text)
{
    const std::optional<QString> excerpt =
        text.passages.isEmpty() ? std::nullopt : std::optional(leadingCharacters(text.passages.first(), 600));
    static const Cached update(
        QStringLiteral("UPDATE files SET text_state = ?, text_excerpt = ?, pages = COALESCE(?, pages) WHERE id = ?"));
    const int64_t changed =
        db_->run(update, {stateValue(text.passages.isEmpty() ? TextState::None : TextState::Stored),
                          SQLValue::optionalText(excerpt), SQLValue::optionalInteger(text.pages),
                          SQLValue::integer(text.fileID)});
    // The row went away while the text was being read: passages without a
    // file would be found by searches and never removed.
    if (changed == 0)
        return false;
    replacePassages(kFileOwner, QString::number(text.fileID), searchableTitle(text.record), text.passages);
    return true;
}

bool IndexStore::setTextState(int64_t fileID, TextState state)
{
    static const Cached update(QStringLiteral("UPDATE files SET text_state = ? WHERE id = ?"));
    return db_->run(update, {stateValue(state), SQLValue::integer(fileID)}) > 0;
}

int64_t IndexStore::retryFailedText()
{
    static const Cached update(QStringLiteral("UPDATE files SET text_state = ? WHERE text_state = ?"));
    return db_->run(update, {stateValue(TextState::Waiting), stateValue(TextState::Failed)});
}

void IndexStore::removeFileRow(int64_t id)
{
    static const Cached remove(QStringLiteral("DELETE FROM files WHERE id = ?"));
    deletePassages(kFileOwner, QString::number(id));
    db_->run(remove, {SQLValue::integer(id)});
}

int64_t IndexStore::removeIDs(const QList<SQLRow>& rows)
{
    int64_t removed = 0;
    for (const SQLRow& row : rows) {
        if (const auto id = row.integer(QStringLiteral("id"))) {
            removeFileRow(*id);
            ++removed;
        }
    }
    return removed;
}

int64_t IndexStore::removeExactPath(const QString& path)
{
    static const Cached lookup(QStringLiteral("SELECT id FROM files WHERE path = ?"));
    return removeIDs(db_->query(lookup, {SQLValue::text(path)}));
}

int64_t IndexStore::removeBelow(const QString& folder)
{
    static const Cached lookup(QStringLiteral("SELECT id FROM files WHERE path >= ? AND path < ?"));
    const auto [lower, upper] = pathsBelow(folder);
    return removeIDs(db_->query(lookup, {lower, upper}));
}

void IndexStore::removeFiles(const QStringList& paths)
{
    db_->transaction([&] {
        for (const QString& path : paths)
            removeExactPath(path);
    });
}

int64_t IndexStore::removePaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return 0;
    return db_->transaction([&] {
        int64_t removed = 0;
        for (const QString& path : paths)
            removed += removeExactPath(path) + removeBelow(path);
        return removed;
    });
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

int64_t IndexStore::removeUnseen(const QString& root, double before, const QStringList& kept,
                                 const QSet<int64_t>& untouched)
{
    static const Cached lookup(QStringLiteral("SELECT id, path FROM files WHERE root = ? AND seen_at < ?"));
    return db_->transaction([&] {
        QList<SQLRow> gone = db_->query(lookup, {SQLValue::text(root), SQLValue::real(before)});
        dropKept(gone, kept, untouched);
        return removeIDs(gone);
    });
}

int64_t IndexStore::removeUnseenBelow(const QString& folder, double before, const QStringList& kept,
                                      const QSet<int64_t>& untouched)
{
    static const Cached lookup(
        QStringLiteral("SELECT id, path FROM files WHERE path >= ? AND path < ? AND seen_at < ?"));
    const auto [lower, upper] = pathsBelow(folder);
    return db_->transaction([&] {
        QList<SQLRow> gone = db_->query(lookup, {lower, upper, SQLValue::real(before)});
        dropKept(gone, kept, untouched);
        return removeIDs(gone);
    });
}

void IndexStore::removeFolder(const QString& path)
{
    db_->transaction([&] { removeBelow(path); });
}

void IndexStore::removeRoot(const QString& root)
{
    static const Cached lookup(QStringLiteral("SELECT id FROM files WHERE root = ?"));
    db_->transaction([&] { removeIDs(db_->query(lookup, {SQLValue::text(root)})); });
}

// MARK: Reading

std::optional<FileRecord> IndexStore::file(int64_t id) const
{
    static const Cached lookup(QStringLiteral("SELECT f.* FROM files f WHERE id = ?"));
    const QList<SQLRow> rows = db_->query(lookup, {SQLValue::integer(id)});
    if (rows.isEmpty())
        return std::nullopt;
    return FileRecord::fromRow(rows.first());
}

QHash<int64_t, FileRecord> IndexStore::files(const QList<int64_t>& ids) const
{
    QHash<int64_t, FileRecord> result;
    if (ids.isEmpty())
        return result;
    // The ids are integers, so writing them into the text is safe.
    const QList<SQLRow> rows =
        db_->query(QStringLiteral("SELECT f.* FROM files f WHERE id IN (") + joinIDs(ids) + QLatin1Char(')'));
    for (const SQLRow& row : rows) {
        FileRecord record = FileRecord::fromRow(row);
        result.insert(record.id, record);
    }
    return result;
}

QList<FileRecord> IndexStore::files(const FileFilter& filter, FileSort sort, int64_t limit, int64_t offset) const
{
    const FileFilter::Condition condition = filter.whereClause();
    QList<SQLValue> binds = condition.binds;
    binds << SQLValue::integer(limit) << SQLValue::integer(offset);
    const QList<SQLRow> rows = db_->query(QStringLiteral("SELECT f.* FROM files f WHERE ") + condition.sql +
                                              QStringLiteral(" ORDER BY ") + FileSorts::orderBy(sort) +
                                              QStringLiteral(" LIMIT ? OFFSET ?"),
                                          binds);
    QList<FileRecord> records;
    records.reserve(rows.size());
    for (const SQLRow& row : rows)
        records.append(FileRecord::fromRow(row));
    return records;
}

IndexStore::Count IndexStore::count(const FileFilter& filter) const
{
    const FileFilter::Condition condition = filter.whereClause();
    const QList<SQLRow> rows = db_->query(
        QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(f.size), 0) AS bytes FROM files f WHERE ") + condition.sql,
        condition.binds);
    if (rows.isEmpty())
        return {};
    return {rows.first().integer(QStringLiteral("n")).value_or(0),
            rows.first().integer(QStringLiteral("bytes")).value_or(0)};
}

QList<KindStat> IndexStore::kindStats() const
{
    QList<KindStat> stats;
    const QList<SQLRow> rows = db_->query(
        QStringLiteral("SELECT kind, COUNT(*) AS n, COALESCE(SUM(size), 0) AS bytes FROM files GROUP BY kind"));
    for (const SQLRow& row : rows) {
        const auto kind = FileKinds::fromString(row.string(QStringLiteral("kind")).value_or(QString()));
        if (!kind)
            continue;
        stats.append({*kind, row.integer(QStringLiteral("n")).value_or(0),
                      row.integer(QStringLiteral("bytes")).value_or(0)});
    }
    return stats;
}

QList<SourceStat> IndexStore::sourceStats() const
{
    QList<SourceStat> stats;
    const QList<SQLRow> rows =
        db_->query(QStringLiteral("SELECT source, COUNT(*) AS n, COALESCE(SUM(size), 0) AS bytes FROM files\n"
                                  "WHERE source IS NOT NULL GROUP BY source ORDER BY n DESC"));
    for (const SQLRow& row : rows) {
        const SQLValue* source = row.value(QStringLiteral("source"));
        if (!source || !source->isText())
            continue;
        stats.append({DownloadSource{std::get<QString>(source->storage())}, row.integer(QStringLiteral("n")).value_or(0),
                      row.integer(QStringLiteral("bytes")).value_or(0)});
    }
    return stats;
}

QList<FileHit> IndexStore::searchFiles(const QString& match, const FileFilter& filter, int64_t limit) const
{
    if (limit <= 0)
        return {}; // SQLite reads a negative LIMIT as no limit at all
    const FileFilter::Condition condition = filter.whereClause();
    // The score is bm25 with title matches weighted six times body matches. It
    // is asked for as the table's rank so that the full-text engine sorts the
    // matches itself: snippets and the join to `files` are then computed only
    // for the rows returned, not for every match of a common word.
    const QString sql = QStringLiteral("SELECT p.owner_id AS owner, p.rank AS score,\n"
                                       "       snippet(passages, 1, '⟦', '⟧', '…', 18) AS snip, f.*\n"
                                       "FROM passages p JOIN files f ON f.id = CAST(p.owner_id AS INTEGER)\n"
                                       "WHERE passages MATCH ? AND p.rank MATCH 'bm25(6.0, 1.0)' "
                                       "AND p.owner_type = 'file' AND ") +
                        condition.sql + QStringLiteral("\nORDER BY score LIMIT ?");
    QList<SQLValue> binds{SQLValue::text(match)};
    binds += condition.binds;
    binds << SQLValue::integer(limit * 6);
    const QList<SQLRow> rows = db_->query(sql, binds);

    static const QString mark = QStringLiteral("⟦");
    QList<FileHit> hits;
    QHash<int64_t, qsizetype> positions;
    for (const SQLRow& row : rows) {
        FileRecord record = FileRecord::fromRow(row);
        const std::optional<QString> snip = row.string(QStringLiteral("snip"));
        const bool marked = snip && snip->contains(mark);
        const auto known = positions.constFind(record.id);
        if (known != positions.constEnd()) {
            FileHit& hit = hits[*known];
            if (!hit.snippet && marked)
                hit.snippet = snip;
            continue;
        }
        FileHit hit;
        hit.score = -row.real(QStringLiteral("score")).value_or(0.0);
        hit.snippet = marked ? snip : std::nullopt;
        hit.file = std::move(record);
        positions.insert(hit.file.id, hits.size());
        hits.append(std::move(hit));
        if (hits.size() >= limit)
            break;
    }
    return hits;
}

QList<PassageHit> IndexStore::searchPassages(const QString& match, const QSet<QString>& ownerTypes,
                                             const std::optional<QString>& excluding, int64_t limit) const
{
    if (ownerTypes.isEmpty() || limit <= 0)
        return {};
    QStringList types(ownerTypes.begin(), ownerTypes.end());
    std::sort(types.begin(), types.end());
    QString sql = QStringLiteral("SELECT title, body, owner_type, owner_id, ord, rank AS score,\n"
                                 "       snippet(passages, 1, '⟦', '⟧', '…', 40) AS snip\n"
                                 "FROM passages WHERE passages MATCH ? AND rank MATCH 'bm25(6.0, 1.0)' "
                                 "AND owner_type IN (") +
                  placeholders(types.size()) + QLatin1Char(')');
    QList<SQLValue> binds{SQLValue::text(match)};
    for (const QString& type : types)
        binds.append(SQLValue::text(type));
    if (excluding) {
        sql += QStringLiteral(" AND owner_id != ?");
        binds.append(SQLValue::text(*excluding));
    }
    sql += QStringLiteral(" ORDER BY score LIMIT ?");
    binds.append(SQLValue::integer(limit * 3));

    QList<PassageHit> hits;
    QSet<QString> seen;
    for (const SQLRow& row : db_->query(sql, binds)) {
        PassageHit hit;
        hit.ownerType = row.string(QStringLiteral("owner_type")).value_or(QString());
        hit.ownerID = row.string(QStringLiteral("owner_id")).value_or(QString());
        hit.ord = row.integer(QStringLiteral("ord")).value_or(0);
        const QString key = hit.ownerType + QLatin1Char('/') + hit.ownerID + QLatin1Char('/') + QString::number(hit.ord);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        hit.title = row.string(QStringLiteral("title")).value_or(QString());
        hit.body = row.string(QStringLiteral("body")).value_or(QString());
        hit.snippet = row.string(QStringLiteral("snip")).value_or(QString());
        hit.score = row.real(QStringLiteral("score")).value_or(0.0);
        hits.append(std::move(hit));
        if (hits.size() >= limit)
            break;
    }
    return hits;
}

QList<FileRecord> IndexStore::pendingText(int64_t limit) const
{
    // One kind at a time, each in the order of the waiting-files index, so
    // the engine reads the first `limit` entries and sorts nothing.
    static const Cached waiting(QStringLiteral("SELECT f.* FROM files f WHERE text_state = 0 AND kind = ?\n"
                                               "ORDER BY is_screenshot DESC, modified DESC LIMIT ?"));
    QList<FileRecord> records;
    for (FileKind kind : {FileKind::Document, FileKind::Image}) {
        if (records.size() >= limit)
            break;
        const QList<SQLRow> rows = db_->query(
            waiting, {SQLValue::text(FileKinds::toString(kind)), SQLValue::integer(limit - records.size())});
        for (const SQLRow& row : rows)
            records.append(FileRecord::fromRow(row));
    }
    return records;
}

QHash<QString, RecordedHeaders> IndexStore::recordedHeaders(const QStringList& paths) const
{
    QHash<QString, RecordedHeaders> recorded;
    // Bound parameters in chunks: one statement per chunk instead of one per path.
    constexpr qsizetype kChunk = 250;
    for (qsizetype start = 0; start < paths.size(); start += kChunk) {
        const qsizetype count = std::min(kChunk, paths.size() - start);
        QList<SQLValue> binds;
        binds.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            binds.append(SQLValue::text(paths[start + i]));
        const QList<SQLRow> rows = db_->query(
            QStringLiteral("SELECT path, size, modified, added, width, height, duration, pages FROM files "
                           "WHERE path IN (") +
                placeholders(count) + QLatin1Char(')'),
            binds);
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
    }
    return recorded;
}

int64_t IndexStore::pendingTextCount() const
{
    static const Cached count(
        QStringLiteral("SELECT COUNT(*) AS n FROM files WHERE text_state = 0 AND kind IN ('document', 'image')"));
    const QList<SQLRow> rows = db_->query(count);
    return rows.isEmpty() ? 0 : rows.first().integer(QStringLiteral("n")).value_or(0);
}

QStringList IndexStore::filePassages(int64_t fileID) const
{
    // Read from the full-text table's content table through its owner index:
    // the owner columns of the full-text table itself are not indexed.
    static const Cached bodies(
        QStringLiteral("SELECT c1 AS body FROM passages_content WHERE c2 = ? AND c3 = ? ORDER BY c4"));
    QStringList passages;
    for (const SQLRow& row : db_->query(bodies, {SQLValue::text(kFileOwner), SQLValue::text(QString::number(fileID))}))
        if (const std::optional<QString> body = row.string(QStringLiteral("body")))
            passages.append(*body);
    return passages;
}

QList<QList<FileRecord>> IndexStore::sameSizeGroups(int64_t minSize) const
{
    const QList<SQLRow> rows = db_->query(
        QStringLiteral("SELECT f.* FROM files f JOIN (\n"
                       "    SELECT size FROM files WHERE size >= ? AND kind != 'app' GROUP BY size HAVING COUNT(*) > 1\n"
                       ") s ON s.size = f.size ORDER BY f.size DESC, f.path"),
        {SQLValue::integer(minSize)});
    QList<QList<FileRecord>> groups;
    for (const SQLRow& row : rows) {
        FileRecord record = FileRecord::fromRow(row);
        if (groups.isEmpty() || groups.last().first().size != record.size)
            groups.append(QList<FileRecord>());
        groups.last().append(std::move(record));
    }
    return groups;
}

QHash<int64_t, QByteArray> IndexStore::featurePrints(const QList<int64_t>& ids) const
{
    QHash<int64_t, QByteArray> prints;
    constexpr qsizetype kChunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const QList<SQLRow> rows =
            db_->query(QStringLiteral("SELECT id, feature_print FROM files WHERE feature_print IS NOT NULL AND id IN (") +
                       joinIDs(ids.mid(start, kChunk)) + QLatin1Char(')'));
        for (const SQLRow& row : rows) {
            const auto id = row.integer(QStringLiteral("id"));
            const SQLValue* print = row.value(QStringLiteral("feature_print"));
            if (id && print && print->isBlob())
                prints.insert(*id, std::get<QByteArray>(print->storage()));
        }
    }
    return prints;
}

QList<FileRecord> IndexStore::cleanupCandidates(const QString& downloadsPath) const
{
    FileFilter below;
    below.folder = downloadsPath;
    const FileFilter::Condition folder = below.whereClause();
    const QList<SQLRow> rows =
        db_->query(QStringLiteral("SELECT f.* FROM files f\n"
                                  "WHERE f.ext IN ('dmg', 'pkg', 'mpkg') OR f.kind = 'app' OR f.is_screenshot = 1\n"
                                  "   OR (f.kind = 'video' AND f.size >= 500000000) OR ") +
                       folder.sql,
                   folder.binds);
    QList<FileRecord> records;
    for (const SQLRow& row : rows)
        records.append(FileRecord::fromRow(row));
    return records;
}
