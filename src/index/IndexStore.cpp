#include "IndexStore.h"

#include "ContentTypes.h"
#include "CountedRanking.h"
#include "FTSQuery.h"
#include "TextChunker.h"
#include "platform/NativePath.h"
#include "platform/StandardLocations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
using Cached = SQLiteDatabase::Cached;

const QString kFileOwner = QStringLiteral("file");

// Pictures and documents wait for their text; so does a file whose name gave
// no type, for a look at its first bytes (ContentTypes::awaitsContent).
TextState newFileTextState(const FileRecord& record)
{
    return record.kind == FileKind::Image || record.kind == FileKind::Document || ContentTypes::awaitsContent(record)
               ? TextState::Waiting
               : TextState::None;
}

// Whether a stored row of a file whose name gives no type still is what a
// walk records of it, unread: a row whose kind its content told since holds
// more, and stands. A row of no type and no text that was never looked at
// (recorded so by a version that did not read such files) is not: it is
// queued for the look, once.
bool storedKindStands(const SQLRow& row, const FileRecord& record)
{
    const QString kind = row.string(QStringLiteral("kind")).value_or(QString());
    if (record.kind != FileKind::Other || record.uti)
        return kind == FileKinds::toString(record.kind);
    const bool neverLooked = kind == FileKinds::toString(FileKind::Other) && !row.string(QStringLiteral("uti")) &&
                             row.integer(QStringLiteral("text_state")) == int64_t(TextState::None);
    return !(neverLooked && ContentTypes::awaitsContent(record));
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

// That a row still waits for the text of the version a record was read from:
// the same size, and the same modification time to the millisecond, as
// upsert() tells an unchanged file. versionBinds() gives its values.
QString versionTest()
{
    return QStringLiteral(" AND text_state = ? AND size IS ? AND abs(IFNULL(modified, -1.0) - ?) < 0.001");
}

QList<SQLValue> versionBinds(const FileRecord& read)
{
    return {stateValue(TextState::Waiting), SQLValue::integer(read.size),
            SQLValue::real(secondsOrMinusOne(read.modified))};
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

// A match in more passages than this many per result asked for (within the
// bounds below) is scored only in the passages written last (those of the
// files indexed or changed most recently), in those whose title holds it and,
// for an alternative, in those of its rare phrases: scoring a passage costs
// one to three microseconds, a third of a second for a word in a third of a
// million passages.
constexpr int64_t kScoredPerResult = 25;
constexpr int64_t kMinScoredPassages = 2000;
constexpr int64_t kMaxScoredPassages = 10000;
// A phrase of an alternative in fewer passages than this is scored in all.
constexpr int64_t kCountedMatches = 2000;
// Words held by a file in different passages: a word in fewer passages than
// this gives its files from all of them; the files followed are at most
// kAcrossFiles, the newest.
constexpr int64_t kAcrossCounted = 5000;
constexpr int64_t kAcrossFiles = 500;
// How the passages' text is cut into words (the schema's tokenize option).
constexpr const char* kPassageTokenizer = "porter unicode61 remove_diacritics 2";

// What an FTS5 expression holds outside its quoted strings.
struct ExpressionForm {
    bool prefixes = false; // a term matched as a prefix
    QString whole;         // the expression with its prefix terms matched as whole words
};

ExpressionForm formOf(const QString& match)
{
    ExpressionForm form;
    bool quoted = false;
    for (const QChar c : match) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted; // a doubled quote inside a string turns it off and on again
        } else if (!quoted && c == QLatin1Char('*')) {
            form.prefixes = true;
            continue;
        }
        form.whole += c;
    }
    return form;
}

// The alternatives of an expression that is one OR of them, such as
// `("a" OR "b c" OR "d"*)`; none when it is anything else.
std::optional<QStringList> alternativesOf(QString match)
{
    match = match.trimmed();
    if (match.startsWith(QLatin1Char('(')) && match.endsWith(QLatin1Char(')')))
        match = match.mid(1, match.size() - 2);
    QStringList parts;
    QString part;
    QString word;
    bool quoted = false;
    int depth = 0;
    const auto endWord = [&] {
        if (word == QLatin1String("OR") && depth == 0) {
            part.chop(word.size());
            parts.append(part.trimmed());
            part.clear();
        }
        word.clear();
    };
    for (const QChar c : match) {
        if (c == QLatin1Char('"')) {
            word.clear();
            quoted = !quoted;
        } else if (quoted) {
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            word += c;
        } else {
            endWord();
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth < 0)
                return std::nullopt;
        }
        part += c;
    }
    endWord();
    parts.append(part.trimmed());
    if (quoted || depth != 0 || parts.size() < 2 || parts.contains(QString()))
        return std::nullopt;
    return parts;
}

bool isPhrase(const QString& text)
{
    static const QRegularExpression phrase(QStringLiteral("^\"(?:[^\"]|\"\")*\"\\*?$"));
    return phrase.match(text).hasMatch();
}

// The phrases of an expression that is one phrase or phrases joined by AND,
// such as `"a" AND "b c" AND ("d"* OR "de")`, in their order, those of a
// parenthesized alternative in its place; none when it is anything else.
std::optional<QStringList> phrasesOf(const QString& match)
{
    QStringList phrases;
    for (const QString& spaced : match.trimmed().split(QStringLiteral(" AND "))) {
        const QString part = spaced.trimmed();
        // A word typed in part, matched as its prefix or its whole forms:
        // each of its phrases is counted and scored as any other.
        if (part.startsWith(QLatin1Char('(')) && part.endsWith(QLatin1Char(')'))) {
            for (const QString& alternative : part.mid(1, part.size() - 2).split(QStringLiteral(" OR "))) {
                if (!isPhrase(alternative.trimmed()))
                    return std::nullopt;
                phrases.append(alternative.trimmed());
            }
            continue;
        }
        if (!isPhrase(part))
            return std::nullopt;
        phrases.append(part);
    }
    return phrases;
}

// A test that a passage is one of a JSON list of row ids, the first of them
// bound before the list. Each is looked up by its row id; but a prefix that
// the three-letter index does not serve would be expanded anew for each
// lookup, so a match with one reads its passages in one pass from the first
// instead.
QString byRowIDs(const QString& match, const QString& column = QStringLiteral("rowid"))
{
    static const QRegularExpression unserved(QStringLiteral("\"([^\"]*)\"\\*"));
    bool served = true;
    for (auto it = unserved.globalMatch(match); it.hasNext();)
        served = served && it.next().captured(1).toUcs4().size() == 3;
    return column + QStringLiteral(" >= ? AND ") + (served ? QString() : QStringLiteral("+")) + column +
           QStringLiteral(" IN (SELECT value FROM json_each(?))");
}

