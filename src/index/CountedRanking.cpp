/*
 * Scores full-text matches with bm25 in two ways that give the same number. bm25Counted is called
 * by SQLite for each row and scores it at once from per-phrase counts passed as arguments.
 * RankingParts::function instead notes each wanted row's weighted phrase hits and size into the
 * RankingParts that a Scope has put in a thread-local slot. score() later feeds those notes
 * through the same countedScore sum. Table totals, and the phrase counts for EveryRow, are read
 * once, on the first row noted.
 */
#include "CountedRanking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// The usual bm25 constants: k1 caps how much repeated hits add, and b sets how strongly a passage
// longer than average is marked down.
constexpr double k1 = 1.2;
constexpr double b = 0.75;

// bm25 of a passage from its weighted hits of each phrase, its size, the
// table's totals and each phrase's given count: one sum in phrase order, the
// same for bm25_counted and for the parts gathered, so both give one score.
double countedScore(const double* frequency, const double* given, int phrases, int size, sqlite3_int64 rows,
                    sqlite3_int64 tokens)
{
    const double averageSize = double(tokens) / double(rows);
    double score = 0.0;
    for (int i = 0; i < phrases; ++i) {
        // A negative count is a share of all rows: with 1000 rows, -0.01 becomes round(10) = 10
        // matching rows.
        const double hits = given[i] >= 0 ? given[i] : std::round(-given[i] * double(rows));
        double idf = std::log((double(rows) - hits + 0.5) / (hits + 0.5));
        // A phrase in more than half the rows gives a log of at most zero (10 rows, 6 hits:
        // log(4.5/6.5) < 0), so the tiny floor lets its hits still add a little instead of
        // lowering the score.
        if (idf <= 0.0)
            idf = 1e-6;
        const double f = frequency[i];
        score += idf * ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * double(size) / averageSize)));
    }
    // Negated so that better matches sort first in ascending order, as the built-in bm25 does.
    return -1.0 * score;
}

// Each phrase's hits in the row, a title's weighted by `values[0]` and a
// body's by `values[1]`, added up in the order of the row's instances.
int weightedHits(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_value** values, double* frequency)
{
    // Each instance is one match of one phrase. Column 0 takes the title weight and column 1 the
    // body weight, and any other column counts 1. `frequency` needs one zeroed slot per phrase,
    // and the first failing call ends the loop with its code.
    int instances = 0;
    int rc = api->xInstCount(context, &instances);
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(context, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK)
            frequency[phrase] += column < 2 ? sqlite3_value_double(values[column]) : 1.0;
    }
    return rc;
}

// Callback for xQueryPhrase, run once per row holding the phrase, so the counter ends as that
// phrase's row count.
int countRow(const Fts5ExtensionApi* /*api*/, Fts5Context* /*context*/, void* counted)
{
    ++*static_cast<sqlite3_int64*>(counted);
    return SQLITE_OK;
}

// Set and restored only by Scope; null when no RankingParts is in scope on this thread.
thread_local RankingParts* gathering = nullptr;
} // namespace

