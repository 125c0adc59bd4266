// Scripted chats against the loopback Messages API: the request each step
// sends, the loop of tool calls, source numbers across questions, the stop
// after eight requests, and how every kind of failure leaves the
// conversation as it was before the question.
#include "AskScripts.h"
#include "support/NotesFixture.h"

#include "ask/AskAgent.h"
#include "search/SearchEngine.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace AskScripts;
using Reply = FakeMessagesServer::Reply;

namespace {
// Parses the raw body that the fake server recorded for one request, so tests can compare JSON
// structures instead of bytes.
JSONValue bodyOf(const FakeMessagesServer::Request& request)
{
    return JSONValue::parse(request.body);
}

// Event kinds in order, so a whole sequence can be compared in one check.
QList<AskEvent::Kind> kinds(const QList<AskEvent>& events)
{
    QList<AskEvent::Kind> list;
    for (const AskEvent& event : events)
        list.append(event.kind);
    return list;
}

// Streamed answer text arrives as several Draft events, and this joins them back into the text
// shown so far.
QString draftText(const QList<AskEvent>& events)
{
    QString text;
    for (const AskEvent& event : events) {
        if (event.kind == AskEvent::Kind::Draft)
            text += event.text;
    }
    return text;
}

// Numbers from Citation events in order. A source is announced only when it first gets a number,
// so a repeated source adds nothing.
QList<int> citationNumbers(const QList<AskEvent>& events)
{
    QList<int> numbers;
    for (const AskEvent& event : events) {
        if (event.kind == AskEvent::Kind::Citation)
            numbers.append(event.number);
    }
    return numbers;
}

// The tool definitions exactly as Claude is to read them.
const char* kToolsJSON = R"([
 {"name": "search_library",
  "description": "Full-text search over the person's indexed files (including OCR text from images and scanned PDFs), meeting notes and meeting transcripts. Returns short excerpts, each with a citation id like S4. Use words that would literally appear in the text.",
  "eager_input_streaming": true,
  "input_schema": {"type": "object", "properties": {"query": {"type": "string", "description": "Words or a short phrase to look for"}, "scope": {"type": "string", "enum": ["all", "files", "meetings"]}}, "required": ["query", "scope"]}},
 {"name": "find_files",
  "description": "Lists files by metadata without reading their contents. Understands plain English such as 'pdfs from last week', 'screenshots from yesterday', 'videos over 1 GB' or 'files downloaded from gmail'. Use it for what files exist, when something was downloaded, or how large things are.",
  "eager_input_streaming": true,
  "input_schema": {"type": "object", "properties": {"query": {"type": "string"}}, "required": ["query"]}},
 {"name": "get_meeting",
  "description": "Returns the notes and transcript of one meeting, by the meeting_id shown in search results.",
  "eager_input_streaming": true,
  "input_schema": {"type": "object", "properties": {"meeting_id": {"type": "string"}}, "required": ["meeting_id"]}}
])";
} // namespace

// The agent gets the client, a callable for the model name, the seeded library's retriever and
// meetings, and a search engine over its index. The agent is declared last because it uses every
// member above it. The callable and the clock read the fixture's model and now fields through
// this, so a test can change them between questions.
class AskAgentTest : public ::testing::Test {
protected:
    AskAgentTest()
        : client(claude.client()),
          agent(client, [this] { return model; }, lib.retriever(), engine, lib.meetings)
    {
        // A fixed clock makes the date in the system prompt predictable, so it can be compared
        // with systemPrompt(now).
        agent.setClock([this] { return now; });
    }

    // run is synchronous: every event is delivered into the list before ask returns. A default
    // token is never cancelled.
    QList<AskEvent> ask(const QString& question, const CancellationToken& token = {})
    {
        QList<AskEvent> events;
        agent.run(question, [&events](const AskEvent& event) { events.append(event); }, token);
        return events;
    }

