#pragma once

#include <sqlite3.h>

// bm25_counted(passages, title weight, body weight, count…): bm25 with each
// phrase's document count given, one value per phrase, instead of counted by
// reading every match of it before the first row is scored (the most of the
// cost of ranking a few rows of a common word). A count below zero is the
// negated share of all rows. Computed as bm25 computes it, so that a phrase's
// exact count gives the very score bm25 gives.
void bm25Counted(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result, int count,
                 sqlite3_value** values);
