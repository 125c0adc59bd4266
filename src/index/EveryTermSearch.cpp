#include "EveryTermSearch.h"

#include "ListedRows.h"
#include "SQLiteDatabase.h"
#include "StoreSQL.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

using StoreSQL::placeholders;

namespace {
using Cached = SQLiteDatabase::Cached;

// Words held by a file in different passages: a word in fewer passages than
// this gives its files from all of them; the files followed are at most
// kAcrossFiles, the newest.
constexpr int64_t kAcrossCounted = 5000;
constexpr int64_t kAcrossFiles = 500;

// A term of a search across passages, with how common it is: the rarest
// term's files are the candidates, and a term as rare gives its files at
// once; a common one is looked for in each candidate's own passages, a short
// range of row ids (an owner's passages are written together).
struct CountedTerm {
    QString expression;
    int64_t count = 0;     // exact below kAcrossCounted
    double estimate = 0.0; // of all its matches
};

struct CountedTerms {
    QList<CountedTerm> rarestFirst;
    // Each phrase's count, in the order the terms were given, as the ranking
    // function takes them (bm25_counted).
    QList<SQLValue> phraseCounts;
};

// The lowest and highest row ids of all passages.
std::pair<int64_t, int64_t> passageRowRange(SQLiteDatabase& db)
{
    // Each an end of the row id index: both in one aggregate would read every row.
    static const Cached rowSpan(QStringLiteral("SELECT (SELECT min(id) FROM passages_content) AS first, "
                                               "(SELECT max(id) FROM passages_content) AS last"));
    const QList<SQLRow> span = db.query(rowSpan);
    return {span.isEmpty() ? 0 : span.first().integer(QStringLiteral("first")).value_or(0),
            span.isEmpty() ? 0 : span.first().integer(QStringLiteral("last")).value_or(0)};
}

// Each term's phrases counted up to kAcrossCounted, the terms then sorted
// rarest first. A common phrase's total is estimated from how far into the
// passages its first kAcrossCounted matches reach.
CountedTerms countTerms(SQLiteDatabase& db, const QStringList& terms)
{
    // The count, and for a common phrase where its first kAcrossCounted
    // matches end, which tells how common it is.
    static const Cached countUpTo(
        QStringLiteral("SELECT count(*) AS n, max(id) AS last FROM "
                       "(SELECT rowid AS id FROM passages WHERE passages MATCH ? LIMIT ?)"));
    CountedTerms counted;
    std::optional<std::pair<int64_t, int64_t>> rows;
    for (const QString& expression : terms) {
        CountedTerm term{expression, 0, 0.0};
        for (const QString& phrase :
             CommonWordScoring::phrasesOf(expression).value_or(QStringList{expression})) {
            const QList<SQLRow> found =
                db.query(countUpTo, {SQLValue::text(phrase), SQLValue::integer(kAcrossCounted)});
            const int64_t count =
                found.isEmpty() ? 0 : found.first().integer(QStringLiteral("n")).value_or(0);
            term.count += count;
            counted.phraseCounts.append(SQLValue::real(double(count)));
            if (count < kAcrossCounted) {
                term.estimate += double(count);
                continue;
            }
            if (!rows)
                rows = passageRowRange(db);
            const int64_t last = found.first().integer(QStringLiteral("last")).value_or(rows->second);
            term.estimate += double(count) * double(rows->second - rows->first + 1) /
                             double(std::max<int64_t>(last - rows->first + 1, 1));
        }
        counted.rarestFirst.append(term);
    }
    std::stable_sort(counted.rarestFirst.begin(), counted.rarestFirst.end(),
                     [](const CountedTerm& a, const CountedTerm& b) { return a.estimate < b.estimate; });
    return counted;
}

// The files, bar those of `skip`, that own one of the newest kAcrossCounted
// passages holding `expression`.
QSet<int64_t> filesHolding(SQLiteDatabase& db, const QString& expression, const QSet<int64_t>& skip)
{
    QSet<int64_t> owners;
    for (const SQLRow& row :
         db.query(QStringLiteral("SELECT owner_id AS owner FROM passages WHERE passages MATCH ? "
                                 "AND owner_type = 'file' ORDER BY rowid DESC LIMIT ?"),
                  {SQLValue::text(expression), SQLValue::integer(kAcrossCounted)})) {
        bool ok = false;
        const int64_t id = row.string(QStringLiteral("owner")).value_or(QString()).toLongLong(&ok);
        if (ok && !skip.contains(id))
            owners.insert(id);
    }
    return owners;
}

struct RareTermFiles {
    QSet<int64_t> files;
    // How many of the terms, rarest first, the files are known to hold.
    qsizetype termsHeld = 0;
};

// The files that hold the rarest term and each other rare one: a term in
// fewer than kAcrossCounted passages gives all its files at once.
RareTermFiles filesOfRareTerms(SQLiteDatabase& db, const QList<CountedTerm>& rarestFirst,
                               const QSet<int64_t>& skip)
{
    RareTermFiles rare{filesHolding(db, rarestFirst.front().expression, skip), 1};
    for (; rare.termsHeld < rarestFirst.size() && rarestFirst[rare.termsHeld].count < kAcrossCounted &&
           !rare.files.isEmpty();
         ++rare.termsHeld)
        rare.files.intersect(filesHolding(db, rarestFirst[rare.termsHeld].expression, skip));
    return rare;
}

SQLValue idsJSON(const QSet<int64_t>& ids)
{
    QJsonArray array;
    for (int64_t id : ids)
        array.append(QString::number(id));
    return SQLValue::text(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// Of `files`, those that pass the filter: the newest kAcrossFiles, newest first.
QList<int64_t> newestPassingFilter(SQLiteDatabase& db, const QSet<int64_t>& files, const FileFilter& filter,
                                   bool leaving)
{
    const FileFilter::Condition condition = ListedRows::listedOnly(filter.whereClause(), leaving);
    QList<SQLValue> binds{idsJSON(files)};
    binds += condition.binds;
    binds << SQLValue::integer(kAcrossFiles);
    QList<int64_t> candidates;
    for (const SQLRow& row :
         db.query(QStringLiteral("SELECT f.id AS id FROM files f WHERE f.id IN "
                                 "(SELECT CAST(value AS INTEGER) FROM json_each(?)) AND ") +
                      condition.sql + QStringLiteral(" ORDER BY f.id DESC LIMIT ?"),
                  binds))
        candidates.append(row.integer(QStringLiteral("id")).value_or(0));
    return candidates;
}

// The row ids of a file's passages: written together, they are one short span.
std::optional<std::pair<int64_t, int64_t>> passageSpanOf(SQLiteDatabase& db, int64_t file)
{
    static const Cached spanOf(
        QStringLiteral("SELECT min(id) AS first, max(id) AS last FROM passages_content "
                       "WHERE c2 = 'file' AND c3 = ?"));
    const QList<SQLRow> rows = db.query(spanOf, {SQLValue::text(QString::number(file))});
    if (rows.isEmpty())
        return std::nullopt;
    const std::optional<int64_t> first = rows.first().integer(QStringLiteral("first"));
    const std::optional<int64_t> last = rows.first().integer(QStringLiteral("last"));
    if (!first || !last)
        return std::nullopt;
    return std::pair{*first, *last};
}

// Whether one of a file's passages holds `match`: they alone lie in their
// span, as an owner's passages are replaced as a whole, in one go.
bool spanHolds(SQLiteDatabase& db, const std::pair<int64_t, int64_t>& passages, const QString& match)
{
    static const Cached inSpan(QStringLiteral("SELECT 1 FROM passages WHERE passages MATCH ? "
                                              "AND rowid >= ? AND rowid <= ? LIMIT 1"));
    return !db.query(inSpan, {SQLValue::text(match), SQLValue::integer(passages.first),
                              SQLValue::integer(passages.second)})
                .isEmpty();
}

struct FoundFile {
    double score = 0.0;
    int64_t file = 0;
    QList<int64_t> passages; // the file's matching passages, best first
};

// The file's passages that hold any of the terms, best first; the file is
// scored by the best of them.
FoundFile bestPassagesOf(SQLiteDatabase& db, const Cached& best, const QList<SQLValue>& phraseCounts,
                         const QString& anyTerm, int64_t file, const std::pair<int64_t, int64_t>& passages)
{
    FoundFile hit{0.0, file, {}};
    const QString owner = QString::number(file);
    for (const SQLRow& row :
         db.query(best, QList<SQLValue>(phraseCounts)
                            << SQLValue::text(anyTerm) << SQLValue::integer(passages.first)
                            << SQLValue::integer(passages.second))) {
        if (row.string(QStringLiteral("owner")) != owner)
            continue;
        if (hit.passages.isEmpty())
            hit.score = row.real(QStringLiteral("score")).value_or(0.0);
        hit.passages.append(row.integer(QStringLiteral("id")).value_or(0));
    }
    return hit;
}

// Each candidate in turn, until `limit` files hold every term, best first.
// The candidates hold the first `termsHeld` terms already; the others are
// looked for in each candidate's own passages.
QList<FoundFile> filesHoldingEveryTerm(SQLiteDatabase& db, const QList<int64_t>& candidates,
                                       const CountedTerms& counted, qsizetype termsHeld,
                                       const QString& anyTerm, int64_t limit)
{
    const Cached best(QStringLiteral("SELECT rowid AS id, bm25_counted(passages, 6.0, 1.0, ") +
                      placeholders(counted.phraseCounts.size()) +
                      QStringLiteral(") AS score, owner_id AS owner FROM passages WHERE passages MATCH ? "
                                     "AND rowid >= ? AND rowid <= ? AND owner_type = 'file' ORDER BY score"));
    QList<FoundFile> found;
    for (int64_t file : candidates) {
        const std::optional<std::pair<int64_t, int64_t>> passages = passageSpanOf(db, file);
        if (!passages)
            continue;
        bool all = true;
        for (qsizetype i = termsHeld; i < counted.rarestFirst.size() && all; ++i)
            all = spanHolds(db, *passages, counted.rarestFirst[i].expression);
        if (!all)
            continue;
        FoundFile hit = bestPassagesOf(db, best, counted.phraseCounts, anyTerm, file, *passages);
        if (!hit.passages.isEmpty())
            found.append(std::move(hit));
        if (found.size() >= limit)
            break;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundFile& a, const FoundFile& b) { return a.score < b.score; });
    return found;
}
} // namespace

QList<CommonWordScoring::RankedPassage> EveryTermSearch::rankedPassages(SQLiteDatabase& db, const QStringList& terms,
                                                                        const QString& anyTerm,
                                                                        const FileFilter& filter, int64_t limit,
                                                                        const QSet<int64_t>& skip, bool leaving)
{
    const CountedTerms counted = countTerms(db, terms);
    if (counted.rarestFirst.front().count == 0)
        return {};
    const RareTermFiles rare = filesOfRareTerms(db, counted.rarestFirst, skip);
    if (rare.files.isEmpty())
        return {};
    const QList<int64_t> candidates = newestPassingFilter(db, rare.files, filter, leaving);
    if (candidates.isEmpty())
        return {};
    QList<CommonWordScoring::RankedPassage> ranked;
    for (const FoundFile& one : filesHoldingEveryTerm(db, candidates, counted, rare.termsHeld, anyTerm, limit))
        for (const int64_t passage : one.passages)
            ranked.append(CommonWordScoring::RankedPassage{passage, one.score, one.file});
    return ranked;
}
