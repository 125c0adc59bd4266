#include "CommonWordScoring.h"

#include "CountedRanking.h"
#include "MatchExpression.h"
#include "SQLiteDatabase.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

using MatchExpression::isPhrase;

// The ranking of a match rare enough to score every passage of it: in one
// pass over it, noting what bm25 reads, rather than through FTS5's sorter.

namespace {
// The rows noted with every row's parts, their scores worked out and sorted
// as FTS5's sorter gives them: rows of equal rank in the order it reads
// them, by row id.
QList<std::pair<int64_t, double>> ranked(const RankingParts& parts, const std::vector<double>& counts)
{
    QList<std::pair<int64_t, double>> ranked;
    ranked.reserve(qsizetype(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i)
        ranked.append({parts.passage(i), parts.score(i, counts)});
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.second < b.second || (a.second == b.second && a.first < b.first);
    });
    return ranked;
}

// The number of words of a passage, all columns together, from its sizes
// as the full-text table keeps them (one varint per column): what its
// xColumnSize gives for all columns.
std::optional<int> sizeOfAll(QByteArrayView bytes)
{
    int64_t sum = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        uint64_t value = 0;
        for (int i = 0;; ++i) {
            if (at >= bytes.size())
                return std::nullopt;
            const auto byte = uint8_t(bytes[at++]);
            if (i == 8) {
                value = (value << 8) | byte;
                break;
            }
            value = (value << 7) | (byte & 0x7f);
            if ((byte & 0x80) == 0)
                break;
        }
        sum += int64_t(uint32_t(value));
    }
    return int(sum);
}
} // namespace

std::optional<QStringList> CommonWordScoring::phrasesOf(const QString& match)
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

QList<std::pair<int64_t, double>> CommonWordScoring::everyPassageRanked(const QString& match) const
{
    // One pass over the match that notes what bm25 reads of each row, and
    // each phrase's count as bm25 counts it; the scores worked out and sorted
    // here. Ranked by FTS5 itself, through its sorter, the same rows cost
    // more than twice as much.
    RankingParts parts{RankingParts::EveryRow{}};
    {
        const RankingParts::Scope scope(parts);
        static const SQLiteDatabase::Cached pass(
            QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH ? AND bm25_parts(passages, 6.0, 1.0)"));
        db_.query(pass, {SQLValue::text(match)});
    }
    return ranked(parts, parts.phraseCounts());
}

CommonWordScoring::OffsetOrRanked CommonWordScoring::rowIDAtOffsetOrRanked(const QString& match,
                                                                           int64_t scoredCount) const
{
    // Newest first, as rowIDAtOffset() reads them, and no further than the
    // row it gives; each row's size is read afterwards, and only when every
    // row was read.
    RankingParts parts{RankingParts::EveryRowSizedLater{}};
    {
        const RankingParts::Scope scope(parts);
        static const SQLiteDatabase::Cached pass(
            QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM passages WHERE passages MATCH ? "
                           "AND bm25_parts(passages, 6.0, 1.0) ORDER BY rowid DESC LIMIT ?)"));
        db_.query(pass, {SQLValue::text(match), SQLValue::integer(scoredCount + 1)});
    }
    OffsetOrRanked read;
    if (int64_t(parts.size()) > scoredCount) {
        read.atOffset = parts.passage(parts.size() - 1);
        return read;
    }
    if (parts.size() == 0)
        return read;
    // A passage whose sizes cannot be read is left to the engine, as ever.
    if (!giveSizes(parts)) {
        read.ranked = everyPassageRanked(match);
        return read;
    }
    // Each phrase's count as bm25 counts it, its matches in the whole
    // table: those of the one phrase of a match of one are the rows read.
    const QStringList phrases = phrasesOf(match).value_or(QStringList());
    std::vector<double> counts;
    if (phrases.size() == 1) {
        counts.push_back(double(parts.size()));
    } else {
        for (const QString& phrase : phrases) {
            static const SQLiteDatabase::Cached count(
                QStringLiteral("SELECT count(*) FROM passages WHERE passages MATCH ?"));
            const QList<SQLRow> rows = db_.query(count, {SQLValue::text(phrase)});
            counts.push_back(rows.isEmpty() ? 0.0 : double(rows.first().integerAt(0).value_or(0)));
        }
    }
    read.ranked = ranked(parts, counts);
    return read;
}

