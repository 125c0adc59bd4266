#pragma once

#include "FileFilter.h"
#include "QueryTypes.h"
#include "SQLRow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class RankingParts;
class SQLiteDatabase;

// Scoring of a match too common to score in every passage that holds it.
//
// A match in more passages than a few thousand (within bounds, by the results
// asked for) is scored only in the passages written last (those of the files
// indexed or changed most recently), in those whose title holds it and, for an
// alternative, in those of its rare phrases: scoring a passage costs one to
// three microseconds, a third of a second for a word in a third of a million
// passages. Runs on a connection its caller holds in use.
class CommonWordScoring {
public:
    explicit CommonWordScoring(SQLiteDatabase& db) : db_(db) {}

    // The passages a very common match is scored in: those from `newest` on,
    // those whose title holds one of its `phrases`, and for an alternative
    // ("a" OR "b") the matches of its rare phrases; with each phrase's document
    // count, exact for a rare one and for a match of all phrases, or an
    // alternative's common phrase's share of the rows negated.
    struct ScoredPassages {
        int64_t newest = 0;
        // Spans of row ids (first, last) whose passages are not scored: those
        // of files no read shows, kept out of "the passages written last".
        // A last of the largest int64_t leaves out every row from first on.
        QList<std::pair<int64_t, int64_t>> skipped;
        QStringList phrases;
        // Empty when the match is one phrase whose count is taken in the
        // pass that scores it (searchCommon()).
        QList<double> counts;
        // The alternative's rare phrases as one expression, and their counts.
        QString rare;
        QList<double> rareCounts;
        // When not 0, `newest` is 0 only while no more than this many
        // passages outside `skipped` hold the match: searchCommon() counts
        // them as it scores them and, when there are more, scores from the
        // bound that leaves this many instead, as it would have been.
        int64_t provisionalMost = 0;
    };
    // None when every passage of the match is to be scored, for `limit` results.
    // The passages in `skipped` count for nothing there: with them left out,
    // a match common only among them has every other passage of it scored
    // (`newest` 0) rather than none.
    // With `countWhileScoring`, a match of one phrase is left uncounted: the
    // pass of searchCommon() that scores it counts it too; and a word typed
    // in part whose whole word is common may be left for that pass to count
    // past the rows skipped (`provisionalMost`).
    // Given `everyRanked`, a match of one phrase or of phrases joined by AND,
    // with nothing skipped, is found common or not in a pass that ranks it
    // whole when it is not: it is then read once, not once to find it rare
    // and again to rank it, and `everyRanked` holds everyPassageRanked().
    std::optional<ScoredPassages>
    scoredPassages(const QString& match, int64_t limit, const QList<std::pair<int64_t, int64_t>>& skipped = {},
                   bool countWhileScoring = false,
                   std::optional<QList<std::pair<int64_t, double>>>* everyRanked = nullptr) const;
    // Whether `match` is in more passages than are scored for `limit` results.
    bool isCommon(const QString& match, int64_t limit) const;
    // A passage scored, and the file that owns it.
    struct RankedPassage {
        int64_t passage = 0;
        double score = 0.0; // bm25: lower is better
        int64_t file = 0;
    };
    // The passages of a very common match with their bm25, best first, of
    // at most `limit` files that pass `condition`, from `breadth` times the
    // usual share of passages. The match is read once for the newest and
    // the title-picked passages together, and counted then when `scored`
    // has no count (the count given in `counted`, when asked for).
    QList<RankedPassage> searchCommon(const QString& match, const FileFilter::Condition& condition,
                                      const ScoredPassages& scored, int64_t limit, int64_t breadth,
                                      int64_t* counted = nullptr) const;
    // Passage hits of a very common match, scored only in the passages chosen;
    // with `listedOnly`, none of files that wait to be swept.
    QList<PassageHit> searchCommonPassages(const QString& match, const QStringList& types,
                                           const std::optional<QString>& excluding, bool listedOnly,
                                           const ScoredPassages& scored, int64_t limit) const;