    SeededLibrary lib;
    SearchEngine engine{lib.index};
    ClaudeLoopback claude;
    ClaudeClient client;
    QString model = QStringLiteral("claude-opus-5");
    QDateTime now = noonUTC(2026, 12, 13);
    AskAgent agent;
};

TEST_F(AskAgentTest, SendsTheConversationWithTheToolsAndTheirResults)
{
    claude.server.enqueue(toolReply({{QStringLiteral("search_library"), R"({"query":"lease","scope":"files"})",
                                      QStringLiteral("toolu_a")},
                                     {QStringLiteral("get_meeting"), R"({"meeting_id":"nope"})", QStringLiteral("toolu_b")}},
                                    QStringLiteral("Let me look.")));
    claude.server.enqueue(textReply({QStringLiteral("Your lease ends on "), QStringLiteral("31 March 2027 [S1].")}));

    const QList<AskEvent> events = ask(QStringLiteral("When does my lease end?"));
    // The first reply's lead-in text is one Draft. Its two tool calls are summarised in a single
    // Step, joined by a middle dot. Only the lease search finds a source, so there is one
    // Citation, numbered 1. The final answer streams as two Drafts, then Done.
    EXPECT_EQ(kinds(events), (QList<AskEvent::Kind>{AskEvent::Kind::Draft, AskEvent::Kind::Step, AskEvent::Kind::Citation,
                                                     AskEvent::Kind::Draft, AskEvent::Kind::Draft, AskEvent::Kind::Done}));
    EXPECT_EQ(events[1].text, QStringLiteral("Searched for \u201Clease\u201D \u00B7 Read meeting notes"));
    EXPECT_EQ(events[2].number, 1);
    EXPECT_EQ(events[2].citation.title, QStringLiteral("lease-agreement.pdf"));

    const QList<FakeMessagesServer::Request> requests = claude.server.requests();
    ASSERT_EQ(requests.size(), 2);
    // The first request carries the model from the callable, a 16000-token limit, streaming, the
    // exact tool list and medium effort. The system text is sent as an array whose first block has
    // cache_control set. The messages hold only the question, and no output_format or thinking
    // field is sent.
    const JSONValue first = bodyOf(requests[0]);
    EXPECT_EQ(*first.member(QStringLiteral("model")), JSONValue("claude-opus-5"));
    EXPECT_EQ(*first.member(QStringLiteral("max_tokens")), JSONValue(16000));
    EXPECT_EQ(*first.member(QStringLiteral("stream")), JSONValue(true));
    EXPECT_EQ(*first.member(QStringLiteral("tools")), JSONValue::parse(QByteArray(kToolsJSON)));
    EXPECT_EQ(first.member(QStringLiteral("output_config"))->stringMember(QStringLiteral("effort")),
              QStringLiteral("medium"));
    const JSONValue& system = *first.member(QStringLiteral("system"));
    ASSERT_TRUE(system.isArray());
    const JSONValue& systemBlock = system.arrayValue()->at(0);
    EXPECT_EQ(systemBlock.stringMember(QStringLiteral("text")), AskAgent::systemPrompt(now));
    EXPECT_NE(systemBlock.member(QStringLiteral("cache_control")), nullptr);
    EXPECT_EQ(*first.member(QStringLiteral("messages")),
              JSONValue::parse(QByteArray(R"([{"role":"user","content":"When does my lease end?"}])")));
    EXPECT_EQ(first.member(QStringLiteral("output_format")), nullptr);
    EXPECT_EQ(first.member(QStringLiteral("thinking")), nullptr);

    // The second request replays the assistant turn: its text and tool_use blocks in reply order,
    // with the inputs as parsed JSON. It then adds one user turn with a tool_result per call, in
    // the same order. The unknown meeting id comes back as a result with is_error true, not as a
    // failed question.
    const JSONValue second = bodyOf(requests[1]);
    const JSONValue::Array& messages = *second.member(QStringLiteral("messages"))->arrayValue();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], JSONValue::parse(QByteArray(R"({"role":"assistant","content":[
        {"type":"text","text":"Let me look."},
        {"type":"tool_use","id":"toolu_a","name":"search_library","input":{"query":"lease","scope":"files"}},
        {"type":"tool_use","id":"toolu_b","name":"get_meeting","input":{"meeting_id":"nope"}}]})")));
    // Each search hit is sent to the model as "[S<n>] File: <title> — <folder> · <date>", then a
    // newline and the excerpt. The model is expected to cite that [S<n>] id.
    const QString leaseBlock =
        QStringLiteral("[S1] File: lease-agreement.pdf \u2014 ~/Documents/Housing \u00B7 Dec 13, 2026\nThe lease on the "
                       "flat at 4 Elm Row ends on 31 March 2027. The monthly rent is 1,450 and the deposit is 2,900.");
    EXPECT_EQ(messages[2],
              JSONValue::object(
                  {{QStringLiteral("role"), QStringLiteral("user")},
                   {QStringLiteral("content"),
                    JSONValue::array({JSONValue::object({{QStringLiteral("type"), QStringLiteral("tool_result")},
                                                         {QStringLiteral("tool_use_id"), QStringLiteral("toolu_a")},
                                                         {QStringLiteral("content"), leaseBlock},
                                                         {QStringLiteral("is_error"), false}}),
                                      JSONValue::object({{QStringLiteral("type"), QStringLiteral("tool_result")},
                                                         {QStringLiteral("tool_use_id"), QStringLiteral("toolu_b")},
                                                         {QStringLiteral("content"),
                                                          QStringLiteral("No meeting with that id.")},
                                                         {QStringLiteral("is_error"), true}})})}}));
    // The history holds four entries after the question: the question, the tool-use turn, the tool
    // results, and the final answer. The two streamed chunks are stored as one text block.
    EXPECT_EQ(agent.history().size(), 4);
    EXPECT_EQ(agent.history().last(),
              JSONValue::parse(QByteArray(
                  R"({"role":"assistant","content":[{"type":"text","text":"Your lease ends on 31 March 2027 [S1]."}]})")));
}

