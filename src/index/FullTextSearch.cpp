#include "FullTextSearch.h"

#include "CommonWordScoring.h"
#include "EveryTermSearch.h"
#include "FTSQuery.h"
#include "FileRowStore.h"
#include "FileSnippets.h"
#include "ListedRows.h"
#include "StoreSQL.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

using StoreSQL::placeholders;

namespace {
using Cached = SQLiteDatabase::Cached;

// How the passages' text is cut into words (the schema's tokenize option).
constexpr const char* kPassageTokenizer = "porter unicode61 remove_diacritics 2";

// The passages of the files that wait to be swept, as spans of row ids that
// hold no other passage, the largest kLeavingSpans of them. A common word is
// scored past them: otherwise, a folder indexed last and then removed would
// make up all the passages written last, leave the search none of them and
// send it to score every match in full.
constexpr qsizetype kLeavingSpans = 32;
constexpr qsizetype kLeavingGapsLooked = 256;
using Spans = QList<std::pair<int64_t, int64_t>>;

// The row ids a statement gives as one text ("4,9,2"), sorted: tens of
// thousands of rows cost more to hand over than to find, and sorted here is
// cheaper than by the engine's sorter.
std::vector<int64_t> sortedIDs(SQLiteDatabase& db, const Cached& statement)
{
    std::vector<int64_t> ids;
    const QList<SQLRow> rows = db.query(statement);
    const QString text = rows.isEmpty() ? QString() : rows.first().string(QStringLiteral("ids")).value_or(QString());
    int64_t id = 0;
    bool digits = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            id = id * 10 + (c.unicode() - u'0');
            digits = true;
        } else if (std::exchange(digits, false)) {
            ids.push_back(std::exchange(id, 0));
        }
    }
    if (digits)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Whether a passage lies between two row ids.
bool heldBetween(SQLiteDatabase& db, int64_t after, int64_t before)
{
    static const Cached between(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM passages_content WHERE id > ? AND id < ?) AS held"));
    const QList<SQLRow> held = db.query(between, {SQLValue::integer(after), SQLValue::integer(before)});
    return held.isEmpty() || held.first().integer(QStringLiteral("held")) != 0;
}

// The roots of the files that stay, each found by a hop in the root index.
const QString kStayingRoots = QStringLiteral(
    "WITH RECURSIVE roots(root) AS (SELECT MIN(root) FROM files\n"
    "    UNION ALL SELECT (SELECT MIN(root) FROM files WHERE root > roots.root) FROM roots\n"
    "    WHERE roots.root IS NOT NULL),\n"
    "staying(root) AS (SELECT root FROM roots WHERE root IS NOT NULL\n"
    "    AND root NOT IN (SELECT root FROM roots_leaving))\n");

// The spans found from the waiting files: each one's passages, then the
// spans they make, joined over row ids no passage holds (those of passages
// replaced since).
Spans spansOfWaitingFiles(SQLiteDatabase& db)
{
    // From the files by their root to each one's passages, both through
    // their indexes; the other way round reads every file of a root again
    // for each passage.
    static const Cached leaving(QStringLiteral(
        "SELECT group_concat(c.id) AS ids FROM files f CROSS JOIN passages_content c "
        "WHERE f.root IN (SELECT root FROM roots_leaving) AND c.c2 = 'file' AND c.c3 = CAST(f.id AS TEXT)"));
    Spans spans;
    for (const int64_t id : sortedIDs(db, leaving)) {
        if (!spans.isEmpty() && spans.last().second + 1 == id)
            spans.last().second = id;
        else
            spans.append({id, id});
    }
    Spans joined;
    qsizetype looked = 0;
    for (const auto& span : spans) {
        if (!joined.isEmpty() && looked < kLeavingGapsLooked) {
            ++looked;
            if (!heldBetween(db, joined.last().second, span.first)) {
                joined.last().second = span.second;
                continue;
            }
        }
        joined.append(span);
    }
    return joined;
}

