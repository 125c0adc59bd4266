#include "claude/ClaudeError.h"
#include "claude/MessageAccumulator.h"

#include <gtest/gtest.h>

namespace {

JSONValue event(const char* json)
{
    return JSONValue::parse(QByteArray(json));
}

std::optional<StreamUpdate> apply(MessageAccumulator& accumulator, const char* json)
{
    return accumulator.apply(event(json));
}

} // namespace

TEST(MessageAccumulator, FoldsATextReply)
{
    MessageAccumulator a;
    EXPECT_EQ(apply(a, R"({"type":"message_start","message":{"id":"msg_1","model":"claude-haiku-5-5","content":[],"usage":{"input_tokens":9,"output_tokens":1}}})"),
              std::nullopt);
    EXPECT_EQ(apply(a, R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})"), std::nullopt);
    EXPECT_EQ(apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"A"}})"), StreamUpdate::textDelta("A"));
    EXPECT_EQ(apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":""}})"), std::nullopt);
    EXPECT_EQ(apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"B"}})"), StreamUpdate::textDelta("B"));
    EXPECT_EQ(apply(a, R"({"type":"content_block_stop","index":0})"), std::nullopt);
    EXPECT_EQ(apply(a, R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_details":null},"usage":{"output_tokens":12}})"),
              std::nullopt);
    EXPECT_FALSE(a.isComplete());
    EXPECT_EQ(apply(a, R"({"type":"message_stop"})"), std::nullopt);
    EXPECT_TRUE(a.isComplete());

    const ClaudeMessage m = a.finish();
    EXPECT_EQ(m.id, "msg_1");
    EXPECT_EQ(m.model, "claude-haiku-5-5");
    EXPECT_EQ(m.content, QList<JSONValue>{event(R"({"type":"text","text":"AB"})")});
    EXPECT_EQ(m.stopReason, QStringLiteral("end_turn"));
    EXPECT_EQ(m.stopDetails, std::nullopt);
    EXPECT_EQ(m.usage, event(R"({"input_tokens":9,"output_tokens":12})"));
    EXPECT_EQ(a.finish(), m);
}

TEST(MessageAccumulator, UsageWithoutOutputTokensStaysAsStarted)
{
    MessageAccumulator a;
    apply(a, R"({"type":"message_start","message":{"usage":{"input_tokens":9}}})");
    apply(a, R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":"12"}})");
    EXPECT_EQ(a.finish().usage, event(R"({"input_tokens":9})"));
    MessageAccumulator b;
    apply(b, R"({"type":"message_start"})");
    EXPECT_EQ(b.finish().usage, std::nullopt);
    apply(b, R"({"type":"message_delta","delta":{},"usage":{"output_tokens":4}})");
    EXPECT_EQ(b.finish().usage, event(R"({"output_tokens":4})"));
}

TEST(MessageAccumulator, IgnoresWhatItCannotUse)
{
    MessageAccumulator a;
    apply(a, R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"x"}})");
    const QList<const char*> ignored{
        "[1]", "42", "{}", R"({"type":5})", R"({"kind":"content_block_delta"})",
        R"({"type":"content_block_delta","index":3,"delta":{"type":"text_delta","text":"never started"}})",
        R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"no index"}})",
        R"({"type":"content_block_delta","index":"0","delta":{"type":"text_delta","text":"string index"}})",
        R"({"type":"content_block_delta","index":1e300,"delta":{"type":"text_delta","text":"huge index"}})",
        R"({"type":"content_block_delta","index":0})",
        R"({"type":"content_block_delta","index":0,"delta":{"type":"mystery_delta","text":"?"}})",
        R"({"type":"content_block_delta","index":0,"delta":{"text":"no type"}})",
        R"({"type":"content_block_start","index":5})",
        R"({"type":"content_block_start","index":null,"content_block":{"type":"text"}})",
        R"({"type":"brand_new_event","index":0})",
        R"({"type":"ping"})",
    };
    for (const char* json : ignored)
        EXPECT_EQ(apply(a, json), std::nullopt) << json;
    EXPECT_EQ(a.finish().content, QList<JSONValue>{event(R"({"type":"text","text":"x"})")});
    EXPECT_EQ(a.blocks().size(), 1u);
}

TEST(MessageAccumulator, OrdersBlocksByIndexAndTruncatesFractions)
{
    MessageAccumulator a;
    apply(a, R"({"type":"content_block_start","index":1,"content_block":{"type":"text","text":"one"}})");
    apply(a, R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"zero"}})");
    apply(a, R"({"type":"content_block_start","index":7,"content_block":{"type":"text","text":"seven"}})");
    EXPECT_EQ(apply(a, R"({"type":"content_block_delta","index":1.9,"delta":{"type":"text_delta","text":"+"}})"), StreamUpdate::textDelta("+"));
    EXPECT_EQ(a.finish().text(), "zeroone+seven");
    // A second start at an index replaces the block.
    apply(a, R"({"type":"content_block_start","index":7,"content_block":{"type":"text","text":"again"}})");
    EXPECT_EQ(a.finish().text(), "zeroone+again");
}

