#include "CommonWordScoring.h"

#include "CountedRanking.h"
#include "FileSnippets.h"
#include "FullTextSearch.h"
#include "ListedRows.h"
#include "MatchExpression.h"
#include "SQLiteDatabase.h"
#include "StoreSQL.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

using MatchExpression::alternativesOf;
using MatchExpression::formOf;
using MatchExpression::isPhrase;
using StoreSQL::placeholders;

namespace {
// A match in more passages than this many per result asked for (within the bounds below) is
// scored only in the passages written last (those of the files indexed or changed most recently),
// in those whose title holds it and, for an alternative, in those of its rare phrases: scoring a
// passage costs one to three microseconds, a third of a second for a word in a third of a million
// passages.
constexpr int64_t kScoredPerResult = 25;
constexpr int64_t kMinScoredPassages = 2000;
constexpr int64_t kMaxScoredPassages = 10000;
// A phrase of an alternative in fewer passages than this is scored in all.
constexpr int64_t kCountedMatches = 2000;

using FileSnippets::byRowIDs;
using FileSnippets::jsonOfIDs;
using FileSnippets::rowIDBinds;

// A test that leaves out the passages of `spans`, each a range of row ids,
// and its values: the full-text table reads past them without scoring them.
struct SpanTest {
    QString sql;
    QList<SQLValue> binds;
};
SpanTest outside(const QList<std::pair<int64_t, int64_t>>& spans)
{
    SpanTest test;
    for (const auto& [first, last] : spans) {
        // An open end: a bound the engine seeks to, past the rows it leaves out.
        if (last == std::numeric_limits<int64_t>::max()) {
            test.sql += QStringLiteral(" AND rowid < ?");
            test.binds << SQLValue::integer(first);
            continue;
        }
        test.sql += QStringLiteral(" AND NOT (rowid BETWEEN ? AND ?)");
        test.binds << SQLValue::integer(first) << SQLValue::integer(last);
    }
    return test;
}

// The row id of the passage `offset` places below the newest that holds
// `expression`, outside `others`; none when fewer hold it.
std::optional<int64_t> rowIDAtOffset(SQLiteDatabase& db, const QString& expression, int64_t offset,
                                     const SpanTest& others = {})
{
    const SQLValue rowid =
        db.scalar(QStringLiteral("SELECT rowid FROM passages WHERE passages MATCH ?") + others.sql +
                      QStringLiteral(" ORDER BY rowid DESC LIMIT 1 OFFSET ?"),
                  QList<SQLValue>{SQLValue::text(expression)} + others.binds << SQLValue::integer(offset));
    if (!rowid.isInteger())
        return std::nullopt;
    return std::get<int64_t>(rowid.storage());
}

// Whether more than `count` passages outside `others` hold `expression`.
bool moreThan(SQLiteDatabase& db, const QString& expression, int64_t count, const SpanTest& others)
{
    const SQLValue n =
        db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM passages WHERE passages MATCH ?") +
                      others.sql + QStringLiteral(" LIMIT ?)"),
                  QList<SQLValue>{SQLValue::text(expression)} + others.binds << SQLValue::integer(count + 1));
    return n.isInteger() && std::get<int64_t>(n.storage()) > count;
}

// How many of the newest passages of a common match are scored for `limit` results.
int64_t scoredCountFor(int64_t limit)
{
    return std::clamp(limit * kScoredPerResult, kMinScoredPassages, kMaxScoredPassages);
}

QList<int64_t> idsOf(const QList<std::pair<int64_t, double>>& scored)
{
    QList<int64_t> ids;
    ids.reserve(scored.size());
    for (const auto& [id, score] : scored)
        ids.append(id);
    return ids;
}
} // namespace