SQLValue jsonOfIDs(const QList<int64_t>& ids)
{
    QJsonArray array;
    for (int64_t id : ids)
        array.append(qint64(id));
    return SQLValue::text(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// Folds passage rows, best first, into one hit per file.
QList<FileHit> foldHits(const QList<std::pair<double, SQLRow>>& rows, int64_t limit)
{
    static const QString mark = QStringLiteral("⟦");
    QList<FileHit> hits;
    QHash<int64_t, qsizetype> positions;
    for (const auto& [score, row] : rows) {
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
        hit.score = -score;
        hit.snippet = marked ? snip : std::nullopt;
        hit.file = std::move(record);
        positions.insert(hit.file.id, hits.size());
        hits.append(std::move(hit));
        if (hits.size() >= limit)
            break;
    }
    return hits;
}

std::shared_ptr<SQLiteDatabase> openVerified(const QString& path, const CancellationToken& cancel)
{
    auto db = SQLiteDatabase::open(path);
    const SQLiteDatabase::InterruptScope interruptible(*db, cancel);
    db->verify();
    db->migrate();
    return db;
}

// Moves the library and its side files to one new name beside it; the log and
// its index keep their suffixes, so the copy opens with everything it held.
QString setAside(const QString& path)
{
    const QString stem =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal")};
    const auto taken = [&](const QString& name) {
        return std::any_of(suffixes.begin(), suffixes.end(),
                           [&](const QString& suffix) { return QFileInfo(name + suffix).exists(); });
    };
    QString aside = stem;
    for (int n = 2; taken(aside); ++n)
        aside = stem + QStringLiteral("-%1").arg(n);
    for (const QString& suffix : suffixes) {
        const QFileInfo file(path + suffix);
        if (!file.exists() && !file.isSymLink())
            continue;
        // A log left behind would be read into the new library.
        if (!QFile::rename(path + suffix, aside + suffix))
            throw FileSystemError(QStringLiteral("Couldn't move the damaged library “%1” aside.").arg(path));
    }
    QFile::remove(SQLiteDatabase::damageMarkerPath(path));
    return aside;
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

IndexStore::IndexStore(const QString& path) : IndexStore(path, CancellationToken()) {}

IndexStore::IndexStore(const QString& path, const CancellationToken& cancel)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Couldn't create the folder “%1”.").arg(folder));
    try {
        db_ = openVerified(path, cancel);
    } catch (const SQLiteError& error) {
        // Any other failure (a lock held too long, no permission) says nothing
        // about the file: it stays where it is.
        if (!SQLiteDatabase::isDamage(error.code()))
            throw;
        damagedCopy_ = setAside(path);
        qWarning("Library %s is damaged (%s); kept it as %s and started afresh", qPrintable(path),
                 qPrintable(error.errorDescription()), qPrintable(*damagedCopy_));
        db_ = SQLiteDatabase::open(path);
        const SQLiteDatabase::InterruptScope interruptible(*db_, cancel);
        db_->migrate();
    }
    db_->createFullTextFunction("bm25_counted", bm25Counted);
    ownFiles_ = std::make_shared<const LibraryFiles>(db_->path());
    merger_ = std::make_shared<SegmentMerger>(db_);
}

IndexStore::IndexStore(std::shared_ptr<SQLiteDatabase> db)
    : db_(std::move(db)), ownFiles_(std::make_shared<const LibraryFiles>(db_->path())),
      merger_(std::make_shared<SegmentMerger>(db_))
{
    db_->createFullTextFunction("bm25_counted", bm25Counted);
}

IndexStore::InUse::InUse(const IndexStore& store) : handover_(*store.handover_)
{
    std::lock_guard lock(handover_.mutex);
    ++handover_.operations;
}

IndexStore::InUse::~InUse()
{
    std::lock_guard lock(handover_.mutex);
    if (--handover_.operations == 0)
        handover_.idle.notify_all();
}

std::shared_ptr<SQLiteDatabase> IndexStore::connection() const
{
    std::lock_guard lock(handover_->mutex);
    return db_;
}

std::optional<QString> IndexStore::damagedCopy() const
{
    std::lock_guard lock(handover_->mutex);
    return damagedCopy_;
}

void IndexStore::adopt(IndexStore&& library)
{
    std::unique_lock lock(handover_->mutex);
    // The stand-in is empty: what runs on it ends at once.
    handover_->idle.wait(lock, [this] { return handover_->operations == 0; });
    // A reference from db() may still be used by whoever took it.
    handover_->replaced.push_back(std::move(db_));
    db_ = std::move(library.db_);
    damagedCopy_ = std::move(library.damagedCopy_);
    ownFiles_ = std::move(library.ownFiles_);
    merger_ = std::move(library.merger_);
}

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
    const InUse inUse(*this);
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
        // The rows written, whose title passages are replaced together once
        // the rows are (see deletePassages()).
        QStringList written;
        QStringList titles;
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
                // A kind told anew (the rules that tell it changed) is a change:
                // the file may now have text to read.
                const bool unchanged = size && *size == record.size &&
                                       sameSeconds(row.real(QStringLiteral("modified")), record.modified) &&
                                       storedKindStands(row, record);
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
            written.append(QString::number(*id));
            titles.append(searchableTitle(record));
        }
        deletePassages(kFileOwner, written);
        for (qsizetype i = 0; i < written.size(); ++i)
            insertPassages(kFileOwner, written[i], titles[i], {});
        markSeen(seen, seenAt);
    });
    merger_->mergeOwed();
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
                "SELECT id, path, kind, uti, text_state, size, modified, opened, added, source, source_url, is_screenshot, "
                "root "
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
    const InUse inUse(*this);
    deletePassages(ownerType, QStringList{ownerID});
}

void IndexStore::deletePassages(const QString& ownerType, const QStringList& ownerIDs)
{
    const InUse inUse(*this);
    // Through the owner index of the content table: a plain WHERE on the
    // unindexed owner columns would scan every passage.
    static const Cached lookup(QStringLiteral("SELECT id FROM passages_content WHERE c2 = ? AND c3 = ?"));
    static const Cached removeTitle(QStringLiteral("DELETE FROM passage_titles WHERE rowid = ?"));
    static const Cached remove(QStringLiteral("DELETE FROM passages WHERE rowid = ?"));
    QList<int64_t> ids;
    for (const QString& ownerID : ownerIDs)
        for (const SQLRow& row : db_->query(lookup, {SQLValue::text(ownerType), SQLValue::text(ownerID)}))
            if (const auto id = row.integer(QStringLiteral("id")))
                ids.append(*id);
    // The full-text tables gather a transaction's changes in memory and write
    // them out as one new segment at its end, unless a change comes for a
    // rowid below one already gathered: then they write out what they have
    // first. Deletes in rowid order, before any insert, keep a batch one
    // segment, and the commit that writes it (and the merges it sets off) short.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const int64_t id : ids) {
        db_->run(removeTitle, {SQLValue::integer(id)});
        db_->run(remove, {SQLValue::integer(id)});
    }
}

void IndexStore::insertPassages(const QString& ownerType, const QString& ownerID, const QString& title,
                                const QStringList& bodies)
{
    static const Cached insert(
        QStringLiteral("INSERT INTO passages(title, body, owner_type, owner_id, ord) VALUES(?, ?, ?, ?, ?)"));
    static const Cached insertTitle(QStringLiteral("INSERT INTO passage_titles(rowid, title) VALUES(?, ?)"));
    const QStringList rows = bodies.isEmpty() ? QStringList{QString()} : bodies;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        db_->run(insert, {SQLValue::text(i == 0 ? title : QString()), SQLValue::text(rows[i]),
                          SQLValue::text(ownerType), SQLValue::text(ownerID), SQLValue::integer(i)});
        if (i == 0 && !title.isEmpty())
            db_->run(insertTitle, {SQLValue::integer(db_->lastInsertRowID()), SQLValue::text(title)});
    }
}