TEST_F(AskAgentTest, ToolCallsClaudeGetsWrongComeBackAsErrors)
{
    // Three bad calls in one reply: input that is not JSON, a JSON array where an object is
    // needed, and a tool name the agent does not have. The run does not stop. Each call gets an
    // error result, and the second reply ends the question normally.
    claude.server.enqueue({toolReply({{QStringLiteral("search_library"), QStringLiteral("not json"), QStringLiteral("toolu_x")},
                                      {QStringLiteral("find_files"), QStringLiteral("[1,2]"), QStringLiteral("toolu_y")},
                                      {QStringLiteral("rm_rf"), R"({"path":"/"})", QStringLiteral("toolu_z")}}),
                           textReply({QStringLiteral("Sorry.")})});
    const QList<AskEvent> events = ask(QStringLiteral("break it"));
    EXPECT_EQ(events.last(), AskEvent::done());
    // The step summary still names each call. A search whose input could not be read shows empty
    // quotes, and an unknown tool is shown by its raw name.
    EXPECT_EQ(events[0], AskEvent::step(QStringLiteral("Searched for \u201C\u201D \u00B7 Listed files \u00B7 rm_rf")));
    // The last message of the final request is the user turn carrying the three tool results.
    const JSONValue results =
        bodyOf(claude.server.requests().last()).member(QStringLiteral("messages"))->arrayValue()->back();
    const QString invalid = QStringLiteral("The tool input wasn't valid JSON. Call the tool again with a JSON object.");
    QStringList texts;
    for (const JSONValue& block : *results.member(QStringLiteral("content"))->arrayValue()) {
        EXPECT_EQ(*block.member(QStringLiteral("is_error")), JSONValue(true));
        texts.append(*block.stringMember(QStringLiteral("content")));
    }
    EXPECT_EQ(texts, (QStringList{invalid, invalid, QStringLiteral("Unknown tool rm_rf")}));
}

