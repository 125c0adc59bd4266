/*
 * Drives ClaudeClient::stream and complete against the fixture's fake server, which plays back
 * event bodies, error statuses, dropped or cut connections and held-open replies. A stream is read
 * by calling next with a cancellation token until it returns no update. Each update is a text
 * delta, a thinking or tool-use notice, or the final Message, and a failure is thrown from next.
 * consume gathers both the updates and the thrown failure into an Outcome, so tests can check what
 * was delivered and how the stream ended. The tests cover event parsing, content assembly, which
 * failures are retried while opening and which end the stream, and cancellation at each stage.
 */
#include "ClaudeClientFixture.h"

#include "claude/ClaudeStream.h"
#include "support/Waiting.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <future>

using namespace std::chrono_literals;
using Reply = FakeMessagesServer::Reply;
using FMS = FakeMessagesServer;

namespace {

// Holds everything one stream produced: the updates in order and the exception that ended it, if
// any.
struct Outcome {
    QList<StreamUpdate> updates;
    std::exception_ptr failure;

    // Returns the first Message update. If there is none, a test failure is recorded and an empty
    // message comes back so the test can go on.
    ClaudeMessage message() const
    {
        for (const StreamUpdate& u : updates) {
            if (u.kind == StreamUpdate::Kind::Message)
                return u.message;
        }
        ADD_FAILURE() << "no message";
        return {};
    }
    // Rethrows the stored failure inside claudeErrorOf so tests can compare it as a ClaudeError.
    ClaudeError error() const
    {
        return claudeErrorOf([this] {
            if (failure)
                std::rethrow_exception(failure);
        });
    }
    bool cancelled() const
    {
        return endsCancelled([this] {
            if (failure)
                std::rethrow_exception(failure);
        });
    }
};

// Reads until next returns no update. Catching the exception keeps the updates delivered before
// it, which several tests check.
Outcome consume(ClaudeStream& stream, const CancellationToken& token = {})
{
    Outcome outcome;
    try {
        while (auto update = stream.next(token))
            outcome.updates.append(*update);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    return outcome;
}

// Reads the JSON's type member so the event line names the same type the data carries.
QByteArray typeOf(const QByteArray& event)
{
    return QJsonDocument::fromJson(event).object().value("type").toString().toUtf8();
}

// The events as one body with the given line end and "data:" spelling.
QByteArray eventBody(const QList<QByteArray>& events, const QByteArray& lineEnd, const QByteArray& dataPrefix = "data: ")
{
    // Each event becomes an event line, a data line and a blank line, each ended by lineEnd. With
    // "\r" and the default prefix, an event becomes "event: <type>\rdata: <json>\r\r".
    QByteArray body;
    for (const QByteArray& event : events)
        body += "event: " + typeOf(event) + lineEnd + dataPrefix + event + lineEnd + lineEnd;
    return body;
}

// For example, a 10-byte body with size 4 gives pieces of 4, 4 and 2 bytes. An empty body gives no
// chunks.
QList<QByteArray> chunksOf(const QByteArray& body, qsizetype size)
{
    QList<QByteArray> chunks;
    for (qsizetype i = 0; i < body.size(); i += size)
        chunks.append(body.mid(i, size));
    return chunks;
}

JSONValue json(const char* text)
{
    return JSONValue::parse(QByteArray(text));
}

} // namespace

class ClaudeStreamTest : public ClaudeClientFixture {
protected:
    // Queues the reply first, then opens a stream on the default request and reads it to the end.
    Outcome run(const Reply& reply, const MessageRequest& request = simpleRequest())
    {
        server.enqueue(reply);
        auto stream = client().stream(request);
        return consume(*stream);
    }
};

TEST_F(ClaudeStreamTest, LineEndsAndDataSpellingsFoldAlike)
{
    const QList<QByteArray> events = FMS::textReplyEvents({"Hel", "lo ", "world"});
    const QList<StreamUpdate> expectedDeltas{StreamUpdate::textDelta("Hel"), StreamUpdate::textDelta("lo "), StreamUpdate::textDelta("world")};

    // Each event also gets a comment line, id and retry fields, an event field with no space, data
    // padded with tabs and spaces, and two empty data lines. None of these may change the result.
    QByteArray spaced;
    for (const QByteArray& event : events)
        spaced += ": keep-alive\nid: 7\nretry: 3000\nevent:" + typeOf(event) + "\ndata:\t  " + event + "  \t\ndata:\ndata:   \n\n";
    // Every variant carries the same events, so each must give the same updates and message.
    const QList<std::pair<const char*, Reply>> variants{
        {"LF", Reply::events(events)},
        {"CRLF", Reply::stream({eventBody(events, "\r\n")})},
        {"CR", Reply::stream({eventBody(events, "\r")})},
        {"no space after data:", Reply::stream({eventBody(events, "\n", "data:")})},
        {"spaces, tabs, comments and empty data lines", Reply::stream({spaced})},
        {"CRLF one byte at a time", Reply::stream(chunksOf(eventBody(events, "\r\n"), 1))},
    };
    ClaudeMessage first;
    for (const auto& [name, reply] : variants) {
        const Outcome outcome = run(reply);
        ASSERT_FALSE(outcome.failure) << name << ": " << outcome.error().what();
        // Three text deltas plus the final Message update.
        ASSERT_EQ(outcome.updates.size(), 4) << name;
        EXPECT_EQ(outcome.updates.mid(0, 3), expectedDeltas) << name;
        const ClaudeMessage message = outcome.message();
        EXPECT_EQ(message.text(), "Hello world") << name;
        EXPECT_EQ(message.id, "msg_01");
        EXPECT_EQ(message.stopReason, QStringLiteral("end_turn"));
        EXPECT_EQ(message.usage, json(R"({"input_tokens":12,"output_tokens":15})"));
        // The first variant's message becomes the reference that every later variant must equal.
        if (first == ClaudeMessage())
            first = message;
        EXPECT_EQ(message, first) << name;
    }
    // One request per variant, because none of these bodies causes a retry.
    EXPECT_EQ(server.requestCount(), variants.size());
}

TEST_F(ClaudeStreamTest, ToolInputSplitInsideStringsEscapesAndUTF8)
{
    const QList<QByteArray> events{
        FMS::messageStart(),
        FMS::textBlockStart(0),
        FMS::textDelta(0, QString::fromUtf8("Looking for the naïve 😀 file")),
        FMS::contentBlockStop(0),
        FMS::toolUseBlockStart(1, "toolu_01", "search_library"),
        FMS::inputJSONDelta(1, ""),
        FMS::inputJSONDelta(1, "{\"query\": \"caf"),
        FMS::inputJSONDelta(1, QString::fromUtf8("é \\\"re")),
        FMS::inputJSONDelta(1, QString::fromUtf8("sumé\\\" \\")),
        FMS::inputJSONDelta(1, "\\ notes\\u00"),
        FMS::inputJSONDelta(1, "21\", \"limit\""),
        FMS::inputJSONDelta(1, ": 5}"),
        FMS::contentBlockStop(1),
        FMS::messageDelta("tool_use", 40),
        FMS::messageStop(),
    };
    // Seven-byte chunks cut through event lines, escapes and multi-byte characters.
    const Outcome outcome = run(Reply::stream(chunksOf(eventBody(events, "\n"), 7)));
    ASSERT_FALSE(outcome.failure) << outcome.error().what();
    // The updates are the text delta, one toolUse notice naming the tool, and the Message.
    // input_json_delta fragments produce no update of their own.
    ASSERT_EQ(outcome.updates.size(), 3);
    EXPECT_EQ(outcome.updates[0], StreamUpdate::textDelta(QString::fromUtf8("Looking for the naïve 😀 file")));
    EXPECT_EQ(outcome.updates[1], StreamUpdate::toolUse("search_library"));
    const ClaudeMessage message = outcome.message();
    EXPECT_EQ(message.stopReason, QStringLiteral("tool_use"));
    const QList<ToolUse> uses = message.toolUses();
    ASSERT_EQ(uses.size(), 1);
    EXPECT_EQ(uses[0].id, "toolu_01");
    EXPECT_TRUE(uses[0].isValid);
    EXPECT_EQ(uses[0].input, JSONValue::object({{"query", QString::fromUtf8("café \"resumé\" \\ notes!")}, {"limit", 5}}));
}

TEST_F(ClaudeStreamTest, ThinkingWithASignatureAndRedactedThinking)
{
    const QList<QByteArray> events{
        FMS::messageStart("msg_t", "claude-opus-5"),
        FMS::thinkingBlockStart(0),
        FMS::thinkingDelta(0, "The user wants "),
        FMS::thinkingDelta(0, "a lease."),
        FMS::signatureDelta(0, "EqQBCgIYAhIM"),
        FMS::signatureDelta(0, "1gbcDa9GJwZA"),
        FMS::contentBlockStop(0),
        FMS::redactedThinkingBlockStart(1, "EmwKAhgBEgy3va3pzix/LafPsn4aDFIT"),
        FMS::contentBlockStop(1),
        FMS::textBlockStart(2),
        FMS::textDelta(2, "Your lease is in Documents."),
        FMS::contentBlockStop(2),
        FMS::messageDelta("end_turn", 90),
        FMS::messageStop(),
    };
    const Outcome outcome = run(Reply::events(events));
    ASSERT_FALSE(outcome.failure) << outcome.error().what();
    // Each thinking or redacted_thinking block start gives one thinking() update. Thinking and
    // signature deltas give none.
    ASSERT_EQ(outcome.updates.size(), 4);
    EXPECT_EQ(outcome.updates[0], StreamUpdate::thinking());
    EXPECT_EQ(outcome.updates[1], StreamUpdate::thinking());
    EXPECT_EQ(outcome.updates[2], StreamUpdate::textDelta("Your lease is in Documents."));
    const ClaudeMessage message = outcome.message();
    ASSERT_EQ(message.content.size(), 3);
    // The thinking deltas are concatenated into the block's text, and the signature deltas into
    // its signature. The redacted block keeps its data as sent.
    EXPECT_EQ(message.content[0], json(R"({"type":"thinking","thinking":"The user wants a lease.","signature":"EqQBCgIYAhIM1gbcDa9GJwZA"})"));
    EXPECT_EQ(message.content[1], json(R"({"type":"redacted_thinking","data":"EmwKAhgBEgy3va3pzix/LafPsn4aDFIT"})"));
    EXPECT_EQ(message.text(), "Your lease is in Documents.");
    EXPECT_EQ(message.model, "claude-opus-5");
}

TEST_F(ClaudeStreamTest, UnknownEventsOddIndexesAndBrokenLinesAreSkipped)
{
    // The events that count are the block starts at 1.9 and 0, the index-1 text_delta, and the
    // final delta and stop. Everything else is ignored: the string index, the 1e300 index, the
    // delta to the never-started block 4, the unknown delta type, the unknown event, the data that
    // is not an object, the broken JSON line, the upper-case DATA field and the indented line.
    const QByteArray body =
        "data: " + FMS::messageStart() + "\n\n"
        "data: {\"type\":\"content_block_start\",\"index\":1.9,\"content_block\":{\"type\":\"text\",\"text\":\"B\"}}\n\n"
        "data: {\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"text\",\"text\":\"A\"}}\n\n"
        "data: {\"type\":\"content_block_delta\",\"index\":\"0\",\"delta\":{\"type\":\"text_delta\",\"text\":\"string index\"}}\n\n"
        "data: {\"type\":\"content_block_delta\",\"index\":1e300,\"delta\":{\"type\":\"text_delta\",\"text\":\"huge index\"}}\n\n"
        "data: {\"type\":\"content_block_delta\",\"index\":4,\"delta\":{\"type\":\"text_delta\",\"text\":\"never started\"}}\n\n"
        "data: {\"type\":\"content_block_delta\",\"index\":1,\"delta\":{\"type\":\"hologram_delta\",\"text\":\"?\"}}\n\n"
        "data: {\"type\":\"content_block_delta\",\"index\":1,\"delta\":{\"type\":\"text_delta\",\"text\":\"+\"}}\n\n"
        "event: future_event\ndata: {\"type\":\"future_event\",\"index\":0}\n\n"
        "data: [1,2,3]\n\ndata: 42\n\ndata: \"text\"\n\ndata: null\n\ndata: {}\n\n"
        "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_del\n\n"
        "DATA: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"upper case\"}}\n\n"
        " data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"indented\"}}\n\n"
        "data: " + FMS::messageDelta("end_turn", 3) + "\n\n"
        "data: " + FMS::messageStop();   // the last line has no line end
    const Outcome outcome = run(Reply::stream({body}));
    ASSERT_FALSE(outcome.failure) << outcome.error().what();
    // One text delta, "+", and the Message. Block starts carry their text without giving an
    // update.
    ASSERT_EQ(outcome.updates.size(), 2);
    EXPECT_EQ(outcome.updates[0], StreamUpdate::textDelta("+"));
    // The "+" sent to index 1 joined the block started at 1.9, and the blocks end up in index
    // order, so A comes before B.
    EXPECT_EQ(outcome.message().text(), "AB+");
}

TEST_F(ClaudeStreamTest, AnErrorEventEndsTheStreamWithoutARetry)
{
    const QList<QByteArray> events{FMS::messageStart(), FMS::textBlockStart(0), FMS::textDelta(0, "partial"),
                                   FMS::errorEvent("overloaded_error", "Overloaded"), FMS::textDelta(0, "never read")};
    const Outcome outcome = run(Reply::events(events));
    // The delta before the error is delivered, and the one after it is never read.
    EXPECT_EQ(outcome.updates, QList<StreamUpdate>{StreamUpdate::textDelta("partial")});
    const ClaudeError error = outcome.error();
    // The error event's type sets the status: overloaded_error becomes 529 here, and api_error
    // becomes 500 below.
    EXPECT_EQ(error, ClaudeError::http(529, QStringLiteral("overloaded_error"), "Overloaded"));
    EXPECT_EQ(error.errorDescription(), "Claude is overloaded right now. Try again shortly.");
    // An error after the stream has opened is not retried, so only one request went out.
    EXPECT_EQ(server.requestCount(), 1);

    server.enqueue(Reply::events({FMS::messageStart(), FMS::errorEvent("api_error", "Internal error")}));
    QStringList texts;
    const ClaudeError viaComplete = claudeErrorOf([&] { client().complete(simpleRequest(), [&](const QString& t) { texts << t; }); });
    EXPECT_EQ(viaComplete.errorDescription(), "Claude error 500: Internal error");
    // No text delta came before the error, so complete never called back.
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(ClaudeStreamTest, AReplyThatStopsEarlyIsNotAnAnswer)
{
    QList<QByteArray> noStop = FMS::textReplyEvents({"Half an ans"});
    // Removing the last event, message_stop, leaves a reply that stopped early.
    noStop.removeLast();
    const Outcome cut = run(Reply::events(noStop));
    EXPECT_EQ(cut.updates, QList<StreamUpdate>{StreamUpdate::textDelta("Half an ans")});
    EXPECT_EQ(cut.error(), ClaudeError::invalidResponse("stream ended before the message was complete"));

    // A body with no events, one with only pings, and one not in event form all end without a
    // message ever starting.
    EXPECT_EQ(run(Reply::stream({})).error(), ClaudeError::invalidResponse("stream ended without a message"));
    EXPECT_EQ(run(Reply::events({FMS::ping(), FMS::ping()})).error(), ClaudeError::invalidResponse("stream ended without a message"));
    EXPECT_EQ(run(Reply::stream({"<html>not events</html>"})).error(), ClaudeError::invalidResponse("stream ended without a message"));
    // None of these four replies was retried.
    EXPECT_EQ(server.requestCount(), 4);

    // A block that is no object with a type can be neither read nor sent
    // back: the whole reply is unusable, even once it says it is complete.
    for (const QByteArray& block : {QByteArray(R"("text")"), QByteArray(R"(["text"])"), QByteArray(R"({"type":5})"),
                                    QByteArray("{}")}) {
        // Each variant starts a valid text block, then a block whose content is not an object with
        // a string type, then a delta to an index too large to exist.
        const Outcome odd = run(Reply::events({FMS::messageStart(), FMS::textBlockStart(0, "Fine"),
                                               R"({"type":"content_block_start","index":1,"content_block":)" + block + "}",
                                               R"({"type":"content_block_delta","index":99999999999,)"
                                               R"("delta":{"type":"text_delta","text":"lost"}})",
                                               FMS::messageDelta("end_turn", 3), FMS::messageStop()}));
        EXPECT_EQ(odd.error(), ClaudeError::invalidResponse("a content block of the reply has no type")) << block.constData();
    }
}

TEST_F(ClaudeStreamTest, OpeningIsRetriedAndErrorBodiesAreNotEvents)
{
    for (int i = 0; i < 3; ++i)
        server.enqueue(Reply::error(529, "overloaded_error", "Overloaded"));
    auto stream = client().stream(simpleRequest());
    const Outcome overloaded = consume(*stream);
    EXPECT_TRUE(overloaded.updates.isEmpty());
    EXPECT_EQ(overloaded.error().errorDescription(), "Claude is overloaded right now. Try again shortly.");
    // Three attempts in total. retryWaits records the two back-off waits between them, the second
    // longer than the first.
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(retryWaits(), (QList<int>{1, 2}));

    // The 503 HTML reply is retried, so the next queued reply answers the same stream.
    server.enqueue(Reply::html(503, "<html>busy</html>"));
    const Outcome recovered = run(Reply::events(FMS::textReplyEvents({"fine"})));
    EXPECT_EQ(recovered.message().text(), "fine");
    // Five requests: three for the overloaded case and two here.
    EXPECT_EQ(server.requestCount(), 5);

    // An error body is read only up to its limit.
    Reply huge = Reply::stream(chunksOf("{\"error\":{\"message\":\"" + QByteArray(200000, 'x') + "\"}}", 8192));
    huge.status = 400;
    huge.contentType = "application/json";
    // The over-long body is not parsed, so the message falls back to the status text "Bad Request"
    // and no error type is set.
    EXPECT_EQ(run(huge).error(), ClaudeError::http(400, std::nullopt, "Bad Request"));
    EXPECT_EQ(run(Reply::error(400, "invalid_request_error", "bad")).error().errorDescription(), "Claude error 400: bad");
}

TEST_F(ClaudeStreamTest, DropsAndCutOffs)
{
    // Three dropped connections use every attempt and end as a network error.
    server.enqueue({Reply::drop(), Reply::drop(), Reply::drop()});
    auto dropped = client().stream(simpleRequest());
    EXPECT_EQ(consume(*dropped).error().kind(), ClaudeError::Kind::Network);
    EXPECT_EQ(server.requestCount(), 3);

    // One drop followed by a good reply: the retry succeeds, bringing the total to five requests.
    server.enqueue(Reply::drop());
    EXPECT_EQ(run(Reply::events(FMS::textReplyEvents({"after a drop"}))).message().text(), "after a drop");
    EXPECT_EQ(server.requestCount(), 5);

    // Cut in the middle of an event: what arrived stays delivered, and there is no retry.
    QByteArray body = eventBody({FMS::messageStart(), FMS::textBlockStart(0), FMS::textDelta(0, "so far")}, "\n");
    // The body ends inside an event's data line, and cutOff closes the connection at that point.
    body += "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"del";
    Reply cut = Reply::stream({body});
    cut.cutOff = true;
    const Outcome outcome = run(cut);
    EXPECT_EQ(outcome.updates, QList<StreamUpdate>{StreamUpdate::textDelta("so far")});
    EXPECT_EQ(outcome.error().kind(), ClaudeError::Kind::Network);
    // A cut after events have been delivered is not retried, so there is only one new request.
    EXPECT_EQ(server.requestCount(), 6);

    ClaudeClient::Options closed = options();
    // closedPort gives a loopback port where nothing listens, so the connection is refused.
    closed.baseURL = "http://127.0.0.1:" + QByteArray::number(closedPort());
    auto refused = client(closed).stream(simpleRequest());
    EXPECT_EQ(consume(*refused).error().errorDescription(), "Couldn't reach Claude: Couldn't connect to server");
}

TEST_F(ClaudeStreamTest, CancellationAtEveryStage)
{
    // Before the headers arrive.
    Reply late = Reply::events(FMS::textReplyEvents({"late"}));
    // The headers are held back for 30 seconds, so the stream is still waiting for them when it is
    // cancelled.
    late.delayHeaders = 30s;
    server.enqueue(late);
    auto waiting = client().stream(simpleRequest());
    ASSERT_TRUE(server.waitForRequests(1));
    // Cancelling the stream itself, rather than a token, must make the next read end cancelled.
    waiting->cancel();
    EXPECT_TRUE(consume(*waiting).cancelled());

    // Mid-stream, from the consumer's token: the transfer ends at once.
    Reply slow = Reply::events({FMS::messageStart(), FMS::textBlockStart(0), FMS::textDelta(0, "first")});
    slow.holdOpen = 30s;
    server.enqueue(slow);
    auto streaming = client().stream(simpleRequest());
    CancellationToken token;
    // Runs on another thread so waitForResult can limit how long the cancel takes, instead of
    // blocking for the 30-second hold.
    auto consumer = std::async(std::launch::async, [&] {
        Outcome o;
        try {
            while (auto update = streaming->next(token)) {
                o.updates.append(*update);
                // Cancels right after the first update, while the server still holds the
                // connection open.
                token.cancel();
            }
        } catch (...) {
            o.failure = std::current_exception();
        }
        return o;
    });
    ASSERT_TRUE(waitForResult(consumer)) << "cancelling did not end the stream";
    const Outcome midStream = consumer.get();
    EXPECT_EQ(midStream.updates, QList<StreamUpdate>{StreamUpdate::textDelta("first")});
    EXPECT_TRUE(midStream.cancelled());

    // complete() cancelled from its text callback ends cancelled, never "stream ended without a message".
    Reply slowAgain = Reply::events({FMS::messageStart(), FMS::textBlockStart(0), FMS::textDelta(0, "a"), FMS::textDelta(0, "b")});
    slowAgain.holdOpen = 30s;
    server.enqueue(slowAgain);
    CancellationToken completing;
    QStringList texts;
    auto completion = std::async(std::launch::async, [&] {
        return endsCancelled([&] {
            client().complete(simpleRequest(), [&](const QString& t) {
                texts << t;
                completing.cancel();
            }, completing);
        });
    });
    ASSERT_TRUE(waitForResult(completion));
    EXPECT_TRUE(completion.get());
    EXPECT_EQ(texts.first(), "a");

    // During the back-off wait before a second attempt to open.
    ClaudeClient::Options patient = options();
    // An hour-long back-off keeps the stream waiting after the 503, so the cancelled token is what
    // must end it.
    patient.retryDelay = [](int) { return std::chrono::milliseconds(std::chrono::hours(1)); };
    server.enqueue(Reply::error(503, "api_error", "busy"));
    const qsizetype before = server.requestCount();
    auto backingOff = client(patient).stream(simpleRequest());
    ASSERT_TRUE(server.waitForRequests(before + 1));
    CancellationToken stop;
    // The token is cancelled before the first read. That read must still end cancelled and send no
    // second request.
    stop.cancel();
    EXPECT_TRUE(consume(*backingOff, stop).cancelled());
    EXPECT_EQ(server.requestCount(), before + 1);

    // Dropping a stream mid-transfer returns promptly.
    Reply endless = Reply::events({FMS::messageStart()});
    endless.holdOpen = 30s;
    server.enqueue(endless);
    // The stream is destroyed when the lambda returns, while the server holds the connection open.
    // waitForResult fails if destroying it blocks.
    auto dropped = std::async(std::launch::async, [&] {
        auto stream = client().stream(simpleRequest());
        server.waitForRequests(before + 2);
    });
    ASSERT_TRUE(waitForResult(dropped));
}

TEST_F(ClaudeStreamTest, ACancelWakesTheConsumerWaitingForTheNextUpdate)
{
    // The service sends the first words and then nothing for an hour: only
    // the cancel itself can end the consumer's wait.
    Reply quiet = Reply::events({FMS::messageStart(), FMS::textBlockStart(0), FMS::textDelta(0, "first")});
    quiet.holdOpen = std::chrono::hours(1);
    server.enqueue(quiet);
    ClaudeClient::Options patient = options();
    // The stream timeout is raised to an hour as well, so no timeout can end the wait before the
    // cancel does.
    patient.streamTimeout = std::chrono::hours(1);
    auto streaming = client(patient).stream(simpleRequest());
    CancellationToken token;
    // Atomic because the consumer thread increments it while this thread polls it.
    std::atomic_int received{0};
    auto consumer = std::async(std::launch::async, [&] {
        Outcome o;
        try {
            while (auto update = streaming->next(token)) {
                o.updates.append(*update);
                ++received;
            }
        } catch (...) {
            o.failure = std::current_exception();
        }
        return o;
    });
    ASSERT_TRUE(waitUntil([&] { return received.load() == 1; }));
    token.cancel();
    const bool ended = waitForResult(consumer);
    // A future from std::async blocks in its destructor until its task ends, so the test would
    // hang here without this cancel.
    if (!ended)
        streaming->cancel(); // lets the consumer go, so the failure is told rather than hung on
    ASSERT_TRUE(ended) << "the cancel did not wake the consumer";
    const Outcome outcome = consumer.get();
    EXPECT_EQ(outcome.updates, QList<StreamUpdate>{StreamUpdate::textDelta("first")});
    EXPECT_TRUE(outcome.cancelled());
}

TEST_F(ClaudeStreamTest, CompleteHandsOverEveryTextDelta)
{
    // The empty delta between "One, " and "two, " is not handed to the callback.
    server.enqueue(Reply::events(FMS::textReplyEvents({"One, ", "", "two, ", "three."}, "max_tokens")));
    QStringList texts;
    const ClaudeMessage message = client().complete(simpleRequest(), [&](const QString& t) { texts << t; });
    EXPECT_EQ(texts, (QStringList{"One, ", "two, ", "three."}));
    // Joined together, the callback texts equal the final message's text.
    EXPECT_EQ(texts.join(QString()), message.text());
    EXPECT_EQ(message.stopReason, QStringLiteral("max_tokens"));

    server.enqueue(Reply::events(FMS::textReplyEvents({"quiet"})));
    // complete also works with no callback.
    EXPECT_EQ(client().complete(simpleRequest()).text(), "quiet");
    // complete sends the request in its streamed form, the same body as json(true).
    EXPECT_EQ(server.requests().last().body, simpleRequest().json(true).jsonData());
}
