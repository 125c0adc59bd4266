/*
 * Builds each ClaudeError through a named factory that fills only the fields its kind uses and
 * passes the rest as 0, nullopt or an empty string into one private constructor. The constructor
 * fixes the user-facing text by calling describe(), which picks wording by kind and, for Http, by
 * error type, message and status. isRetryable() sorts failures into those the retry rule repeats
 * and those it reports at once. from() turns any thrown exception into one a caller can report.
 */
#include "ClaudeError.h"

#include "JSONValue.h"

#include <utility>

ClaudeError::ClaudeError(Kind kind, int status, std::optional<QString> type, QString message, std::optional<QString> category)
    : kind_(kind), status_(status), type_(std::move(type)), message_(std::move(message)), category_(std::move(category))
{
    // Runs in the body, after the initializer list, so describe() reads fields that are already
    // set; the text is fixed here and never recomputed.
    setDescription(describe());
}

ClaudeError ClaudeError::http(int status, std::optional<QString> type, QString message)
{
    return ClaudeError(Kind::Http, status, std::move(type), std::move(message), std::nullopt);
}

ClaudeError ClaudeError::refusal(std::optional<QString> category)
{
    return ClaudeError(Kind::Refusal, 0, std::nullopt, QString(), std::move(category));
}

ClaudeError ClaudeError::invalidResponse(QString text)
{
    return ClaudeError(Kind::InvalidResponse, 0, std::nullopt, std::move(text), std::nullopt);
}

ClaudeError ClaudeError::network(QString text)
{
    return ClaudeError(Kind::Network, 0, std::nullopt, std::move(text), std::nullopt);
}

ClaudeError ClaudeError::missingAPIKey()
{
    return ClaudeError(Kind::MissingAPIKey, 0, std::nullopt, QString(), std::nullopt);
}

ClaudeError ClaudeError::truncated()
{
    return ClaudeError(Kind::Truncated, 0, std::nullopt, QString(), std::nullopt);
}

ClaudeError ClaudeError::invalidAPIKey()
{
    return ClaudeError(Kind::InvalidAPIKey, 0, std::nullopt, QString(), std::nullopt);
}

ClaudeError ClaudeError::timedOut()
{
    return ClaudeError(Kind::TimedOut, 0, std::nullopt, QString(), std::nullopt);
}

QString ClaudeError::consumerAppName()
{
    return QStringLiteral("claude.ai");
}

QString ClaudeError::describe() const
{
    switch (kind_) {
    case Kind::Http:
        // The billing test comes before the status tests, so a 429 whose type is "billing_error",
        // or whose message holds "Credit Balance" in any letter case, gets the credits text rather
        // than the rate-limit text.
        if (type_ == QStringLiteral("billing_error") || message_.toLower().contains(QStringLiteral("credit balance")))
            return QStringLiteral("Your Claude Console organization is out of credits. Claim your plan's monthly credits in ")
                + consumerAppName() + QStringLiteral(" \u2192 Settings \u2192 Billing.");
        if (status_ == 529)
            return QStringLiteral("Claude is overloaded right now. Try again shortly.");
        if (status_ == 429)
            return QStringLiteral("Claude is rate limiting requests. Try again in a moment.");
        if (status_ == 401)
            return QStringLiteral("Claude rejected the API key. Check it in Settings.");
        // Any other status keeps the service's own words, e.g. status 500 with message "boom"
        // gives "Claude error 500: boom".
        return QStringLiteral("Claude error %1: %2").arg(status_).arg(message_);
    case Kind::Refusal:
        if (category_)
            return QStringLiteral("Claude declined this request (%1).").arg(*category_);
        return QStringLiteral("Claude declined this request.");
    case Kind::InvalidResponse:
        return QStringLiteral("Unexpected response from Claude: ") + message_;
    case Kind::Network:
        return QStringLiteral("Couldn't reach Claude: ") + message_;
    case Kind::MissingAPIKey:
        return QStringLiteral("Add your Claude API key in Settings to use AI features.");
    case Kind::Truncated:
        return QStringLiteral("Claude's answer was cut off. Try a shorter request.");
    case Kind::InvalidAPIKey:
        return QStringLiteral("Your Claude API key contains a line break or another character that can't be sent. Enter it again in Settings.");
    case Kind::TimedOut:
        return QStringLiteral("Claude took too long to answer. Try again.");
    }
    // Reached only when kind_ holds a value outside the enum, and then the text is empty.
    return QString();
}

bool ClaudeError::isRetryable() const
{
    switch (kind_) {
    case Kind::Network:
    case Kind::TimedOut:
        return true;
    case Kind::Http:
        // Timeouts, conflicts, rate limits, 500 and 502–504, and 529 are retried; any other
        // status, such as 400, 401 or 404, is reported at once.
        switch (status_) {
        case 408:
        case 409:
        case 429:
        case 500:
        case 502:
        case 503:
        case 504:
        case 529:
            return true;
        default:
            return false;
        }
    default:
        // Refusal, InvalidResponse, MissingAPIKey, Truncated and InvalidAPIKey are never retried.
        return false;
    }
}

bool ClaudeError::operator==(const ClaudeError& other) const
{
    // The description is left out of the comparison because it is derived from these five fields.
    return kind_ == other.kind_ && status_ == other.status_ && type_ == other.type_ && message_ == other.message_
        && category_ == other.category_;
}

std::exception_ptr ClaudeError::from(std::exception_ptr error)
{
    // A null pointer and a cancellation are returned as they are, so cancellation keeps travelling
    // as its own exception and is never shown as an error.
    if (!error || isCancellation(error))
        return error;
    try {
        std::rethrow_exception(error);
    } catch (const ClaudeError&) {
        return error;
    } catch (...) {
        // Any other failure reads as a reply that could not be used, in its own words.
    }
    // Wraps the other failure's text, with "unknown failure" passed to failureText as the
    // fallback, in an InvalidResponse.
    return std::make_exception_ptr(invalidResponse(failureText(error, QStringLiteral("unknown failure"))));
}
