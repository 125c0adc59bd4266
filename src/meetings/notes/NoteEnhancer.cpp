/*
 * Builds the Claude request that turns a meeting's title, date, shorthand notes and transcript
 * into structured notes, and runs it. The system prompt says what to write, and the JSON schema
 * fixes the reply's shape: title, summary, sections of bullets tagged "user" or "ai", decisions
 * and action items. `request` joins the prompt, the user text and the schema with the model, token
 * limit and deadline through ClaudeClient::structuredRequest. `enhance` sends that request and
 * decodes the reply as EnhancedNotes on the calling thread. The helpers in the anonymous namespace
 * only build schema fragments.
 */
#include "NoteEnhancer.h"

#include "retrieval/DateTexts.h"

#include "claude/ClaudeClient.h"
#include "retrieval/TextTrimming.h"

namespace {
// A fragment that fixes only the JSON type: typed("string") gives {"type":"string"}.
JSONValue typed(const char* type)
{
    return JSONValue::object({{QStringLiteral("type"), type}});
}

// An object schema that allows no other keys and requires all of its own.
JSONValue closedObject(std::vector<JSONValue::Member> properties)
{
    // The required list repeats the property names in their order: for text and origin it is
    // ["text","origin"], so with additionalProperties false an object must have exactly those two
    // keys.
    JSONValue::Array required;
    for (const JSONValue::Member& property : properties)
        required.push_back(property.first);
    return JSONValue::object({
        {QStringLiteral("type"), "object"},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("required"), JSONValue(std::move(required))},
        {QStringLiteral("properties"), JSONValue::object(std::move(properties))},
    });
}

// No length bounds are set, so an empty array matches.
JSONValue arrayOf(JSONValue items)
{
    return JSONValue::object({{QStringLiteral("type"), "array"}, {QStringLiteral("items"), std::move(items)}});
}
} // namespace

const QString& NoteEnhancer::systemPrompt()
{
    // A function-local static: built on the first call, once even if several threads call at once,
    // and the same string is returned after that.
    static const QString prompt = QStringLiteral(
        "You write meeting notes for the person who took part in the meeting. You get their own shorthand notes, "
        "taken during the meeting, and the transcript. In the transcript \"You\" is the person and \"Them\" is "
        "everyone else on the call.\n"
        "\n"
        "- Their shorthand shows what they care about. Every point in it must appear in your notes, rewritten as a "
        "clear bullet using details from the transcript. Give those bullets origin \"user\".\n"
        "- Add the important things they didn't write down, such as decisions, figures, dates and commitments, with "
        "origin \"ai\". Skip small talk and anything they wouldn't need later.\n"
        "- Group bullets under short topic headings, in the order the topics came up.\n"
        "- decisions lists what was agreed. action_items lists concrete tasks someone committed to, with owner "
        "(\"You\", a name, or \"\") and due (\"\" when no date was given).\n"
        "- title is a specific meeting title of at most 6 words. If they already gave the meeting a title, keep it.\n"
        "- summary is one or two sentences.\n"
        "- Only state what the notes or transcript support. If there's no transcript, work from the notes alone.\n"
        "\n"
        "Keep it brief: notes someone can scan in thirty seconds.");
    return prompt;
}

JSONValue NoteEnhancer::notesSchema()
{
    // Every level is closed, so owner and due must be present even when there is nothing to put in
    // them; this is why the prompt asks for "" rather than leaving them out.
    const JSONValue bullet = closedObject({
        {QStringLiteral("text"), typed("string")},
        {QStringLiteral("origin"),
         JSONValue::object({{QStringLiteral("type"), "string"}, {QStringLiteral("enum"), JSONValue::array({"user", "ai"})}})},
    });
    const JSONValue section = closedObject({
        {QStringLiteral("heading"), typed("string")},
        {QStringLiteral("bullets"), arrayOf(bullet)},
    });
    const JSONValue actionItem = closedObject({
        {QStringLiteral("task"), typed("string")},
        {QStringLiteral("owner"), typed("string")},
        {QStringLiteral("due"), typed("string")},
    });
    return closedObject({
        {QStringLiteral("title"), typed("string")},
        {QStringLiteral("summary"), typed("string")},
        {QStringLiteral("sections"), arrayOf(section)},
        {QStringLiteral("decisions"), arrayOf(typed("string"))},
        {QStringLiteral("action_items"), arrayOf(actionItem)},
    });
}

QString NoteEnhancer::userText(const Meeting& meeting, const QList<TranscriptSegment>& segments,
                               const QLocale& locale, const QTimeZone& zone)
{
    // Trimming first makes notes of only whitespace count as none taken.
    const QString notes = TextTrimming::trimmed(meeting.userNotes);
    const QString transcript = TranscriptSegment::transcriptText(segments);
    // Title and date lines, a blank line, the notes in my_notes tags, then the transcript in
    // transcript tags. An untitled meeting with no notes reads "Meeting title: (none yet)" and
    // "(no notes taken)".
    return QStringLiteral("Meeting title: ") +
           (meeting.title.isEmpty() ? QStringLiteral("(none yet)") : meeting.title) + QStringLiteral("\nDate: ") +
           DateTexts::completeDateShortTime(meeting.started, locale, zone) + QStringLiteral("\n\n<my_notes>\n") +
           (notes.isEmpty() ? QStringLiteral("(no notes taken)") : notes) +
           QStringLiteral("\n</my_notes>\n\n<transcript>\n") +
           (transcript.isEmpty() ? QStringLiteral("(no transcript)") : transcript) +
           QStringLiteral("\n</transcript>");
}

MessageRequest NoteEnhancer::request(const Meeting& meeting, const QList<TranscriptSegment>& segments) const
{
    // userText gets only two arguments here, so the date is written in the default QLocale and the
    // system time zone; the deadline is the one this enhancer was made with.
    return ClaudeClient::structuredRequest(model_, maxTokens, systemPrompt(), userText(meeting, segments),
                                           QStringLiteral("medium"), notesSchema(), deadline_);
}

EnhancedNotes NoteEnhancer::enhance(const Meeting& meeting, const QList<TranscriptSegment>& segments,
                                    const CancellationToken& token) const
{
    // A token that is already cancelled throws before the request is built or sent.
    token.throwIfCancelled();
    return client_->structured<EnhancedNotes>(request(meeting, segments), token);
}
