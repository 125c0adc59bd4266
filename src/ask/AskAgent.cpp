/*
 * Drives the question-and-answer loop of one Ask chat. `run` appends the question to the history
 * and sends the whole history with the three tool definitions. For each reply that asks for tools,
 * it runs them, appends their results as a user turn and asks again, until there is a plain
 * answer, a failure, a cancellation or the step limit. The tool handlers turn passages, file hits
 * and meetings into text tagged [S<n>], where `cite` keeps one number per source for the whole
 * chat and announces new ones through the sink. Every exit except a final answer trims the history
 * and citation list back to their sizes before the question. The system text and model are fixed
 * by the first question and kept until `resetConversation`.
 */
#include "AskAgent.h"

#include "claude/ClaudeClient.h"
#include "claude/ClaudeError.h"
#include "index/DownloadSource.h"
#include "meetings/recording/MeetingStore.h"
#include "platform/DisplayLocale.h"
#include "platform/Graphemes.h"
#include "platform/StandardLocations.h"
#include "platform/UserError.h"
#include "retrieval/DateTexts.h"
#include "search/LocalQueryParser.h"
#include "search/SearchCalendar.h"
#include "search/SearchEngine.h"
#include "views/Formatters.h"

#include <QDir>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace {
// These names must match both the definitions sent by `tools()` and the dispatch in `runTool` and
// `stepNote`; a call whose name matches none of them gets an "Unknown tool" error result.
const QString kSearchLibrary = QStringLiteral("search_library");
const QString kFindFiles = QStringLiteral("find_files");
const QString kGetMeeting = QStringLiteral("get_meeting");
const QString kNoMeeting = QStringLiteral("No meeting with that id.");
const QString kQueryRequired = QStringLiteral("query is required");
const QString kUntitled = QStringLiteral("Untitled meeting");

// "Sunday, December 13, 2026": the whole date with its weekday, no time.
QString completeDate(const QDateTime& date)
{
    // The time is moved to the system zone before its date is taken, so a UTC clock shortly after
    // midnight UTC still gives the local calendar day.
    return DisplayLocale::current().toString(date.toTimeZone(QTimeZone::systemTimeZone()).date(),
                                             QLocale::LongFormat);
}

// "Dec 13, 2026 at 9:44 PM".
QString abbreviatedDateShortTime(const QDateTime& date)
{
    const QLocale locale = DisplayLocale::current();
    return DateTexts::abbreviatedDate(date) + DisplayLocale::dateTimeJoint(locale) +
           locale.toString(date.toTimeZone(QTimeZone::systemTimeZone()).time(), QLocale::ShortFormat);
}

// The folder that holds `path`, with the home directory abbreviated; it is used both as a file
// citation's detail and in file hit lines.
QString folderText(const QString& path)
{
    return StandardLocations::abbreviatingHome(StandardLocations::folderOf(path), QDir::homePath());
}

// Wraps text in curly double quotes, for step notes and no-match messages.
QString quoted(const QString& text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// Gives a display title for a file's download source. A known source's title comes first.
// Otherwise an id with the "web:" prefix loses those four characters, so "web:example.org" becomes
// "example.org", and any other id is shown as it is.
QString sourceTitle(const QString& id)
{
    const auto& known = KnownSource::byID();
    if (auto row = known.constFind(id); row != known.constEnd())
        return row->title;
    if (id.startsWith(QLatin1String("web:")))
        return id.mid(4);
    return id;
}

// Builds the block that answers the tool_use with the same id; is_error tells Claude the text
// reports a failure rather than data.
JSONValue toolResultBlock(const QString& id, const AskAgent::ToolResult& result)
{
    return JSONValue::object({{QStringLiteral("type"), QStringLiteral("tool_result")},
                              {QStringLiteral("tool_use_id"), id},
                              {QStringLiteral("content"), result.text},
                              {QStringLiteral("is_error"), result.isError}});
}

} // namespace

// The clock defaults to the current UTC time, and `setClock` can replace it; constructing sends
// nothing.
AskAgent::AskAgent(ClaudeClient& client, ModelProvider model, LibraryRetriever retriever, SearchEngine& search,
                   MeetingStore& meetings, int maxSteps, std::chrono::milliseconds requestDeadline)
    : client_(client), model_(std::move(model)), retriever_(retriever), search_(search), meetings_(meetings),
      maxSteps_(maxSteps), requestDeadline_(requestDeadline), clock_([] { return QDateTime::currentDateTimeUtc(); })
{
}

