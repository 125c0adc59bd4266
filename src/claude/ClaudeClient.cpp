/*
 * Talks to the Claude Messages API over HTTPTransfer. send posts a request and reads the whole
 * JSON reply, while stream runs the call on a thread of its own and pushes updates to a channel as
 * event lines arrive; complete and structuredText consume that stream. Each call builds its HTTP
 * request in makeRequest and runs its attempts through withRetries, which tries a retryable
 * failure again after a growing delay until maxRetries or the request's deadline. validate turns a
 * non-2xx reply into a ClaudeError with the key redacted, and an AbortSignal tied to the caller's
 * token ends a transfer or a back-off sleep at once.
 */
#include "ClaudeClient.h"

#include "EventStreamLines.h"
#include "MessageAccumulator.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cmath>
#include <utility>

// What a call to Claude met on its way: attempts that failed and were tried
// again, stream events that were not JSON. Off by default;
// QT_LOGGING_RULES="ondrel.claude=true" shows it.
Q_LOGGING_CATEGORY(claudeLog, "ondrel.claude", QtCriticalMsg)

namespace {

const QByteArray apiVersion = "2023-06-01";
const QByteArray fallbackBeta = "server-side-fallback-2026-07-01";

// A failure after a streamed reply began: never retried.
struct StreamBroken {
    std::exception_ptr error;
};

// Rejects any control character, below 0x20 or 0x7F, so a pasted key that holds a line break fails
// as an invalid key before any request is made.
bool isUsableHeaderValue(const QString& key)
{
    for (const QChar c : key) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// Every occurrence of the key in the text becomes [API key]; an empty key replaces nothing.
QString redact(QString text, const QString& key)
{
    if (!key.isEmpty())
        text.replace(key, QStringLiteral("[API key]"));
    return text;
}

// Collects a reply's body: a successful one up to `okLimit`, an error body up
// to just over the limit the status test needs.
class BufferReceiver : public HTTPTransfer::Receiver {
public:
    explicit BufferReceiver(qsizetype okLimit) : okLimit_(okLimit) {}

    void onResponse(int status) override { status_ = status; }

    bool onBody(const char* data, std::size_t size) override
    {
        const qsizetype length = static_cast<qsizetype>(size);
        // A 2xx body that would pass okLimit_ ends the call with an error instead of growing
        // further.
        if (status_ >= 200 && status_ <= 299) {
            if (body.size() + length > okLimit_)
                throw ClaudeError::invalidResponse(QStringLiteral("the reply is too large"));
            body.append(data, length);
            return true;
        }
        // std::min keeps any chunk from pushing the body past errorBodyLimit + 1 bytes, and
        // returning false once it is there ends the transfer.
        const qsizetype limit = ClaudeClient::errorBodyLimit + 1;
        body.append(data, std::min(length, limit - body.size()));
        return body.size() < limit;
    }

    QByteArray body;

private:
    qsizetype okLimit_;
    int status_ = 0;
};

// Reads a streamed reply: the event lines of a successful one, folded as they
// arrive, or the start of an error body.
class StreamReceiver : public HTTPTransfer::Receiver {
public:
    StreamReceiver(ClaudeStream::Channel& channel, MessageAccumulator& accumulator)
        : channel_(channel), accumulator_(accumulator)
    {
    }

    void onResponse(int status) override
    {
        status_ = status;
        // Only a 2xx reply is read as an event stream; any other status collects an error body.
        opened = status >= 200 && status <= 299;
    }

    bool onBody(const char* data, std::size_t size) override
    {
        if (!opened) {
            const qsizetype limit = ClaudeClient::errorBodyLimit + 1;
            errorBody.append(data, std::min(static_cast<qsizetype>(size), limit - errorBody.size()));
            return errorBody.size() < limit;
        }
        // Lines come out of lines_ as it completes them; finishBody takes whatever is left after
        // the last chunk.
        for (const QByteArray& line : lines_.feed(QByteArrayView(data, static_cast<qsizetype>(size))))
            readLine(line);
        return true;
    }

    void finishBody()
    {
        if (auto last = lines_.finish())
            readLine(*last);
    }

    bool opened = false;
    QByteArray errorBody;

private:
    void readLine(const QByteArray& line)
    {
        // Checked on every line, so an abort stops the folding even while data keeps arriving.
        channel_.abort.throwIfAborted();
        if (!line.startsWith("data:"))
            return;
        // Skips the five characters of "data:" and trims spaces and tabs on both sides; an empty
        // payload is ignored.
        qsizetype begin = 5;
        qsizetype end = line.size();
        while (begin < end && (line[begin] == ' ' || line[begin] == '\t'))
            ++begin;
        while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t'))
            --end;
        if (begin == end)
            return;
        JSONValue event;
        try {
            event = JSONValue::parse(line.mid(begin, end - begin));
        } catch (const JSONError& error) {
            // One bad line is skipped; the stream's end says whether the reply is whole.
            qCWarning(claudeLog).noquote() << "A stream event that isn't JSON was skipped:" << error.errorDescription();
            return;
        }
        // Not every event yields an update: only the ones apply() returns reach the channel.
        if (auto update = accumulator_.apply(event))
            channel_.push(std::move(*update));
    }

    ClaudeStream::Channel& channel_;
    MessageAccumulator& accumulator_;
    EventStreamLines lines_;
    int status_ = 0;
};

ClaudeClient::Deadline deadlineOf(const MessageRequest& request)
{
    // Zero or negative means no overall deadline, only the timeout of each attempt.
    if (request.deadline.count() <= 0)
        return std::nullopt;
    return std::chrono::steady_clock::now() + request.deadline;
}

// The request of one attempt: it may take only what is left of the call's
// time, and none left is a time-out like any other.
HTTPRequest attemptWithin(const HTTPRequest& http, const ClaudeClient::Deadline& deadline)
{
    if (!deadline)
        return http;
    // For example, a 30 s deadline with 12 s already spent gives the next attempt 18 s.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        throw HTTPTransfer::timedOut();
    HTTPRequest attempt = http;
    attempt.deadline = left;
    return attempt;
}

} // namespace

ClaudeClient::ClaudeClient(KeyProvider apiKey) : ClaudeClient(std::move(apiKey), Options()) {}

ClaudeClient::ClaudeClient(KeyProvider apiKey, Options options) : apiKey_(std::move(apiKey)), options_(std::move(options))
{
    if (!options_.retryDelay)
        options_.retryDelay = &ClaudeClient::defaultRetryDelay;
    // Trailing slashes are dropped, so appending /v1/messages never gives a double slash.
    while (options_.baseURL.endsWith('/'))
        options_.baseURL.chop(1);
}

std::optional<QString> ClaudeClient::apiKey() const
{
    return apiKey_ ? apiKey_() : std::nullopt;
}

bool ClaudeClient::hasAPIKey() const
{
    // When Options gives knownKey, it is asked instead of the key provider; a key that is present
    // but empty still counts as none.
    const auto key = options_.knownKey ? options_.knownKey() : apiKey();
    return key && !key->isEmpty();
}

QByteArray ClaudeClient::messagesURL() const
{
    return options_.baseURL + "/v1/messages";
}

QByteArray ClaudeClient::modelsURL() const
{
    // limit=1 keeps the reply small, since this URL serves only to test a key.
    return options_.baseURL + "/v1/models?limit=1";
}

JSONValue ClaudeClient::userMessage(const QString& text)
{
    return JSONValue::object({{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), text}});
}