std::optional<int64_t> CommonWordScoring::newestScoredPassage(
    const QString& match, int64_t scoredCount, const QList<std::pair<int64_t, int64_t>>& skipped,
    std::optional<QList<std::pair<int64_t, double>>>* everyRanked, bool* provisional) const
{
    const MatchExpression::Form form = formOf(match);
    // Every passage of an alternative matches some phrase: the rare ones
    // among them are the best, and a bound would lose them.
    if (alternativesOf(match))
        return std::nullopt;
    const SpanTest others = outside(skipped);
    const auto bound = [&](const QString& expression) {
        const std::optional<int64_t> rowid = rowIDAtOffset(db_, expression, scoredCount, others);
        return rowid ? std::optional<int64_t>(*rowid + 1) : std::nullopt;
    };
    // Found rare, it is ranked whole in the same pass: with nothing skipped, it is common nowhere.
    // Worth it where reading the match costs more than noting its newest rows: phrases joined, or a
    // prefix the three-letter index does not serve.
    const bool joined = phrasesOf(match).value_or(QStringList()).size() > 1;
    const bool readOnce = everyRanked && skipped.isEmpty() && (joined || !FileSnippets::isReadByRowID(match));
    // A prefix matches at least what its whole word does: when that is common
    // already, its bound holds without reading every word the prefix begins.
    std::optional<OffsetOrRanked> read;
    if (form.prefixes) {
        if (const std::optional<int64_t> newest = readOnce && joined
                                                      ? wholeBoundOrRead(form.whole, match, scoredCount, read)
                                                      : bound(form.whole))
            return newest;
    }
    if (readOnce && !read)
        read = rowIDAtOffsetOrRanked(match, scoredCount);
    if (read) {
        if (read->atOffset)
            return *read->atOffset + 1;
        *everyRanked = std::move(read->ranked);
        return std::nullopt;
    }
    // Past the rows skipped, a prefix's newest matches are read newest first
    // at about twice the cost of counting them oldest first: they are
    // counted first, and read so only when there are enough of them. Where
    // its whole word is common, so that with few of them every one is
    // scored, the pass that scores them counts them instead (`provisional`).
    if (form.prefixes && !skipped.isEmpty()) {
        if (provisional && inMoreThan(form.whole, scoredCount))
            return *provisional = true, 0;
        if (!moreThan(db_, match, scoredCount, others))
            return commonOnlyWhereSkipped(match, scoredCount, skipped) ? std::optional<int64_t>(0)
                                                                       : std::nullopt;
    }
    if (const std::optional<int64_t> newest = bound(match))
        return newest;
    return commonOnlyWhereSkipped(match, scoredCount, skipped) ? std::optional<int64_t>(0) : std::nullopt;
}

bool CommonWordScoring::commonOnlyWhereSkipped(const QString& match, int64_t scoredCount,
                                               const QList<std::pair<int64_t, int64_t>>& skipped) const
{
    // The other passages are then few enough to score them all, which costs
    // far less than scoring every match in full.
    if (skipped.isEmpty())
        return false;
    // A prefix matches at least what its whole word does, and the whole word
    // is read without first reading every word the prefix begins.
    const MatchExpression::Form form = formOf(match);
    return (form.prefixes && inMoreThan(form.whole, scoredCount)) || inMoreThan(match, scoredCount);
}

bool CommonWordScoring::inMoreThan(const QString& match, int64_t count) const
{
    return rowIDAtOffset(db_, match, count).has_value();
}

bool CommonWordScoring::isCommon(const QString& match, int64_t limit) const
{
    return inMoreThan(match, scoredCountFor(limit));
}

std::optional<CommonWordScoring::ScoredPassages>
CommonWordScoring::scoredPassages(const QString& match, int64_t limit,
                                  const QList<std::pair<int64_t, int64_t>>& skipped, bool countWhileScoring,
                                  std::optional<QList<std::pair<int64_t, double>>>* everyRanked) const
{
    const int64_t scoredCount = scoredCountFor(limit);
    if (alternativesOf(match))
        return scoredAlternatives(match, scoredCount, skipped);
    const std::optional<QStringList> phrases = phrasesOf(match);
    if (!phrases)
        return std::nullopt;
    bool provisional = false;
    const std::optional<int64_t> newest = newestScoredPassage(match, scoredCount, skipped, everyRanked,
                                                              countWhileScoring ? &provisional : nullptr);
    if (!newest)
        return std::nullopt;
    // Each phrase's exact count, read once: bm25 reads it on its first row
    // of every statement, and again for each row looked up by row id.
    ScoredPassages scored;
    scored.newest = *newest;
    scored.skipped = skipped;
    scored.phrases = *phrases;
    scored.provisionalMost = provisional ? scoredCount : 0;
    // One phrase is counted in the very pass that scores it: a word typed
    // in part is expanded into the words it begins once rather than twice.
    if (countWhileScoring && phrases->size() == 1)
        return scored;
    for (const QString& phrase : *phrases) {
        const SQLValue n = db_.scalar(QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH ?"),
                                      {SQLValue::text(phrase)});
        scored.counts.append(n.isInteger() ? double(std::get<int64_t>(n.storage())) : 0.0);
    }
    return scored;
}

