#include "ClaudeClientFixture.h"
#include "support/Waiting.h"

#include <QStringList>

#include <future>
#include <limits>

using namespace std::chrono_literals;
using Reply = FakeMessagesServer::Reply;

namespace {

JSONValue json(const char* text)
{
    return JSONValue::parse(QByteArray(text));
}

JSONValue searchTool()
{
    return json(R"({"name":"search_library","description":"Search files/notes","input_schema":{"type":"object","properties":{"query":{"type":"string"}},"required":["query"]}})");
}

struct Anything {
    static constexpr const char* typeName = "Anything";
    static Anything fromJSON(const JSONReader&) { return {}; }
};

struct WireCase {
    const char* name;
    MessageRequest request;
    bool streamed;
    QByteArray body;
    QByteArray beta; // null: no "anthropic-beta" header
};

QList<WireCase> wireCases()
{
    QList<WireCase> cases;
    {
        MessageRequest r;
        r.model = "claude-haiku-5-5";
        r.maxTokens = 1024;
        r.messages = {ClaudeClient::userMessage(QString::fromUtf8("pdfs from last week / café"))};
        cases.append({"minimal", r, false,
                      QString::fromUtf8(R"({"max_tokens":1024,"messages":[{"content":"pdfs from last week / café","role":"user"}],"model":"claude-haiku-5-5"})").toUtf8(),
                      {}});
    }
    {
        MessageRequest r;
        r.model = "claude-opus-5";
        r.maxTokens = 16000;
        r.system = "You answer from the user's files.";
        r.cacheSystemPrompt = true;
        r.messages = {ClaudeClient::userMessage("Where is my lease?")};
        r.tools = {searchTool()};
        r.effort = "medium";
        r.thinkingDisplay = "summarized";
        cases.append({"tools, cached system, effort, thinking on the smart model", r, true,
                      R"({"fallbacks":"default","max_tokens":16000,"messages":[{"content":"Where is my lease?","role":"user"}],"model":"claude-opus-5",)"
                      R"("output_config":{"effort":"medium"},"stream":true,"system":[{"cache_control":{"type":"ephemeral"},"text":"You answer from the user's files.","type":"text"}],)"
                      R"("thinking":{"display":"summarized","type":"adaptive"},)"
                      R"("tools":[{"description":"Search files/notes","input_schema":{"properties":{"query":{"type":"string"}},"required":["query"],"type":"object"},"name":"search_library"}]})",
                      "server-side-fallback-2026-07-01"});
    }
    {
        MessageRequest r;
        r.model = "claude-sonnet-5";
        r.maxTokens = 800;
        r.system = "Plan the search.";
        r.messages = {ClaudeClient::userMessage("x")};
        r.outputSchema = json(R"({"type":"object","properties":{"keywords":{"type":"array","items":{"type":"string"}}},"additionalProperties":false})");
        cases.append({"output schema only, plain system text", r, false,
                      R"({"max_tokens":800,"messages":[{"content":"x","role":"user"}],"model":"claude-sonnet-5",)"
                      R"("output_config":{"format":{"schema":{"additionalProperties":false,"properties":{"keywords":{"items":{"type":"string"},"type":"array"}},"type":"object"},"type":"json_schema"}},)"
                      R"("system":"Plan the search."})",
                      {}});
    }
    {
        MessageRequest r;
        r.model = "claude-fable-5";
        r.maxTokens = 2000;
        r.system = "";
        r.messages = {ClaudeClient::userMessage("a"), json(R"({"role":"assistant","content":[{"type":"text","text":"b"}]})")};
        r.effort = "low";
        r.outputSchema = json(R"({"type":"object"})");
        cases.append({"second fallback model, empty system, effort and schema", r, false,
                      R"({"fallbacks":"default","max_tokens":2000,"messages":[{"content":"a","role":"user"},{"content":[{"text":"b","type":"text"}],"role":"assistant"}],)"
                      R"("model":"claude-fable-5","output_config":{"effort":"low","format":{"schema":{"type":"object"},"type":"json_schema"}},"system":""})",
                      "server-side-fallback-2026-07-01"});
    }
    {
        MessageRequest r;
        r.model = "claude-opus-5-1-20270101";
        r.maxTokens = 64;
        r.messages = {ClaudeClient::userMessage("q")};
        cases.append({"a model named after the smart model", r, true,
                      R"({"fallbacks":"default","max_tokens":64,"messages":[{"content":"q","role":"user"}],"model":"claude-opus-5-1-20270101","stream":true})",
                      "server-side-fallback-2026-07-01"});
    }
    return cases;
}

} // namespace