TEST_F(AskAgentTest, TheSystemTextAndModelStayForTheWholeChat)
{
    // The prompt puts the clock's date, with its weekday, into fixed instructions. The three
    // questions below show when that text and the model are fixed.
    EXPECT_EQ(AskAgent::systemPrompt(noonUTC(2026, 12, 13)),
              QStringLiteral(
                  "You are Ondrel, an assistant on the person's computer. You answer questions using their own files, "
                  "meeting notes and meeting transcripts, which you reach through the tools. Today is Sunday, "
                  "December 13, 2026.\n\n- Look things up before answering anything about their documents, meetings "
                  "or files. If a search comes back thin, try other words: synonyms, provider or company names, "
                  "likely file names.\n- Cite every fact that comes from a tool result inline with its id in square "
                  "brackets, like [S2]. Only cite ids you were given.\n- If you can't find it, say so in one sentence "
                  "and suggest what they could search for.\n- Don't narrate your searches; the app already shows "
                  "them. Answer directly and briefly, and use a short list only when it genuinely helps."));

    claude.server.enqueue({textReply({QStringLiteral("One.")}), textReply({QStringLiteral("Two.")}),
                           textReply({QStringLiteral("Three.")})});
    ask(QStringLiteral("first"));
    now = noonUTC(2026, 12, 14);
    model = QStringLiteral("claude-other");
    // The second question stays in the same conversation, so it keeps the first question's system
    // text and model even though now and model have changed. Its request holds three messages: the
    // first question, the answer One., and the new question.
    ask(QStringLiteral("second"));
    // After the reset, the third request is built from the current clock and model and carries
    // only its own question.
    agent.resetConversation();
    ask(QStringLiteral("third"));

    const QList<FakeMessagesServer::Request> requests = claude.server.requests();
    ASSERT_EQ(requests.size(), 3);
    auto systemOf = [](const FakeMessagesServer::Request& request) {
        return bodyOf(request).member(QStringLiteral("system"))->arrayValue()->at(0).stringMember(QStringLiteral("text"));
    };
    auto modelOf = [](const FakeMessagesServer::Request& request) {
        return bodyOf(request).stringMember(QStringLiteral("model"));
    };
    EXPECT_EQ(systemOf(requests[1]), AskAgent::systemPrompt(noonUTC(2026, 12, 13)));
    EXPECT_EQ(modelOf(requests[1]), QStringLiteral("claude-opus-5"));
    EXPECT_EQ(bodyOf(requests[1]).member(QStringLiteral("messages"))->size(), 3u);
    EXPECT_EQ(systemOf(requests[2]), AskAgent::systemPrompt(noonUTC(2026, 12, 14)));
    EXPECT_EQ(modelOf(requests[2]), QStringLiteral("claude-other"));
    EXPECT_EQ(bodyOf(requests[2]).member(QStringLiteral("messages"))->size(), 1u);
}

