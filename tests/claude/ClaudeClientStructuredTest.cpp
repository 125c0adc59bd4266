/*
 * Checks ClaudeClient::structured, which sends a request carrying an output schema, takes the
 * reply's text as JSON and decodes it into the given type through that type's fromJSON. Each test
 * queues canned replies on the fixture's fake server and calls structured<SearchPlan>. It then
 * checks the decoded value, the ClaudeError that was thrown, or the request bodies the server
 * recorded. The token limit passed to planRequest picks the path: in these tests 16000 and below
 * go one-shot, and 16001 and above stream. The stop reason is checked before any text is decoded,
 * and transport failures and cancellation reach the caller with their own status or kind.
 */
#include "ClaudeClientFixture.h"
#include "support/Waiting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <future>

using namespace std::chrono_literals;
using Reply = FakeMessagesServer::Reply;
using FMS = FakeMessagesServer;

namespace {

// Shaped like the search planner's answer.
struct SearchPlan {
    // typeName appears in every decode error, as in "couldn't decode SearchPlan: ...".
    static constexpr const char* typeName = "SearchPlan";
    QStringList keywords;
    QStringList relatedTerms;
    std::optional<bool> screenshotsOnly;
    std::optional<qint64> minBytes;

    // The fields are named in camelCase, but the tests send snake_case keys such as related_terms
    // and expect them to fill relatedTerms. The two optionalField members end as nullopt when the
    // key is null or absent. A missing list is an error that names the field.
    static SearchPlan fromJSON(const JSONReader& json)
    {
        return {json.field<QStringList>("keywords"), json.field<QStringList>("relatedTerms"),
                json.optionalField<bool>("screenshotsOnly"), json.optionalField<qint64>("minBytes")};
    }
};

// Builds a complete one-shot reply around any content array, for replies with no text block, which
// textMessage cannot produce.
QByteArray messageWithContent(const QJsonArray& content, const QString& stopReason = QStringLiteral("end_turn"))
{
    return QJsonDocument(QJsonObject{
                             {"id", "msg_s"},
                             {"type", "message"},
                             {"role", "assistant"},
                             {"model", "claude-haiku-5-5"},
                             {"content", content},
                             {"stop_reason", stopReason},
                             {"usage", QJsonObject{{"input_tokens", 5}, {"output_tokens", 9}}},
                         })
        .toJson(QJsonDocument::Compact);
}

// Builds the request a planner would send: one user message, a bare object schema and low effort,
// which end up in the body as output_config. Only maxTokens varies between tests, because it
// decides whether the call streams.
MessageRequest planRequest(qint64 maxTokens)
{
    MessageRequest request;
    request.model = "claude-haiku-5-5";
    request.maxTokens = maxTokens;
    request.messages = {ClaudeClient::userMessage("pdfs from last week")};
    request.outputSchema = JSONValue::parse(QByteArray(R"({"type":"object"})"));
    request.effort = "low";
    return request;
}

} // namespace

class ClaudeClientStructuredTest : public ClaudeClientFixture {
protected:
    // Queues a single 200 reply and returns the ClaudeError thrown while handling it. A limit of
    // 1000 tokens keeps the call on the one-shot path.
    ClaudeError failureOf(const QByteArray& oneShotReply)
    {
        server.enqueue(Reply::json(200, oneShotReply));
        return claudeErrorOf([&] { client().structured<SearchPlan>(planRequest(1000)); });
    }
};