class ClaudeClientTest : public ClaudeClientFixture {};

TEST_F(ClaudeClientTest, SendsExactBodiesAndHeaders)
{
    const QList<WireCase> cases = wireCases();
    for (const WireCase& c : cases) {
        if (c.streamed)
            server.enqueue(Reply::events(FakeMessagesServer::textReplyEvents({"ok"})));
        else
            server.enqueue(Reply::json(200, FakeMessagesServer::textMessage("ok")));
        const ClaudeMessage reply = c.streamed ? client().complete(c.request) : client().send(c.request);
        EXPECT_EQ(reply.text(), "ok") << c.name;
    }
    const QList<FakeMessagesServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const auto& r = requests[i];
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/v1/messages");
        EXPECT_EQ(r.body, cases[i].body);
        EXPECT_EQ(r.header("x-api-key"), "sk-ant-test-0123456789abcdef");
        EXPECT_EQ(r.header("anthropic-version"), "2023-06-01");
        EXPECT_EQ(r.header("content-type"), "application/json");
        EXPECT_EQ(r.hasHeader("anthropic-beta"), !cases[i].beta.isNull());
        EXPECT_EQ(r.header("anthropic-beta"), cases[i].beta);
        EXPECT_FALSE(r.hasHeader("expect"));
    }
}

TEST_F(ClaudeClientTest, MakesRequestsWithTheirIdleTimeOuts)
{
    const ClaudeClient production([] { return std::optional<QString>("k"); });
    EXPECT_EQ(production.messagesURL(), "https://api.anthropic.com/v1/messages");
    EXPECT_EQ(production.modelsURL(), "https://api.anthropic.com/v1/models?limit=1");
    EXPECT_EQ(production.makeRequest(simpleRequest(), false).timeout, 120s);
    EXPECT_EQ(production.makeRequest(simpleRequest(), true).timeout, 300s);
    EXPECT_EQ(production.options().keyCheckTimeout, 60s);
    EXPECT_EQ(production.options().maxRetries, 2);
}

TEST_F(ClaudeClientTest, MissingOrUnusableKeysSendNothing)
{
    const QList<std::pair<std::optional<QString>, ClaudeError::Kind>> cases{
        {std::nullopt, ClaudeError::Kind::MissingAPIKey},
        {QString(), ClaudeError::Kind::MissingAPIKey},
        {QStringLiteral("sk-ant\r\nX-Injected: 1"), ClaudeError::Kind::InvalidAPIKey},
        {QStringLiteral("sk-ant\n"), ClaudeError::Kind::InvalidAPIKey},
        {QStringLiteral("sk-\tant"), ClaudeError::Kind::InvalidAPIKey},
        {QString::fromUtf8("sk-ant\0x", 8), ClaudeError::Kind::InvalidAPIKey},
        {QStringLiteral("sk-ant\x7f"), ClaudeError::Kind::InvalidAPIKey},
    };
    for (const auto& [candidate, kind] : cases) {
        key = candidate;
        EXPECT_EQ(claudeErrorOf([&] { client().send(simpleRequest()); }).kind(), kind);
        EXPECT_EQ(claudeErrorOf([&] { client().complete(simpleRequest()); }).kind(), kind);
        EXPECT_EQ(claudeErrorOf([&] { client().structured<Anything>(simpleRequest(20000)); }).kind(), kind);
        if (candidate && !candidate->isEmpty()) {
            EXPECT_EQ(claudeErrorOf([&] { client().validateKey(*candidate); }).kind(), kind);
        }
    }
    EXPECT_EQ(server.requestCount(), 0);
    key = QString();
    EXPECT_EQ(claudeErrorOf([&] { client().send(simpleRequest()); }).errorDescription(),
              "Add your Claude API key in Settings to use AI features.");
    EXPECT_FALSE(client().hasAPIKey());
}