std::optional<CommonWordScoring::ScoredPassages>
CommonWordScoring::scoredAlternatives(const QString& match, int64_t scoredCount,
                                      const QList<std::pair<int64_t, int64_t>>& skipped) const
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
    const std::optional<int64_t> last = rowIDAtOffset(db_, match, scoredCount, outside(skipped));
    const bool allOthers = !last && commonOnlyWhereSkipped(match, scoredCount, skipped);
    if (!last && !allOthers)
        return std::nullopt;
    ScoredPassages passages;
    passages.newest = allOthers ? 0 : *last + 1;
    passages.skipped = skipped;
    passages.phrases = *alternatives;
    const SQLValue firstRow = db_.scalar(QStringLiteral("SELECT min(id) FROM passages_content"));
    const int64_t first = firstRow.isInteger() ? std::get<int64_t>(firstRow.storage()) : 0;
    // A phrase in fewer passages than kCountedMatches is counted and scored in
    // all of them: it is what makes its passages the best. A common one has
    // its share of the rows taken from its oldest matches, and is scored in
    // titles and the newest passages only.
    QStringList rare;
    for (const QString& alternative : *alternatives) {
        const QList<SQLRow> rows =
            db_.query(QStringLiteral("SELECT count(*) AS n, max(id) AS last FROM "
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

QList<std::pair<int64_t, double>> CommonWordScoring::bestPassages(const QString& match,
                                                                  const ScoredPassages& scored, int64_t wide,
                                                                  int64_t few, const OwnerTest* owners) const
{
    // Three sets of passages, each read without going through every match:
    // the newest, through the row id bound the full-text engine seeks to;
    // those whose title holds a phrase, from the titles' own table; and for an
    // alternative, the older matches of its rare phrases. The first are
    // scored as every search scores them; the others are picked by a score
    // of their title or rare phrases alone, and the `few` best of each are
    // then looked up by row id and scored in full.
    const QString score = QStringLiteral("bm25_counted(passages, 6.0, 1.0, ") +
                          placeholders(scored.counts.size()) + QStringLiteral(") AS score");
    QList<SQLValue> counts;
    for (double c : scored.counts)
        counts.append(SQLValue::real(c));
    const QString ownerSQL = owners ? QStringLiteral(" AND ") + owners->sql : QString();
    const QList<SQLValue> ownerBinds = owners ? owners->binds : QList<SQLValue>();
    const SpanTest others = outside(scored.skipped);

    QList<std::pair<int64_t, double>> best;
    const auto read = [&](const QString& sql, const QList<SQLValue>& binds) {
        for (const SQLRow& row : db_.query(sql, binds)) {
            if (const std::optional<int64_t> id = row.integer(QStringLiteral("id")))
                best.append({*id, row.real(QStringLiteral("score")).value_or(0.0)});
        }
    };
    read(QStringLiteral("SELECT rowid AS id, ") + score +
             QStringLiteral(" FROM passages WHERE passages MATCH ? AND rowid >= ?") + others.sql + ownerSQL +
             QStringLiteral(" ORDER BY score LIMIT ?"),
         QList<SQLValue>(counts) << SQLValue::text(match) << SQLValue::integer(scored.newest) << others.binds
                                 << ownerBinds << SQLValue::integer(wide));

    const QList<int64_t> older = pickedOlderPassages(scored, few);
    if (!older.isEmpty()) {
        read(QStringLiteral("SELECT rowid AS id, ") + score +
                 QStringLiteral(" FROM passages WHERE passages MATCH ? AND ") + byRowIDs(match) + ownerSQL,
             QList<SQLValue>(counts) << SQLValue::text(match) << rowIDBinds(older) << ownerBinds);
    }
    std::sort(best.begin(), best.end(), [](const auto& a, const auto& b) {
        return a.second < b.second || (a.second == b.second && a.first < b.first);
    });
    best.erase(std::unique(best.begin(), best.end()), best.end());
    return best;
}

QList<int64_t> CommonWordScoring::pickedOlderPassages(const ScoredPassages& scored, int64_t few) const
{
    const SpanTest others = outside(scored.skipped);
    QList<int64_t> older;
    for (const SQLRow& row :
         db_.query(QStringLiteral("SELECT rowid AS id FROM passage_titles WHERE passage_titles MATCH ? "
                                  "AND rowid < ?") +
                       others.sql + QStringLiteral(" ORDER BY rank LIMIT ?"),
                   QList<SQLValue>{SQLValue::text(scored.phrases.join(QStringLiteral(" OR "))),
                                   SQLValue::integer(scored.newest)} +
                           others.binds
                       << SQLValue::integer(few))) {
        if (const std::optional<int64_t> id = row.integer(QStringLiteral("id")))
            older.append(*id);
    }
    if (!scored.rare.isEmpty()) {
        QList<SQLValue> binds;
        for (double c : scored.rareCounts)
            binds.append(SQLValue::real(c));
        binds << SQLValue::text(scored.rare) << SQLValue::integer(scored.newest) << others.binds
              << SQLValue::integer(few);
        for (const SQLRow& row :
             db_.query(QStringLiteral("SELECT rowid AS id, bm25_counted(passages, 6.0, 1.0, ") +
                           placeholders(scored.rareCounts.size()) +
                           QStringLiteral(") AS score FROM passages "
                                          "WHERE passages MATCH ? AND rowid < ?") +
                           others.sql + QStringLiteral(" ORDER BY score LIMIT ?"),
                       binds)) {
            if (const std::optional<int64_t> id = row.integer(QStringLiteral("id")))
                older.append(*id);
        }
    }
    return older;
}

QList<std::pair<int64_t, double>> CommonWordScoring::bestPassagesInOnePass(const QString& match,
                                                                           const ScoredPassages& scored,
                                                                           int64_t wide, int64_t few,
                                                                           int64_t* counted) const
{
    // The same passages as bestPassages() scores, with the same scores, read
    // in one pass over the match instead of one for the newest, one for the
    // picked older ones and, uncounted, one to count it: for a word typed in
    // part, each pass first expands it into every word it begins. The
    // passages below the first scored cost only their count, and the others
    // a call that notes the parts of those scored (a test of each row
    // against a list in the statement costs more); the scores are worked out
    // here, and the best of the newest kept as an ORDER BY score LIMIT
    // keeps them, the first read (the lowest row id) first among equals.
    ScoredPassages settled = scored;
    QList<int64_t> older = pickedOlderPassages(settled, few);
    int64_t firstScored = settled.newest;
    for (const int64_t id : older)
        firstScored = std::min(firstScored, id);
    const bool countedBefore = !scored.counts.isEmpty();
    std::pair<int64_t, int64_t> apart{1, 0}; // the widest span skipped
    for (const auto& span : scored.skipped)
        apart = span.second - span.first > apart.second - apart.first ? span : apart;
    const auto pass = [&](bool sizedLater) {
        auto parts = std::make_unique<RankingParts>(
            settled.newest, std::vector<std::pair<int64_t, int64_t>>(scored.skipped.begin(), scored.skipped.end()),
            std::vector<int64_t>(older.begin(), older.end()), sizedLater, settled.provisionalMost);
        const RankingParts::Scope scope(*parts);
        // Counted already, read from the first passage scored on; the widest span skipped only counted.
        const int64_t first = countedBefore ? firstScored : std::numeric_limits<int64_t>::min();
        QList<SQLValue> binds{SQLValue::text(match), SQLValue::integer(first)};
        if (!scored.skipped.isEmpty())
            binds << SQLValue::integer(apart.first) << SQLValue::integer(apart.second);
        const SQLValue n = db_.scalar(
            QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH ? AND rowid >= ? AND (") +
                (scored.skipped.isEmpty() ? QString() : QStringLiteral("+rowid BETWEEN ? AND ? OR ")) +
                QStringLiteral("+rowid < ? OR bm25_parts(passages, 6.0, 1.0))"),
            binds << SQLValue::integer(firstScored));
        return std::pair(std::move(parts), n);
    };
    // The rows' sizes read afterwards in one statement cost less than a
    // lookup for each row in the pass; a row whose sizes cannot be read so
    // is left to the engine, as ever.
    auto [noted, n] = pass(true);
    // More past the rows skipped than are scored: scored again from the bound a count would have led to.
    if (settled.provisionalMost > 0 && int64_t(noted->size()) > settled.provisionalMost) {
        const SpanTest others = outside(scored.skipped);
        settled.newest = rowIDAtOffset(db_, match, settled.provisionalMost, others).value_or(-1) + 1;
        settled.provisionalMost = 0;
        return bestPassagesInOnePass(match, settled, wide, few, counted);
    }
    if (!giveSizes(*noted))
        std::tie(noted, n) = pass(false);
    const RankingParts& parts = *noted;
    std::vector<double> counts(scored.counts.begin(), scored.counts.end());
    if (!countedBefore)
        counts.push_back(n.isInteger() ? double(std::get<int64_t>(n.storage())) : 0.0);
    if (counted && !countedBefore)
        *counted = int64_t(counts.back());
    const auto better = [](const auto& a, const auto& b) {
        return a.second < b.second || (a.second == b.second && a.first < b.first);
    };
    QList<std::pair<int64_t, double>> newest;
    QList<std::pair<int64_t, double>> best;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::pair<int64_t, double> scoredRow{parts.passage(i), parts.score(i, counts)};
        (parts.isNewest(scoredRow.first) ? newest : best).append(scoredRow);
    }
    if (newest.size() > wide) {
        std::partial_sort(newest.begin(), newest.begin() + wide, newest.end(), better);
        newest.resize(wide);
    }
    best += newest;
    std::sort(best.begin(), best.end(), better);
    best.erase(std::unique(best.begin(), best.end()), best.end());
    return best;
}

namespace {
// The files of `passages` that pass `condition` (on the file `f`), by
// passage; passages of other owners have none. The owners come from an index
// of the passages' row ids alone: a passage's own row holds its text, a page
// read for each. With no condition, a file's row is not read at all here:
// the rows of the files kept are read later, and a passage whose file has
// no row is then passed over (foundFiles).
QHash<int64_t, int64_t> filesOfPassages(SQLiteDatabase& db, const QList<int64_t>& passages,
                                        const FileFilter::Condition& condition)
{
    static const SQLiteDatabase::Cached owners(
        QStringLiteral("SELECT id, CAST(c3 AS INTEGER) AS file FROM passages_content INDEXED BY passages_owner_of "
                       "WHERE id IN (SELECT value FROM json_each(?)) AND c2 = 'file'"));
    const bool unfiltered = condition.sql == QLatin1String("1");
    QList<SQLValue> binds{jsonOfIDs(passages)};
    if (!unfiltered)
        binds += condition.binds;
    QHash<int64_t, int64_t> fileOf;
    const QList<SQLRow> rows =
        unfiltered ? db.query(owners, binds)
                   : db.query(QStringLiteral("SELECT c.id AS id, f.id AS file FROM passages_content c "
                                             "INDEXED BY passages_owner_of\n"
                                             "JOIN files f ON f.id = CAST(c.c3 AS INTEGER)\n"
                                             "WHERE c.id IN (SELECT value FROM json_each(?)) "
                                             "AND +c.c2 = 'file' AND ") +
                                  condition.sql,
                              binds);
    for (const SQLRow& row : rows) {
        const std::optional<int64_t> id = row.integer(QStringLiteral("id"));
        const std::optional<int64_t> file = row.integer(QStringLiteral("file"));
        if (id && file)
            fileOf.insert(*id, *file);
    }
    return fileOf;
}
} // namespace

QList<CommonWordScoring::RankedPassage> CommonWordScoring::searchCommon(const QString& match,
                                                                        const FileFilter::Condition& condition,
                                                                        const ScoredPassages& scored,
                                                                        int64_t limit, int64_t breadth,
                                                                        int64_t* counted) const
{
    // Twice the rows the full search reads, times `breadth`: some may be no
    // file's, or be left out by the filter, which is applied after.
    const QList<std::pair<int64_t, double>> best =
        bestPassagesInOnePass(match, scored, limit * 12 * breadth, limit * breadth, counted);
    if (best.isEmpty())
        return {};
    // Their files, read through the passages' own table by row id, a share
    // of them at a time: each row read costs a page of text, and the first
    // `limit` files are mostly found among the first few hundred passages.
    QList<RankedPassage> ranked;
    QSet<int64_t> files;
    // The passages of the first `limit` files.
    const qsizetype next = takeFilesOfRanked(
        db_, best, condition, std::max<qsizetype>(limit * 3, 64),
        [&](const RankedPassage& passage) {
            if (!files.contains(passage.file)) {
                if (files.size() >= limit)
                    return true;
                files.insert(passage.file);
            }
            ranked.append(passage);
            return true;
        },
        [&] { return files.size() < limit; });
    // Past them, only the passages of the files chosen count: their owners
    // are read all at once, from the owners' index alone.
    if (next < best.size() && !files.isEmpty()) {
        const QList<std::pair<int64_t, double>> rest = best.mid(next);
        const QHash<int64_t, int64_t> fileOf =
            filesOfPassages(db_, idsOf(rest), FileFilter::Condition{QStringLiteral("1"), {}});
        for (const auto& [id, score] : rest) {
            const auto file = fileOf.constFind(id);
            if (file != fileOf.constEnd() && files.contains(*file))
                ranked.append(RankedPassage{id, score, *file});
        }
    }
    return ranked;
}

qsizetype CommonWordScoring::takeFilesOfRanked(SQLiteDatabase& db, const QList<std::pair<int64_t, double>>& ranked,
                                                const FileFilter::Condition& condition, qsizetype firstShare,
                                                const std::function<bool(const RankedPassage&)>& take,
                                                const std::function<bool()>& wantMore)
{
    qsizetype next = 0;
    for (qsizetype share = firstShare; next < ranked.size() && wantMore(); share *= 2) {
        const QList<std::pair<int64_t, double>> some = ranked.mid(next, share);
        next += some.size();
        const QHash<int64_t, int64_t> fileOf = filesOfPassages(db, idsOf(some), condition);
        for (const auto& [passage, score] : some) {
            const auto file = fileOf.constFind(passage);
            if (file == fileOf.constEnd())
                continue;
            if (!take(RankedPassage{passage, score, *file}))
                break;
        }
    }
    return next;
}

QList<PassageHit> CommonWordScoring::searchCommonPassages(const QString& match, const QStringList& types,
                                                          const std::optional<QString>& excluding,
                                                          bool listedOnly, const ScoredPassages& scored,
                                                          int64_t limit) const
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
    if (listedOnly)
        owners.sql += QStringLiteral(" AND ") + ListedRows::ownerNotLeaving();
    // The best passages' owners first, from the content table by row id;
    // then the texts and snippets of the `limit` kept, a snippet costing
    // about as much as scoring a hundred rows.
    const auto detailed = [&](const QList<std::pair<int64_t, double>>& best) {
        QList<std::pair<double, SQLRow>> ranked;
        if (best.isEmpty())
            return ranked;
        QList<SQLValue> binds{jsonOfIDs(idsOf(best))};
        binds += owners.binds;
        QHash<int64_t, QString> keys;
        for (const SQLRow& row :
             db_.query(QStringLiteral("SELECT id, owner_type || '/' || owner_id || '/' || ord AS key FROM "
                                      "(SELECT id, +c2 AS owner_type, +c3 AS owner_id, c4 AS ord "
                                      "FROM passages_content WHERE id IN (SELECT value FROM json_each(?))) "
                                      "WHERE ") +
                           owners.sql,
                       binds))
            keys.insert(row.integer(QStringLiteral("id")).value_or(0),
                        row.string(QStringLiteral("key")).value_or(QString()));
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
        for (const SQLRow& row :
             db_.query(QStringLiteral("SELECT rowid AS id, title, body, owner_type, owner_id, ord,\n"
                                      "       snippet(passages, 1, '⟦', '⟧', '…', 40) AS snip\n"
                                      "FROM passages WHERE passages MATCH ? AND ") +
                           byRowIDs(match),
                       QList<SQLValue>{SQLValue::text(match)} + rowIDBinds(kept)))
            ranked.append({scores.value(row.integer(QStringLiteral("id")).value_or(0)), row});
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.first < b.first || (a.first == b.first && a.second.integer(QStringLiteral("id")) <
                                                                   b.second.integer(QStringLiteral("id")));
        });
        return ranked;
    };
    const QList<std::pair<int64_t, double>> best = bestPassages(match, scored, limit * 12, limit, nullptr);
    QList<PassageHit> hits = FullTextSearch::foldPassages(detailed(best), limit);
    if (hits.size() < limit && best.size() >= limit * 12)
        hits = FullTextSearch::foldPassages(
            detailed(bestPassages(match, scored, limit * 3, limit * 3, &owners)), limit);
    return hits;
}
