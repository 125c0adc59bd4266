#pragma once

#include "CommonWordScoring.h"
#include "FileFilter.h"

#include <QSet>
#include <QStringList>

class SQLiteDatabase;

// The files that hold every one of several terms, each in any of their
// passages: the rarest term's files are the candidates, and the others are
// looked for in each candidate's own passages.
namespace EveryTermSearch {
// The matching passages of at most `limit` such files, bar those of `skip`,
// that pass `filter`, best file first and each file's passages best first;
// a file is scored by its best passage for `anyTerm` (any of the terms).
// `leaving`: rows wait to be swept, and are left out.
QList<CommonWordScoring::RankedPassage> rankedPassages(SQLiteDatabase& db, const QStringList& terms,
                                                       const QString& anyTerm, const FileFilter& filter,
                                                       int64_t limit, const QSet<int64_t>& skip, bool leaving);
} // namespace EveryTermSearch
