#include "claude/ClaudeClient.h"
#include "claude/MessageRequest.h"

#include <gtest/gtest.h>

namespace {

MessageRequest base(const QString& model)
{
    MessageRequest r;
    r.model = model;
    r.maxTokens = 4000;
    r.messages = {ClaudeClient::userMessage("hi")};
    return r;
}

} // namespace

TEST(MessageRequest, LeavesOutWhatIsNotSet)
{
    const QByteArray body = base("claude-haiku-5-5").json(false).jsonData();
    EXPECT_EQ(body, R"({"max_tokens":4000,"messages":[{"content":"hi","role":"user"}],"model":"claude-haiku-5-5"})");
    MessageRequest r = base("claude-sonnet-5");
    r.tools = {};
    r.cacheSystemPrompt = true; // without a system text, nothing to cache
    EXPECT_EQ(r.json(false).member("system"), nullptr);
    EXPECT_EQ(r.json(false).member("tools"), nullptr);
    EXPECT_EQ(r.json(false).member("output_config"), nullptr);
    EXPECT_EQ(r.json(false).member("thinking"), nullptr);
    EXPECT_EQ(r.json(false).member("stream"), nullptr);
    EXPECT_EQ(r.json(false).member("fallbacks"), nullptr);
    EXPECT_EQ(*r.json(true).member("stream"), JSONValue(true));
}

TEST(MessageRequest, FallbackModels)
{
    for (const char* model : {"claude-opus-5", "claude-opus-5-20270101", "claude-fable-5", "claude-fable-5-mini"}) {
        EXPECT_TRUE(base(model).usesServerSideFallback()) << model;
        EXPECT_EQ(*base(model).json(false).member("fallbacks"), JSONValue("default")) << model;
    }
    for (const char* model : {"claude-haiku-5-5", "claude-sonnet-5", "claude-opus-4", "xclaude-opus-5"}) {
        EXPECT_FALSE(base(model).usesServerSideFallback()) << model;
        EXPECT_EQ(base(model).json(false).member("fallbacks"), nullptr) << model;
    }
}

TEST(MessageRequest, UserMessage)
{
    EXPECT_EQ(ClaudeClient::userMessage("a/b").jsonData(), R"({"content":"a/b","role":"user"})");
}