TEST_F(ClaudeClientTest, ErrorStatusesAndTheirRetries)
{
    const QString billing = QString::fromUtf8(
        "Your Claude Console organization is out of credits. Claim your plan's monthly credits in claude.ai → Settings → Billing.");
    struct Case {
        Reply reply;
        ClaudeError expected;
        int attempts;
        QString text;
    };
    QByteArray hugeMessage = "{\"type\":\"error\",\"error\":{\"type\":\"invalid_request_error\",\"message\":\"" + QByteArray(70000, 'x') + "\"}}";
    Reply redirect = Reply::html(301, "<a href=\"https://elsewhere.example/\">moved</a>");
    redirect.headers.emplaceBack("Location", "https://elsewhere.example/v1/messages");
    const QList<Case> cases{
        {Reply::error(400, "invalid_request_error", "max_tokens: too large"),
         ClaudeError::http(400, QStringLiteral("invalid_request_error"), "max_tokens: too large"), 1, "Claude error 400: max_tokens: too large"},
        {Reply::error(401, "authentication_error", "invalid x-api-key"),
         ClaudeError::http(401, QStringLiteral("authentication_error"), "invalid x-api-key"), 1, "Claude rejected the API key. Check it in Settings."},
        {Reply::error(402, "billing_error", "no credits"), ClaudeError::http(402, QStringLiteral("billing_error"), "no credits"), 1, billing},
        {Reply::error(400, "invalid_request_error", "Your Credit Balance is too low"),
         ClaudeError::http(400, QStringLiteral("invalid_request_error"), "Your Credit Balance is too low"), 1, billing},
        {Reply::error(429, "rate_limit_error", "slow down"), ClaudeError::http(429, QStringLiteral("rate_limit_error"), "slow down"), 3,
         "Claude is rate limiting requests. Try again in a moment."},
        {Reply::html(500, "<html><body><h1>500 Internal Server Error</h1></body></html>"),
         ClaudeError::http(500, std::nullopt, "Internal Server Error"), 3, "Claude error 500: Internal Server Error"},
        {Reply::error(503, "api_error", "busy"), ClaudeError::http(503, QStringLiteral("api_error"), "busy"), 3, "Claude error 503: busy"},
        {Reply::error(529, "overloaded_error", "Overloaded"), ClaudeError::http(529, QStringLiteral("overloaded_error"), "Overloaded"), 3,
         "Claude is overloaded right now. Try again shortly."},
        {Reply::json(404, "not json"), ClaudeError::http(404, std::nullopt, "Not Found"), 1, "Claude error 404: Not Found"},
        {Reply::json(400, hugeMessage), ClaudeError::http(400, std::nullopt, "Bad Request"), 1, "Claude error 400: Bad Request"},
        {Reply::json(418, R"({"error":{"type":7,"message":["x"]}})"), ClaudeError::http(418, std::nullopt, "Client Error"), 1,
         "Claude error 418: Client Error"},
        {redirect, ClaudeError::http(301, std::nullopt, "Moved Permanently"), 1, "Claude error 301: Moved Permanently"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.attempts; ++i)
            server.enqueue(c.reply);
        const qsizetype before = server.requestCount();
        const ClaudeError error = claudeErrorOf([&] { client().send(simpleRequest()); });
        EXPECT_EQ(error, c.expected) << c.text.toStdString();
        EXPECT_EQ(error.errorDescription(), c.text);
        EXPECT_EQ(server.requestCount() - before, c.attempts) << c.text.toStdString();
    }
}