TEST(MessageAccumulator, ToolUseInput)
{
    MessageAccumulator a;
    EXPECT_EQ(apply(a, R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"t","name":"find_files","input":{}}})"),
              StreamUpdate::toolUse("find_files"));
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":" {\"kind\": \"p"}})");
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"df\\\"s\", \"n\": 1"}})");
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"} \n"}})");
    apply(a, R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"u","name":"get_meeting","input":{"id":"m"}}})");
    apply(a, R"({"type":"content_block_start","index":2,"content_block":{"type":"tool_use","name":"search_library"}})");
    apply(a, R"({"type":"content_block_start","index":3,"content_block":{"type":"tool_use","id":9,"name":"x"}})");
    apply(a, R"({"type":"content_block_delta","index":3,"delta":{"type":"input_json_delta","partial_json":"{"}})");
    const QList<JSONValue> content = a.finish().content;
    ASSERT_EQ(content.size(), 4);
    EXPECT_EQ(content[0], event(R"({"type":"tool_use","id":"t","name":"find_files","input":{"kind":"pdf\"s","n":1}})"));
    EXPECT_EQ(content[1], event(R"({"type":"tool_use","id":"u","name":"get_meeting","input":{"id":"m"}})"));
    EXPECT_EQ(content[2], event(R"({"type":"tool_use","id":"","name":"search_library","input":{}})"));
    EXPECT_EQ(content[3], event(R"({"type":"tool_use","id":9,"name":"x","input":"{"})"));
}

TEST(MessageAccumulator, ThinkingAndSignatures)
{
    MessageAccumulator a;
    EXPECT_EQ(apply(a, R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})"), StreamUpdate::thinking());
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"Let me "}})");
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"see."}})");
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"Sig1"}})");
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"Sig2"}})");
    EXPECT_EQ(apply(a, R"({"type":"content_block_start","index":1,"content_block":{"type":"thinking","thinking":"quiet"}})"), StreamUpdate::thinking());
    EXPECT_EQ(apply(a, R"({"type":"content_block_start","index":2,"content_block":{"type":"redacted_thinking","data":"Enc=="}})"),
              StreamUpdate::thinking());
    apply(a, R"({"type":"content_block_start","index":3,"content_block":{"type":"thinking","signature":"S0"}})");
    apply(a, R"({"type":"content_block_delta","index":3,"delta":{"type":"signature_delta"}})");
    const QList<JSONValue> content = a.finish().content;
    ASSERT_EQ(content.size(), 4);
    EXPECT_EQ(content[0], event(R"({"type":"thinking","thinking":"Let me see.","signature":"Sig1Sig2"})"));
    EXPECT_EQ(content[1], event(R"({"type":"thinking","thinking":"quiet"})"));
    EXPECT_EQ(content[2], event(R"({"type":"redacted_thinking","data":"Enc=="})"));
    EXPECT_EQ(content[3], event(R"({"type":"thinking","thinking":"","signature":"S0"})"));
}

TEST(MessageAccumulator, CitationsAndOtherBlocks)
{
    MessageAccumulator a;
    apply(a, R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"","citations":[]}})");
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta","citation":{"cited_text":"x"}}})");
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta","citation":null}})");
    apply(a, R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta"}})");
    apply(a, R"({"type":"content_block_start","index":1,"content_block":{"type":"server_tool_use","id":"s","name":"web_search","extra":1}})");
    apply(a, R"({"type":"content_block_start","index":2,"content_block":"just text"})");
    apply(a, R"({"type":"content_block_start","index":3,"content_block":{"type":"text","text":"plain","extra":true}})");
    const QList<JSONValue> content = a.finish().content;
    ASSERT_EQ(content.size(), 4);
    EXPECT_EQ(content[0], event(R"({"type":"text","text":"","citations":[{"cited_text":"x"},null]})"));
    EXPECT_EQ(content[1], event(R"({"type":"server_tool_use","id":"s","name":"web_search","extra":1})"));
    EXPECT_EQ(content[2], JSONValue("just text"));
    EXPECT_EQ(content[3], event(R"({"type":"text","text":"plain"})"));
}

TEST(MessageAccumulator, StopDetailsNullLeavesThemAlone)
{
    MessageAccumulator a;
    apply(a, R"({"type":"message_delta","delta":{"stop_reason":"refusal","stop_details":{"category":"cyber"}}})");
    apply(a, R"({"type":"message_delta","delta":{"stop_details":null}})");
    EXPECT_EQ(a.finish().stopReason, QStringLiteral("refusal"));
    EXPECT_EQ(a.finish().stopDetails, event(R"({"category":"cyber"})"));
}

TEST(MessageAccumulator, ErrorEvents)
{
    const QList<std::pair<const char*, ClaudeError>> cases{
        {R"({"type":"error","error":{"type":"overloaded_error"}})", ClaudeError::http(529, QStringLiteral("overloaded_error"), "Stream error")},
        {R"({"type":"error","error":{"type":"rate_limit_error","message":"slow"}})", ClaudeError::http(429, QStringLiteral("rate_limit_error"), "slow")},
        {R"({"type":"error","error":{"type":"api_error","message":"boom"}})", ClaudeError::http(500, QStringLiteral("api_error"), "boom")},
        {R"({"type":"error","error":{"message":7}})", ClaudeError::http(500, std::nullopt, "Stream error")},
        {R"({"type":"error"})", ClaudeError::http(500, std::nullopt, "Stream error")},
    };
    for (const auto& [json, expected] : cases) {
        MessageAccumulator a;
        try {
            apply(a, json);
            ADD_FAILURE() << "no failure for " << json;
        } catch (const ClaudeError& error) {
            EXPECT_EQ(error, expected) << json;
        }
    }
}