TEST_F(AskAgentTest, SourceNumbersStayAcrossQuestionsAndComeBackAfterAFailure)
{
    // Replies are consumed in order across four questions. Each successful question here takes one
    // tool round and one answer.
    claude.server.enqueue({toolReply({search(QStringLiteral("lease"))}), textReply({QStringLiteral("March [S1].")}),
                           // A file found again by another tool keeps its number, unannounced.
                           toolReply({{QStringLiteral("find_files"), R"({"query":"lease agreement"})", QString()}}),
                           textReply({QStringLiteral("Same file [S1].")}),
                           // A question that numbers sources and then fails gives the numbers back.
                           toolReply({search(QStringLiteral("kestrel"), QStringLiteral("meetings"))}),
                           Reply::error(400, "invalid_request_error", QStringLiteral("Bad request")),
                           toolReply({search(QStringLiteral("electricity"))}),
                           textReply({QStringLiteral("28.4p [S2].")})});

    EXPECT_EQ(citationNumbers(ask(QStringLiteral("lease?"))), (QList<int>{1}));
    const QList<AskEvent> second = ask(QStringLiteral("which file?"));
    EXPECT_TRUE(citationNumbers(second).isEmpty());
    // Request 3, counting from 0, is the second question's follow-up. Its tool result lists the
    // file found by find_files under its existing number S1, in the metadata-listing format rather
    // than the search-excerpt format.
    const JSONValue listed = bodyOf(claude.server.requests()[3]).member(QStringLiteral("messages"))->arrayValue()->back();
    EXPECT_TRUE(listed.member(QStringLiteral("content"))
                    ->arrayValue()
                    ->at(0)
                    .stringMember(QStringLiteral("content"))
                    ->startsWith(QStringLiteral("[S1] lease-agreement.pdf \u2014 ~/Documents/Housing \u2014 Document, ")));
    // The history holds two completed questions of four entries each.
    EXPECT_EQ(agent.history().size(), 8);

    const QList<AskEvent> failed = ask(QStringLiteral("kestrel?"));
    // The failed question announced three new sources, numbered on from 1. After the 400 error,
    // both the history and the numbered sources go back to their state before the question.
    EXPECT_EQ(citationNumbers(failed), (QList<int>{2, 3, 4}));
    EXPECT_EQ(failed.last(), AskEvent::failed(QStringLiteral("Claude error 400: Bad request")));
    EXPECT_EQ(agent.history().size(), 8);
    EXPECT_EQ(agent.citations().size(), 1);

    const QList<AskEvent> third = ask(QStringLiteral("electricity?"));
    // Because the failed question's numbers were released, the next new source is numbered 2
    // again.
    EXPECT_EQ(citationNumbers(third), (QList<int>{2}));
    EXPECT_EQ(agent.citations().at(1).title, QStringLiteral("electricity-plan.pdf"));
    EXPECT_EQ(third.last().kind, AskEvent::Kind::Done);
}

TEST_F(AskAgentTest, StopsAfterEightRequestsOnceTheEighthRepliesToolsHaveRun)
{
    claude.server.enqueue({toolReply({search(QStringLiteral("lease"))}), textReply({QStringLiteral("ok")})});
    ask(QStringLiteral("warm up"));
    // The warm-up question ended after one tool round and its answer.
    const qsizetype historyBefore = agent.history().size();
    const qsizetype citationsBefore = agent.citations().size();
    // The warm-up leaves four history entries and one numbered source. Everything after it is
    // measured against these counts.
    ASSERT_EQ(historyBefore, 4);

    const QStringList queries{QStringLiteral("zqa"), QStringLiteral("zqb"), QStringLiteral("zqc"),
                              QStringLiteral("zqd"), QStringLiteral("zqe"), QStringLiteral("zqf"),
                              QStringLiteral("zqg"), QStringLiteral("kestrel")};
    // Eight tool replies in a row, followed by a text reply the agent must never request, because
    // it stops after the eighth.
    for (const QString& query : queries)
        claude.server.enqueue(toolReply({search(query)}));
    claude.server.enqueue(textReply({QStringLiteral("never asked for")}));

    const QList<AskEvent> events = ask(QStringLiteral("loop forever"));
    // Two requests for the warm-up and eight for this question. The stop happens after the eighth
    // reply's tool has run, not by sending a ninth request.
    EXPECT_EQ(claude.server.requestCount(), 2 + 8);
    EXPECT_EQ(std::count(events.begin(), events.end(), AskEvent::step(QStringLiteral("Searched for \u201Ckestrel\u201D"))), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const AskEvent& e) { return e.kind == AskEvent::Kind::Step; }), 8);
    // The eighth reply's search ran and announced its sources before the stop.
    EXPECT_EQ(citationNumbers(events), (QList<int>{2, 3, 4, 5}));
    // The question fails and both the history and the sources roll back. The announced numbers 2
    // to 5 are therefore free again for the next question.
    EXPECT_EQ(events.last(), AskEvent::failed(QStringLiteral("Stopped after 8 lookups without a final answer.")));
    EXPECT_EQ(agent.history().size(), historyBefore);
    EXPECT_EQ(agent.citations().size(), citationsBefore);
    // The last request carried the seventh round's results.
    EXPECT_EQ(bodyOf(claude.server.requests().last()).member(QStringLiteral("messages"))->size(),
              std::size_t(historyBefore + 1 + 2 * 7));
}

