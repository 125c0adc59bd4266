#include "FileSnippets.h"

#include "SQLiteDatabase.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

void FileSnippets::cut(SQLiteDatabase& db, const QString& match, Found& found)
{
    static const QString mark = QStringLiteral("⟦");
    const QString sql = QStringLiteral("SELECT rowid AS passage, snippet(passages, 1, '⟦', '⟧', '…', 18) AS snip "
                                       "FROM passages WHERE passages MATCH ? AND ") +
                        byRowIDs(match);
    // Each round cuts the next passage of every file still without a snippet.
    QList<qsizetype> open;
    for (qsizetype i = 0; i < found.hits.size(); ++i)
        open.append(i);
    for (qsizetype round = 0; !open.isEmpty(); ++round) {
        QList<int64_t> ids;
        QList<qsizetype> asked;
        for (const qsizetype i : open) {
            if (round < found.passages[i].size()) {
                ids.append(found.passages[i][round]);
                asked.append(i);
            }
        }
        if (ids.isEmpty())
            return;
        QHash<int64_t, QString> snippets;
        for (const SQLRow& row : db.query(sql, QList<SQLValue>{SQLValue::text(match)} + rowIDBinds(ids))) {
            const std::optional<QString> snip = row.string(QStringLiteral("snip"));
            if (snip && snip->contains(mark))
                snippets.insert(row.integer(QStringLiteral("passage")).value_or(0), *snip);
        }
        open.clear();
        for (const qsizetype i : asked) {
            const auto snippet = snippets.constFind(found.passages[i][round]);
            if (snippet != snippets.constEnd())
                found.hits[i].snippet = *snippet;
            else
                open.append(i);
        }
    }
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

QString FileSnippets::byRowIDs(const QString& match, const QString& column)
{
    // Each passage is looked up by its row id; but a prefix that the
    // three-letter index does not serve would be expanded anew for each
    // lookup, so a match with one reads its passages in one pass from the
    // first instead.
    static const QRegularExpression unserved(QStringLiteral("\"([^\"]*)\"\\*"));
    bool served = true;
    for (auto it = unserved.globalMatch(match); it.hasNext();)
        served = served && it.next().captured(1).toUcs4().size() == 3;
    return column + QStringLiteral(" >= ? AND ") + (served ? QString() : QStringLiteral("+")) + column +
           QStringLiteral(" IN (SELECT value FROM json_each(?))");
}

QList<SQLValue> FileSnippets::rowIDBinds(const QList<int64_t>& ids)
{
    return {SQLValue::integer(*std::min_element(ids.begin(), ids.end())), jsonOfIDs(ids)};
}

SQLValue FileSnippets::jsonOfIDs(const QList<int64_t>& ids)
{
    QJsonArray array;
    for (int64_t id : ids)
        array.append(qint64(id));
    return SQLValue::text(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}
