/*
 * Asks Claude to re-rank search hits. Each FileHit becomes one text line of name, kind, size,
 * dates, source, folder and excerpt, and the lines go under the request and its optional
 * interpretation. The reply is held to a JSON schema of id, relevance and reason per match. rerank
 * sends the request through the borrowed ClaudeClient, decodes a Response, and drops each match
 * whose id was not among the candidates.
 */
#include "SearchReranker.h"

#include "claude/ClaudeClient.h"
#include "index/DownloadSource.h"
#include "platform/Graphemes.h"
#include "platform/StandardLocations.h"
#include "views/Formatters.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace {
// A schema node that names only a JSON type, such as {"type": "integer"}.
JSONValue typed(const char* type)
{
    return JSONValue::object({{QStringLiteral("type"), type}});
}

// The day is taken in UTC, not local time, so a file changed shortly after local midnight in a
// zone east of UTC shows the previous day.
QString isoDay(const QDateTime& instant)
{
    return instant.toUTC().date().toString(Qt::ISODate);
}
} // namespace

RankedMatch RankedMatch::fromJSON(const JSONReader& json)
{
    return {json.field<int64_t>(QStringLiteral("id")), json.field<double>(QStringLiteral("relevance")),
            json.field<QString>(QStringLiteral("reason"))};
}

SearchReranker::Response SearchReranker::Response::fromJSON(const JSONReader& json)
{
    return {json.field<QList<RankedMatch>>(QStringLiteral("matches"))};
}

const QString& SearchReranker::systemPrompt()
{
    static const QString prompt = QStringLiteral(
        R"TEXT(You rank files from someone's computer by how well each matches what they're looking for. For each candidate you see its name, type, size, dates, where it was downloaded from, its folder, and a short excerpt of its text.

Return only candidates that plausibly match, best first. relevance is 0 to 1. reason is at most 12 words and cites concrete evidence from the name or excerpt, for example "AGL residential electricity plan listing 29.7c/kWh". Prefer the document itself over files that only mention the topic in passing.)TEXT");
    return prompt;
}

// Every field is required and additionalProperties is false at both levels, so a conforming reply
// carries only matches, and each match only id, relevance and reason.
JSONValue SearchReranker::schema()
{
    const JSONValue item = JSONValue::object({
        {QStringLiteral("type"), "object"},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("required"), JSONValue::array({"id", "relevance", "reason"})},
        {QStringLiteral("properties"), JSONValue::object({
                                           {QStringLiteral("id"), typed("integer")},
                                           {QStringLiteral("relevance"), typed("number")},
                                           {QStringLiteral("reason"), typed("string")},
                                       })},
    });
    return JSONValue::object({
        {QStringLiteral("type"), "object"},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("required"), JSONValue::array({"matches"})},
        {QStringLiteral("properties"),
         JSONValue::object(
             {{QStringLiteral("matches"),
               JSONValue::object({{QStringLiteral("type"), "array"}, {QStringLiteral("items"), item}})}})},
    });
}

QString SearchReranker::abbreviatingHome(const QString& path, const QString& homeFolder)
{
    return StandardLocations::abbreviatingHome(path, homeFolder);
}

QString SearchReranker::candidateLine(const FileHit& hit, const QString& homeFolder)
{
    const FileRecord& file = hit.file;
    QStringList fields;
    // The bracketed id is the number Claude must give back as id; rerank keeps a match only by
    // this id.
    fields.append(QLatin1Char('[') + QString::number(file.id) + QStringLiteral("] ") + file.name);
    fields.append(FileKinds::displayName(file.kind) + (file.ext.isEmpty() ? QString() : QStringLiteral(" .") + file.ext));
    fields.append(Formatters::fileSize(file.size));
    if (file.modified)
        fields.append(QStringLiteral("modified ") + isoDay(*file.modified));
    if (file.added)
        fields.append(QStringLiteral("added ") + isoDay(*file.added));
    if (file.sourceID)
        fields.append(QStringLiteral("from ") + DownloadSource{*file.sourceID}.title());
    // Only the parent folder goes in, with the home folder written as "~", because the name is
    // already in the first field.
    fields.append(abbreviatingHome(QFileInfo(file.path).path(), homeFolder));

    // The search snippet is preferred over the file's stored excerpt, and with neither the excerpt
    // field is left out. The two bracket characters are removed and newlines become spaces so that
    // the candidate stays on one line, which userText relies on when it joins candidates by
    // newline.
    QString excerpt = hit.snippet ? *hit.snippet : file.textExcerpt.value_or(QString());
    excerpt.remove(QStringLiteral("\u27E6"))
        .remove(QStringLiteral("\u27E7"))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!excerpt.isEmpty())
        fields.append(QStringLiteral("excerpt: \"") + Graphemes::leading(excerpt, excerptLimit) +
                      QLatin1Char('"'));
    return fields.join(QStringLiteral(" | "));
}

QString SearchReranker::userText(const QString& text, const std::optional<QString>& interpretation,
                                 const QList<FileHit>& candidates, const QString& homeFolder)
{
    QStringList lines;
    lines.reserve(candidates.size());
    for (const FileHit& hit : candidates)
        lines.append(candidateLine(hit, homeFolder));
    QString user = QStringLiteral("Looking for: ") + text;
    if (interpretation)
        user += QStringLiteral("\nInterpreted as: ") + *interpretation;
    // Gives "Looking for: power bill\nInterpreted as: Home electricity plan\n\nCandidates:\n[3]
    // …\n[8] …".
    return user + QStringLiteral("\n\nCandidates:\n") + lines.join(QLatin1Char('\n'));
}

MessageRequest SearchReranker::request(const QString& text, const std::optional<QString>& interpretation,
                                       const QList<FileHit>& candidates, const QString& homeFolder) const
{
    return ClaudeClient::structuredRequest(model_, maxTokens, systemPrompt(),
                                           userText(text, interpretation, candidates, homeFolder),
                                           QStringLiteral("low"), schema(), deadline_);
}

QList<RankedMatch> SearchReranker::rerank(const QString& text, const std::optional<QString>& interpretation,
                                          const QList<FileHit>& candidates,
                                          const CancellationToken& token) const
{
    if (candidates.isEmpty())
        return {};
    // Claude's reply may name ids it was never shown; these are dropped below.
    QSet<int64_t> offered;
    for (const FileHit& hit : candidates)
        offered.insert(hit.file.id);
    const Response response =
        client_->structured<Response>(request(text, interpretation, candidates, QDir::homePath()), token);
    QList<RankedMatch> matches;
    // Order, repeats and relevance stay as Claude gave them: with ids 3 and 8 offered, a reply of
    // 8, 99, 8 yields 8, 8.
    for (const RankedMatch& match : response.matches) {
        if (offered.contains(match.id))
            matches.append(match);
    }
    return matches;
}