TEST_F(ClaudeClientTest, RetriesWithTheScheduleAndSucceedsOnTheThirdAttempt)
{
    server.enqueue({Reply::error(503, "api_error", "busy"), Reply::error(503, "api_error", "busy"),
                    Reply::json(200, FakeMessagesServer::textMessage("third time"))});
    EXPECT_EQ(client().send(simpleRequest()).text(), "third time");
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(retryWaits(), (QList<int>{1, 2}));
}

TEST(ClaudeClientRetryDelay, DefaultScheduleIsExponentialWithJitter)
{
    for (int i = 0; i < 200; ++i) {
        const auto first = ClaudeClient::defaultRetryDelay(1);
        const auto second = ClaudeClient::defaultRetryDelay(2);
        EXPECT_GE(first, 1200ms);
        EXPECT_LE(first, 1600ms);
        EXPECT_GE(second, 2400ms);
        EXPECT_LE(second, 2800ms);
    }
}

TEST_F(ClaudeClientTest, TheServiceMessageNeverCarriesTheKey)
{
    server.enqueue(Reply::error(400, "invalid_request_error", "bad header x-api-key: sk-ant-test-0123456789abcdef"));
    const ClaudeError error = claudeErrorOf([&] { client().send(simpleRequest()); });
    EXPECT_FALSE(error.errorDescription().contains(*key));
    EXPECT_EQ(error.errorDescription(), "Claude error 400: bad header x-api-key: [API key]");
}

TEST_F(ClaudeClientTest, RepliesThatAreNotUsable)
{
    server.enqueue(Reply::html(200, "<html>hello</html>"));
    const ClaudeError notJSON = claudeErrorOf([&] { client().send(simpleRequest()); });
    EXPECT_EQ(notJSON.kind(), ClaudeError::Kind::InvalidResponse);
    EXPECT_TRUE(notJSON.errorDescription().startsWith("Unexpected response from Claude: the reply is not JSON")) << notJSON.what();
    // JSON that is not an object is a message with nothing in it.
    server.enqueue(Reply::json(200, "true"));
    EXPECT_EQ(client().send(simpleRequest()), ClaudeMessage());
    EXPECT_EQ(server.requestCount(), 2);
    // A reply beyond the size limit is refused instead of filling memory.
    ClaudeClient::Options small = options();
    small.maxReplyBytes = 1000;
    server.enqueue(Reply::json(200, FakeMessagesServer::textMessage(QString(5000, 'x'))));
    EXPECT_EQ(claudeErrorOf([&] { client(small).send(simpleRequest()); }),
              ClaudeError::invalidResponse("the reply is too large"));
}

TEST_F(ClaudeClientTest, BodiesThatCannotBeWrittenAreInvalidRequests)
{
    MessageRequest request = simpleRequest();
    request.outputSchema = JSONValue::object({{"maximum", std::numeric_limits<double>::infinity()}});
    EXPECT_EQ(claudeErrorOf([&] { client().send(request); }).kind(), ClaudeError::Kind::InvalidResponse);
    EXPECT_EQ(claudeErrorOf([&] { client().complete(request); }).kind(), ClaudeError::Kind::InvalidResponse);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ClaudeClientTest, NetworkFailuresAreRetried)
{
    ClaudeClient::Options closed = options();
    closed.baseURL = "http://127.0.0.1:" + QByteArray::number(closedPort());
    const ClaudeError refused = claudeErrorOf([&] { client(closed).send(simpleRequest()); });
    EXPECT_EQ(refused.kind(), ClaudeError::Kind::Network);
    EXPECT_EQ(refused.errorDescription(), "Couldn't reach Claude: Couldn't connect to server");
    EXPECT_EQ(retryWaits(), (QList<int>{1, 2}));

    server.enqueue({Reply::drop(), Reply::drop(), Reply::drop()});
    const ClaudeError dropped = claudeErrorOf([&] { client().send(simpleRequest()); });
    EXPECT_EQ(dropped.kind(), ClaudeError::Kind::Network) << dropped.what();
    EXPECT_EQ(server.requestCount(), 3);

    Reply cut = Reply::stream({"{\"id\":\"msg_01\",\"content\":[{\"type\":\"te"});
    cut.contentType = "application/json";
    cut.cutOff = true;
    server.enqueue({Reply::drop(), cut, Reply::json(200, FakeMessagesServer::textMessage("made it"))});
    EXPECT_EQ(client().send(simpleRequest()).text(), "made it");
    EXPECT_EQ(server.requestCount(), 6);
}