// The spans found from the other passages, when fewer files stay than go (a
// large folder removed): the gaps between the passages of the files that
// stay and those of no file hold the waiting passages and nothing else. A
// lookup for each file that stays, rather than for each that goes.
Spans spansBetweenOthers(SQLiteDatabase& db, int64_t first, int64_t last)
{
    static const Cached others(kStayingRoots + QStringLiteral(
        "SELECT group_concat(id) AS ids FROM (\n"
        "    SELECT c.id AS id FROM files f CROSS JOIN passages_content c\n"
        "    WHERE f.root IN staying AND c.c2 = 'file' AND c.c3 = CAST(f.id AS TEXT)\n"
        "    UNION ALL SELECT id FROM passages_content WHERE c2 < 'file'\n"
        "    UNION ALL SELECT id FROM passages_content WHERE c2 > 'file'\n"
        "    UNION ALL SELECT id FROM passages_content WHERE c2 IS NULL)"));
    Spans gaps;
    int64_t previous = first - 1;
    const auto gapTo = [&](int64_t next) {
        if (next - previous > 1)
            gaps.append({previous + 1, next - 1});
        previous = next;
    };
    for (const int64_t id : sortedIDs(db, others))
        gapTo(id);
    gapTo(last + 1);
    // A gap between two replaced passages may hold none: the widest that
    // hold one are kept.
    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const auto& a, const auto& b) { return a.second - a.first > b.second - b.first; });
    Spans held;
    for (qsizetype i = 0; i < gaps.size() && i < kLeavingGapsLooked && held.size() < kLeavingSpans; ++i) {
        if (heldBetween(db, gaps[i].first - 1, gaps[i].second + 1))
            held.append(gaps[i]);
    }
    std::sort(held.begin(), held.end());
    return held;
}

// Worked out for a library where few files go or few stay, the spans cost
// less than finding a match common first (a read of its newest passages):
// they are worked out then whatever the match.
constexpr int64_t kFewFiles = 2000;

// The spans, or none when many files go and many stay and `common` says the
// match is not common enough to be scored past them.
std::optional<LibraryConnection::RowSpans> workOutLeavingSpans(SQLiteDatabase& db,
                                                               const std::function<bool()>& common)
{
    // Each bound on its own: together, they are one read of every passage.
    static const Cached bounds(QStringLiteral("SELECT (SELECT min(id) FROM passages_content) AS first, "
                                              "(SELECT max(id) FROM passages_content) AS last"));
    const QList<SQLRow> ends = db.query(bounds);
    const std::optional<int64_t> first = ends.isEmpty() ? std::nullopt : ends.first().integer(QStringLiteral("first"));
    const std::optional<int64_t> last = ends.isEmpty() ? std::nullopt : ends.first().integer(QStringLiteral("last"));
    if (!first || !last)
        return LibraryConnection::RowSpans();
    // Whichever side has fewer files is read; each count stops at what
    // decides it.
    static const Cached going(QStringLiteral(
        "SELECT COUNT(*) AS n FROM (SELECT 1 FROM files WHERE root IN (SELECT root FROM roots_leaving) LIMIT ?)"));
    static const Cached staying(kStayingRoots +
                                QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT 1 FROM files WHERE root IN staying "
                                               "LIMIT ?)"));
    const auto count = [&](const Cached& statement, int64_t most) {
        const QList<SQLRow> rows = db.query(statement, {SQLValue::integer(most)});
        return rows.isEmpty() ? 0 : rows.first().integer(QStringLiteral("n")).value_or(0);
    };
    int64_t goingCount = count(going, kFewFiles + 1);
    int64_t stayingCount = count(staying, kFewFiles + 1);
    if (goingCount > kFewFiles && stayingCount > kFewFiles) {
        if (!common())
            return std::nullopt;
        goingCount = count(going, -1);
        stayingCount = count(staying, goingCount);
    }
    Spans joined = stayingCount < goingCount ? spansBetweenOthers(db, *first, *last) : spansOfWaitingFiles(db);
    // A span that reaches the newest passage reaches past it: every passage
    // written later changes the library, and the spans are worked out again.
    // Open-ended, it is a bound the full-text engine seeks to rather than a
    // test of each of its rows (CommonWordScoring).
    if (!joined.isEmpty() && joined.last().second >= *last)
        joined.last().second = std::numeric_limits<int64_t>::max();
    if (joined.size() > kLeavingSpans) {
        std::sort(joined.begin(), joined.end(),
                  [](const auto& a, const auto& b) { return a.second - a.first > b.second - b.first; });
        joined.resize(kLeavingSpans);
        std::sort(joined.begin(), joined.end());
    }
    return joined;
}