// Builds a request of one user message whose output must follow `schema`; the effort and deadline
// are passed on as given.
MessageRequest ClaudeClient::structuredRequest(const QString& model, qint64 maxTokens, const QString& system,
                                               const QString& user, const QString& effort, const JSONValue& schema,
                                               std::chrono::milliseconds deadline)
{
    MessageRequest request;
    request.model = model;
    request.maxTokens = maxTokens;
    request.system = system;
    request.messages = {userMessage(user)};
    request.effort = effort;
    request.outputSchema = schema;
    request.deadline = deadline;
    return request;
}

std::chrono::milliseconds ClaudeClient::defaultRetryDelay(int failedAttempts)
{
    // For example, the first retry waits 600 × 2 = 1200 ms plus 0 to 400 ms, and the second 2400
    // ms plus the same jitter.
    const double jitter = QRandomGenerator::global()->bounded(401); // 0 … 400 ms, both ends included
    const double base = 600.0 * std::pow(2.0, failedAttempts);
    return std::chrono::milliseconds(static_cast<long long>(base + jitter));
}

HTTPRequest ClaudeClient::makeRequest(const MessageRequest& request, bool stream) const
{
    try {
        const std::optional<QString> key = apiKey();
        // The key is read from the provider again for each request rather than held by the client.
        if (!key || key->isEmpty())
            throw ClaudeError::missingAPIKey();
        if (!isUsableHeaderValue(*key))
            throw ClaudeError::invalidAPIKey();

        HTTPRequest http;
        http.method = "POST";
        http.url = messagesURL();
        http.timeout = stream ? options_.streamTimeout : options_.sendTimeout;
        http.headers.emplaceBack("x-api-key", key->toUtf8());
        http.headers.emplaceBack("anthropic-version", apiVersion);
        http.headers.emplaceBack("content-type", "application/json");
        // The beta flags are joined with commas into one header, which is sent only when at least
        // one applies.
        QList<QByteArray> betas;
        if (request.usesServerSideFallback())
            betas.append(fallbackBeta);
        if (!betas.isEmpty())
            http.headers.emplaceBack("anthropic-beta", betas.join(','));
        http.body = request.json(stream).jsonData();
        return http;
    } catch (...) {
        // A call fails with a ClaudeError, whatever stopped it being written.
        std::rethrow_exception(ClaudeError::from(std::current_exception()));
    }
}