std::optional<int64_t> CommonWordScoring::wholeBoundOrRead(const QString& whole, const QString& match,
                                                           int64_t scoredCount,
                                                           std::optional<OffsetOrRanked>& read) const
{
    // The newest quarter of the passages first, through a bound the
    // full-text engine seeks to; then, where needed, the older ones.
    static const SQLiteDatabase::Cached quarter(QStringLiteral(
        "SELECT (SELECT max(id) FROM passages_content) - ((SELECT max(id) FROM passages_content) - "
        "(SELECT min(id) FROM passages_content)) / 4 AS lowest"));
    static const SQLiteDatabase::Cached newer(QStringLiteral(
        "SELECT count(*), min(rowid) FROM (SELECT rowid FROM passages WHERE passages MATCH ? AND rowid >= ? "
        "ORDER BY rowid DESC LIMIT ?)"));
    static const SQLiteDatabase::Cached older(
        QStringLiteral("SELECT rowid FROM passages WHERE passages MATCH ? AND rowid < ? "
                       "ORDER BY rowid DESC LIMIT 1 OFFSET ?"));
    const QList<SQLRow> ends = db_.query(quarter);
    const int64_t lowest = ends.isEmpty() ? 0 : ends.first().integerAt(0).value_or(0);
    const QList<SQLRow> recent = db_.query(
        newer, {SQLValue::text(whole), SQLValue::integer(lowest), SQLValue::integer(scoredCount + 1)});
    const int64_t held = recent.isEmpty() ? 0 : recent.first().integerAt(0).value_or(0);
    if (held > scoredCount)
        return recent.first().integerAt(1).value_or(0) + 1;
    // As many again in each older quarter would make it common: read on.
    if (held * 4 <= scoredCount) {
        read = rowIDAtOffsetOrRanked(match, scoredCount);
        if (!read->atOffset)
            return std::nullopt; // `whole` matches no more passages than `match`
    }
    const QList<SQLRow> rows = db_.query(
        older, {SQLValue::text(whole), SQLValue::integer(lowest), SQLValue::integer(scoredCount - held)});
    const std::optional<int64_t> rowid = rows.isEmpty() ? std::nullopt : rows.first().integerAt(0);
    return rowid ? std::optional<int64_t>(*rowid + 1) : std::nullopt;
}

bool CommonWordScoring::giveSizes(RankingParts& parts) const
{
    // The ids as a JSON array, written here: a thousand of them cost less
    // than through a JSON document. The sizes' bytes are read as they are
    // kept, as text, and come in the order of the ids (the list read
    // first, then a lookup for each); in any other, none is given.
    QByteArray ids = "[";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            ids += ',';
        ids += QByteArray::number(qint64(parts.passage(i)));
    }
    ids += ']';
    static const SQLiteDatabase::Cached sizes(QStringLiteral(
        "SELECT d.id, CAST(d.sz AS TEXT) FROM json_each(?) j CROSS JOIN passages_docsize d ON d.id = j.value"));
    std::vector<int> sized;
    sized.reserve(parts.size());
    bool whole = true;
    db_.each(sizes, {SQLValue::text(QString::fromLatin1(ids))}, [&](const SQLiteDatabase::RowReader& row) {
        const std::optional<int> size = sizeOfAll(row.utf8(1));
        whole = whole && size && sized.size() < parts.size() && row.integer(0) == parts.passage(sized.size());
        if (whole)
            sized.push_back(*size);
    });
    if (!whole || sized.size() != parts.size())
        return false;
    parts.giveSizes(std::move(sized));
    return true;
}