// How many passages the words typed in part of a common match begin words
// of, as its scoring counted them: the largest count of such a phrase, or
// the match's own count when it is one phrase counted while scored.
int64_t expandedRows(const CommonWordScoring::ScoredPassages& scored, int64_t counted)
{
    if (scored.counts.isEmpty())
        return scored.phrases.size() == 1 && scored.phrases.first().endsWith(QLatin1Char('*')) ? counted : 0;
    int64_t most = 0;
    for (qsizetype i = 0; i < scored.phrases.size() && i < scored.counts.size(); ++i) {
        if (scored.phrases[i].endsWith(QLatin1Char('*')))
            most = std::max(most, int64_t(scored.counts[i]));
    }
    return most;
}

// The files of passages ranked best first, in the order of their best
// passage, each with its passages; a file whose row is gone is left out, and
// `rowless` then set.
FileSnippets::Found foundFiles(const FileRowStore& fileRows,
                               const QList<CommonWordScoring::RankedPassage>& ranked, bool* rowless = nullptr)
{
    QList<int64_t> ids;
    QHash<int64_t, qsizetype> positions;
    QList<QList<int64_t>> passages;
    for (const CommonWordScoring::RankedPassage& passage : ranked) {
        if (const auto known = positions.constFind(passage.file); known != positions.constEnd()) {
            passages[*known].append(passage.passage);
            continue;
        }
        positions.insert(passage.file, ids.size());
        ids.append(passage.file);
        passages.append(QList<int64_t>{passage.passage});
    }
    const QHash<int64_t, FileRecord> records = fileRows.files(ids);
    FileSnippets::Found found;
    for (const CommonWordScoring::RankedPassage& passage : ranked) {
        const qsizetype at = positions.value(passage.file, -1);
        const auto record = records.constFind(passage.file);
        if (at >= 0 && record == records.constEnd() && rowless)
            *rowless = true;
        if (at < 0 || record == records.constEnd())
            continue;
        positions.remove(passage.file); // its best passage made its hit
        FileHit hit;
        hit.file = *record;
        hit.score = -passage.score;
        found.hits.append(std::move(hit));
        found.passages.append(passages[at]);
    }
    return found;
}
} // namespace

QList<FileHit> FullTextSearch::searchFiles(const QString& match, const FileFilter& filter,
                                           int64_t limit) const
{
    const LibraryConnection::Awaited awaited(connection_);
    const InUse inUse(connection_);
    if (limit <= 0)
        return {}; // SQLite reads a negative LIMIT as no limit at all
    // One wait for a writer (the sweep's batch, say) rather than one before
    // each statement; and the spans left out hold still while it scores.
    return db().unbroken([&] { return searchFilesUnbroken(match, filter, limit); });
}

LibraryConnection::RowSpans FullTextSearch::leavingPassageSpans(const std::function<bool()>& common) const
{
    if (!connection_.hasLeavingRows())
        return {};
    const int64_t changes = db().totalChanges();
    if (std::optional<LibraryConnection::RowSpans> kept = connection_.leavingSpans(changes))
        return *kept;
    const std::optional<LibraryConnection::RowSpans> spans = workOutLeavingSpans(db(), common);
    if (!spans)
        return {};
    connection_.keepLeavingSpans(changes, *spans);
    return *spans;
}

QList<FileHit> FullTextSearch::searchFilesUnbroken(const QString& match, const FileFilter& filter,
                                                   int64_t limit) const
{
    const FileFilter::Condition filtered = filter.whereClause();
    const CommonWordScoring scoring(db());
    // A filter leaves out most of the passages scored: four times as many are
    // scored then, lest the full search below run for want of files.
    const int64_t breadth = filtered.sql == QLatin1String("1") ? 1 : 4;
    // Nor are rows of folders no longer listed found while they wait to be
    // swept; nor, for a common match, are their passages scored.
    const bool leaving = connection_.hasLeavingRows();
    const FileFilter::Condition condition = ListedRows::listedOnly(filtered, leaving);
    const LibraryConnection::RowSpans skipped =
        leaving ? leavingPassageSpans([&] { return scoring.isCommon(match, limit * breadth); })
                : LibraryConnection::RowSpans();
    if (std::optional<QList<FileHit>> hits = searchFilesWhere(match, condition, skipped, limit, breadth))
        return *hits;
    // A passage whose file has no row is not found with its file's row read:
    // such a passage takes no place among the files kept.
    return *searchFilesWhere(match, FileFilter::Condition{QStringLiteral("f.id IS NOT NULL"), {}}, skipped, limit,
                             breadth);
}