QString ClaudeClient::reasonPhrase(int status)
{
    switch (status) {
    case 300: return QStringLiteral("Multiple Choices");
    case 301: return QStringLiteral("Moved Permanently");
    case 302: return QStringLiteral("Found");
    case 303: return QStringLiteral("See Other");
    case 304: return QStringLiteral("Not Modified");
    case 307: return QStringLiteral("Temporary Redirect");
    case 308: return QStringLiteral("Permanent Redirect");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 402: return QStringLiteral("Payment Required");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 406: return QStringLiteral("Not Acceptable");
    case 408: return QStringLiteral("Request Timeout");
    case 409: return QStringLiteral("Conflict");
    case 410: return QStringLiteral("Gone");
    case 411: return QStringLiteral("Length Required");
    case 413: return QStringLiteral("Payload Too Large");
    case 414: return QStringLiteral("URI Too Long");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 422: return QStringLiteral("Unprocessable Entity");
    case 429: return QStringLiteral("Too Many Requests");
    case 500: return QStringLiteral("Internal Server Error");
    case 501: return QStringLiteral("Not Implemented");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    case 504: return QStringLiteral("Gateway Timeout");
    case 529: return QStringLiteral("Overloaded");
    default: break;
    }
    // A code not listed falls back to its class: 418 gives Client Error, and 600 gives Unknown
    // Status.
    if (status >= 300 && status <= 399)
        return QStringLiteral("Redirection");
    if (status >= 400 && status <= 499)
        return QStringLiteral("Client Error");
    if (status >= 500 && status <= 599)
        return QStringLiteral("Server Error");
    return QStringLiteral("Unknown Status");
}

void ClaudeClient::validate(int status, const QByteArray& body, const QString& key)
{
    // Zero or less is not an HTTP status, so it is reported as an invalid response.
    if (status <= 0)
        throw ClaudeError::invalidResponse(QStringLiteral("not an HTTP response"));
    if (status >= 200 && status <= 299)
        return;
    JSONValue reply;
    try {
        reply = JSONValue::parse(body);
    } catch (const JSONError&) {
        // Not JSON: the status alone describes the failure.
    }
    const JSONValue* error = reply.member(QStringLiteral("error"));
    // The reply's error object supplies the type and message; without a message, the reason phrase
    // for the status is used.
    std::optional<QString> type = error ? error->stringMember(QStringLiteral("type")) : std::nullopt;
    std::optional<QString> message = error ? error->stringMember(QStringLiteral("message")) : std::nullopt;
    // The type is redacted as well, since any text the server sends back could contain the key.
    if (type)
        type = redact(*type, key);
    throw ClaudeError::http(status, type, redact(message.value_or(reasonPhrase(status)), key));
}