    // Reads the files of `ranked` passages (best first) a share at a time,
    // `firstShare` and then twice as many each time, and hands `take` each
    // passage whose file passes `condition` (on the file `f`), in order, until
    // `take` says it has enough. A further share is read only while
    // `wantMore` says so. Returns how many of `ranked` were read. A
    // condition of "1" reads no file's row: a passage whose file has no row
    // is handed over too.
    static qsizetype takeFilesOfRanked(SQLiteDatabase& db, const QList<std::pair<int64_t, double>>& ranked,
                                       const FileFilter::Condition& condition, qsizetype firstShare,
                                       const std::function<bool(const RankedPassage&)>& take,
                                       const std::function<bool()>& wantMore);

    // Every passage of `match` with its bm25 (title hits weighted six times
    // body hits), best first and the lowest row id first among equals: what
    // FTS5 gives for `rank MATCH 'bm25(6.0, 1.0)' ORDER BY rank`, score for
    // score and in its order.
    QList<std::pair<int64_t, double>> everyPassageRanked(const QString& match) const;

    // The phrases of an expression that is one phrase or phrases joined by AND,
    // such as `"a" AND "b c" AND ("d"* OR "de")`, in their order, those of a
    // parenthesized alternative in its place; none when it is anything else.
    static std::optional<QStringList> phrasesOf(const QString& match);

private:
    // The lowest row id of the passages written last that a very common match
    // is scored in, or none when every passage of it is.
    std::optional<int64_t> newestScoredPassage(const QString& match, int64_t scoredCount,
                                               const QList<std::pair<int64_t, int64_t>>& skipped,
                                               std::optional<QList<std::pair<int64_t, double>>>* everyRanked,
                                               bool* provisional = nullptr) const;
    // The newest `scoredCount` + 1 passages of `match` at most, read in one
    // pass that notes what bm25 reads of each: the row id of the oldest of
    // them when there are that many (the match is common), else every
    // passage of it ranked as everyPassageRanked() ranks them.
    struct OffsetOrRanked {
        std::optional<int64_t> atOffset;
        QList<std::pair<int64_t, double>> ranked;
    };
    OffsetOrRanked rowIDAtOffsetOrRanked(const QString& match, int64_t scoredCount) const;
    // For phrases joined with a word typed in part, nothing skipped: the row
    // id past the passage `scoredCount` places below the newest that holds
    // `whole` (the match with its words whole), as rowIDAtOffset() gives it,
    // or none. Most such matches are rare, and then their whole form too:
    // unless the newest passages say it is common, `match` is read first
    // (rowIDAtOffsetOrRanked(), into `read`), and `whole` only if that is common.
    std::optional<int64_t> wholeBoundOrRead(const QString& whole, const QString& match, int64_t scoredCount,
                                            std::optional<OffsetOrRanked>& read) const;
    // Gives `parts` the sizes of the rows it noted, read in one statement;
    // false when those of a row cannot be read.
    bool giveSizes(RankingParts& parts) const;
    // Whether `match` is in more than `count` passages.
    bool inMoreThan(const QString& match, int64_t count) const;
    // Whether `match` is common only for the passages in `skipped`.
    bool commonOnlyWhereSkipped(const QString& match, int64_t scoredCount,
                                const QList<std::pair<int64_t, int64_t>>& skipped) const;
    std::optional<ScoredPassages> scoredAlternatives(const QString& match, int64_t scoredCount,
                                                     const QList<std::pair<int64_t, int64_t>>& skipped) const;
    // A test of the passages' owners, as SQL and its values.
    struct OwnerTest {
        QString sql;
        QList<SQLValue> binds;
    };
    // Row ids of the best passages of a very common match with their bm25,
    // best first: at most `wide` of the newest and `few` of each other set.
    QList<std::pair<int64_t, double>> bestPassages(const QString& match, const ScoredPassages& scored,
                                                   int64_t wide, int64_t few, const OwnerTest* owners) const;
    // bestPassages() without a test of the owners, in one pass over the
    // match that scores the newest and the picked passages and, when
    // `scored` has no count, counts the match.
    QList<std::pair<int64_t, double>> bestPassagesInOnePass(const QString& match,
                                                            const ScoredPassages& scored, int64_t wide,
                                                            int64_t few, int64_t* counted) const;
    // The passages older than the newest that are scored too: the `few`
    // best of those whose title holds a phrase and, for an alternative,
    // those of its rare phrases.
    QList<int64_t> pickedOlderPassages(const ScoredPassages& scored, int64_t few) const;

    SQLiteDatabase& db_;
};
