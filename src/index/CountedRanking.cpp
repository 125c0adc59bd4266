#include "CountedRanking.h"

#include <cmath>
#include <vector>

void bm25Counted(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result, int count,
                 sqlite3_value** values)
{
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    const int phrases = api->xPhraseCount(context);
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
    int instances = 0;
    if (rc == SQLITE_OK)
        rc = api->xInstCount(context, &instances);
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(context, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK)
            frequency[size_t(phrase)] += column < 2 ? sqlite3_value_double(values[column]) : 1.0;
    }
    int size = 0;
    if (rc == SQLITE_OK)
        rc = api->xColumnSize(context, -1, &size);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    const double averageSize = double(tokens) / double(rows);
    double score = 0.0;
    for (int i = 0; i < phrases; ++i) {
        const double given = sqlite3_value_double(values[2 + i]);
        const double hits = given >= 0 ? given : std::round(-given * double(rows));
        double idf = std::log((double(rows) - hits + 0.5) / (hits + 0.5));
        if (idf <= 0.0)
            idf = 1e-6;
        const double f = frequency[size_t(i)];
        score += idf * ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * double(size) / averageSize)));
    }
    sqlite3_result_double(result, -1.0 * score);
}