TEST_F(ClaudeClientTest, StalledRepliesTimeOut)
{
    // libcurl measures silence over a few seconds, so the two stalls run side
    // by side, each against its own server.
    ClaudeClient::Options quick = options();
    quick.sendTimeout = 1s;
    quick.streamTimeout = 1s;
    quick.maxRetries = 0;
    Reply waiting = Reply::json(200, FakeMessagesServer::textMessage("too late"));
    waiting.delayHeaders = 30s;
    server.enqueue(waiting);
    auto oneShot = std::async(std::launch::async, [&] { return claudeErrorOf([&] { client(quick).send(simpleRequest()); }); });

    FakeMessagesServer streamServer;
    ClaudeClient::Options streaming = quick;
    streaming.baseURL = streamServer.baseURL();
    Reply stall = Reply::events({FakeMessagesServer::messageStart(), FakeMessagesServer::textBlockStart(0),
                                 FakeMessagesServer::textDelta(0, "thinking about it")});
    stall.holdOpen = 30s;
    streamServer.enqueue(stall);
    auto stream = client(streaming).stream(simpleRequest());
    QList<StreamUpdate> updates;
    std::exception_ptr failure;
    try {
        while (auto update = stream->next())
            updates.append(*update);
    } catch (...) {
        failure = std::current_exception();
    }
    EXPECT_EQ(updates, QList<StreamUpdate>{StreamUpdate::textDelta("thinking about it")});
    EXPECT_EQ(claudeErrorOf([&] { std::rethrow_exception(failure); }).errorDescription(), "Claude took too long to answer. Try again.");
    EXPECT_EQ(streamServer.requestCount(), 1) << "a stream that began is not retried";

    const ClaudeError error = oneShot.get();
    EXPECT_EQ(error.kind(), ClaudeError::Kind::TimedOut);
    EXPECT_EQ(error.errorDescription(), "Claude took too long to answer. Try again.");
}

TEST_F(ClaudeClientTest, ATricklingReplyEndsAtTheRequestsDeadline)
{
    // Two bytes a second: never silent long enough for the idle time-out.
    const auto trickle = [](const QByteArray& contentType) {
        Reply reply;
        reply.contentType = contentType;
        for (int i = 0; i < 30; ++i)
            reply.chunks.append({QByteArray(1, ' '), 500ms});
        return reply;
    };
    MessageRequest request = simpleRequest();
    request.deadline = 1500ms;

    // The deadline spans the whole call: an overloaded first attempt, then a
    // retry that trickles.
    server.enqueue(Reply::error(529, "overloaded_error", "Overloaded"));
    server.enqueue(trickle("application/json"));
    const ClaudeError oneShot = claudeErrorOf([&] { client().send(request); });
    EXPECT_EQ(oneShot.kind(), ClaudeError::Kind::TimedOut);
    EXPECT_EQ(oneShot.errorDescription(), "Claude took too long to answer. Try again.");
    EXPECT_EQ(server.requestCount(), 2);

    // A streamed reply that has begun is cut at the deadline too, and not retried.
    server.enqueue(trickle("text/event-stream"));
    const ClaudeError streamed = claudeErrorOf([&] { client().complete(request); });
    EXPECT_EQ(streamed.kind(), ClaudeError::Kind::TimedOut);
    EXPECT_EQ(streamed.errorDescription(), "Claude took too long to answer. Try again.");
    EXPECT_EQ(server.requestCount(), 3);
}