void IndexStore::replacePassages(const QString& ownerType, const QString& ownerID, const QString& title,
                                 const QStringList& bodies)
{
    const InUse inUse(*this);
    const bool ownTransaction = db_->unbroken([&] { return !db_->inTransaction(); });
    db_->asUnit([&] {
        deletePassages(ownerType, ownerID);
        insertPassages(ownerType, ownerID, title, bodies);
    });
    // Made on the GUI thread (a meeting's passages): one step at most, the
    // rest of what is owed left to the indexer's next write.
    if (ownTransaction)
        merger_->mergeOwed(1);
}

void IndexStore::mergeSegments(int maxSteps)
{
    const InUse inUse(*this);
    merger_->mergeOwed(maxSteps);
}

QString IndexStore::searchableTitle(const FileRecord& record)
{
    QStringList parts{record.name, spacedName(baseName(record.name))};
    const QString path = NativePath::displayed(record.path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash >= 0 ? path.left(slash) : QString();
    QStringList folders = parent.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (folders.size() > 2)
        folders.removeFirst();
    parts += folders;
    return parts.join(QLatin1Char(' '));
}

bool IndexStore::storeText(int64_t fileID, const FileRecord& record, const QString& text,
                           std::optional<int64_t> pages)
{
    const InUse inUse(*this);
    const FileText item{fileID, record, TextChunker::chunks(text), pages};
    const bool stored = db_->transaction([&] { return storeTextUnits({item}) == 1; });
    merger_->mergeOwed();
    return stored;
}

void IndexStore::storeTexts(const QList<FileText>& texts, const std::function<bool()>& mergeMore)
{
    const InUse inUse(*this);
    if (texts.isEmpty())
        return;
    db_->transaction([&] { storeTextUnits(texts); });
    merger_->mergeOwed(std::numeric_limits<int>::max(), mergeMore);
}

qsizetype IndexStore::storeTextUnits(const QList<FileText>& texts)
{
    static const Cached update(
        QStringLiteral("UPDATE files SET text_state = ?, text_excerpt = ?, pages = COALESCE(?, pages) WHERE id = ?"));
    static const Cached updateVersion(
        QStringLiteral(
            "UPDATE files SET text_state = ?, text_excerpt = ?, pages = COALESCE(?, pages) WHERE id = ?") +
        versionTest());
    // A file judged by its first bytes takes the kind and type they told with its text.
    static const Cached updateTold(QStringLiteral("UPDATE files SET text_state = ?, text_excerpt = ?, "
                                                  "pages = COALESCE(?, pages), kind = ?, uti = ? WHERE id = ?"));
    static const Cached updateToldVersion(
        QStringLiteral("UPDATE files SET text_state = ?, text_excerpt = ?, pages = COALESCE(?, pages), kind = ?, "
                       "uti = ? WHERE id = ?") +
        versionTest());
    QList<const FileText*> kept;
    QStringList owners;
    for (const FileText& text : texts) {
        const std::optional<QString> excerpt =
            text.passages.isEmpty() ? std::nullopt
                                    : std::optional(leadingCharacters(text.passages.first(), 600));
        QList<SQLValue> binds{stateValue(text.passages.isEmpty() ? TextState::None : TextState::Stored),
                              SQLValue::optionalText(excerpt), SQLValue::optionalInteger(text.pages)};
        if (text.typeToldByContent)
            binds << SQLValue::text(FileKinds::toString(text.record.kind)) << SQLValue::optionalText(text.record.uti);
        binds << SQLValue::integer(text.fileID);
        if (text.onlyOverReadVersion)
            binds += versionBinds(text.record);
        const Cached& statement = text.typeToldByContent ? (text.onlyOverReadVersion ? updateToldVersion : updateTold)
                                                         : (text.onlyOverReadVersion ? updateVersion : update);
        const int64_t changed = db_->run(statement, binds);
        // The row went away while the text was being read: passages without a
        // file would be found by searches and never removed. Or the file
        // changed meanwhile: its new version waits to be read.
        if (changed == 0)
            continue;
        kept.append(&text);
        owners.append(QString::number(text.fileID));
    }
    // Every old passage goes before any new one is written (see deletePassages()).
    deletePassages(kFileOwner, owners);
    for (qsizetype i = 0; i < kept.size(); ++i)
        insertPassages(kFileOwner, owners[i], searchableTitle(kept[i]->record), kept[i]->passages);
    return kept.size();
}

bool IndexStore::setTextState(int64_t fileID, TextState state)
{
    const InUse inUse(*this);
    static const Cached update(QStringLiteral("UPDATE files SET text_state = ? WHERE id = ?"));
    return db_->run(update, {stateValue(state), SQLValue::integer(fileID)}) > 0;
}

bool IndexStore::setTextStateOfVersion(const FileRecord& read, TextState state)
{
    const InUse inUse(*this);
    static const Cached update(QStringLiteral("UPDATE files SET text_state = ? WHERE id = ?") +
                               versionTest());
    QList<SQLValue> binds{stateValue(state), SQLValue::integer(read.id)};
    binds += versionBinds(read);
    return db_->run(update, binds) > 0;
}

int64_t IndexStore::retryFailedText()
{
    const InUse inUse(*this);
    static const Cached update(QStringLiteral("UPDATE files SET text_state = ? WHERE text_state = ?"));
    return db_->run(update, {stateValue(TextState::Waiting), stateValue(TextState::Failed)});
}

int64_t IndexStore::removeIDs(const QList<SQLRow>& rows)
{
    static const Cached remove(QStringLiteral("DELETE FROM files WHERE id = ?"));
    QList<int64_t> ids;
    for (const SQLRow& row : rows)
        if (const auto id = row.integer(QStringLiteral("id")))
            ids.append(*id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // All their passages at once, in rowid order (see deletePassages()).
    QStringList owners;
    for (const int64_t id : ids)
        owners.append(QString::number(id));
    deletePassages(kFileOwner, owners);
    for (const int64_t id : ids)
        db_->run(remove, {SQLValue::integer(id)});
    return ids.size();
}

QList<SQLRow> IndexStore::exactPathRows(const QString& path) const
{
    static const Cached lookup(QStringLiteral("SELECT id FROM files WHERE path = ?"));
    return db_->query(lookup, {SQLValue::text(path)});
}

QList<SQLRow> IndexStore::rowsBelow(const QString& folder) const
{
    static const Cached lookup(QStringLiteral("SELECT id FROM files WHERE path >= ? AND path < ?"));
    const auto [lower, upper] = pathsBelow(folder);
    return db_->query(lookup, {lower, upper});
}

void IndexStore::removeFiles(const QStringList& paths)
{
    const InUse inUse(*this);
    db_->transaction([&] {
        QList<SQLRow> rows;
        for (const QString& path : paths)
            rows += exactPathRows(path);
        removeIDs(rows);
    });
    merger_->mergeOwed();
}

int64_t IndexStore::removePaths(const QStringList& paths)
{
    const InUse inUse(*this);
    if (paths.isEmpty())
        return 0;
    const int64_t removed = db_->transaction([&] {
        QList<SQLRow> rows;
        for (const QString& path : paths)
            rows += exactPathRows(path) + rowsBelow(path);
        return removeIDs(rows);
    });
    merger_->mergeOwed();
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

int64_t IndexStore::removeUnseen(const QString& root, double before, const QStringList& kept,
                                 const QSet<int64_t>& untouched)
{
    const InUse inUse(*this);
    static const Cached lookup(QStringLiteral("SELECT id, path FROM files WHERE root = ? AND seen_at < ?"));
    const int64_t removed = db_->transaction([&] {
        QList<SQLRow> gone = db_->query(lookup, {SQLValue::text(root), SQLValue::real(before)});
        dropKept(gone, kept, untouched);
        return removeIDs(gone);
    });
    merger_->mergeOwed();
    return removed;
}

int64_t IndexStore::removeUnseenBelow(const QString& folder, double before, const QStringList& kept,
                                      const QSet<int64_t>& untouched)
{
    const InUse inUse(*this);
    static const Cached lookup(
        QStringLiteral("SELECT id, path FROM files WHERE path >= ? AND path < ? AND seen_at < ?"));
    const auto [lower, upper] = pathsBelow(folder);
    const int64_t removed = db_->transaction([&] {
        QList<SQLRow> gone = db_->query(lookup, {lower, upper, SQLValue::real(before)});
        dropKept(gone, kept, untouched);
        return removeIDs(gone);
    });
    merger_->mergeOwed();
    return removed;
}

void IndexStore::removeFolder(const QString& path)
{
    const InUse inUse(*this);
    db_->transaction([&] { removeIDs(rowsBelow(path)); });
    merger_->mergeOwed();
}

void IndexStore::removeRoot(const QString& root)
{
    const InUse inUse(*this);
    static const Cached lookup(QStringLiteral("SELECT id FROM files WHERE root = ?"));
    db_->transaction([&] { removeIDs(db_->query(lookup, {SQLValue::text(root)})); });
    merger_->mergeOwed();
}

// MARK: Reading

std::optional<FileRecord> IndexStore::file(int64_t id) const
{
    const InUse inUse(*this);
    static const Cached lookup(QStringLiteral("SELECT f.* FROM files f WHERE id = ?"));
    const QList<SQLRow> rows = db_->query(lookup, {SQLValue::integer(id)});
    if (rows.isEmpty())
        return std::nullopt;
    return FileRecord::fromRow(rows.first());
}

QHash<int64_t, FileRecord> IndexStore::files(const QList<int64_t>& ids) const
{
    const InUse inUse(*this);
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

// The filter's condition, with a folder also stated as a range of the path
// index: the prefix test alone reads every row.
FileFilter::Condition listingCondition(const FileFilter& filter)
{
    FileFilter::Condition condition = filter.whereClause();
    if (filter.folder) {
        const auto [lower, upper] = pathsBelow(*filter.folder);
        condition.sql += QStringLiteral(" AND f.path >= ? AND f.path < ?");
        condition.binds << lower << upper;
    }
    return condition;
}
} // namespace

QList<FileRecord> IndexStore::files(const FileFilter& filter, FileSort sort, int64_t limit, int64_t offset) const
{
    const InUse inUse(*this);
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
    const QList<SQLRow> last = db_->query(lastID);
    const int64_t files = last.isEmpty() ? 0 : last.first().integer(QStringLiteral("n")).value_or(0);
    const auto threshold = int64_t(std::sqrt(double(wanted) * double(files) / 2.0));
    bool walk = false;
    if (threshold > wanted) {
        QList<SQLValue> binds = condition.binds;
        binds << SQLValue::integer(threshold + 1);
        const SQLValue matches =
            db_->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM files f WHERE ") + condition.sql +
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
    const QList<SQLRow> rowsRead = db_->query(from + QStringLiteral(" WHERE ") + condition.sql +
                                                  QStringLiteral(" ORDER BY ") + FileSorts::orderBy(sort, walk) +
                                                  QStringLiteral(" LIMIT ? OFFSET ?"),
                                              binds);
    return FileRecord::fromRows(rowsRead);
}

IndexStore::Count IndexStore::count(const FileFilter& filter) const
{
    const InUse inUse(*this);
    const FileFilter::Condition condition = listingCondition(filter);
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
    const InUse inUse(*this);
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
    const InUse inUse(*this);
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
    const InUse inUse(*this);
    if (limit <= 0)
        return {}; // SQLite reads a negative LIMIT as no limit at all
    const FileFilter::Condition condition = filter.whereClause();
    // A filter leaves out most of the passages scored: four times as many are
    // scored then, lest the full search below run for want of files.
    const int64_t breadth = condition.sql == QLatin1String("1") ? 1 : 4;
    if (const std::optional<ScoredPassages> scored = scoredPassages(match, limit * breadth)) {
        QList<FileHit> hits = foldHits(searchCommon(match, condition, *scored, limit, breadth), limit);
        // A narrow filter may leave too few files among the passages scored.
        if (hits.size() >= limit)
            return hits;
    }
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
    QList<std::pair<double, SQLRow>> rows;
    for (const SQLRow& row : db_->query(sql, binds))
        rows.append({row.real(QStringLiteral("score")).value_or(0.0), row});
    return foldHits(rows, limit);
}

QStringList IndexStore::prefixForms(const QString& prefix) const
{
    const QStringList words = FTSQuery::completions(prefix);
    const QStringList stems = db_->fullTextTokens(QString::fromLatin1(kPassageTokenizer), QStringList{prefix} + words);
    const QString own = stems.value(0);
    if (own.isEmpty())
        return {};
    QStringList forms;
    QSet<QString> seen;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& stem = stems.value(i + 1);
        // A stem the prefix term reaches anyway needs no word of its own.
        if (stem.isEmpty() || stem.startsWith(own) || seen.contains(stem))
            continue;
        seen.insert(stem);
        forms.append(words[i]);
    }
    return forms;
}

QList<FileHit> IndexStore::searchFilesAcross(const QStringList& terms, const FileFilter& filter, int64_t limit,
                                             const QSet<int64_t>& skip) const
{
    if (terms.size() < 2 || limit <= 0)
        return {};
    return db_->unbroken([&] { return searchFilesAcrossUnbroken(terms, filter, limit, skip); });
}

QList<FileHit> IndexStore::searchFilesAcrossUnbroken(const QStringList& terms, const FileFilter& filter,
                                                     int64_t limit, const QSet<int64_t>& skip) const
{
    // Each term's phrases, counted up to a bound: the rarest term's files are
    // the candidates, and a term as rare gives its files at once; a common
    // one is looked for in each candidate's own passages, a short range of
    // row ids (an owner's passages are written together).
    struct Term {
        QString expression;
        int64_t count = 0;     // exact below kAcrossCounted
        double estimate = 0.0; // of all its matches
    };
    QList<Term> counted;
    QList<SQLValue> phraseCounts;
    // The count, and for a common phrase where its first kAcrossCounted
    // matches end, which tells how common it is.
    static const Cached countUpTo(QStringLiteral("SELECT count(*) AS n, max(id) AS last FROM "
                                                 "(SELECT rowid AS id FROM passages WHERE passages MATCH ? LIMIT ?)"));
    // Each an end of the row id index: both in one aggregate would read every row.
    static const Cached rowSpan(QStringLiteral("SELECT (SELECT min(id) FROM passages_content) AS first, "
                                               "(SELECT max(id) FROM passages_content) AS last"));
    std::optional<std::pair<int64_t, int64_t>> rows;
    for (const QString& expression : terms) {
        Term term{expression, 0, 0.0};
        for (const QString& phrase : phrasesOf(expression).value_or(QStringList{expression})) {
            const QList<SQLRow> found = db_->query(countUpTo, {SQLValue::text(phrase), SQLValue::integer(kAcrossCounted)});
            const int64_t count = found.isEmpty() ? 0 : found.first().integer(QStringLiteral("n")).value_or(0);
            term.count += count;
            phraseCounts.append(SQLValue::real(double(count)));
            if (count < kAcrossCounted) {
                term.estimate += double(count);
                continue;
            }
            if (!rows) {
                const QList<SQLRow> span = db_->query(rowSpan);
                rows = {span.isEmpty() ? 0 : span.first().integer(QStringLiteral("first")).value_or(0),
                        span.isEmpty() ? 0 : span.first().integer(QStringLiteral("last")).value_or(0)};
            }
            const int64_t last = found.first().integer(QStringLiteral("last")).value_or(rows->second);
            term.estimate += double(count) * double(rows->second - rows->first + 1) /
                             double(std::max<int64_t>(last - rows->first + 1, 1));
        }
        counted.append(term);
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const Term& a, const Term& b) { return a.estimate < b.estimate; });
    if (counted.front().count == 0)
        return {};

    const auto ownersOf = [&](const QString& expression) {
        QSet<int64_t> owners;
        for (const SQLRow& row : db_->query(QStringLiteral("SELECT owner_id AS owner FROM passages WHERE passages MATCH ? "
                                                           "AND owner_type = 'file' ORDER BY rowid DESC LIMIT ?"),
                                            {SQLValue::text(expression), SQLValue::integer(kAcrossCounted)})) {
            bool ok = false;
            const int64_t id = row.string(QStringLiteral("owner")).value_or(QString()).toLongLong(&ok);
            if (ok && !skip.contains(id))
                owners.insert(id);
        }
        return owners;
    };
    QSet<int64_t> files = ownersOf(counted.front().expression);
    qsizetype next = 1;
    for (; next < counted.size() && counted[next].count < kAcrossCounted && !files.isEmpty(); ++next)
        files.intersect(ownersOf(counted[next].expression));
    if (files.isEmpty())
        return {};

    // The candidates that pass the filter, newest first, with their passages.
    const FileFilter::Condition condition = filter.whereClause();
    const auto idsJSON = [](const auto& ids) {
        QJsonArray array;
        for (int64_t id : ids)
            array.append(QString::number(id));
        return SQLValue::text(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    };
    QList<SQLValue> binds{idsJSON(files)};
    binds += condition.binds;
    QList<int64_t> candidates;
    for (const SQLRow& row : db_->query(QStringLiteral("SELECT f.id AS id FROM files f WHERE f.id IN "
                                                       "(SELECT CAST(value AS INTEGER) FROM json_each(?)) AND ") +
                                            condition.sql + QStringLiteral(" ORDER BY f.id DESC LIMIT ?"),
                                        QList<SQLValue>(binds) << SQLValue::integer(kAcrossFiles)))
        candidates.append(row.integer(QStringLiteral("id")).value_or(0));
    if (candidates.isEmpty())
        return {};
    // A file's passages are written together: their row ids are one short span.
    static const Cached spanOf(QStringLiteral("SELECT min(id) AS first, max(id) AS last FROM passages_content "
                                              "WHERE c2 = 'file' AND c3 = ?"));
    const auto span = [&](int64_t file) -> std::optional<std::pair<int64_t, int64_t>> {
        const QList<SQLRow> rows = db_->query(spanOf, {SQLValue::text(QString::number(file))});
        if (rows.isEmpty())
            return std::nullopt;
        const std::optional<int64_t> first = rows.first().integer(QStringLiteral("first"));
        const std::optional<int64_t> last = rows.first().integer(QStringLiteral("last"));
        if (!first || !last)
            return std::nullopt;
        return std::pair{*first, *last};
    };
    // Whether one of the file's passages holds `match`: they alone lie in
    // their span, as an owner's passages are replaced as a whole, in one go.
    static const Cached inSpan(QStringLiteral("SELECT 1 FROM passages WHERE passages MATCH ? "
                                              "AND rowid >= ? AND rowid <= ? LIMIT 1"));
    const auto holds = [&](const std::pair<int64_t, int64_t>& passages, const QString& match) {
        return !db_->query(inSpan, {SQLValue::text(match), SQLValue::integer(passages.first),
                                    SQLValue::integer(passages.second)})
                    .isEmpty();
    };

    // Each candidate in turn, until `limit` files hold every word; each then
    // scored by its best passage for any of the words.
    const QString anyTerm = QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    const Cached best(QStringLiteral("SELECT rowid AS id, bm25_counted(passages, 6.0, 1.0, ") +
                      placeholders(phraseCounts.size()) +
                      QStringLiteral(") AS score, owner_id AS owner FROM passages WHERE passages MATCH ? "
                                     "AND rowid >= ? AND rowid <= ? AND owner_type = 'file' ORDER BY score"));
    struct Found {
        double score = 0.0;
        int64_t file = 0;
        QList<int64_t> passages; // the file's matching passages, best first
    };
    QList<Found> found;
    for (int64_t file : candidates) {
        const std::optional<std::pair<int64_t, int64_t>> passages = span(file);
        if (!passages)
            continue;
        bool all = true;
        for (qsizetype i = next; i < counted.size() && all; ++i)
            all = holds(*passages, counted[i].expression);
        if (!all)
            continue;
        Found hit{0.0, file, {}};
        for (const SQLRow& row : db_->query(best, QList<SQLValue>(phraseCounts)
                                                      << SQLValue::text(anyTerm) << SQLValue::integer(passages->first)
                                                      << SQLValue::integer(passages->second))) {
            if (row.string(QStringLiteral("owner")) != QString::number(file))
                continue;
            if (hit.passages.isEmpty())
                hit.score = row.real(QStringLiteral("score")).value_or(0.0);
            hit.passages.append(row.integer(QStringLiteral("id")).value_or(0));
        }
        if (!hit.passages.isEmpty())
            found.append(hit);
        if (found.size() >= limit)
            break;
    }
    if (found.isEmpty())
        return {};
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.score < b.score; });

    static const Cached snippetOf(QStringLiteral("SELECT snippet(passages, 1, '⟦', '⟧', '…', 18) AS snip "
                                                 "FROM passages WHERE passages MATCH ? AND rowid = ?"));
    QList<int64_t> ids;
    for (const Found& hit : found)
        ids.append(hit.file);
    const QHash<int64_t, FileRecord> records = this->files(ids);
    static const QString mark = QStringLiteral("⟦");
    QList<FileHit> hits;
    for (const Found& one : found) {
        const auto record = records.constFind(one.file);
        if (record == records.constEnd())
            continue;
        FileHit hit;
        hit.file = *record;
        hit.score = -one.score;
        // Cut from the best passage whose text, not only its title, holds a word.
        for (int64_t passage : one.passages) {
            const QList<SQLRow> rows = db_->query(snippetOf, {SQLValue::text(anyTerm), SQLValue::integer(passage)});
            const std::optional<QString> snip =
                rows.isEmpty() ? std::nullopt : rows.first().string(QStringLiteral("snip"));
            if (snip && snip->contains(mark)) {
                hit.snippet = snip;
                break;
            }
        }
        hits.append(std::move(hit));
    }
    return hits;
}

std::optional<int64_t> IndexStore::newestScoredPassage(const QString& match, int64_t scoredCount) const
{
    const ExpressionForm form = formOf(match);
    // Every passage of an alternative matches some phrase: the rare ones
    // among them are the best, and a bound would lose them.
    if (alternativesOf(match))
        return std::nullopt;
    const auto bound = [&](const QString& expression) -> std::optional<int64_t> {
        const SQLValue rowid = db_->scalar(
            QStringLiteral("SELECT rowid FROM passages WHERE passages MATCH ? ORDER BY rowid DESC LIMIT 1 OFFSET ?"),
            {SQLValue::text(expression), SQLValue::integer(scoredCount)});
        if (!rowid.isInteger())
            return std::nullopt;
        return std::get<int64_t>(rowid.storage()) + 1;
    };
    // A prefix matches at least what its whole word does: when that is common
    // already, its bound holds without reading every word the prefix begins.
    if (form.prefixes) {
        if (const std::optional<int64_t> newest = bound(form.whole))
            return newest;
    }
    return bound(match);
}

std::optional<IndexStore::ScoredPassages> IndexStore::scoredPassages(const QString& match, int64_t limit) const
{
    const int64_t scoredCount = std::clamp(limit * kScoredPerResult, kMinScoredPassages, kMaxScoredPassages);
    if (alternativesOf(match))
        return scoredAlternatives(match, scoredCount);
    const std::optional<QStringList> phrases = phrasesOf(match);
    if (!phrases)
        return std::nullopt;
    const std::optional<int64_t> newest = newestScoredPassage(match, scoredCount);
    if (!newest)
        return std::nullopt;
    // Each phrase's exact count, read once: bm25 reads it on its first row
    // of every statement, and again for each row looked up by row id.
    ScoredPassages scored;
    scored.newest = *newest;
    scored.phrases = *phrases;
    for (const QString& phrase : *phrases) {
        const SQLValue n = db_->scalar(QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH ?"),
                                       {SQLValue::text(phrase)});
        scored.counts.append(n.isInteger() ? double(std::get<int64_t>(n.storage())) : 0.0);
    }
    return scored;
}

std::optional<IndexStore::ScoredPassages> IndexStore::scoredAlternatives(const QString& match,
                                                                        int64_t scoredCount) const
{
    const std::optional<QStringList> alternatives = alternativesOf(match);
    if (!alternatives)
        return std::nullopt;
    // Each alternative one phrase, so that the counts given line up with them.
    for (const QString& alternative : *alternatives) {
        if (!isPhrase(alternative))
            return std::nullopt;
    }
    // The row id before which the whole expression has `scoredCount` matches.
    const SQLValue last = db_->scalar(
        QStringLiteral("SELECT rowid FROM passages WHERE passages MATCH ? ORDER BY rowid DESC LIMIT 1 OFFSET ?"),
        {SQLValue::text(match), SQLValue::integer(scoredCount)});
    if (!last.isInteger())
        return std::nullopt;
    ScoredPassages passages;
    passages.newest = std::get<int64_t>(last.storage()) + 1;
    passages.phrases = *alternatives;
    const SQLValue firstRow = db_->scalar(QStringLiteral("SELECT min(id) FROM passages_content"));
    const int64_t first = firstRow.isInteger() ? std::get<int64_t>(firstRow.storage()) : 0;
    // A phrase in fewer passages than kCountedMatches is counted and scored in
    // all of them: it is what makes its passages the best. A common one has
    // its share of the rows taken from its oldest matches, and is scored in
    // titles and the newest passages only.
    QStringList rare;
    for (const QString& alternative : *alternatives) {
        const QList<SQLRow> rows =
            db_->query(QStringLiteral("SELECT count(*) AS n, max(id) AS last FROM "
                                      "(SELECT rowid AS id FROM passages WHERE passages MATCH ? LIMIT ?)"),
                       {SQLValue::text(alternative), SQLValue::integer(kCountedMatches)});
        if (rows.isEmpty())
            return std::nullopt;
        const SQLRow& row = rows.first();
        const int64_t n = row.integer(QStringLiteral("n")).value_or(0);
        if (n < kCountedMatches) {
            rare.append(alternative);
            passages.rareCounts.append(double(n));
            passages.counts.append(double(n));
        } else {
            const int64_t span = row.integer(QStringLiteral("last")).value_or(first) - first + 1;
            passages.counts.append(-std::min(1.0, double(n) / double(std::max<int64_t>(span, 1))));
        }
    }
    passages.rare = rare.join(QStringLiteral(" OR "));
    return passages;
}

QList<std::pair<int64_t, double>> IndexStore::bestPassages(const QString& match, const ScoredPassages& scored,
                                                           int64_t wide, int64_t few, const OwnerTest* owners) const
{
    // Three sets of passages, each read without going through every match:
    // the newest, through the row id bound the full-text engine seeks to;
    // those whose title holds a phrase, from the titles' own table; and for an
    // alternative, the older matches of its rare phrases. The first are
    // scored as every search scores them; the others are picked by a score
    // of their title or rare phrases alone, and the `few` best of each are
    // then looked up by row id and scored in full.
    const QString score = QStringLiteral("bm25_counted(passages, 6.0, 1.0, ") + placeholders(scored.counts.size()) +
                          QStringLiteral(") AS score");
    QList<SQLValue> counts;
    for (double c : scored.counts)
        counts.append(SQLValue::real(c));
    const QString ownerSQL = owners ? QStringLiteral(" AND ") + owners->sql : QString();
    const QList<SQLValue> ownerBinds = owners ? owners->binds : QList<SQLValue>();

    QList<std::pair<int64_t, double>> best;
    const auto read = [&](const QString& sql, const QList<SQLValue>& binds) {
        for (const SQLRow& row : db_->query(sql, binds)) {
            if (const std::optional<int64_t> id = row.integer(QStringLiteral("id")))
                best.append({*id, row.real(QStringLiteral("score")).value_or(0.0)});
        }
    };
    read(QStringLiteral("SELECT rowid AS id, ") + score +
             QStringLiteral(" FROM passages WHERE passages MATCH ? AND rowid >= ?") + ownerSQL +
             QStringLiteral(" ORDER BY score LIMIT ?"),
         QList<SQLValue>(counts) << SQLValue::text(match) << SQLValue::integer(scored.newest) << ownerBinds
                                 << SQLValue::integer(wide));

    QList<int64_t> older;
    for (const SQLRow& row :
         db_->query(QStringLiteral("SELECT rowid AS id FROM passage_titles WHERE passage_titles MATCH ? "
                                   "AND rowid < ? ORDER BY rank LIMIT ?"),
                    {SQLValue::text(scored.phrases.join(QStringLiteral(" OR "))), SQLValue::integer(scored.newest),
                     SQLValue::integer(few)})) {
        if (const std::optional<int64_t> id = row.integer(QStringLiteral("id")))
            older.append(*id);
    }
    if (!scored.rare.isEmpty()) {
        QList<SQLValue> binds;
        for (double c : scored.rareCounts)
            binds.append(SQLValue::real(c));
        binds << SQLValue::text(scored.rare) << SQLValue::integer(scored.newest) << SQLValue::integer(few);
        for (const SQLRow& row : db_->query(QStringLiteral("SELECT rowid AS id, bm25_counted(passages, 6.0, 1.0, ") +
                                                placeholders(scored.rareCounts.size()) +
                                                QStringLiteral(") AS score FROM passages "
                                                               "WHERE passages MATCH ? AND rowid < ? "
                                                               "ORDER BY score LIMIT ?"),
                                            binds)) {
            if (const std::optional<int64_t> id = row.integer(QStringLiteral("id")))
                older.append(*id);
        }
    }
    if (!older.isEmpty()) {
        const int64_t first = *std::min_element(older.begin(), older.end());
        read(QStringLiteral("SELECT rowid AS id, ") + score + QStringLiteral(" FROM passages WHERE passages MATCH ? AND ") +
                 byRowIDs(match) + ownerSQL,
             QList<SQLValue>(counts) << SQLValue::text(match) << SQLValue::integer(first) << jsonOfIDs(older)
                                     << ownerBinds);
    }
    std::sort(best.begin(), best.end(), [](const auto& a, const auto& b) {
        return a.second < b.second || (a.second == b.second && a.first < b.first);
    });
    best.erase(std::unique(best.begin(), best.end()), best.end());
    return best;
}

QList<std::pair<double, SQLRow>> IndexStore::searchCommon(const QString& match, const FileFilter::Condition& condition,
                                                          const ScoredPassages& scored, int64_t limit,
                                                          int64_t breadth) const
{
    // Twice the rows the full search reads, times `breadth`: some may be no
    // file's, or be left out by the filter, which is applied after.
    const QList<std::pair<int64_t, double>> best =
        bestPassages(match, scored, limit * 12 * breadth, limit * breadth, nullptr);
    if (best.isEmpty())
        return {};
    const auto jsonOf = jsonOfIDs;

    // Their files, read through the passages' own table by row id.
    QList<int64_t> ids;
    for (const auto& [id, score] : best)
        ids.append(id);
    QList<SQLValue> binds{jsonOf(ids)};
    binds += condition.binds;
    QHash<int64_t, int64_t> fileOf;
    for (const SQLRow& row : db_->query(QStringLiteral("SELECT c.id AS id, f.id AS file FROM passages_content c\n"
                                                       "JOIN files f ON f.id = CAST(c.c3 AS INTEGER)\n"
                                                       "WHERE c.id IN (SELECT value FROM json_each(?)) "
                                                       "AND +c.c2 = 'file' AND ") +
                                            condition.sql,
                                        binds)) {
        const std::optional<int64_t> id = row.integer(QStringLiteral("id"));
        const std::optional<int64_t> file = row.integer(QStringLiteral("file"));
        if (id && file)
            fileOf.insert(*id, *file);
    }

    // Snippets only for the passages of the first `limit` files, each passage
    // looked up by its row id.
    QList<int64_t> kept;
    QSet<int64_t> files;
    for (const auto& [id, score] : best) {
        const auto file = fileOf.constFind(id);
        if (file == fileOf.constEnd())
            continue;
        if (!files.contains(*file)) {
            if (files.size() >= limit)
                continue;
            files.insert(*file);
        }
        kept.append(id);
    }
    if (kept.isEmpty())
        return {};
    const int64_t first = *std::min_element(kept.begin(), kept.end());
    QHash<int64_t, SQLRow> details;
    for (const SQLRow& row :
         db_->query(QStringLiteral("SELECT p.rowid AS passage, p.owner_id AS owner, "
                                   "snippet(passages, 1, '⟦', '⟧', '…', 18) AS snip, f.*\n"
                                   "FROM passages p JOIN files f ON f.id = CAST(p.owner_id AS INTEGER)\n"
                                   "WHERE passages MATCH ? AND ") +
                        byRowIDs(match, QStringLiteral("p.rowid")),
                    {SQLValue::text(match), SQLValue::integer(first), jsonOf(kept)})) {
        if (const std::optional<int64_t> id = row.integer(QStringLiteral("passage")))
            details.insert(*id, row);
    }
    QList<std::pair<double, SQLRow>> ranked;
    for (const auto& [id, score] : best) {
        const auto row = details.constFind(id);
        if (row != details.constEnd())
            ranked.append({score, *row});
    }
    return ranked;
}

QList<PassageHit> IndexStore::searchCommonPassages(const QString& match, const QStringList& types,
                                                   const std::optional<QString>& excluding,
                                                   const ScoredPassages& scored, int64_t limit) const
{
    // The owner is read only for the best passages, with their texts and
    // snippets: read for every passage scored it would cost more than the
    // scoring. Only when too few of the best are of the owners asked for is
    // it tested while scoring.
    OwnerTest owners;
    owners.sql = QStringLiteral("owner_type IN (") + placeholders(types.size()) + QLatin1Char(')');
    for (const QString& type : types)
        owners.binds.append(SQLValue::text(type));
    if (excluding) {
        owners.sql += QStringLiteral(" AND owner_id != ?");
        owners.binds.append(SQLValue::text(*excluding));
    }
    // The best passages' owners first, from the content table by row id;
    // then the texts and snippets of the `limit` kept, a snippet costing
    // about as much as scoring a hundred rows.
    const auto detailed = [&](const QList<std::pair<int64_t, double>>& best) {
        QList<std::pair<double, SQLRow>> ranked;
        if (best.isEmpty())
            return ranked;
        QList<int64_t> ids;
        for (const auto& [id, s] : best)
            ids.append(id);
        QList<SQLValue> binds{jsonOfIDs(ids)};
        binds += owners.binds;
        QHash<int64_t, QString> keys;
        for (const SQLRow& row : db_->query(QStringLiteral("SELECT id, owner_type || '/' || owner_id || '/' || ord AS key FROM "
                                                           "(SELECT id, +c2 AS owner_type, +c3 AS owner_id, c4 AS ord "
                                                           "FROM passages_content WHERE id IN (SELECT value FROM json_each(?))) "
                                                           "WHERE ") +
                                                owners.sql,
                                            binds))
            keys.insert(row.integer(QStringLiteral("id")).value_or(0), row.string(QStringLiteral("key")).value_or(QString()));
        QList<int64_t> kept;
        QSet<QString> seen;
        QHash<int64_t, double> scores;
        for (const auto& [id, s] : best) {
            const auto key = keys.constFind(id);
            if (key == keys.constEnd() || seen.contains(*key))
                continue;
            seen.insert(*key);
            kept.append(id);
            scores.insert(id, s);
            if (kept.size() >= limit)
                break;
        }
        if (kept.isEmpty())
            return ranked;
        const int64_t first = *std::min_element(kept.begin(), kept.end());
        for (const SQLRow& row : db_->query(QStringLiteral("SELECT rowid AS id, title, body, owner_type, owner_id, ord,\n"
                                                           "       snippet(passages, 1, '⟦', '⟧', '…', 40) AS snip\n"
                                                           "FROM passages WHERE passages MATCH ? AND ") +
                                                byRowIDs(match),
                                            {SQLValue::text(match), SQLValue::integer(first), jsonOfIDs(kept)}))
            ranked.append({scores.value(row.integer(QStringLiteral("id")).value_or(0)), row});
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.first < b.first || (a.first == b.first && a.second.integer(QStringLiteral("id")) <
                                                                   b.second.integer(QStringLiteral("id")));
        });
        return ranked;
    };
    const QList<std::pair<int64_t, double>> best = bestPassages(match, scored, limit * 12, limit, nullptr);
    QList<PassageHit> hits = foldPassages(detailed(best), limit);
    if (hits.size() < limit && best.size() >= limit * 12)
        hits = foldPassages(detailed(bestPassages(match, scored, limit * 3, limit * 3, &owners)), limit);
    return hits;
}