void bm25Counted(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result, int count,
                 sqlite3_value** values)
{
    const int phrases = api->xPhraseCount(context);
    // After the table come the two weights and then one count per phrase, so a query of 3 phrases
    // takes 5 values.
    if (count != 2 + phrases) {
        sqlite3_result_error(result, "bm25_counted: one count for each phrase", -1);
        return;
    }
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(context, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(context, -1, &tokens);
    std::vector<double> frequency(size_t(phrases), 0.0);
    if (rc == SQLITE_OK)
        rc = weightedHits(api, context, values, frequency.data());
    int size = 0;
    if (rc == SQLITE_OK)
        rc = api->xColumnSize(context, -1, &size);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    std::vector<double> given(size_t(phrases), 0.0);
    for (int i = 0; i < phrases; ++i)
        given[size_t(i)] = sqlite3_value_double(values[2 + i]);
    sqlite3_result_double(result, countedScore(frequency.data(), given.data(), phrases, size, rows, tokens));
}

// A `most` of zero or below means no limit. older_ is sorted here because wants() binary-searches
// it.
RankingParts::RankingParts(int64_t newest, std::vector<std::pair<int64_t, int64_t>> skipped,
                           std::vector<int64_t> older, bool sizedLater, int64_t most)
    : newest_(newest), skipped_(std::move(skipped)), older_(std::move(older)), sizedLater_(sizedLater),
      most_(most > 0 ? std::size_t(most) : 0)
{
    std::sort(older_.begin(), older_.end());
}

// With newest_ at the smallest int64_t every rowid counts as newest, and with skipped_ empty
// wants() accepts each row.
RankingParts::RankingParts(EveryRow) : newest_(std::numeric_limits<int64_t>::min()), countsPhrases_(true) {}

RankingParts::RankingParts(EveryRowSizedLater)
    : newest_(std::numeric_limits<int64_t>::min()), sizedLater_(true)
{}

// Keeps the slot's previous value, so that nested scopes hand it back to the outer one when
// destroyed.
RankingParts::Scope::Scope(RankingParts& parts) : outer_(gathering)
{
    gathering = &parts;
}

RankingParts::Scope::~Scope()
{
    gathering = outer_;
}

bool RankingParts::wants(int64_t passage) const
{
    if (passage < newest_)
        return std::binary_search(older_.begin(), older_.end(), passage);
    for (const auto& [first, last] : skipped_) {
        if (passage >= first && passage <= last)
            return false;
    }
    return true;
}

double RankingParts::score(std::size_t i, const std::vector<double>& counts) const
{
    // NaN when the counts do not match the phrase count, or when the passage has no size yet, as
    // when sizes are to be given later and have not been.
    if (counts.size() != size_t(phrases_) || i >= sizes_.size())
        return std::numeric_limits<double>::quiet_NaN();
    return countedScore(frequencies_.data() + i * size_t(phrases_), counts.data(), phrases_, sizes_[i], rows_,
                        tokens_);
}

void RankingParts::function(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result,
                            int count, sqlite3_value** values)
{
    RankingParts* parts = gathering;
    if (!parts && count == 2 && api->xUserData(context)) {
        // Run bare (RankingParts::bare), as in the sqlite3 shell: true, noting nothing.
        sqlite3_result_int(result, 1);
        return;
    }
    if (!parts || count != 2) {
        sqlite3_result_error(result, "bm25_parts: nothing to note the rows into", -1);
        return;
    }
    const int64_t passage = api->xRowid(context);
    // With most 2, a row is noted while 0, 1 or 2 are held, so three at most: one past the limit
    // shows there are more. Unwanted and surplus rows still return true.
    if (!parts->wants(passage) || (parts->most_ > 0 && parts->passages_.size() > parts->most_)) {
        sqlite3_result_int(result, 1);
        return;
    }
    int rc = SQLITE_OK;
    // phraseCounts_ is cleared after a failed read, so that the retry on a later row does not
    // append a second set.
    if (!parts->totalsRead_) {
        rc = api->xRowCount(context, &parts->rows_);
        if (rc == SQLITE_OK)
            rc = api->xColumnTotalSize(context, -1, &parts->tokens_);
        parts->phrases_ = api->xPhraseCount(context);
        // As bm25 counts them: each phrase's matches read through, one by one.
        for (int i = 0; rc == SQLITE_OK && parts->countsPhrases_ && i < parts->phrases_; ++i) {
            sqlite3_int64 hits = 0;
            rc = api->xQueryPhrase(context, i, &hits, countRow);
            parts->phraseCounts_.push_back(double(hits));
        }
        parts->totalsRead_ = rc == SQLITE_OK;
        if (rc != SQLITE_OK)
            parts->phraseCounts_.clear();
    }
    const size_t at = parts->frequencies_.size();
    // Each noted passage owns phrases_ consecutive slots. On failure they are cut back, so that
    // frequencies_ stays in step with passages_.
    parts->frequencies_.resize(at + size_t(parts->phrases_), 0.0);
    if (rc == SQLITE_OK)
        rc = weightedHits(api, context, values, parts->frequencies_.data() + at);
    int size = 0;
    if (rc == SQLITE_OK && !parts->sizedLater_)
        rc = api->xColumnSize(context, -1, &size);
    if (rc != SQLITE_OK) {
        parts->frequencies_.resize(at);
        sqlite3_result_error_code(result, rc);
        return;
    }
    parts->passages_.push_back(passage);
    if (!parts->sizedLater_)
        parts->sizes_.push_back(size);
    sqlite3_result_int(result, 1);
}