TEST_F(ClaudeClientTest, CancellationAtEveryStage)
{
    CancellationToken before;
    before.cancel();
    EXPECT_TRUE(endsCancelled([&] { client().send(simpleRequest(), before); }));
    EXPECT_EQ(server.requestCount(), 0);

    // While waiting for the reply.
    Reply slow = Reply::stream({"{"});
    slow.holdOpen = 30s;
    server.enqueue(slow);
    CancellationToken waiting;
    auto call = std::async(std::launch::async, [&] { return endsCancelled([&] { client().send(simpleRequest(), waiting); }); });
    ASSERT_TRUE(server.waitForRequests(1));
    waiting.cancel();
    ASSERT_TRUE(waitForResult(call)) << "the transfer was not aborted";
    EXPECT_TRUE(call.get());

    // During the back-off wait: the call ends at once, silently, with no further attempt.
    ClaudeClient::Options patient = options();
    patient.retryDelay = [](int) { return std::chrono::milliseconds(std::chrono::hours(1)); };
    server.enqueue(Reply::error(529, "overloaded_error", "Overloaded"));
    CancellationToken backingOff;
    auto retrying = std::async(std::launch::async, [&] { return endsCancelled([&] { client(patient).send(simpleRequest(), backingOff); }); });
    ASSERT_TRUE(server.waitForRequests(2));
    backingOff.cancel();
    ASSERT_TRUE(waitForResult(retrying)) << "the back-off wait was not interrupted";
    EXPECT_TRUE(retrying.get());
    EXPECT_EQ(server.requestCount(), 2);

    // The key check.
    Reply slowCheck = Reply::stream({"{"});
    slowCheck.holdOpen = 30s;
    server.enqueue(slowCheck);
    CancellationToken checking;
    auto check = std::async(std::launch::async, [&] { return endsCancelled([&] { client().validateKey("sk-ant-x", checking); }); });
    ASSERT_TRUE(server.waitForRequests(3));
    checking.cancel();
    ASSERT_TRUE(waitForResult(check));
    EXPECT_TRUE(check.get());
}

TEST_F(ClaudeClientTest, ValidateKeyAsksTheModelsEndpointOnce)
{
    server.enqueue(Reply::json(200, R"({"data":[{"id":"claude-opus-5","type":"model"}],"has_more":true})"));
    EXPECT_NO_THROW(client().validateKey("sk-ant-candidate"));
    server.enqueue(Reply::error(401, "authentication_error", "invalid x-api-key"));
    const ClaudeError rejected = claudeErrorOf([&] { client().validateKey("sk-ant-wrong"); });
    EXPECT_EQ(rejected.errorDescription(), "Claude rejected the API key. Check it in Settings.");
    server.enqueue(Reply::error(529, "overloaded_error", "Overloaded"));
    EXPECT_EQ(claudeErrorOf([&] { client().validateKey("sk-ant-busy"); }).status(), 529);
    server.enqueue(Reply::json(401, "<html>"));
    EXPECT_EQ(claudeErrorOf([&] { client().validateKey(""); }), ClaudeError::http(401, std::nullopt, "Unauthorized"));

    const QList<FakeMessagesServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_TRUE(retryWaits().isEmpty());
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/v1/models?limit=1");
    EXPECT_EQ(r.header("x-api-key"), "sk-ant-candidate");
    EXPECT_EQ(r.header("anthropic-version"), "2023-06-01");
    EXPECT_FALSE(r.hasHeader("content-type"));
    EXPECT_FALSE(r.hasHeader("anthropic-beta"));
    EXPECT_TRUE(r.body.isEmpty());
    // An empty key still goes out (the fake server drops empty headers, so
    // only the exchange itself shows here).
    EXPECT_EQ(requests[3].target, "/v1/models?limit=1");

    ClaudeClient::Options closed = options();
    closed.baseURL = "http://127.0.0.1:" + QByteArray::number(closedPort());
    EXPECT_EQ(claudeErrorOf([&] { client(closed).validateKey("k"); }).kind(), ClaudeError::Kind::Network);
    EXPECT_TRUE(retryWaits().isEmpty());
}