void ClaudeClient::withRetries(const std::function<void()>& attempt, AbortSignal& abort, Deadline deadline) const
{
    for (int failures = 0;; ++failures) {
        std::exception_ptr error;
        try {
            attempt();
            return;
        } catch (const StreamBroken& broken) {
            std::rethrow_exception(ClaudeError::from(broken.error));
        } catch (...) {
            error = ClaudeError::from(std::current_exception());
        }
        // failures counts the attempts that failed before this one, so a maxRetries of 2 allows
        // three attempts in all.
        if (failures >= options_.maxRetries)
            std::rethrow_exception(error);
        try {
            // Rethrown only to read it as a ClaudeError: anything that is not one, or is not
            // retryable, leaves the loop here.
            std::rethrow_exception(error);
        } catch (const ClaudeError& e) {
            if (!e.isRetryable())
                throw;
            qCWarning(claudeLog).noquote() << "Attempt" << failures + 1 << "failed, trying again:" << e.errorDescription();
        }
        const std::chrono::milliseconds delay = options_.retryDelay(failures + 1);
        // A wait that would end at or past the deadline is not begun, and the last failure is
        // reported instead of a time-out.
        if (deadline && std::chrono::steady_clock::now() + delay >= *deadline)
            std::rethrow_exception(error);
        // A cancelled call ends silently, however its last attempt failed.
        if (!abort.sleepFor(delay))
            throw TaskCancelled();
    }
}

ClaudeMessage ClaudeClient::send(const MessageRequest& request, const CancellationToken& token) const
{
    const HTTPRequest http = makeRequest(request, false);
    // The key is read back from the built request, so validate redacts exactly the key that was
    // sent.
    const QString key = QString::fromUtf8(http.header("x-api-key"));
    const Deadline deadline = deadlineOf(request);
    AbortSignal abort(token);
    QByteArray body;
    withRetries(
        [&] {
            // A fresh receiver for each attempt, so a retry does not append to the body of a
            // failed attempt.
            BufferReceiver receiver(options_.maxReplyBytes);
            const int status = HTTPTransfer::run(attemptWithin(http, deadline), receiver, abort);
            validate(status, receiver.body, key);
            // body is set only after an attempt has passed validate.
            body = std::move(receiver.body);
        },
        abort, deadline);
    try {
        return ClaudeMessage::fromJSON(JSONValue::parse(body));
    } catch (const JSONError& error) {
        throw ClaudeError::invalidResponse(QStringLiteral("the reply is not JSON (%1)").arg(error.errorDescription()));
    }
}

std::unique_ptr<ClaudeStream> ClaudeClient::stream(const MessageRequest& request, std::function<void()> onAvailable) const
{
    auto channel = std::make_shared<ClaudeStream::Channel>();
    channel->onAvailable = std::move(onAvailable);
    // The thread works on copies, so the stream may outlive this client object.
    return std::unique_ptr<ClaudeStream>(new ClaudeStream(
        std::move(channel), [client = *this, request](ClaudeStream::Channel& c) { client.produceStream(request, c); }));
}

void ClaudeClient::produceStream(const MessageRequest& request, ClaudeStream::Channel& channel) const
{
    const HTTPRequest http = makeRequest(request, true);
    const QString key = QString::fromUtf8(http.header("x-api-key"));
    const Deadline deadline = deadlineOf(request);
    MessageAccumulator accumulator;
    withRetries(
        [&] {
            const HTTPRequest attempt = attemptWithin(http, deadline);
            // The accumulator is shared by all attempts. An attempt that fails after opening is
            // never retried, and one that fails before opening has folded nothing, so it only ever
            // holds one reply.
            StreamReceiver receiver(channel, accumulator);
            int status = 0;
            try {
                status = HTTPTransfer::run(attempt, receiver, channel.abort);
                if (receiver.opened)
                    receiver.finishBody();
            } catch (...) {
                if (receiver.opened)
                    throw StreamBroken{std::current_exception()};
                throw;
            }
            // opened is false only for a non-2xx status, so validate always throws here.
            if (!receiver.opened)
                validate(status, receiver.errorBody, key);
        },
        channel.abort, deadline);
    // The abort is checked before completeness, so a cancelled stream ends as TaskCancelled rather
    // than as an incomplete reply.
    channel.abort.throwIfAborted();
    // A reply that stops before "message_stop" is not a finished answer.
    if (!accumulator.isComplete())
        throw ClaudeError::invalidResponse(accumulator.hasStarted() ? QStringLiteral("stream ended before the message was complete")
                                                                    : QStringLiteral("stream ended without a message"));
    if (!accumulator.hasReadableBlocks())
        throw ClaudeError::invalidResponse(QStringLiteral("a content block of the reply has no type"));
    // The whole message is pushed last, after every update already pushed for its parts.
    channel.push(StreamUpdate::finalMessage(accumulator.finish()));
}