// Clears history, numbering and conversation together, so source numbers restart at 1 and the next
// run builds a fresh, newly dated system text.
void AskAgent::resetConversation()
{
    history_.clear();
    citations_.clear();
    conversation_.reset();
}

// The date is written into the text once per chat, so a chat that runs past midnight keeps the
// date of its first question.
QString AskAgent::systemPrompt(const QDateTime& date)
{
    return QStringLiteral("You are Ondrel, an assistant on the person's computer. You answer questions using their own "
                          "files, meeting notes and meeting transcripts, which you reach through the tools. Today is ") +
           completeDate(date) +
           QStringLiteral(
               ".\n\n"
               "- Look things up before answering anything about their documents, meetings or files. If a search "
               "comes back thin, try other words: synonyms, provider or company names, likely file names.\n"
               "- Cite every fact that comes from a tool result inline with its id in square brackets, like [S2]. "
               "Only cite ids you were given.\n"
               "- If you can't find it, say so in one sentence and suggest what they could search for.\n"
               "- Don't narrate your searches; the app already shows them. Answer directly and briefly, and use a "
               "short list only when it genuinely helps.");
}

const QList<JSONValue>& AskAgent::tools()
{
    // Built once on first use and returned by reference, so every request sends the same
    // definitions in the same order.
    static const QList<JSONValue> definitions = [] {
        auto tool = [](const QString& name, const QString& description, JSONValue schema) {
            return JSONValue::object({{QStringLiteral("name"), name},
                                      {QStringLiteral("description"), description},
                                      {QStringLiteral("eager_input_streaming"), true},
                                      {QStringLiteral("input_schema"), std::move(schema)}});
        };
        auto stringType = [] { return JSONValue::object({{QStringLiteral("type"), QStringLiteral("string")}}); };
        auto schema = [](JSONValue properties, const QStringList& required) {
            return JSONValue::object({{QStringLiteral("type"), QStringLiteral("object")},
                                      {QStringLiteral("properties"), std::move(properties)},
                                      {QStringLiteral("required"), JSONValue::stringArray(required)}});
        };
        // search_library requires both query and scope, with scope limited to the enum; the other
        // two tools each require their single string.
        return QList<JSONValue>{
            tool(kSearchLibrary,
                 QStringLiteral("Full-text search over the person's indexed files (including OCR text from images "
                                "and scanned PDFs), meeting notes and meeting transcripts. Returns short excerpts, "
                                "each with a citation id like S4. Use words that would literally appear in the text."),
                 schema(JSONValue::object(
                            {{QStringLiteral("query"),
                              JSONValue::object({{QStringLiteral("type"), QStringLiteral("string")},
                                                 {QStringLiteral("description"),
                                                  QStringLiteral("Words or a short phrase to look for")}})},
                             {QStringLiteral("scope"),
                              JSONValue::object({{QStringLiteral("type"), QStringLiteral("string")},
                                                 {QStringLiteral("enum"),
                                                  JSONValue::stringArray({QStringLiteral("all"), QStringLiteral("files"),
                                                                          QStringLiteral("meetings")})}})}}),
                        {QStringLiteral("query"), QStringLiteral("scope")})),
            tool(kFindFiles,
                 QStringLiteral("Lists files by metadata without reading their contents. Understands plain English "
                                "such as 'pdfs from last week', 'screenshots from yesterday', 'videos over 1 GB' or "
                                "'files downloaded from gmail'. Use it for what files exist, when something was "
                                "downloaded, or how large things are."),
                 schema(JSONValue::object({{QStringLiteral("query"), stringType()}}), {QStringLiteral("query")})),
            tool(kGetMeeting,
                 QStringLiteral("Returns the notes and transcript of one meeting, by the meeting_id shown in search "
                                "results."),
                 schema(JSONValue::object({{QStringLiteral("meeting_id"), stringType()}}),
                        {QStringLiteral("meeting_id")})),
        };
    }();
    return definitions;
}

// Built fresh for each step from the current history; before any run there is no conversation, so
// the model is empty and no system text is sent.
MessageRequest AskAgent::request() const
{
    MessageRequest request;
    request.model = conversation_ ? conversation_->model : QString();
    request.maxTokens = maxTokens;
    request.system = conversation_ ? std::optional<QString>(conversation_->system) : std::nullopt;
    request.messages = history_;
    request.tools = tools();
    request.effort = QStringLiteral("medium");
    request.cacheSystemPrompt = true;
    request.deadline = requestDeadline_;
    return request;
}

