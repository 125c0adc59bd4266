/*
 * Checks three things about ClaudeError: the user-facing text of each kind, which failures count
 * as retryable, and how ClaudeError::from turns any thrown value into a ClaudeError or keeps it as
 * cancellation. The text cases show the order of choice. A billing failure wins over the status,
 * then come the texts for specific statuses and kinds, and anything else reads "Claude error
 * <status>: <message>".
 */
#include "claude/ClaudeError.h"
#include "claude/JSONValue.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ClaudeError, EveryUserText)
{
    // The arrow is not ASCII, so the expected text is built from UTF-8 to match what() exactly.
    const QString billing = QString::fromUtf8(
        "Your Claude Console organization is out of credits. Claim your plan's monthly credits in claude.ai → Settings → Billing.");
    // The billing text is chosen for status 402, for a billing_error type even at 529, and for an
    // invalid request whose message mentions the credit balance in any letter case.
    const QList<std::pair<ClaudeError, QString>> cases{
        {ClaudeError::http(402, QStringLiteral("billing_error"), QStringLiteral("pay up")), billing},
        {ClaudeError::http(400, QStringLiteral("invalid_request_error"), QStringLiteral("Your CREDIT Balance is too low")), billing},
        {ClaudeError::http(529, QStringLiteral("billing_error"), QStringLiteral("x")), billing},
        {ClaudeError::http(529, QStringLiteral("overloaded_error"), QStringLiteral("Overloaded")),
         QStringLiteral("Claude is overloaded right now. Try again shortly.")},
        {ClaudeError::http(429, std::nullopt, QStringLiteral("slow down")), QStringLiteral("Claude is rate limiting requests. Try again in a moment.")},
        {ClaudeError::http(401, QStringLiteral("authentication_error"), QStringLiteral("invalid x-api-key")),
         QStringLiteral("Claude rejected the API key. Check it in Settings.")},
        {ClaudeError::http(400, QStringLiteral("invalid_request_error"), QStringLiteral("max_tokens: too large")),
         QStringLiteral("Claude error 400: max_tokens: too large")},
        {ClaudeError::http(500, std::nullopt, QStringLiteral("Internal Server Error")), QStringLiteral("Claude error 500: Internal Server Error")},
        {ClaudeError::refusal(std::nullopt), QStringLiteral("Claude declined this request.")},
        {ClaudeError::refusal(QStringLiteral("cyber")), QStringLiteral("Claude declined this request (cyber).")},
        {ClaudeError::invalidResponse(QStringLiteral("empty structured response")),
         QStringLiteral("Unexpected response from Claude: empty structured response")},
        {ClaudeError::network(QStringLiteral("Couldn't connect to server")), QStringLiteral("Couldn't reach Claude: Couldn't connect to server")},
        {ClaudeError::timedOut(), QStringLiteral("Claude took too long to answer. Try again.")},
        {ClaudeError::missingAPIKey(), QStringLiteral("Add your Claude API key in Settings to use AI features.")},
        {ClaudeError::truncated(), QStringLiteral("Claude's answer was cut off. Try a shorter request.")},
        {ClaudeError::invalidAPIKey(),
         QStringLiteral("Your Claude API key contains a line break or another character that can't be sent. Enter it again in Settings.")},
    };
    // what() must carry the same text as errorDescription, encoded as UTF-8.
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.errorDescription(), text);
        EXPECT_EQ(QString::fromUtf8(error.what()), text);
    }
}

TEST(ClaudeError, RetriesOnlyPassingFailures)
{
    // Timeouts, conflicts, rate limits, overload and 500, 502, 503 and 504 are retried. 501 and
    // 505 are not, so the rule is not simply every 5xx status.
    for (int status : {408, 409, 429, 500, 502, 503, 504, 529})
        EXPECT_TRUE(ClaudeError::http(status, std::nullopt, {}).isRetryable()) << status;
    for (int status : {400, 401, 402, 403, 404, 413, 501, 505})
        EXPECT_FALSE(ClaudeError::http(status, std::nullopt, {}).isRetryable()) << status;
    // Network failures and timeouts may pass on their own. Refusals, truncation and key problems
    // would fail the same way again.
    EXPECT_TRUE(ClaudeError::network(QStringLiteral("x")).isRetryable());
    EXPECT_TRUE(ClaudeError::timedOut().isRetryable());
    EXPECT_FALSE(ClaudeError::invalidResponse(QStringLiteral("x")).isRetryable());
    EXPECT_FALSE(ClaudeError::missingAPIKey().isRetryable());
    EXPECT_FALSE(ClaudeError::refusal(std::nullopt).isRetryable());
    EXPECT_FALSE(ClaudeError::truncated().isRetryable());
    EXPECT_FALSE(ClaudeError::invalidAPIKey().isRetryable());
}

TEST(ClaudeError, FromKeepsClaudeErrorsAndCancellationAndTurnsTheRestIntoInvalidResponses)
{
    // Wraps from so each case can rethrow the result and catch it by type. A result of any other
    // type escapes the catch, and gtest then fails the test.
    auto convert = [](std::exception_ptr error) -> std::exception_ptr { return ClaudeError::from(error); };
    const ClaudeError http = ClaudeError::http(503, std::nullopt, QStringLiteral("busy"));
    try {
        std::rethrow_exception(convert(std::make_exception_ptr(http)));
    } catch (const ClaudeError& e) {
        EXPECT_EQ(e, http);
    }
    // Cancellation must stay TaskCancelled so callers can tell it apart from a failure.
    EXPECT_THROW(std::rethrow_exception(convert(std::make_exception_ptr(TaskCancelled()))), TaskCancelled);
    try {
        // A JSON error becomes an invalid response that keeps the JSON error's message.
        std::rethrow_exception(convert(std::make_exception_ptr(JSONError(QStringLiteral("JSON can't hold the number nan.")))));
    } catch (const ClaudeError& e) {
        EXPECT_EQ(e, ClaudeError::invalidResponse(QStringLiteral("JSON can't hold the number nan.")));
    }
    try {
        std::rethrow_exception(convert(std::make_exception_ptr(std::runtime_error("boom"))));
    } catch (const ClaudeError& e) {
        EXPECT_EQ(e, ClaudeError::invalidResponse(QStringLiteral("boom")));
    }
    try {
        // A thrown int has no message to keep, so only the kind is checked.
        std::rethrow_exception(convert(std::make_exception_ptr(42)));
    } catch (const ClaudeError& e) {
        EXPECT_EQ(e.kind(), ClaudeError::Kind::InvalidResponse);
    }
}
