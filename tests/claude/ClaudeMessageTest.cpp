/*
 * Checks how ClaudeMessage reads a reply object and what text, toolUses and contentForHistory
 * derive from its content blocks. Content blocks stay raw JSONValues, so each test builds them
 * from JSON literals and compares whole values or lists.
 */
#include "claude/ClaudeMessage.h"

#include <gtest/gtest.h>

namespace {

// Parses one JSON literal into a content block or an expected value.
JSONValue block(const char* json)
{
    return JSONValue::parse(QByteArray(json));
}

// Only content is set, so the derived accessors are tested without an id, model or stop reason.
ClaudeMessage withContent(const QList<JSONValue>& content)
{
    ClaudeMessage message;
    message.content = content;
    return message;
}

} // namespace

TEST(ClaudeMessage, ReadsAReplyObject)
{
    const ClaudeMessage message = ClaudeMessage::fromJSON(JSONValue::parse(QByteArray(
        R"({"id":"msg_1","model":"claude-opus-5","content":[{"type":"text","text":"Hi"}],"stop_reason":"end_turn",
            "stop_details":null,"usage":{"input_tokens":3}})")));
    EXPECT_EQ(message.id, "msg_1");
    EXPECT_EQ(message.model, "claude-opus-5");
    EXPECT_EQ(message.content, QList<JSONValue>{block(R"({"type":"text","text":"Hi"})")});
    EXPECT_EQ(message.stopReason, QStringLiteral("end_turn"));
    // A stop_details of null is kept as a present null, which is distinct from an absent member.
    ASSERT_TRUE(message.stopDetails.has_value());
    EXPECT_TRUE(message.stopDetails->isNull());
    EXPECT_EQ(message.usage, block(R"({"input_tokens":3})"));
}

TEST(ClaudeMessage, MembersOfTheWrongKindAreLeftEmpty)
{
    // Each member of the wrong JSON kind falls back to its default, so the whole message equals a
    // default one. A reply that is not an object behaves the same way.
    const ClaudeMessage message = ClaudeMessage::fromJSON(block(R"({"id":5,"model":null,"content":"text","stop_reason":7})"));
    EXPECT_EQ(message, ClaudeMessage());
    EXPECT_EQ(ClaudeMessage::fromJSON(block("[1,2]")), ClaudeMessage());
    EXPECT_EQ(ClaudeMessage::fromJSON(block("true")), ClaudeMessage());
}

TEST(ClaudeMessage, TextJoinsTextBlocksOnly)
{
    const ClaudeMessage message = withContent({block(R"({"type":"text","text":"A"})"), block(R"({"type":"tool_use","id":"t","name":"n"})"),
                                               block(R"({"type":"text","text":"B"})"), block(R"({"type":"text","text":3})"),
                                               block(R"({"type":"thinking","thinking":"no"})"), block(R"("text")")});
    // Only blocks of type text whose text is a string count, joined with no separator. The numeric
    // text, the tool_use, the thinking block and the bare string are skipped.
    EXPECT_EQ(message.text(), "AB");
    EXPECT_EQ(ClaudeMessage().text(), "");
}

TEST(ClaudeMessage, ToolUses)
{
    const ClaudeMessage message = withContent({
        block(R"({"type":"tool_use","id":"t1","name":"search_library"})"),
        block(R"({"type":"tool_use","id":"t2","name":"find_files","input":{"kind":"pdf"}})"),
        block(R"({"type":"tool_use","id":"t3","name":"get_meeting","input":["x"]})"),
        block(R"({"type":"tool_use","name":"no_id","input":{}})"),
        block(R"({"type":"tool_use","id":"t5","name":7})"),
        block(R"({"type":"text","text":"x"})"),
    });
    const QList<ToolUse> uses = message.toolUses();
    // Blocks without a string id or a string name are dropped, leaving three of the five tool_use
    // blocks.
    ASSERT_EQ(uses.size(), 3);
    // A missing input becomes an empty object and still counts as valid.
    EXPECT_EQ(uses[0], (ToolUse{"t1", "search_library", JSONValue::object(), true}));
    EXPECT_EQ(uses[1], (ToolUse{"t2", "find_files", block(R"({"kind":"pdf"})"), true}));
    // An input that is not an object is kept but marked invalid.
    EXPECT_EQ(uses[2], (ToolUse{"t3", "get_meeting", block(R"(["x"])"), false}));
    EXPECT_EQ(qHash(uses[1]), qHash(ToolUse{"t2", "find_files", block(R"({"kind":"pdf"})"), true}));
}

TEST(ClaudeMessage, ContentForHistoryDropsFallbacksAndWhatCameBeforeThem)
{
    const JSONValue thinking = block(R"({"type":"thinking","thinking":"t"})");
    const JSONValue textA = block(R"({"type":"text","text":"A"})");
    const JSONValue toolA = block(R"({"type":"tool_use","id":"1","name":"a"})");
    const JSONValue fallback = block(R"({"type":"fallback","model":"claude-sonnet-5"})");
    const JSONValue textB = block(R"({"type":"text","text":"B"})");
    const JSONValue toolB = block(R"({"type":"tool_use","id":"2","name":"b"})");
    // Before a fallback block only text survives: thinking and toolA go, textA stays, and the
    // fallback itself is removed. Everything after it is kept.
    EXPECT_EQ(withContent({thinking, textA, toolA, fallback, textB, toolB}).contentForHistory(), (QList<JSONValue>{textA, textB, toolB}));
    // Without a fallback the content comes back unchanged.
    EXPECT_EQ(withContent({thinking, textA, toolA}).contentForHistory(), (QList<JSONValue>{thinking, textA, toolA}));
    // The thinking block between two fallbacks is dropped as well, so the rule reaches up to the
    // last fallback.
    EXPECT_EQ(withContent({textA, fallback, thinking, fallback, toolB}).contentForHistory(), (QList<JSONValue>{textA, toolB}));
}