std::optional<QList<FileHit>> FullTextSearch::searchFilesWhere(const QString& match,
                                                               const FileFilter::Condition& condition,
                                                               const LibraryConnection::RowSpans& skipped,
                                                               int64_t limit, int64_t breadth) const
{
    const CommonWordScoring scoring(db());
    bool rowless = false;
    // A match found rare is ranked whole in the pass that finds it so.
    std::optional<QList<std::pair<int64_t, double>>> every;
    if (const std::optional<CommonWordScoring::ScoredPassages> scored =
            scoring.scoredPassages(match, limit * breadth, skipped, true, &every)) {
        int64_t counted = 0;
        FileSnippets::Found found = foundFiles(
            fileRows_, scoring.searchCommon(match, condition, *scored, limit, breadth, &counted), &rowless);
        if (rowless)
            return std::nullopt;
        // A narrow filter may leave too few files among the passages scored.
        if (found.hits.size() >= limit) {
            FileSnippets::defer(match, found, expandedRows(*scored, counted));
            return found.hits;
        }
    }
    // The score is bm25 with title matches weighted six times body matches,
    // of every passage of the match, read from the full-text index alone in
    // one pass and sorted here. The passages' owners are then
    // read for the best first, a share at a time, until `limit` files are
    // found among at most `limit` * 6 of their passages; the files' rows only
    // for the files kept; and their snippets when they are shown.
    std::optional<FileSnippets::Found> found = rankedFiles(match, condition, limit, every);
    if (!found)
        return std::nullopt;
    FileSnippets::defer(match, *found);
    return found->hits;
}

std::optional<FileSnippets::Found>
FullTextSearch::rankedFiles(const QString& match, const FileFilter::Condition& condition, int64_t limit,
                            const std::optional<QList<std::pair<int64_t, double>>>& ranked) const
{
    const QList<std::pair<int64_t, double>> every =
        ranked ? *ranked : CommonWordScoring(db()).everyPassageRanked(match);
    const int64_t rowsRead = limit * 6;
    QList<CommonWordScoring::RankedPassage> kept;
    QSet<int64_t> files;
    qsizetype looked = 0;
    // Most matches are passages of files that pass: a filter that leaves out
    // many has more of them read, a share eight times larger each time.
    for (int64_t asked = rowsRead; files.size() < limit && kept.size() < rowsRead; asked *= 8) {
        const qsizetype end = qsizetype(std::min<int64_t>(asked, every.size()));
        const auto enough = [&] { return files.size() >= limit || kept.size() >= rowsRead; };
        CommonWordScoring::takeFilesOfRanked(
            db(), every.mid(looked, end - looked), condition, std::max<int64_t>(limit * 3 / 2, 32),
            [&](const CommonWordScoring::RankedPassage& passage) {
                kept.append(passage);
                files.insert(passage.file);
                // The row that gives the last file is the last one read.
                return !enough();
            },
            [&] { return !enough(); });
        if (end < asked)
            break;
        looked = end;
    }
    bool rowless = false;
    FileSnippets::Found found = foundFiles(fileRows_, kept, &rowless);
    if (rowless)
        return std::nullopt;
    return found;
}

void FullTextSearch::cutSnippets(QList<FileHit>& hits, qsizetype from, qsizetype count) const
{
    const LibraryConnection::Awaited awaited(connection_);
    const InUse inUse(connection_);
    db().unbroken([&] { FileSnippets::cutWaiting(db(), hits, from, count); });
}