// Cuts both lists back to the sizes recorded when the question began, dropping the question, every
// later assistant and tool-result turn, and the sources numbered since, so their numbers can be
// given again.
void AskAgent::rollBack(qsizetype historyMark, qsizetype citationMark)
{
    history_.resize(historyMark);
    citations_.resize(citationMark);
}

void AskAgent::run(const QString& question, const AskEventSink& sink, const CancellationToken& token)
{
    // Only the first question of a chat asks the model provider; later questions keep that model
    // even if the provider would now return another.
    if (!conversation_)
        conversation_ = Conversation{systemPrompt(clock_()), model_()};
    const qsizetype historyMark = history_.size();
    const qsizetype citationMark = citations_.size();
    history_.append(ClaudeClient::userMessage(question));

    // `requestCount` counts the requests sent for this question. With maxSteps 8, the eighth reply
    // that still asks for tools has its tools run and then fails at the limit check, so at most
    // eight requests are made.
    for (int requestCount = 0;; ++requestCount) {
        ClaudeMessage reply;
        try {
            // Checked before every request, so a cancel that arrives between steps sends nothing
            // more.
            token.throwIfCancelled();
            // Each streamed text piece becomes a draft event as it arrives.
            reply = client_.complete(request(), [&sink](const QString& text) { sink(AskEvent::draft(text)); }, token);
        } catch (const TaskCancelled&) {
            // A cancelled question ends without a failed or done event.
            rollBack(historyMark, citationMark);
            return;
        } catch (...) {
            rollBack(historyMark, citationMark);
            sink(AskEvent::failed(failureText(std::current_exception())));
            return;
        }

        // A refusal carries its category from the stop details when they name one; otherwise the
        // category stays empty.
        if (reply.stopReason == QLatin1String("refusal")) {
            std::optional<QString> category;
            if (reply.stopDetails)
                category = reply.stopDetails->stringMember(QStringLiteral("category"));
            rollBack(historyMark, citationMark);
            sink(AskEvent::failed(ClaudeError::refusal(category).errorDescription()));
            return;
        }
        // A reply cut off at maxTokens counts as a failure, not as a partial answer kept in the
        // history.
        if (reply.stopReason == QLatin1String("max_tokens")) {
            rollBack(historyMark, citationMark);
            sink(AskEvent::failed(ClaudeError::truncated().errorDescription()));
            return;
        }

        const QList<ToolUse> calls = reply.toolUses();
        // A reply that neither says anything nor asks for a look-up is no
        // answer: a service that sends one is not behaving as it should.
        if (calls.isEmpty() && reply.text().trimmed().isEmpty()) {
            rollBack(historyMark, citationMark);
            sink(AskEvent::failed(
                ClaudeError::invalidResponse(QStringLiteral("the answer was empty")).errorDescription()));
            return;
        }

        // The assistant turn is appended before the tool results, so each tool_result in the next
        // user turn follows the tool_use it answers.
        const QList<JSONValue> kept = reply.contentForHistory();
        history_.append(JSONValue::object({{QStringLiteral("role"), QStringLiteral("assistant")},
                                           {QStringLiteral("content"), JSONValue::Array(kept.begin(), kept.end())}}));
        // The question ends with an answer when the stop reason is anything but tool_use, and also
        // when tool_use came with no calls.
        if (reply.stopReason != QLatin1String("tool_use") || calls.isEmpty()) {
            sink(AskEvent::done());
            return;
        }

        // One step event per reply joins the notes of all its calls, for example "Searched for
        // “budget” · Read meeting notes".
        QStringList notes;
        for (const ToolUse& call : calls)
            notes.append(stepNote(call));
        sink(AskEvent::step(notes.join(QStringLiteral(" \u00B7 "))));

        // All results go into a single user turn, one block per call, in the order of the calls.
        JSONValue::Array results;
        for (const ToolUse& call : calls)
            results.push_back(toolResultBlock(call.id, runTool(call, sink)));
        history_.append(JSONValue::object(
            {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), std::move(results)}}));

        // Checked after the tools have run because `runTool` takes no token; a cancel that lands
        // during the tools throws their results away.
        if (token.isCancelled()) {
            rollBack(historyMark, citationMark);
            return;
        }
        if (requestCount + 1 >= maxSteps_) {
            rollBack(historyMark, citationMark);
            sink(AskEvent::failed(QStringLiteral("Stopped after %1 lookups without a final answer.").arg(maxSteps_)));
            return;
        }
    }
}