TEST_F(AskAgentTest, EveryEndingOfAQuestion)
{
    using Kind = AskEvent::Kind;
    // An event stream that starts a message and one text block, sends one delta, and ends with no
    // stop event. The agent must treat it as incomplete.
    const QByteArray noFinalMessage =
        "event: message_start\ndata: " + FakeMessagesServer::messageStart() + "\n\n" +
        "event: content_block_start\ndata: " + FakeMessagesServer::textBlockStart(0) + "\n\n" +
        "event: content_block_delta\ndata: " + FakeMessagesServer::textDelta(0, QStringLiteral("Half")) + "\n\n";
    Reply cut = Reply::stream({noFinalMessage});
    // A stream with only a ping, so no message ever starts.
    Reply nothing = Reply::stream({"event: ping\ndata: " + FakeMessagesServer::ping() + "\n\n"});
    // Content of the wrong type, a delta for a block that never started, then a stop.
    Reply odd = Reply::events({FakeMessagesServer::messageStart(), R"({"type":"content_block_start","index":0,"content_block":["text"]})",
                               R"({"type":"content_block_delta","index":99999999999,)"
                               R"("delta":{"type":"text_delta","text":"hidden"}})",
                               FakeMessagesServer::messageDelta(QStringLiteral("end_turn"), 3),
                               FakeMessagesServer::messageStop()});
    // A case name, which is also sent as the question, the replies to queue, the event that must
    // come last, and how many history entries the question adds.
    struct Row {
        const char* name;
        QList<Reply> replies;
        AskEvent last;
        qsizetype historyGrowth;
    };
    // A completed question adds two entries, the question and the answer. A tool call under a stop
    // reason other than tool_use is not run, and a tool_use stop without a call just ends the
    // question. A refusal names its category only when the category is text. An answer that is
    // only whitespace after a tool round counts as empty. A 401 error gets its own message.
    const QList<Row> rows{
        {"end turn", {textReply({QStringLiteral("Done.")})}, AskEvent::done(), 2},
        {"tool_use without a call", {textReply({QStringLiteral("Hm.")}, QStringLiteral("tool_use"))}, AskEvent::done(), 2},
        {"a call under another stop reason",
         {toolReply({search(QStringLiteral("lease"))}, QString(), QStringLiteral("end_turn"))},
         AskEvent::done(),
         2},
        {"refusal with a category",
         {textReply({QStringLiteral("No.")}, QStringLiteral("refusal"), R"({"category":"cyber"})")},
         AskEvent::failed(QStringLiteral("Claude declined this request (cyber).")),
         0},
        {"refusal with a category that is not text",
         {textReply({QStringLiteral("No.")}, QStringLiteral("refusal"), R"({"category":7})")},
         AskEvent::failed(QStringLiteral("Claude declined this request.")),
         0},
        {"refusal without details",
         {textReply({QStringLiteral("No.")}, QStringLiteral("refusal"))},
         AskEvent::failed(QStringLiteral("Claude declined this request.")),
         0},
        {"cut off", {textReply({QStringLiteral("Long")}, QStringLiteral("max_tokens"))},
         AskEvent::failed(QStringLiteral("Claude's answer was cut off. Try a shorter request.")), 0},
        {"a stream cut before its final message", {cut},
         AskEvent::failed(ClaudeError::invalidResponse(QStringLiteral("stream ended before the message was complete"))
                              .errorDescription()),
         0},
        {"a stream without a message", {nothing},
         AskEvent::failed(ClaudeError::invalidResponse(QStringLiteral("stream ended without a message")).errorDescription()),
         0},
        {"an odd stream", {odd},
         AskEvent::failed(ClaudeError::invalidResponse(QStringLiteral("a content block of the reply has no type"))
                              .errorDescription()),
         0},
        {"a tool round, then an empty answer",
         {toolReply({search(QStringLiteral("lease"))}), textReply({QString(), QStringLiteral(" \n")})},
         AskEvent::failed(ClaudeError::invalidResponse(QStringLiteral("the answer was empty")).errorDescription()),
         0},
        {"a tool round, then the service fails",
         {toolReply({search(QStringLiteral("lease"))}),
          Reply::error(401, "authentication_error", QStringLiteral("invalid x-api-key"))},
         AskEvent::failed(QStringLiteral("Claude rejected the API key. Check it in Settings.")),
         0},
    };
    // Every case must end with exactly one Done or Failed event, placed last. A failure must leave
    // both the history and the numbered sources as they were before the question.
    for (const Row& row : rows) {
        const qsizetype before = agent.history().size();
        const qsizetype citations = agent.citations().size();
        claude.server.enqueue(row.replies);
        const QList<AskEvent> events = ask(QString::fromLatin1(row.name));
        ASSERT_FALSE(events.isEmpty()) << row.name;
        EXPECT_EQ(events.last(), row.last) << row.name;
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const AskEvent& e) { return e.kind == Kind::Done || e.kind == Kind::Failed; }),
                  1)
            << row.name;
        EXPECT_EQ(agent.history().size(), before + row.historyGrowth) << row.name;
        if (row.historyGrowth == 0) {
            EXPECT_EQ(agent.citations().size(), citations) << row.name;
        }
    }

    // Without a key every question fails at once and leaves the chat alone.
    claude.key.reset();
    const qsizetype before = agent.history().size();
    const QList<AskEvent> events = ask(QStringLiteral("anyone there?"));
    EXPECT_EQ(events, (QList<AskEvent>{AskEvent::failed(
                          QStringLiteral("Add your Claude API key in Settings to use AI features."))}));
    EXPECT_EQ(agent.history().size(), before);
}

