#pragma once

#include "QueryTypes.h"
#include "SQLRow.h"
#include "SQLValue.h"

#include <QList>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <utility>

class SQLiteDatabase;

// The snippets of the files a search keeps, cut once the files are chosen: a
// snippet costs as much as scoring a hundred passages, and most passages a
// search reads belong to files it does not keep or are not the one a file's
// snippet comes from.
namespace FileSnippets {

// Files found, best first, each with its passages (row ids), best first.
struct Found {
    QList<FileHit> hits;
    QList<QList<int64_t>> passages;
};

// Gives each hit the snippet of the first of its passages whose text holds a
// word of `match` (marked "⟦"…"⟧"); a hit none of whose passages has one keeps
// none. Read in one pass (any match but one with a prefix of three letters),
// one statement reads them all: a word typed in part is expanded into the
// words it begins once, and a snippet is cut only from a passage whose text
// holds a word, and no better one of its file's read before it does. Looked
// up by row id (a prefix of three letters, one list the index keeps), the first
// passages of all files are cut in one statement, and only the files whose
// first had no marked word go on to their next. Where the words typed in
// part begin words of many passages (`expandedRows`, 0 when not known), the
// passages wanted are copied into a table of their own and cut there, a
// round at a time: the same snippets, without expanding those words over
// the whole library again.
void cut(SQLiteDatabase& db, const QString& match, Found& found, int64_t expandedRows = 0);
// snippet_due(passages): whether the row is a passage cut() wants the
// snippet of (see there), for the cut() running on the calling thread.
void snippetDue(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result, int count,
                sqlite3_value** values);
// Leaves each hit its snippet's source, to be cut when it is shown: a
// search's snippets cost more than the rest of it, and a list shows a few
// rows at first. `expandedRows` as cut() takes it.
void defer(const QString& match, Found& found, int64_t expandedRows = 0);
// Cuts the snippets of the hits from `from` on, `count` of them, that wait
// for one (as cut() does), and drops their sources: a hit none of whose
// passages holds a marked word keeps none.
void cutWaiting(SQLiteDatabase& db, QList<FileHit>& hits, qsizetype from, qsizetype count);

// Whether cut() cuts `passages` snippets (a round's worth) from copies of
// the passages rather than in one pass over the library's.
bool cutsFromCopies(const QString& match, int64_t expandedRows, qsizetype passages);

// Whether the passages of `match` are looked up one by one by row id, rather
// than read in one pass from the first (a prefix the index does not serve).
bool isReadByRowID(const QString& match);
// A test that a passage is one of a JSON list of row ids, the first and the
// last of them bound before the list (rowIDBinds()), for a statement that
// matches `match`; each looked up by its row id where isReadByRowID() says
// so and `byRowID` does not forbid it, else tested in a pass over the rows
// between the first and the last.
QString byRowIDs(const QString& match, const QString& column = QStringLiteral("rowid"), bool byRowID = true);
// The values byRowIDs() tests against, for the passages `ids` (not empty).
QList<SQLValue> rowIDBinds(const QList<int64_t>& ids);
// The ids as a JSON list.
SQLValue jsonOfIDs(const QList<int64_t>& ids);

} // namespace FileSnippets
