#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <utility>
#include <vector>

// bm25_counted(passages, title weight, body weight, count…): bm25 with each
// phrase's document count given, one value per phrase, instead of counted by
// reading every match of it before the first row is scored (the most of the
// cost of ranking a few rows of a common word). A count below zero is the
// negated share of all rows. Computed as bm25 computes it, so that a phrase's
// exact count gives the very score bm25 gives.
void bm25Counted(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result, int count,
                 sqlite3_value** values);

// What bm25_counted reads of the passages a search scores, gathered in the
// one pass over a match that also counts it: a word typed in part is then
// expanded into the words it begins once, not once to count it and again to
// score it. The scores are worked out afterwards, as bm25_counted works
// them out, and are the very same.
//
// bm25_parts(passages, title weight, body weight) is true for every row; it
// notes the parts of the rows wanted by the RankingParts in scope on the
// calling thread, and fails with none in scope.
class RankingParts {
public:
    // Rows from `newest` on, bar those in `skipped` (first, last; a last of
    // the largest int64_t reaches past every row), and each of `older`; with
    // `sizedLater`, their sizes are given afterwards (giveSizes()); given
    // `most`, no more than `most` + 1 rows are noted, enough to tell there
    // are more.
    RankingParts(int64_t newest, std::vector<std::pair<int64_t, int64_t>> skipped, std::vector<int64_t> older,
                 bool sizedLater = false, int64_t most = 0);
    // Every row, and each phrase's matches counted on the first row noted,
    // as bm25 counts them: the parts of the very scores bm25 gives.
    struct EveryRow {};
    explicit RankingParts(EveryRow);
    // Every row, as EveryRow, but with neither the phrases' counts nor the
    // rows' sizes read: both are given afterwards (giveSizes(), and the
    // counts to score()), read only for a pass that was not cut short, and
    // the sizes of all its rows in one statement rather than a lookup each.
    struct EveryRowSizedLater {};
    explicit RankingParts(EveryRowSizedLater);
    RankingParts(const RankingParts&) = delete;
    RankingParts& operator=(const RankingParts&) = delete;

    // Makes this the one bm25_parts notes into, on this thread, while it lives.
    class Scope {
    public:
        explicit Scope(RankingParts& parts);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RankingParts* outer_;
    };

    bool wants(int64_t passage) const;
    bool isNewest(int64_t passage) const { return passage >= newest_; }
    std::size_t size() const { return passages_.size(); }
    int64_t passage(std::size_t i) const { return passages_[i]; }
    // The bm25_counted score of the i-th passage noted, given each phrase's count.
    double score(std::size_t i, const std::vector<double>& counts) const;
    // Each phrase's count, read with the first row noted (EveryRow).
    const std::vector<double>& phraseCounts() const { return phraseCounts_; }
    // The sizes of the rows noted, in their order (when sized later).
    void giveSizes(std::vector<int> sizes) { sizes_ = std::move(sizes); }

    static void function(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result,
                         int count, sqlite3_value** values);
    // Given as the function's user data where a statement a search ran is
    // run again bare (the sqlite3 shell): with none in scope it is then
    // true for every row, and notes nothing.
    static void* bare()
    {
        static char marker = 0;
        return &marker;
    }

private:
    int64_t newest_;
    std::vector<std::pair<int64_t, int64_t>> skipped_;
    std::vector<int64_t> older_; // sorted
    bool countsPhrases_ = false;
    bool sizedLater_ = false;
    std::size_t most_ = 0;
    bool totalsRead_ = false;
    sqlite3_int64 rows_ = 0;
    sqlite3_int64 tokens_ = 0;
    int phrases_ = 0;
    std::vector<int64_t> passages_;
    std::vector<int> sizes_;
    std::vector<double> frequencies_; // `phrases_` of them per passage
    std::vector<double> phraseCounts_;
};
