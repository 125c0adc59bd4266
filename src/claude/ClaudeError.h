#pragma once

#include "platform/UserError.h"

#include <QString>

#include <exception>
#include <optional>

// Every way a Claude request can fail, with the text the user reads.
// Cancellation is not among them: it travels as TaskCancelled and is never shown.
class ClaudeError : public UserError {
public:
    enum class Kind {
        Http,            // the service answered with a status outside 200–299, or a streamed error event
        Refusal,         // a structured reply stopped with "refusal"
        InvalidResponse, // a reply that cannot be used
        Network,         // the transfer failed
        MissingAPIKey,   // no key, or an empty one
        Truncated,       // a structured reply was cut off
        InvalidAPIKey,   // the key holds characters that cannot go into a request header
        TimedOut,        // the request reached the service, whose reply did not come (or end) in time
    };

    static ClaudeError http(int status, std::optional<QString> type, QString message);
    static ClaudeError refusal(std::optional<QString> category);
    static ClaudeError invalidResponse(QString text);
    static ClaudeError network(QString text);
    static ClaudeError missingAPIKey();
    static ClaudeError truncated();
    static ClaudeError invalidAPIKey();
    static ClaudeError timedOut();

    Kind kind() const { return kind_; }
    // For Http: the status, the error type and the message.
    int status() const { return status_; }
    const std::optional<QString>& type() const { return type_; }
    // Http: the message; InvalidResponse and Network: their text.
    const QString& message() const { return message_; }
    // Refusal: its category, when the reply gave one.
    const std::optional<QString>& category() const { return category_; }

    // Whether the retry rule tries the request again after this failure.
    bool isRetryable() const;

    bool operator==(const ClaudeError& other) const;

    // The failure to report for any failure: a ClaudeError unchanged, a
    // cancellation unchanged, anything else an invalid response.
    static std::exception_ptr from(std::exception_ptr error);

    // The name of the service's consumer web application named in the billing text.
    static QString consumerAppName();

private:
    ClaudeError(Kind kind, int status, std::optional<QString> type, QString message, std::optional<QString> category);
    QString describe() const;

    Kind kind_;
    int status_ = 0;
    std::optional<QString> type_;
    QString message_;
    std::optional<QString> category_;
};
