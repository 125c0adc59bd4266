#include "FileSnippets.h"

#include "SQLiteDatabase.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace {
const QString& mark()
{
    static const QString open = QStringLiteral("⟦");
    return open;
}

QString snippetStatement(const QString& match, const QString& test = QString())
{
    return QStringLiteral("SELECT rowid AS passage, snippet(passages, 1, '⟦', '⟧', '…', 18) AS snip "
                          "FROM passages WHERE passages MATCH ? AND ") +
           FileSnippets::byRowIDs(match) + test;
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
} // namespace

void FileSnippets::cut(SQLiteDatabase& db, const QString& match, Found& found)
{
    // Looked up by row id, a passage costs the same in any round: a round
    // asks for one of each file, and only files without a snippet go on.
    if (isReadByRowID(match))
        return cutInRounds(db, match, found, QList<qsizetype>(found.hits.size(), 0));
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
             db.query(snippetStatement(match, QStringLiteral(" AND snippet_due(passages)")),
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

void FileSnippets::defer(const QString& match, Found& found)
{
    for (qsizetype i = 0; i < found.hits.size(); ++i)
        found.hits[i].snippetSource = SnippetSource{match, found.passages.value(i)};
}

void FileSnippets::cutWaiting(SQLiteDatabase& db, QList<FileHit>& hits, qsizetype from, qsizetype count)
{
    // The hits of one search share a match: one statement per round for them all.
    QHash<QString, QList<qsizetype>> byMatch;
    const qsizetype end = std::min(hits.size(), from + std::max<qsizetype>(count, 0));
    for (qsizetype i = std::max<qsizetype>(from, 0); i < end; ++i) {
        if (hits[i].snippetSource)
            byMatch[hits[i].snippetSource->match].append(i);
    }
    for (auto group = byMatch.cbegin(); group != byMatch.cend(); ++group) {
        Found found;
        for (const qsizetype i : *group) {
            found.hits.append(FileHit{});
            found.passages.append(hits[i].snippetSource->passages);
        }
        cut(db, group.key(), found);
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
        served = served && it.next().captured(1).toUcs4().size() == 3;
    return served;
}

QString FileSnippets::byRowIDs(const QString& match, const QString& column)
{
    // Read in one pass, the passages between the first and the last are
    // the only ones read: past the last, none is wanted.
    return column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" <= ? AND ") +
           (isReadByRowID(match) ? QString() : QStringLiteral("+")) + column +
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
