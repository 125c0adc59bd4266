#pragma once

#include "ClaudeError.h"
#include "ClaudeMessage.h"
#include "ClaudeStream.h"
#include "HTTPTransfer.h"
#include "JSONReader.h"
#include "JSONValue.h"
#include "MessageRequest.h"

#include "platform/Cancellation.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>

// A record Claude's structured output is decoded into: it reads itself with
// a JSONReader and names itself in decode failures.
//     struct SearchPlan {
//         static constexpr const char* typeName = "SearchPlan";
//         static SearchPlan fromJSON(const JSONReader& json);
//     };
template <typename T>
concept StructuredReply = requires(const JSONReader& reader) {
    { T::fromJSON(reader) } -> std::same_as<T>;
    { T::typeName } -> std::convertible_to<const char*>;
};

// The one client of the Anthropic Messages API, shared by every feature.
// Every call blocks its calling thread (run it in a background task); a
// streamed call reads on a thread of its own. The client holds no mutable
// state: any number of calls may run at once from any threads.
//
// Failures are ClaudeError; a cancelled call throws TaskCancelled.
class ClaudeClient {
public:
    // Supplies the user's current key, or nothing; called afresh for every
    // request, from any thread.
    using KeyProvider = std::function<std::optional<QString>()>;
    // The wait before the next attempt after `failedAttempts` failures (1, 2 …).
    using RetryDelay = std::function<std::chrono::milliseconds(int failedAttempts)>;

    static constexpr const char* defaultBaseURL = "https://api.anthropic.com";

    struct Options {
        // The service's address; anything else only in tests.
        QByteArray baseURL = defaultBaseURL;
        // Retries after the first attempt.
        int maxRetries = 2;
        RetryDelay retryDelay = &ClaudeClient::defaultRetryDelay;
        // Idle time-outs (connection and silence). A limit on a whole call is
        // the request's own deadline.
        std::chrono::milliseconds sendTimeout{120'000};
        std::chrono::milliseconds streamTimeout{300'000};
        std::chrono::milliseconds keyCheckTimeout{60'000};
        // The key as far as it is known now, never waiting for it: what
        // `hasAPIKey` asks, on the GUI thread, while the provider may wait for
        // a keyring. The provider itself when not given.
        KeyProvider knownKey;
        // A successful one-shot reply larger than this is refused.
        qsizetype maxReplyBytes = 64 * 1024 * 1024;
    };

    explicit ClaudeClient(KeyProvider apiKey);
    ClaudeClient(KeyProvider apiKey, Options options);

    // The key the provider gives now (unchecked), and whether the key known
    // now is non-empty.
    std::optional<QString> apiKey() const;
    bool hasAPIKey() const;

    // One request, not streamed, retried by the retry rule.
    ClaudeMessage send(const MessageRequest& request, const CancellationToken& token = {}) const;

    // Starts a streamed request and returns at once. Opening is retried by the
    // retry rule; a stream that has begun is never retried. `onAvailable`, when
    // given, is called on the stream's thread each time something is queued
    // (it must not block or touch the stream).
    std::unique_ptr<ClaudeStream> stream(const MessageRequest& request, std::function<void()> onAvailable = {}) const;

    // Streams the request, calls `onText` on this thread with each non-empty
    // text delta in order, and returns the whole message.
    ClaudeMessage complete(const MessageRequest& request, const std::function<void(const QString&)>& onText = {},
                           const CancellationToken& token = {}) const;

    // Asks the service whether it accepts `key` (sent as given). No retries.
    void validateKey(const QString& key, const CancellationToken& token = {}) const;

    // Asks for a reply following the request's output schema and decodes its
    // text into T. Streams when maxTokens is above 16000.
    template <StructuredReply T>
    T structured(const MessageRequest& request, const CancellationToken& token = {}) const
    {
        const QByteArray text = structuredText(request, token);
        const QString prefix = QStringLiteral("couldn't decode ") + QString::fromUtf8(T::typeName) + QStringLiteral(": ");
        try {
            return decodeJSON<T>(JSONValue::parse(text));
        } catch (const JSONError& error) {
            throw ClaudeError::invalidResponse(prefix + error.errorDescription());
        } catch (const JSONDecodeError& error) {
            throw ClaudeError::invalidResponse(prefix + error.description());
        }
    }

    // {"role": "user", "content": text}
    static JSONValue userMessage(const QString& text);
    // A request for one reply whose text is JSON following `schema`: the
    // system text, one user message, and how much effort the model spends.
    static MessageRequest structuredRequest(const QString& model, qint64 maxTokens, const QString& system,
                                            const QString& user, const QString& effort, const JSONValue& schema,
                                            std::chrono::milliseconds deadline);

    // ---- The machinery under the calls, open for tests -------------------

    QByteArray messagesURL() const;
    QByteArray modelsURL() const;

    // The HTTP form of a request. Throws ClaudeError (a missing or unusable
    // key, a body that cannot be written).
    HTTPRequest makeRequest(const MessageRequest& request, bool stream) const;

    // Passes a status in 200–299; otherwise throws the ClaudeError the reply
    // describes (status 0: "not an HTTP response"). `key`, when given, is
    // blanked out of the service's message.
    static void validate(int status, const QByteArray& body, const QString& key = {});

    // The instant by which a whole call must have ended, if it has one.
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    // Runs `attempt` under the retry rule. With a deadline, no wait for a
    // retry runs past it: the last failure is reported instead.
    void withRetries(const std::function<void()>& attempt, AbortSignal& abort, Deadline deadline = std::nullopt) const;

    // 0.6 s × 2^failedAttempts plus a jitter drawn from 0 to 0.4 s.
    static std::chrono::milliseconds defaultRetryDelay(int failedAttempts);

    // The standard text of an HTTP status ("Internal Server Error").
    static QString reasonPhrase(int status);

    // At most this much of an error body is read, plus one byte.
    static constexpr qsizetype errorBodyLimit = 65'536;
    // The largest maxTokens sent without streaming by structured().
    static constexpr qint64 maxUnstreamedTokens = 16'000;

    const Options& options() const { return options_; }

private:
    QByteArray structuredText(const MessageRequest& request, const CancellationToken& token) const;
    void produceStream(const MessageRequest& request, ClaudeStream::Channel& channel) const;

    KeyProvider apiKey_;
    Options options_;
};