TEST_F(ClaudeClientStructuredTest, DecodesSnakeCaseJSONFromOneShotAndStreamedReplies)
{
    // min_bytes 5000000 lands in minBytes, and the explicit null in screenshots_only leaves
    // screenshotsOnly as nullopt.
    const QString planJSON = R"({"keywords":["lease"],"related_terms":["rental","tenancy"],"screenshots_only":null,"min_bytes":5000000})";
    server.enqueue(Reply::json(200, FMS::textMessage(planJSON)));
    const SearchPlan oneShot = client().structured<SearchPlan>(planRequest(16000));
    EXPECT_EQ(oneShot.keywords, QStringList{"lease"});
    EXPECT_EQ(oneShot.relatedTerms, (QStringList{"rental", "tenancy"}));
    EXPECT_EQ(oneShot.screenshotsOnly, std::nullopt);
    EXPECT_EQ(oneShot.minBytes, 5000000);

    // Several text blocks are joined with no separator; thinking is ignored.
    server.enqueue(Reply::events({FMS::messageStart(), FMS::thinkingBlockStart(0), FMS::thinkingDelta(0, "{not json"),
                                  FMS::textBlockStart(1), FMS::textDelta(1, R"({"keywords":[],"rel)"), FMS::textBlockStart(2),
                                  FMS::textDelta(2, R"(ated_terms":["x"]})"), FMS::messageDelta("end_turn", 9), FMS::messageStop()}));
    // 16001 tokens takes the streamed path. If the thinking delta "{not json" were kept it would
    // break the parse, and the two text deltas only form valid JSON,
    // {"keywords":[],"related_terms":["x"]}, when joined directly.
    const SearchPlan streamed = client().structured<SearchPlan>(planRequest(16001));
    EXPECT_EQ(streamed.relatedTerms, QStringList{"x"});

    // The one-shot body has no stream member at all, while the streamed one has stream true.
    // Schema and effort are wrapped under output_config, with the schema as a json_schema format.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(JSONValue::parse(requests[0].body).member("stream"));
    EXPECT_EQ(*JSONValue::parse(requests[1].body).member("stream"), JSONValue(true));
    EXPECT_EQ(*JSONValue::parse(requests[0].body).member("output_config"),
              JSONValue::parse(QByteArray(R"({"effort":"low","format":{"schema":{"type":"object"},"type":"json_schema"}})")));
}

TEST_F(ClaudeClientStructuredTest, StopReasonsComeBeforeTheText)
{
    // The text is valid SearchPlan JSON, so each failure below comes from the stop reason alone.
    const QString valid = R"({"keywords":[],"related_terms":[]})";
    // The category is taken from stop_details only when it is an object with a string category. A
    // missing, null or numeric category gives refusal(nullopt).
    EXPECT_EQ(failureOf(FMS::textMessage(valid, "refusal", R"({"type":"refusal","category":"cyber"})")), ClaudeError::refusal(QStringLiteral("cyber")));
    EXPECT_EQ(failureOf(FMS::textMessage(valid, "refusal")), ClaudeError::refusal(std::nullopt));
    EXPECT_EQ(failureOf(FMS::textMessage(valid, "refusal", "null")), ClaudeError::refusal(std::nullopt));
    EXPECT_EQ(failureOf(FMS::textMessage(valid, "refusal", R"({"category":42})")), ClaudeError::refusal(std::nullopt));
    EXPECT_EQ(failureOf(FMS::textMessage(valid, "refusal", R"({"category":"bio"})")).errorDescription(),
              "Claude declined this request (bio).");
    // max_tokens and model_context_window_exceeded both give truncated(), even though the text
    // here would decode.
    EXPECT_EQ(failureOf(FMS::textMessage(valid, "max_tokens")), ClaudeError::truncated());
    EXPECT_EQ(failureOf(FMS::textMessage(valid, "model_context_window_exceeded")), ClaudeError::truncated());

    // A streamed refusal carries its category in the message delta.
    server.enqueue(Reply::events({FMS::messageStart(), FMS::textBlockStart(0), FMS::messageDelta("refusal", 2, R"({"category":"cyber"})"),
                                  FMS::messageStop()}));
    // 20000 tokens streams, so here the refusal category arrives in the message_delta event
    // instead of in a final message object.
    EXPECT_EQ(claudeErrorOf([&] { client().structured<SearchPlan>(planRequest(20000)); }).errorDescription(),
              "Claude declined this request (cyber).");
}

TEST_F(ClaudeClientStructuredTest, RepliesThatDoNotDecode)
{
    const QJsonObject tool{{"type", "tool_use"}, {"id", "t"}, {"name", "n"}, {"input", QJsonObject()}};
    const QJsonObject thinking{{"type", "thinking"}, {"thinking", "hmm"}};
    // Thinking and tool_use blocks carry no text, so a reply with only those fails the same way as
    // an empty content list.
    EXPECT_EQ(failureOf(messageWithContent({thinking, tool})), ClaudeError::invalidResponse("empty structured response"));
    EXPECT_EQ(failureOf(messageWithContent({})), ClaudeError::invalidResponse("empty structured response"));
    // A decode error names the camelCase field that failed, followed by the reader's reason.
    EXPECT_EQ(failureOf(FMS::textMessage(R"({"keywords":["a"]})")).errorDescription(),
              "Unexpected response from Claude: couldn't decode SearchPlan: relatedTerms: the value is missing");
    EXPECT_EQ(failureOf(FMS::textMessage(R"({"keywords":["a"],"related_terms":null})")).errorDescription(),
              "Unexpected response from Claude: couldn't decode SearchPlan: relatedTerms: expected an array, found null");
    EXPECT_EQ(failureOf(FMS::textMessage(R"({"keywords":"a","related_terms":[]})")).errorDescription(),
              "Unexpected response from Claude: couldn't decode SearchPlan: keywords: expected an array, found text");
    // 1e30 parses as a JSON number but doesn't fit a qint64, so minBytes fails with a range error
    // instead of holding some other value.
    EXPECT_EQ(failureOf(FMS::textMessage(R"({"keywords":[],"related_terms":[],"min_bytes":1e30})")).errorDescription(),
              "Unexpected response from Claude: couldn't decode SearchPlan: minBytes: the number 1e+30 is out of range for an integer");
    EXPECT_EQ(failureOf(FMS::textMessage(R"({"keywords":[],"related_terms":[],"screenshots_only":"yes"})")).errorDescription(),
              "Unexpected response from Claude: couldn't decode SearchPlan: screenshotsOnly: expected a Boolean, found text");
    // Text that isn't JSON fails in the parser. Only the start of the message is fixed, because
    // the parser's own detail follows it.
    const ClaudeError notJSON = failureOf(FMS::textMessage("Sure! Here is the plan: {"));
    EXPECT_EQ(notJSON.kind(), ClaudeError::Kind::InvalidResponse);
    EXPECT_TRUE(notJSON.message().startsWith("couldn't decode SearchPlan: The data isn't valid JSON")) << notJSON.what();
    // A top-level array fails before any field is read, so no field name appears.
    EXPECT_EQ(failureOf(FMS::textMessage("[1,2]")).message(), "couldn't decode SearchPlan: expected an object, found an array");
}

TEST_F(ClaudeClientStructuredTest, TransportFailuresPassThrough)
{
    // Three overloaded replies use up every attempt, so the last 529 reaches the caller.
    for (int i = 0; i < 3; ++i)
        server.enqueue(Reply::error(529, "overloaded_error", "Overloaded"));
    EXPECT_EQ(claudeErrorOf([&] { client().structured<SearchPlan>(planRequest(100)); }).status(), 529);
    // An error event inside a stream with HTTP status 200 still maps rate_limit_error to status
    // 429.
    server.enqueue(Reply::events({FMS::messageStart(), FMS::errorEvent("rate_limit_error", "slow")}));
    EXPECT_EQ(claudeErrorOf([&] { client().structured<SearchPlan>(planRequest(32000)); }).status(), 429);
    // An HTML body with status 200 is no message, so it counts as an invalid response rather than
    // a transport failure.
    server.enqueue(Reply::html(200, "<html>"));
    EXPECT_EQ(claudeErrorOf([&] { client().structured<SearchPlan>(planRequest(100)); }).kind(), ClaudeError::Kind::InvalidResponse);
}

TEST_F(ClaudeClientStructuredTest, CancellingTheStreamedPathEndsCancelled)
{
    // The reply stops in the middle of the JSON and holds the connection for 30 seconds, so only
    // the cancel can end the call in time.
    Reply slow = Reply::events({FMS::messageStart(), FMS::textBlockStart(0), FMS::textDelta(0, "{\"keywords\":")});
    slow.holdOpen = 30s;
    server.enqueue(slow);
    CancellationToken token;
    // The call runs on another thread so that this thread can cancel the token once the server has
    // seen the request.
    auto call = std::async(std::launch::async, [&] { return endsCancelled([&] { client().structured<SearchPlan>(planRequest(20000), token); }); });
    ASSERT_TRUE(server.waitForRequests(1));
    token.cancel();
    ASSERT_TRUE(waitForResult(call));
    EXPECT_TRUE(call.get());
}