QStringList FullTextSearch::prefixForms(const QString& prefix) const
{
    const InUse inUse(connection_);
    const QStringList words = FTSQuery::completions(prefix);
    const QStringList stems =
        db().fullTextTokens(QString::fromLatin1(kPassageTokenizer), QStringList{prefix} + words);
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

bool FullTextSearch::beginsNoLongerWord(const QString& prefix) const
{
    const InUse inUse(connection_);
    const QString own = db().fullTextTokens(QString::fromLatin1(kPassageTokenizer), QStringList{prefix}).value(0);
    if (own.isEmpty())
        return false;
    // The index's words in its order, each passage that holds one a row;
    // kept with the connection, which alone sees it.
    db().exec(QStringLiteral(
        "CREATE VIRTUAL TABLE IF NOT EXISTS temp.passage_words USING fts5vocab(main, passages, instance)"));
    // The first word past the stem: a longer word that begins with it comes
    // before any that does not. Reached by a seek, whatever the count of
    // words or passages.
    static const Cached next(QStringLiteral("SELECT term FROM temp.passage_words WHERE term >= ? LIMIT 1"));
    const QList<SQLRow> rows = db().query(next, {SQLValue::text(own + QChar(1))});
    return rows.isEmpty() || !rows.first().string(QStringLiteral("term")).value_or(QString()).startsWith(own);
}

QList<FileHit> FullTextSearch::searchFilesAcross(const QStringList& terms, const FileFilter& filter,
                                                 int64_t limit, const QSet<int64_t>& skip) const
{
    const LibraryConnection::Awaited awaited(connection_);
    const InUse inUse(connection_);
    if (terms.size() < 2 || limit <= 0)
        return {};
    return db().unbroken([&] { return searchFilesAcrossUnbroken(terms, filter, limit, skip); });
}


QList<FileHit> FullTextSearch::searchFilesAcrossUnbroken(const QStringList& terms, const FileFilter& filter,
                                                         int64_t limit, const QSet<int64_t>& skip) const
{
    // Each file found is scored, and its snippet cut, by its best passage for any of the words.
    const QString anyTerm = QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    const QList<CommonWordScoring::RankedPassage> ranked = EveryTermSearch::rankedPassages(
        db(), terms, anyTerm, filter, limit, skip, connection_.hasLeavingRows());
    if (ranked.isEmpty())
        return {};
    FileSnippets::Found files = foundFiles(fileRows_, ranked);
    // Each to be cut from the best passage whose text, not only its title, holds a word.
    FileSnippets::defer(anyTerm, files);
    return files.hits;
}

QList<PassageHit> FullTextSearch::searchPassages(const QString& match, const QSet<QString>& ownerTypes,
                                                 const std::optional<QString>& excluding, int64_t limit) const
{
    const LibraryConnection::Awaited awaited(connection_);
    const InUse inUse(connection_);
    if (ownerTypes.isEmpty() || limit <= 0)
        return {};
    QStringList types(ownerTypes.begin(), ownerTypes.end());
    std::sort(types.begin(), types.end());
    // A live answer waits for the indexer's writes once, not before each of
    // the dozen statements of a common word's search.
    return db().unbroken([&] { return searchPassagesUnbroken(match, types, excluding, limit); });
}

QList<PassageHit> FullTextSearch::searchPassagesUnbroken(const QString& match, const QStringList& types,
                                                         const std::optional<QString>& excluding,
                                                         int64_t limit) const
{
    const CommonWordScoring scoring(db());
    // The passages of files that wait to be swept are no answer: left out
    // here, they take no place among the `limit` best.
    const bool leaving = connection_.hasLeavingRows();
    const LibraryConnection::RowSpans skipped =
        leaving ? leavingPassageSpans([&] { return scoring.isCommon(match, limit); }) : LibraryConnection::RowSpans();
    if (const std::optional<CommonWordScoring::ScoredPassages> scored =
            scoring.scoredPassages(match, limit, skipped))
        return scoring.searchCommonPassages(match, types, excluding, leaving, *scored, limit);
    QString sql = QStringLiteral("SELECT title, body, owner_type, owner_id, ord, rank AS score,\n"
                                 "       snippet(passages, 1, '⟦', '⟧', '…', 40) AS snip\n"
                                 "FROM passages WHERE passages MATCH ? AND rank MATCH 'bm25(6.0, 1.0)' "
                                 "AND owner_type IN (") +
                  placeholders(types.size()) + QLatin1Char(')');
    if (leaving)
        sql += QStringLiteral(" AND ") + ListedRows::ownerNotLeaving();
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
    for (const SQLRow& row : db().query(sql, binds))
        rows.append({row.real(QStringLiteral("score")).value_or(0.0), row});
    return foldPassages(rows, limit);
}

QList<PassageHit> FullTextSearch::foldPassages(const QList<std::pair<double, SQLRow>>& rows, int64_t limit)
{
    QList<PassageHit> hits;
    QSet<QString> seen;
    for (const auto& [score, row] : rows) {
        PassageHit hit;
        hit.ownerType = row.string(QStringLiteral("owner_type")).value_or(QString());
        hit.ownerID = row.string(QStringLiteral("owner_id")).value_or(QString());
        hit.ord = row.integer(QStringLiteral("ord")).value_or(0);
        const QString key =
            hit.ownerType + QLatin1Char('/') + hit.ownerID + QLatin1Char('/') + QString::number(hit.ord);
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
