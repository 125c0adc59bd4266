#include "FileSnippets.h"

#include "FTSQuery.h"
#include "MatchExpression.h"
#include "SQLiteDatabase.h"
#include "SQLiteError.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

namespace {
const QString& mark()
{
    static const QString open = QStringLiteral("⟦");
    return open;
}

QString snippetStatement(const QString& match, const QString& test = QString(), bool byRowID = true)
{
    return QStringLiteral("SELECT rowid AS passage, snippet(passages, 1, '⟦', '⟧', '…', 18) AS snip "
                          "FROM passages WHERE passages MATCH ? AND ") +
           FileSnippets::byRowIDs(match, QStringLiteral("rowid"), byRowID) + test;
}

// Whether the snippets of `match` are cut looking each passage up by row id:
// only for a prefix of three letters, one list the index keeps whole. A
// lookup seeks each word in every segment of the index and walks its list
// from there, more than a pass over whole words from the first passage
// wanted to the last costs; and a longer prefix would be expanded anew at
// each.
bool cutByRowID(const QString& match)
{
    return FileSnippets::isReadByRowID(match) && MatchExpression::formOf(match).prefixes;
}

// The passages cut() wants the snippets of, by row id: each of a hit, at its
// place among the hit's passages (best first).
struct Wanted {
    QHash<int64_t, std::pair<qsizetype, qsizetype>> places;
    // Each hit's best place read so far whose text holds a word.
    QList<qsizetype> bestRead;
};
thread_local Wanted* wanted = nullptr;

// Cuts the snippets of the hits still without one in rounds, one passage of
// each per round from its place in `next` on: the first whose snippet marks a word.
void cutInRounds(SQLiteDatabase& db, const QString& match, FileSnippets::Found& found, QList<qsizetype> next)
{
    const QString sql = snippetStatement(match);
    QList<qsizetype> open;
    for (qsizetype i = 0; i < found.hits.size(); ++i) {
        if (next[i] < found.passages[i].size())
            open.append(i);
    }
    while (!open.isEmpty()) {
        QList<int64_t> ids;
        QList<qsizetype> asked;
        for (const qsizetype i : open) {
            if (next[i] < found.passages[i].size()) {
                ids.append(found.passages[i][next[i]]);
                asked.append(i);
            }
        }
        if (ids.isEmpty())
            return;
        QHash<int64_t, QString> snippets;
        for (const SQLRow& row :
             db.query(sql, QList<SQLValue>{SQLValue::text(match)} + FileSnippets::rowIDBinds(ids))) {
            const std::optional<QString> snip = row.string(QStringLiteral("snip"));
            if (snip && snip->contains(mark()))
                snippets.insert(row.integer(QStringLiteral("passage")).value_or(0), *snip);
        }
        open.clear();
        for (const qsizetype i : asked) {
            const auto snippet = snippets.constFind(found.passages[i][next[i]]);
            if (snippet != snippets.constEnd()) {
                found.hits[i].snippet = *snippet;
            } else {
                ++next[i];
                open.append(i);
            }
        }
    }
}

// Copying a passage into a table of its own and indexing it costs about as
// much as expanding a word typed in part costs for each 250 passages that
// hold a word it begins.
constexpr int64_t kExpandedRowsPerCopy = 250;

// A private in-memory table of the same definition as the library's
// passages (its tokenizer above all; no prefix index), with the passages a
// snippet is wanted from copied in. A passage's snippet, and whether a
// match marks a word of its text, depend on its own text alone, so they are
// the same there as in the library; but a word typed in part is expanded
// over the few passages copied rather than over every passage of the
// library. One for each thread that cuts snippets; emptied after each cut.
class PassageCopies {
    using Cached = SQLiteDatabase::Cached;

public:
    // Ready for passages of `library`; false when its passages' definition is
    // not one a copy can be made of, or the copies' table cannot be made.
    bool prepare(SQLiteDatabase& library)
    {
        static const SQLiteDatabase::Cached definitionOf(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'passages'"));
        const QList<SQLRow> rows = library.query(definitionOf);
        const QString definition = rows.isEmpty() ? QString() : rows.first().stringAt(0).value_or(QString());
        if (db_ && definition == definition_)
            return true;
        db_.reset();
        definition_ = definition;
        const std::optional<QString> arguments = copyArguments(definition);
        if (!arguments)
            return false;
        QStringList columns;
        static const SQLiteDatabase::Cached columnsOf(
            QStringLiteral("SELECT name FROM pragma_table_info('passages')"));
        for (const SQLRow& row : library.query(columnsOf))
            columns.append(QLatin1Char('"') + row.stringAt(0).value_or(QString()) + QLatin1Char('"'));
        if (columns.isEmpty())
            return false;
        std::unique_ptr<SQLiteDatabase> db;
        try {
            db = std::make_unique<SQLiteDatabase>(QStringLiteral(":memory:"));
            db->createFullTextFunction("snippet_due", FileSnippets::snippetDue);
            db->exec(QStringLiteral("CREATE TABLE passage_texts(id INTEGER PRIMARY KEY, ") +
                     columns.join(QStringLiteral(", ")) +
                     QStringLiteral(");\nCREATE VIRTUAL TABLE passage_copies USING fts5(") + *arguments +
                     QStringLiteral(", content = 'passage_texts', content_rowid = 'id')"));
        } catch (const SQLiteError&) {
            return false; // cut from the library's passages, as ever
        }
        QStringList stored;
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            stored.append(QStringLiteral("c%1").arg(i));
            marks.append(QStringLiteral("?"));
        }
        texts_ =
            Cached(QStringLiteral("SELECT id, ") + stored.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM passages_content WHERE id IN (SELECT value FROM json_each(?))"));
        keep_ = Cached(QStringLiteral("INSERT INTO passage_texts VALUES(?, ") +
                       marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
        index_ =
            Cached(QStringLiteral("INSERT INTO passage_copies(rowid, ") + columns.join(QStringLiteral(", ")) +
                   QStringLiteral(") SELECT id, ") + columns.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM passage_texts WHERE id IN (SELECT value FROM json_each(?))"));
        db_ = std::move(db);
        return true;
    }

    // The passages' texts, read from the library (whose failures are the
    // caller's), for copy().
    QList<SQLRow> textsOf(SQLiteDatabase& library, const QList<int64_t>& ids) const
    {
        return library.query(texts_, {FileSnippets::jsonOfIDs(ids)});
    }

    // Copies in those of `texts` not copied yet.
    void copy(const QList<SQLRow>& texts)
    {
        QList<int64_t> added;
        db_->transaction([&] {
            for (const SQLRow& row : texts) {
                const int64_t id = row.integerAt(0).value_or(0);
                if (copied_.contains(id))
                    continue;
                db_->run(keep_, row.values());
                copied_.insert(id);
                added.append(id);
            }
            if (!added.isEmpty())
                db_->run(index_, {FileSnippets::jsonOfIDs(added)});
        });
    }

    SQLiteDatabase& db() { return *db_; }

    void empty()
    {
        if (!db_ || copied_.isEmpty())
            return;
        copied_.clear();
        try {
            db_->exec(QStringLiteral("DELETE FROM passage_texts;\n"
                                     "INSERT INTO passage_copies(passage_copies) VALUES('delete-all')"));
        } catch (const SQLiteError&) {
            db_.reset(); // made anew, empty, for the next cut
        }
    }

    void drop()
    {
        copied_.clear();
        db_.reset();
    }

private:
    // The arguments of the library's fts5 table for a copy: its columns and
    // options, without the prefix index (the few passages copied are read
    // whole) and without any content option of its own.
    static std::optional<QString> copyArguments(const QString& definition)
    {
        static const QRegularExpression table(
            QStringLiteral(R"(^\s*CREATE\s+VIRTUAL\s+TABLE\s+"?passages"?\s+USING\s+fts5\s*\((.*)\)\s*$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch found = table.match(definition);
        if (!found.hasMatch())
            return std::nullopt;
        const QString all = found.captured(1);
        QStringList kept;
        QString part;
        QChar quote;
        for (const QChar c : all + QLatin1Char(',')) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                quote = c;
            } else if (c == QLatin1Char('[')) {
                quote = QLatin1Char(']');
            } else if (c == QLatin1Char(',')) {
                const QString argument = part.trimmed();
                part.clear();
                static const QRegularExpression option(QStringLiteral(R"(^(\w+)\s*=)"));
                const QString name = option.match(argument).captured(1).toLower();
                if (name.startsWith(QLatin1String("content")))
                    return std::nullopt;
                if (name != QLatin1String("prefix"))
                    kept.append(argument);
                continue;
            }
            part += c;
        }
        if (!quote.isNull() || kept.isEmpty())
            return std::nullopt;
        return kept.join(QStringLiteral(", "));
    }

    std::unique_ptr<SQLiteDatabase> db_;
    QString definition_;
    Cached texts_{QString()};
    Cached keep_{QString()};
    Cached index_{QString()};
    QSet<int64_t> copied_;
};

thread_local PassageCopies copies;

// The snippets of the hits from copies of their passages, a round at a
// time, one passage of each hit still without one, as cut() and
// cutInRounds() would cut them from the library's: at first, the first
// passage whose text holds a word of the match, and if its snippet marks
// none after all, from then on the first whose snippet marks one; from the
// start the latter when a passage is one of two hits'. False, the hits left
// as they were, when the copies could not be made.
bool cutFromCopies(SQLiteDatabase& db, const QString& match, FileSnippets::Found& found)
{
    if (!copies.prepare(db))
        return false;
    const auto emptied = qScopeGuard([] { copies.empty(); });
    QSet<int64_t> seen;
    bool shared = false;
    for (const QList<int64_t>& passages : found.passages) {
        for (const int64_t id : passages) {
            shared = shared || seen.contains(id);
            seen.insert(id);
        }
    }
    QList<qsizetype> next(found.hits.size(), 0);
    QList<bool> byMark(found.hits.size(), shared);
    QList<std::optional<QString>> snippets(found.hits.size());
    static const SQLiteDatabase::Cached sql(
        QStringLiteral("SELECT rowid AS passage, snippet(passage_copies, 1, '⟦', '⟧', '…', 18) AS snip, "
                       "snippet_due(passage_copies) AS due FROM passage_copies "
                       "WHERE passage_copies MATCH ? AND +rowid IN (SELECT value FROM json_each(?))"));
    for (;;) {
        QList<int64_t> ids;
        QList<qsizetype> asked;
        for (qsizetype i = 0; i < found.hits.size(); ++i) {
            if (!snippets[i] && next[i] < found.passages[i].size()) {
                asked.append(i);
                if (!ids.contains(found.passages[i][next[i]]))
                    ids.append(found.passages[i][next[i]]);
            }
        }
        if (ids.isEmpty())
            break;
        const QList<SQLRow> texts = copies.textsOf(db, ids);
        QHash<int64_t, std::pair<bool, std::optional<QString>>> read;
        try {
            copies.copy(texts);
            // Each passage on its own in snippet_due()'s eyes: whether its text holds a word.
            Wanted due;
            for (qsizetype k = 0; k < ids.size(); ++k) {
                due.places.insert(ids[k], {k, 0});
                due.bestRead.append(1);
            }
            wanted = &due;
            const auto restore = qScopeGuard([] { wanted = nullptr; });
            for (const SQLRow& row :
                 copies.db().query(sql, {SQLValue::text(match), FileSnippets::jsonOfIDs(ids)}))
                read.insert(row.integerAt(0).value_or(0),
                            {row.integerAt(2).value_or(0) != 0, row.stringAt(1)});
        } catch (const SQLiteError&) {
            copies.drop();
            return false;
        }
        for (const qsizetype i : asked) {
            const auto row = read.constFind(found.passages[i][next[i]]);
            const bool marks = row != read.constEnd() && row->second && row->second->contains(mark());
            if (byMark[i] || (row != read.constEnd() && row->first)) {
                if (marks) {
                    snippets[i] = row->second;
                    continue;
                }
                byMark[i] = true;
            }
            ++next[i];
        }
    }
    for (qsizetype i = 0; i < found.hits.size(); ++i) {
        if (snippets[i])
            found.hits[i].snippet = snippets[i];
    }
    return true;
}
} // namespace

bool FileSnippets::cutsFromCopies(const QString& match, int64_t expandedRows, qsizetype passages)
{
    return !isReadByRowID(match) && passages > 0 && expandedRows > kExpandedRowsPerCopy * passages;
}

void FileSnippets::cut(SQLiteDatabase& db, const QString& match, Found& found, int64_t expandedRows)
{
    // Looked up by row id, a passage costs the same in any round: a round
    // asks for one of each file, and only files without a snippet go on.
    if (cutByRowID(match))
        return cutInRounds(db, match, found, QList<qsizetype>(found.hits.size(), 0));
    qsizetype firstRound = 0;
    for (const QList<int64_t>& passages : found.passages)
        firstRound += passages.isEmpty() ? 0 : 1;
    if (cutsFromCopies(match, expandedRows, firstRound) && cutFromCopies(db, match, found))
        return;
    Wanted due;
    QList<int64_t> ids;
    for (qsizetype i = 0; i < found.hits.size(); ++i) {
        due.bestRead.append(found.passages[i].size());
        for (qsizetype place = 0; place < found.passages[i].size(); ++place) {
            const int64_t id = found.passages[i][place];
            // A passage of two hits: each cut in turn, as they are listed.
            if (due.places.contains(id))
                return cutInRounds(db, match, found, QList<qsizetype>(found.hits.size(), 0));
            due.places.insert(id, {i, place});
            ids.append(id);
        }
    }
    if (ids.isEmpty())
        return;
    // The snippet of each passage whose text holds a word of the match, and
    // that of no passage after a better one of its file's with one: of the
    // passages of a file, the best whose text holds a word is the one
    // whose snippet marks one.
    QHash<int64_t, QString> snippets;
    {
        wanted = &due;
        const auto restore = qScopeGuard([] { wanted = nullptr; });
        for (const SQLRow& row :
             db.query(snippetStatement(match, QStringLiteral(" AND snippet_due(passages)"), false),
                      QList<SQLValue>{SQLValue::text(match)} + rowIDBinds(ids)))
            snippets.insert(row.integer(QStringLiteral("passage")).value_or(0),
                            row.string(QStringLiteral("snip")).value_or(QString()));
    }
    // A snippet that marks no word after all: the passages after it are cut in turn.
    QList<qsizetype> next(found.hits.size(), 0);
    bool more = false;
    for (qsizetype i = 0; i < found.hits.size(); ++i) {
        next[i] = found.passages[i].size();
        for (qsizetype place = 0; place < found.passages[i].size(); ++place) {
            const auto snippet = snippets.constFind(found.passages[i][place]);
            if (snippet == snippets.constEnd())
                continue;
            if (snippet->contains(mark())) {
                found.hits[i].snippet = *snippet;
            } else {
                next[i] = place + 1;
                more = true;
            }
            break;
        }
    }
    if (more)
        cutInRounds(db, match, found, next);
}

void FileSnippets::snippetDue(const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result,
                              int /*count*/, sqlite3_value** /*values*/)
{
    if (!wanted) {
        sqlite3_result_error(result, "snippet_due: no snippets are being cut", -1);
        return;
    }
    const auto place = wanted->places.constFind(api->xRowid(context));
    if (place == wanted->places.constEnd() || place->second >= wanted->bestRead[place->first]) {
        sqlite3_result_int(result, 0);
        return;
    }
    int instances = 0;
    int rc = api->xInstCount(context, &instances);
    bool inText = false;
    for (int i = 0; rc == SQLITE_OK && i < instances && !inText; ++i) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(context, i, &phrase, &column, &offset);
        inText = rc == SQLITE_OK && column == 1;
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    if (inText)
        wanted->bestRead[place->first] = place->second;
    sqlite3_result_int(result, inText ? 1 : 0);
}

void FileSnippets::defer(const QString& match, Found& found, int64_t expandedRows)
{
    for (qsizetype i = 0; i < found.hits.size(); ++i)
        found.hits[i].snippetSource = SnippetSource{match, found.passages.value(i), expandedRows};
}

void FileSnippets::cutWaiting(SQLiteDatabase& db, QList<FileHit>& hits, qsizetype from, qsizetype count)
{
    // The hits of one search share a match: one statement per round for them all.
    QHash<QString, QList<qsizetype>> byMatch;
    QHash<QString, int64_t> expanded;
    const qsizetype end = std::min(hits.size(), from + std::max<qsizetype>(count, 0));
    for (qsizetype i = std::max<qsizetype>(from, 0); i < end; ++i) {
        if (const std::optional<SnippetSource>& source = hits[i].snippetSource) {
            byMatch[source->match].append(i);
            expanded[source->match] = std::max(expanded.value(source->match), source->expandedRows);
        }
    }
    for (auto group = byMatch.cbegin(); group != byMatch.cend(); ++group) {
        Found found;
        for (const qsizetype i : *group) {
            found.hits.append(FileHit{});
            found.passages.append(hits[i].snippetSource->passages);
        }
        cut(db, group.key(), found, expanded.value(group.key()));
        for (qsizetype k = 0; k < group->size(); ++k) {
            FileHit& hit = hits[(*group)[k]];
            hit.snippet = found.hits[k].snippet;
            hit.snippetSource.reset();
        }
    }
}

bool FileSnippets::isReadByRowID(const QString& match)
{
    // Each passage is looked up by its row id; but a prefix that the
    // three-letter index does not serve would be expanded anew for each
    // lookup, so a match with one reads its passages in one pass from the
    // first instead.
    static const QRegularExpression unserved(QStringLiteral("\"([^\"]*)\"\\*"));
    bool served = true;
    for (auto it = unserved.globalMatch(match); it.hasNext();)
        served = served && FTSQuery::isServedPrefix(it.next().captured(1));
    return served;
}

QString FileSnippets::byRowIDs(const QString& match, const QString& column, bool byRowID)
{
    // Read in one pass, the passages between the first and the last are
    // the only ones read: past the last, none is wanted.
    return column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" <= ? AND ") +
           (byRowID && isReadByRowID(match) ? QString() : QStringLiteral("+")) + column +
           QStringLiteral(" IN (SELECT value FROM json_each(?))");
}

QList<SQLValue> FileSnippets::rowIDBinds(const QList<int64_t>& ids)
{
    const auto [first, last] = std::minmax_element(ids.begin(), ids.end());
    return {SQLValue::integer(*first), SQLValue::integer(*last), jsonOfIDs(ids)};
}

SQLValue FileSnippets::jsonOfIDs(const QList<int64_t>& ids)
{
    QJsonArray array;
    for (int64_t id : ids)
        array.append(qint64(id));
    return SQLValue::text(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}