ClaudeMessage ClaudeClient::complete(const MessageRequest& request, const std::function<void(const QString&)>& onText,
                                     const CancellationToken& token) const
{
    const std::unique_ptr<ClaudeStream> replies = stream(request);
    // When next gives nothing, a cancelled token turns into TaskCancelled; otherwise the stream
    // ended without a message.
    while (const std::optional<StreamUpdate> update = replies->next(token)) {
        switch (update->kind) {
        case StreamUpdate::Kind::TextDelta:
            if (onText)
                onText(update->text);
            break;
        case StreamUpdate::Kind::Message:
            return update->message;
        case StreamUpdate::Kind::ToolUse:
        case StreamUpdate::Kind::Thinking:
            break;
        }
    }
    if (token.isCancelled())
        throw TaskCancelled();
    throw ClaudeError::invalidResponse(QStringLiteral("stream ended without a message"));
}

void ClaudeClient::validateKey(const QString& key, const CancellationToken& token) const
{
    // A key check makes a single request with no retries, so a bad key is reported at once.
    if (!isUsableHeaderValue(key))
        throw ClaudeError::invalidAPIKey();
    HTTPRequest http;
    http.method = "GET";
    http.url = modelsURL();
    http.timeout = options_.keyCheckTimeout;
    http.headers.emplaceBack("x-api-key", key.toUtf8());
    http.headers.emplaceBack("anthropic-version", apiVersion);
    AbortSignal abort(token);
    BufferReceiver receiver(options_.maxReplyBytes);
    int status = 0;
    try {
        status = HTTPTransfer::run(http, receiver, abort);
    } catch (...) {
        std::rethrow_exception(ClaudeError::from(std::current_exception()));
    }
    // Any 2xx from the models list means the key was accepted; validate throws for anything else.
    validate(status, receiver.body, key);
}

QByteArray ClaudeClient::structuredText(const MessageRequest& request, const CancellationToken& token) const
{
    ClaudeMessage message;
    // Up to maxUnstreamedTokens the reply comes in one piece. Above that, the call streams and
    // keeps only the final message.
    if (request.maxTokens <= maxUnstreamedTokens) {
        message = send(request, token);
    } else {
        const std::unique_ptr<ClaudeStream> replies = stream(request);
        bool received = false;
        while (const std::optional<StreamUpdate> update = replies->next(token)) {
            if (update->kind == StreamUpdate::Kind::Message) {
                message = update->message;
                received = true;
                break;
            }
        }
        if (!received) {
            if (token.isCancelled())
                throw TaskCancelled();
            throw ClaudeError::invalidResponse(QStringLiteral("stream ended without a message"));
        }
    }
    // A refusal is reported with its category when the stop details give one.
    if (message.stopReason == QStringLiteral("refusal")) {
        std::optional<QString> category;
        if (message.stopDetails)
            category = message.stopDetails->stringMember(QStringLiteral("category"));
        throw ClaudeError::refusal(category);
    }
    // Both mean the answer stopped before it was whole.
    if (message.stopReason == QStringLiteral("max_tokens") || message.stopReason == QStringLiteral("model_context_window_exceeded"))
        throw ClaudeError::truncated();
    const QString text = message.text();
    if (text.isEmpty())
        throw ClaudeError::invalidResponse(QStringLiteral("empty structured response"));
    return text.toUtf8();
}