QString AskAgent::stepNote(const ToolUse& call)
{
    // A note is one line under the question: whatever Claude wrote as the
    // query, only its start is shown.
    const auto clipped = [](const QString& text) {
        // Cuts by graphemes, so a multi-unit character is never split. The ellipsis is added only
        // when something was dropped: a 130-grapheme query shows its first 120 followed by "…".
        const QString kept = Graphemes::leading(text, stepNoteTextLimit);
        return kept.size() == text.size() ? text : kept + QStringLiteral("\u2026");
    };
    // A search call without a query still gets a note, showing empty quotes.
    if (call.name == kSearchLibrary)
        return QStringLiteral("Searched for ") +
               quoted(clipped(call.input.stringMember(QStringLiteral("query")).value_or(QString())));
    if (call.name == kFindFiles) {
        const std::optional<QString> query = call.input.stringMember(QStringLiteral("query"));
        // A find_files call without a query reads "Listed files".
        return QStringLiteral("Listed ") + (query ? clipped(*query) : QStringLiteral("files"));
    }
    if (call.name == kGetMeeting)
        return QStringLiteral("Read meeting notes");
    // For any other tool name, the note is the clipped name itself.
    return clipped(call.name);
}

AskAgent::ToolResult AskAgent::runTool(const ToolUse& call, const AskEventSink& sink)
{
    // Malformed input is answered before dispatch, so the handlers can rely on an object. An error
    // result asks Claude to retry, while the question goes on.
    if (!call.isValid || !call.input.isObject())
        return {QStringLiteral("The tool input wasn't valid JSON. Call the tool again with a JSON object."), true};
    try {
        if (call.name == kSearchLibrary)
            return searchLibrary(call.input, sink);
        if (call.name == kFindFiles)
            return findFiles(call.input, sink);
        if (call.name == kGetMeeting)
            return getMeeting(call.input, sink);
    } catch (...) {
        // An exception from a handler becomes an error result, so one failed lookup doesn't end
        // the question.
        return {QStringLiteral("The lookup failed: ") + failureText(std::current_exception()), true};
    }
    return {QStringLiteral("Unknown tool ") + call.name, true};
}

int AskAgent::cite(const Citation& citation, const AskEventSink& sink)
{
    // Identity is kind plus owner id, so a duplicate keeps its first number and its later title
    // and detail are ignored. A get_meeting citation (Note, meeting id) reuses the number of that
    // meeting's notes passage found by search, while its transcript, being another kind, has its
    // own number.
    for (qsizetype i = 0; i < citations_.size(); ++i) {
        if (citations_[i].kind == citation.kind && citations_[i].ownerID == citation.ownerID)
            return int(i + 1);
    }
    citations_.append(citation);
    // Numbers are 1-based positions in the list, which is why truncating the list in `rollBack`
    // frees the numbers after the mark.
    const int number = int(citations_.size());
    // The cited event is sent only on first registration, never for a reuse.
    sink(AskEvent::cited(number, citation));
    return number;
}

QString AskAgent::passageBlock(const RetrievedPassage& passage, const AskEventSink& sink)
{
    const Citation& citation = passage.citation;
    const int number = cite(citation, sink);
    QString label;
    switch (citation.kind) {
    case Citation::Kind::File:
        label = QStringLiteral("File");
        break;
    case Citation::Kind::Note:
        label = QStringLiteral("Meeting notes");
        break;
    case Citation::Kind::Transcript:
        label = QStringLiteral("Transcript");
        break;
    }
    // For example "[S3] Meeting notes: Weekly sync — <detail> (meeting_id: <id>)", then the
    // passage on the next line; the meeting id is what get_meeting expects.
    QString block = QStringLiteral("[S%1] ").arg(number) + label + QStringLiteral(": ") + citation.title +
                    QStringLiteral(" \u2014 ") + citation.detail;
    if (citation.kind != Citation::Kind::File)
        block += QStringLiteral(" (meeting_id: ") + citation.ownerID + QStringLiteral(")");
    return block + QLatin1Char('\n') + passage.text;
}