QList<PassageHit> IndexStore::searchPassages(const QString& match, const QSet<QString>& ownerTypes,
                                             const std::optional<QString>& excluding, int64_t limit) const
{
    const InUse inUse(*this);
    if (ownerTypes.isEmpty() || limit <= 0)
        return {};
    QStringList types(ownerTypes.begin(), ownerTypes.end());
    std::sort(types.begin(), types.end());
    // A live answer waits for the indexer's writes once, not before each of
    // the dozen statements of a common word's search.
    return db_->unbroken([&] { return searchPassagesUnbroken(match, types, excluding, limit); });
}

QList<PassageHit> IndexStore::searchPassagesUnbroken(const QString& match, const QStringList& types,
                                                     const std::optional<QString>& excluding, int64_t limit) const
{
    if (const std::optional<ScoredPassages> scored = scoredPassages(match, limit))
        return searchCommonPassages(match, types, excluding, *scored, limit);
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

    QList<std::pair<double, SQLRow>> rows;
    for (const SQLRow& row : db_->query(sql, binds))
        rows.append({row.real(QStringLiteral("score")).value_or(0.0), row});
    return foldPassages(rows, limit);
}

QList<PassageHit> IndexStore::foldPassages(const QList<std::pair<double, SQLRow>>& rows, int64_t limit)
{
    QList<PassageHit> hits;
    QSet<QString> seen;
    for (const auto& [score, row] : rows) {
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
        hit.score = score;
        hits.append(std::move(hit));
        if (hits.size() >= limit)
            break;
    }
    return hits;
}

