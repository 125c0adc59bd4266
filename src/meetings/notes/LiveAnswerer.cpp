/*
 * Turns a question heard in a meeting into a LiveAnswer through one structured Claude request.
 * `answer` retrieves passages from files, notes and transcripts, and returns none without
 * contacting Claude when nothing comes back. Otherwise userText numbers the passages from 1, and
 * the request pairs them with the system prompt and a JSON schema that fixes the reply as an
 * object with answerable, answer and sources. The source numbers in the decoded reply are then
 * mapped back to passages and become the answer's citations. Cancellation is checked before the
 * retrieval and again before the request.
 */
#include "LiveAnswerer.h"

#include "claude/ClaudeClient.h"
#include "claude/JSONReader.h"
#include "retrieval/TextTrimming.h"

#include <QUuid>

namespace {
// Claude's reply. Source numbers must be whole and fit 64 bits; any other
// number fails the decoding.
struct LiveAnswererResponse {
    static constexpr const char* typeName = "LiveAnswererResponse";

    bool answerable = false;
    QString answer;
    QList<int64_t> sources;

    static LiveAnswererResponse fromJSON(const JSONReader& json)
    {
        // Reads the three fields the schema requires, in the order the struct declares them.
        return {json.field<bool>(QStringLiteral("answerable")), json.field<QString>(QStringLiteral("answer")),
                json.field<QList<int64_t>>(QStringLiteral("sources"))};
    }
};

// Builds the {"type": …} fragment that the schema uses for each scalar property.
JSONValue typed(const char* type)
{
    return JSONValue::object({{QStringLiteral("type"), type}});
}
} // namespace

const QString& LiveAnswerer::systemPrompt()
{
    // Built once on first use and returned by reference, so repeated requests share one string.
    static const QString prompt = QStringLiteral(
        "You help someone during a live meeting. A question was just asked. Answer it using only the numbered "
        "excerpts from their own files and past meeting notes. If the excerpts don't answer it, set answerable to "
        "false and leave answer empty. Otherwise answer in at most two plain sentences with the specific facts "
        "(numbers, dates, names), and list the excerpt numbers you used in sources.");
    return prompt;
}

JSONValue LiveAnswerer::responseSchema()
{
    // All three properties are required and no others are allowed, which matches exactly the
    // fields that fromJSON reads.
    return JSONValue::object({
        {QStringLiteral("type"), "object"},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("required"), JSONValue::array({"answerable", "answer", "sources"})},
        {QStringLiteral("properties"), JSONValue::object({
                                           {QStringLiteral("answerable"), typed("boolean")},
                                           {QStringLiteral("answer"), typed("string")},
                                           {QStringLiteral("sources"), JSONValue::object({
                                                                           {QStringLiteral("type"), "array"},
                                                                           {QStringLiteral("items"), typed("integer")},
                                                                       })},
                                       })},
    });
}

QString LiveAnswerer::userText(const QString& question, const QList<RetrievedPassage>& passages)
{
    QStringList blocks;
    blocks.reserve(passages.size());
    // Numbers start at 1: passages[0] is shown as [1], and `answer` maps a cited number n back to
    // passages[n - 1].
    for (qsizetype i = 0; i < passages.size(); ++i) {
        const RetrievedPassage& passage = passages[i];
        // Each block reads "[1] Title (detail)", then a newline and the passage text.
        blocks.append(QLatin1Char('[') + QString::number(i + 1) + QStringLiteral("] ") + passage.citation.title +
                      QStringLiteral(" (") + passage.citation.detail + QStringLiteral(")\n") + passage.text);
    }
    return QStringLiteral("Question: ") + question + QStringLiteral("\n\nExcerpts:\n") +
           blocks.join(QStringLiteral("\n\n"));
}

MessageRequest LiveAnswerer::request(const QString& question, const QList<RetrievedPassage>& passages) const
{
    // The deadline limits the whole request, separately from the passage retrieval that comes
    // before it.
    return ClaudeClient::structuredRequest(model_, maxTokens, systemPrompt(), userText(question, passages),
                                           QStringLiteral("low"), responseSchema(), deadline_);
}

std::optional<LiveAnswer> LiveAnswerer::answer(const QString& question, const QString& meetingID,
                                               const CancellationToken& token) const
{
    token.throwIfCancelled();
    const QList<RetrievedPassage> passages =
        retriever_.retrieve(question, {Citation::Kind::File, Citation::Kind::Note, Citation::Kind::Transcript},
                            meetingID, passageLimit);
    if (passages.isEmpty())
        return std::nullopt;
    token.throwIfCancelled();

    const LiveAnswererResponse reply =
        client_->structured<LiveAnswererResponse>(request(question, passages), token);
    // A reply that is answerable but has only whitespace as its answer still gives no answer.
    const QString text = TextTrimming::trimmed(reply.answer);
    if (!reply.answerable || text.isEmpty())
        return std::nullopt;

    LiveAnswer answer;
    answer.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    answer.meetingID = meetingID;
    answer.question = question;
    answer.answer = text;
    // Each passage offered is cited at most once, however often (and however
    // many numbers) the reply names it.
    QList<bool> cited(passages.size(), false);
    for (const int64_t number : reply.sources) {
        // Once every passage has been cited, later numbers cannot add anything, so the loop stops
        // early.
        if (answer.citations.size() == passages.size())
            break;
        // With 3 passages and sources [2, 0, 5, 2, 1]: 2 is cited, 0 and 5 are out of range, the
        // second 2 is skipped, and 1 is cited, giving citations from passages 2 then 1.
        if (number < 1 || number > passages.size() || cited[qsizetype(number - 1)])
            continue;
        cited[qsizetype(number - 1)] = true;
        const Citation& citation = passages[qsizetype(number - 1)].citation;
        // Two different passages that carry equal citations add that citation only once.
        if (!answer.citations.contains(citation))
            answer.citations.append(citation);
    }
    // Stamped in UTC after the reply has arrived, not when the question was asked.
    answer.created = QDateTime::currentDateTimeUtc();
    return answer;
}