QString AskAgent::fileHitLine(const FileHit& hit, const AskEventSink& sink)
{
    const FileRecord& file = hit.file;
    const QString folder = folderText(file.path);
    // The file's numeric id, as a decimal string, is the owner id, so the same file found again
    // keeps its number.
    const int number = cite(Citation{Citation::Kind::File, QString::number(file.id), file.name, folder, QString()}, sink);
    QString line = QStringLiteral("[S%1] ").arg(number) + file.name + QStringLiteral(" \u2014 ") + folder +
                   QStringLiteral(" \u2014 ") + FileKinds::displayName(file.kind) + QStringLiteral(", ") +
                   Formatters::fileSize(file.size);
    // Dates and source are appended only when present, and dates only when valid, so the line
    // grows only with what is known.
    if (file.modified && file.modified->isValid())
        line += QStringLiteral(", modified ") + DateTexts::abbreviatedDate(*file.modified);
    if (file.added && file.added->isValid())
        line += QStringLiteral(", added ") + DateTexts::abbreviatedDate(*file.added);
    if (file.sourceID)
        line += QStringLiteral(", from ") + sourceTitle(*file.sourceID);
    return line;
}

AskAgent::ToolResult AskAgent::searchLibrary(const JSONValue& input, const AskEventSink& sink)
{
    const std::optional<QString> query = input.stringMember(QStringLiteral("query"));
    // An empty query is an error, and so is a missing one.
    if (!query || query->isEmpty())
        return {kQueryRequired, true};
    QSet<Citation::Kind> kinds{Citation::Kind::File, Citation::Kind::Note, Citation::Kind::Transcript};
    const std::optional<QString> scope = input.stringMember(QStringLiteral("scope"));
    // A missing scope, or any value other than these two, searches files, notes and transcripts
    // together.
    if (scope == QLatin1String("files"))
        kinds = {Citation::Kind::File};
    else if (scope == QLatin1String("meetings"))
        kinds = {Citation::Kind::Note, Citation::Kind::Transcript};
    const QList<RetrievedPassage> passages = retriever_.retrieve(*query, kinds, std::nullopt, passageLimit);
    if (passages.isEmpty())
        return {QStringLiteral("No matches for ") + quoted(*query) + QStringLiteral("."), false};
    QStringList blocks;
    for (const RetrievedPassage& passage : passages)
        blocks.append(passageBlock(passage, sink));
    return {blocks.join(QStringLiteral("\n\n")), false};
}

AskAgent::ToolResult AskAgent::findFiles(const JSONValue& input, const AskEventSink& sink)
{
    const std::optional<QString> query = input.stringMember(QStringLiteral("query"));
    // Only a missing query is refused here; an empty string is still parsed and searched.
    if (!query)
        return {kQueryRequired, true};
    // Parsed against the agent's clock, so relative phrases such as "yesterday" follow the same
    // "now" as the system text.
    const SearchQuery parsed = LocalQueryParser(clock_(), SearchCalendar::current()).parse(*query);
    const QList<FileHit> hits = search_.search(parsed, fileLimit);
    if (hits.isEmpty())
        return {QStringLiteral("No files match ") + quoted(*query) + QStringLiteral("."), false};
    QStringList lines;
    for (const FileHit& hit : hits)
        lines.append(fileHitLine(hit, sink));
    return {lines.join(QLatin1Char('\n')), false};
}

AskAgent::ToolResult AskAgent::getMeeting(const JSONValue& input, const AskEventSink& sink)
{
    const std::optional<QString> id = input.stringMember(QStringLiteral("meeting_id"));
    // A missing id and an unknown id give the same error.
    if (!id)
        return {kNoMeeting, true};
    const std::optional<Meeting> meeting = meetings_.meeting(*id);
    if (!meeting)
        return {kNoMeeting, true};
    const QString title = meeting->title.isEmpty() ? kUntitled : meeting->title;
    const int number = cite(
        Citation{Citation::Kind::Note, meeting->id, title, abbreviatedDateShortTime(meeting->started), QString()}, sink);
    // Enhanced notes take the place of the user's own notes when they exist.
    const QString notes = meeting->enhanced ? meeting->enhanced->markdown(meeting->started) : meeting->userNotes;
    QString transcript = TranscriptSegment::transcriptText(meetings_.segments(meeting->id));
    // The code-unit size is checked first because a string can't hold more graphemes than code
    // units, so a transcript of at most 40000 units is never counted.
    if (transcript.size() > transcriptLimit && Graphemes::count(transcript) > transcriptLimit)
        transcript = Graphemes::leading(transcript, transcriptLimit) +
                     QStringLiteral("\n[transcript continues; ask about a specific topic]");
    // Empty notes or an empty transcript are shown as "(none)" rather than left blank.
    const QString none = QStringLiteral("(none)");
    return {QStringLiteral("[S%1] ").arg(number) + title + QStringLiteral("\n\nNotes:\n") +
                (notes.isEmpty() ? none : notes) + QStringLiteral("\n\nTranscript:\n") +
                (transcript.isEmpty() ? none : transcript),
            false};
}