QList<FileRecord> IndexStore::pendingText(int64_t limit) const
{
    const InUse inUse(*this);
    // One kind at a time, each in the order of the waiting-files index, so
    // the engine reads the first `limit` entries and sorts nothing. Files of
    // no known type wait for a look at their first bytes, which is quick and
    // may find a document: they go between documents and pictures.
    static const Cached waiting(QStringLiteral("SELECT f.* FROM files f WHERE text_state = 0 AND kind = ?\n"
                                               "ORDER BY is_screenshot DESC, modified DESC LIMIT ?"));
    QList<FileRecord> records;
    for (FileKind kind : {FileKind::Document, FileKind::Other, FileKind::Image}) {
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
    const InUse inUse(*this);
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
    const InUse inUse(*this);
    static const Cached count(
        QStringLiteral("SELECT COUNT(*) AS n FROM files WHERE text_state = 0 AND kind IN ('document', 'other', 'image')"));
    const QList<SQLRow> rows = db_->query(count);
    return rows.isEmpty() ? 0 : rows.first().integer(QStringLiteral("n")).value_or(0);
}

QStringList IndexStore::filePassages(int64_t fileID) const
{
    const InUse inUse(*this);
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
    const InUse inUse(*this);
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
    const InUse inUse(*this);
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

void IndexStore::storeDigest(int64_t id, int64_t size, const QString& sha256)
{
    const InUse inUse(*this);
    db_->run(QStringLiteral("UPDATE files SET sha256 = ? WHERE id = ? AND size = ?"),
             {SQLValue::text(sha256), SQLValue::integer(id), SQLValue::integer(size)});
}

void IndexStore::storeFeaturePrint(int64_t id, const QByteArray& print)
{
    const InUse inUse(*this);
    db_->run(QStringLiteral("UPDATE files SET feature_print = ? WHERE id = ?"),
             {SQLValue::blob(print), SQLValue::integer(id)});
}

bool IndexStore::adoptFeaturePrintVersion(int version)
{
    const InUse inUse(*this);
    static const QString key = QStringLiteral("feature_print_version");
    return db_->transaction([&] {
        // Made here rather than by the schema script: libraries made before
        // prints carried a version get it on their first scan.
        db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS library_facts(key TEXT PRIMARY KEY, value)"));
        const SQLValue stored =
            db_->scalar(QStringLiteral("SELECT value FROM library_facts WHERE key = ?"), {SQLValue::text(key)});
        if (stored == SQLValue::integer(version))
            return false;
        db_->run(QStringLiteral("UPDATE files SET feature_print = NULL WHERE feature_print IS NOT NULL"));
        db_->run(QStringLiteral("INSERT OR REPLACE INTO library_facts(key, value) VALUES(?, ?)"),
                 {SQLValue::text(key), SQLValue::integer(version)});
        return true;
    });
}

QList<FileRecord> IndexStore::cleanupCandidates(const QString& downloadsPath,
                                                const QSet<QString>& installerExtensions) const
{
    const InUse inUse(*this);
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
        db_->query(QStringLiteral("SELECT f.* FROM files f\n"
                                  "WHERE f.ext IN (") +
                       marks.join(QStringLiteral(", ")) +
                       QStringLiteral(") OR f.kind = 'app' OR f.is_screenshot = 1\n"
                                      "   OR (f.kind = 'video' AND f.size >= 500000000) OR ") +
                       folder.sql,
                   binds);
    QList<FileRecord> records;
    for (const SQLRow& row : rows)
        records.append(FileRecord::fromRow(row));
    return records;
}