TEST_F(AskAgentTest, CancellingMidStreamLeavesNoTraceAndNoEvent)
{
    using Server = FakeMessagesServer;
    // The third reply streams "Partial" and then keeps the connection open, so the question is
    // still mid-stream when the token is cancelled.
    Reply hanging = Reply::events({Server::messageStart(), Server::textBlockStart(0),
                                   Server::textDelta(0, QStringLiteral("Partial"))});
    hanging.holdOpen = std::chrono::seconds(60);
    claude.server.enqueue({toolReply({search(QStringLiteral("lease"))}), toolReply({search(QStringLiteral("kestrel"))}),
                           hanging});

    CancellationToken token;
    // The callback runs on the worker thread while the main thread polls the events, so both sides
    // take the mutex.
    std::mutex mutex;
    QList<AskEvent> events;
    std::thread run([&] {
        agent.run(
            QStringLiteral("cancel me"),
            [&](const AskEvent& event) {
                std::lock_guard lock(mutex);
                events.append(event);
            },
            token);
    });
    auto sawPartial = [&] {
        std::lock_guard lock(mutex);
        return draftText(events) == QStringLiteral("Partial");
    };
    const bool streaming = waitUntil(sawPartial, [&] { return claude.server.requestCount(); });
    token.cancel();
    run.join();
    // The ASSERT comes only after join. An early return while the thread is still joinable would
    // destroy a joinable std::thread and call std::terminate.
    ASSERT_TRUE(streaming);
    EXPECT_EQ(claude.server.requestCount(), 3);
    // Cancelling produces neither Done nor Failed. The two tool rounds' steps stay among the
    // events already delivered.
    EXPECT_EQ(kinds(events).count(AskEvent::Kind::Done) + kinds(events).count(AskEvent::Kind::Failed), 0);
    EXPECT_EQ(kinds(events).count(AskEvent::Kind::Step), 2);
    // This was the conversation's first question, so rolling back leaves the history and sources
    // empty while the conversation object still exists.
    EXPECT_TRUE(agent.history().isEmpty());
    EXPECT_TRUE(agent.citations().isEmpty());
    EXPECT_TRUE(agent.conversation().has_value());
}
