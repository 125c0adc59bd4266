#pragma once

#include "FileFilter.h"
#include "SQLiteDatabase.h"

#include <QString>

#include <cstdint>

// How a file listing reads the library. There are two ways to list: find the
// matches through the filter's own index and sort them, or walk the index of
// the listing's order and keep the matches until the limit. Walking reads
// about wanted × files ÷ matches rows, sorting reads every match, so walking
// wins once the matches pass the square root of wanted × files (halved, as
// sorting costs more than reading). A capped count tells which side of that
// line a filter falls on; the planner alone, without statistics, sorts every
// match of a broad filter.
namespace ListingPlan {
// The statement that lists the rows of `files` (alias `f`) meeting
// `condition` in `sort` order, its binds followed by the limit and the
// offset. Asks the library a capped count when the choice needs it; run it
// holding the connection. `leftOut` tells that the condition leaves out the
// rows waiting to be swept (ListedRows): there may be many more of those
// than matches.
QString statement(SQLiteDatabase& db, const FileFilter::Condition& condition, FileSort sort, int64_t limit,
                  int64_t offset, bool leftOut = false);
} // namespace ListingPlan
