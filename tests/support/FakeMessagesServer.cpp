/*
 * A local HTTP server, run by cpp-httplib on a thread of its own, that plays back scripted
 * replies. Every GET and POST goes to Impl::handle. It records the request, takes the next Reply
 * from the script under the mutex and wakes waiters. It then plays the reply out: an optional
 * delay, a dropped connection, a whole body, or a chunked body with per-chunk delays, a stall or a
 * cut-off. The static helpers build the compact JSON of events and messages that tests pass to
 * Reply::events or Reply::json.
 */
#include "FakeMessagesServer.h"

#include "support/Waiting.h"

#include <httplib.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject parseObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Reads the port in host order for IPv4 and IPv6 addresses; any other family gives -1, which no
// real port equals, so such a descriptor never matches.
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// Shuts down this process's socket of one connection, so the client sees the
// connection close before any byte of a response.
void shutdownConnection(int localPort, int remotePort)
{
    // Walks this process's open descriptors as listed under /proc, a Linux interface; entries
    // whose names are not numbers are skipped.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        if (!ok)
            continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // getsockname fails on a descriptor that is not a socket and getpeername on one that is
        // not connected, so only connected sockets reach the port check.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        // Every connection to the server shares its local port, so the client's port is what picks
        // out the one connection; both ends are on 127.0.0.1.
        if (portOf(local) == localPort && portOf(peer) == remotePort) {
            // shutdown rather than close: the client sees the connection end while the descriptor
            // itself stays open for the server library to close.
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

} // namespace

// State shared by the test thread and the server's handler threads: mutex guards script and
// received, arrived is notified after each request is recorded, and stopping is read without the
// lock by pause.
struct FakeMessagesServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic_bool stopping{false};
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::deque<Reply> script;
    QList<Request> received;

    // Sleeps in short steps so that stopping the server is never held up.
    bool pause(std::chrono::milliseconds duration) const
    {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        // Sleeps at most 5 ms at a time and rechecks stopping between steps; a 12 ms pause is
        // sleeps of 5, 5 and 2 ms. A false result means the server is stopping, and callers then
        // abandon the reply.
        while (std::chrono::steady_clock::now() < deadline) {
            if (stopping)
                return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(5), deadline - std::chrono::steady_clock::now()));
        }
        return !stopping;
    }

    void handle(const httplib::Request& request, httplib::Response& response)
    {
        Request record;
        record.method = QByteArray::fromStdString(request.method);
        record.target = QByteArray::fromStdString(request.target);
        record.body = QByteArray::fromStdString(request.body);
        for (const auto& [name, value] : request.headers) {
            // Headers the server library adds itself are not part of the request.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                continue;
            record.headers.emplaceBack(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        Reply reply;
        {
            // Recording the request and taking its reply happen in one locked step, so replies
            // pair with requests in arrival order; waiters are woken once the lock is released.
            std::lock_guard lock(mutex);
            received.append(record);
            // An empty script yields a 500 error body instead of blocking, so an unscripted
            // request still gets a reply and is still counted in received.
            if (script.empty()) {
                reply = Reply::error(500, "api_error", QStringLiteral("the fake server has no reply scripted for this request"));
            } else {
                reply = script.front();
                script.pop_front();
            }
        }
        arrived.notify_all();

        // delayHeaders is waited out before anything is set, so the status line and headers are
        // held back too; if the server stops meanwhile the handler returns without filling the
        // response.
        if (!pause(reply.delayHeaders))
            return;
        if (reply.dropBeforeHeaders) {
            // Uses the ports the library reports for this request to find its socket.
            shutdownConnection(request.local_port, request.remote_port);
            return;
        }
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            response.set_header(name.toStdString(), value.toStdString());
        // Any chunks, a cut-off or a stall make the reply streamed; otherwise the body goes out
        // whole with a Content-Length.
        const bool streamed = !reply.chunks.isEmpty() || reply.cutOff || reply.holdOpen.count() > 0;
        if (!streamed) {
            response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
            return;
        }
        // The provider runs after handle has returned, so reply is captured by value; this stays
        // valid because the destructor joins the server thread before Impl is freed.
        response.set_chunked_content_provider(reply.contentType.toStdString(), [this, reply](size_t, httplib::DataSink& sink) {
            for (const Chunk& chunk : reply.chunks) {
                if (!pause(chunk.delay))
                    return false;
                // Empty chunks are skipped because a zero-length chunk ends a chunked body; a
                // failed write means the client went away.
                if (!chunk.bytes.isEmpty() && !sink.write(chunk.bytes.constData(), static_cast<size_t>(chunk.bytes.size())))
                    return false;
            }
            // The stall comes after every chunk, before the body is ended or cut.
            if (!pause(reply.holdOpen))
                return false;
            // Returning false abandons the response without the terminating chunk, so the client
            // sees the body end early.
            if (reply.cutOff)
                return false;
            // done sends the final zero-length chunk, ending the body normally.
            sink.done();
            return true;
        });
    }
};

// Status and body only; contentType keeps its default of application/json and nothing is streamed.
FakeMessagesServer::Reply FakeMessagesServer::Reply::json(int status, const QByteArray& body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

FakeMessagesServer::Reply FakeMessagesServer::Reply::error(int status, const QByteArray& type, const QString& message)
{
    // QJsonObject orders keys by name, so error(429, "rate_limit_error", "slow down") gives
    // {"error":{"message":"slow down","type":"rate_limit_error"},"type":"error"} with status 429.
    return json(status, compact(QJsonObject{
                            {QStringLiteral("type"), QStringLiteral("error")},
                            {QStringLiteral("error"), QJsonObject{{QStringLiteral("type"), QString::fromUtf8(type)},
                                                                  {QStringLiteral("message"), message}}},
                        }));
}

FakeMessagesServer::Reply FakeMessagesServer::Reply::html(int status, const QByteArray& body)
{
    // Built as a json reply, then only its content type changes.
    Reply reply = json(status, body);
    reply.contentType = "text/html";
    return reply;
}

FakeMessagesServer::Reply FakeMessagesServer::Reply::events(const QList<QByteArray>& events, std::chrono::milliseconds delayEach)
{
    Reply reply;
    reply.contentType = "text/event-stream";
    for (const QByteArray& event : events) {
        // The event line takes the JSON's own "type": ping() yields "event: ping", a newline,
        // "data: {"type":"ping"}" and a blank line. JSON without a string type gets an empty event
        // name, and delayEach is waited before every chunk, the first included.
        const QByteArray type = parseObject(event).value(QStringLiteral("type")).toString().toUtf8();
        reply.chunks.append({"event: " + type + "\ndata: " + event + "\n\n", delayEach});
    }
    return reply;
}

FakeMessagesServer::Reply FakeMessagesServer::Reply::stream(const QList<QByteArray>& chunks)
{
    Reply reply;
    reply.contentType = "text/event-stream";
    // The bytes go out as given, with no framing and no delay, so a chunk may split an event or
    // hold several.
    for (const QByteArray& chunk : chunks)
        reply.chunks.append({chunk, std::chrono::milliseconds(0)});
    return reply;
}

FakeMessagesServer::Reply FakeMessagesServer::Reply::drop()
{
    Reply reply;
    // Only this flag is set; handle sees it after delayHeaders and shuts the socket down before
    // any status is written.
    reply.dropBeforeHeaders = true;
    return reply;
}

QByteArray FakeMessagesServer::Request::header(const QByteArray& name) const
{
    // Returns the first match in arrival order; an absent header gives a null QByteArray.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

bool FakeMessagesServer::Request::hasHeader(const QByteArray& name) const
{
    // Unlike header, tells a header with an empty value apart from an absent one.
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

FakeMessagesServer::FakeMessagesServer() : impl_(std::make_unique<Impl>())
{
    // One handler serves both methods, and the ".*" pattern takes every path, so every GET or POST
    // consumes the next scripted reply.
    auto handler = [impl = impl_.get()](const httplib::Request& request, httplib::Response& response) { impl->handle(request, response); };
    impl_->server.Get(".*", handler);
    impl_->server.Post(".*", handler);
    // Binds to a port the system picks, on the loopback address only; a non-positive result means
    // the bind failed.
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0)
        throw std::runtime_error("the fake Messages API could not listen on 127.0.0.1");
    // The listen loop runs on its own thread; the constructor then spins in 1 ms steps and returns
    // only once the server reports it is running.
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
    while (!impl_->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeMessagesServer::~FakeMessagesServer()
{
    // stopping is set first so handlers sleeping in pause give up within about 5 ms; then the
    // accept loop is stopped and its thread joined, and only after that is Impl, which handlers
    // and providers point into, freed.
    impl_->stopping = true;
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

QByteArray FakeMessagesServer::baseURL() const
{
    return "http://127.0.0.1:" + QByteArray::number(impl_->port);
}

int FakeMessagesServer::port() const
{
    return impl_->port;
}

void FakeMessagesServer::enqueue(Reply reply)
{
    std::lock_guard lock(impl_->mutex);
    // Replies are taken from the front, so they serve requests in the order enqueued.
    impl_->script.push_back(std::move(reply));
}

void FakeMessagesServer::enqueue(const QList<Reply>& replies)
{
    // Each reply is added under its own lock; a request arriving mid-loop takes whatever is
    // already at the front.
    for (const Reply& reply : replies)
        enqueue(reply);
}

QList<FakeMessagesServer::Request> FakeMessagesServer::requests() const
{
    std::lock_guard lock(impl_->mutex);
    // Returns a copy taken under the lock, so the list cannot change under the caller.
    return impl_->received;
}

qsizetype FakeMessagesServer::requestCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->received.size();
}

bool FakeMessagesServer::waitForRequests(qsizetype count) const
{
    std::unique_lock lock(impl_->mutex);
    // Waits on arrived with the mutex held, which handle notifies after recording each request;
    // the second lambda hands waitUntil the count reached so far.
    return waitUntil(
        impl_->arrived, lock, [&] { return impl_->received.size() >= count; },
        [&] { return impl_->received.size(); });
}

QByteArray FakeMessagesServer::messageStart(const QString& id, const QString& model, int inputTokens)
{
    // A message_start event with empty content, null stop fields and output_tokens fixed at 1; its
    // default input_tokens of 12 matches textMessage's usage.
    return compact(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("message_start")},
        {QStringLiteral("message"),
         QJsonObject{
             {QStringLiteral("id"), id},
             {QStringLiteral("type"), QStringLiteral("message")},
             {QStringLiteral("role"), QStringLiteral("assistant")},
             {QStringLiteral("content"), QJsonArray()},
             {QStringLiteral("model"), model},
             {QStringLiteral("stop_reason"), QJsonValue::Null},
             {QStringLiteral("stop_sequence"), QJsonValue::Null},
             {QStringLiteral("usage"), QJsonObject{{QStringLiteral("input_tokens"), inputTokens}, {QStringLiteral("output_tokens"), 1}}},
         }},
    });
}

QByteArray FakeMessagesServer::contentBlockStart(int index, const QByteArray& contentBlockJSON)
{
    // The block JSON is parsed back into an object so that it nests as JSON rather than as a
    // quoted string; text that is not a JSON object becomes an empty object.
    return compact(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("content_block_start")},
        {QStringLiteral("index"), index},
        {QStringLiteral("content_block"), parseObject(contentBlockJSON)},
    });
}

QByteArray FakeMessagesServer::textBlockStart(int index, const QString& text)
{
    return contentBlockStart(index, compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}));
}

QByteArray FakeMessagesServer::toolUseBlockStart(int index, const QString& id, const QString& name)
{
    // input starts as an empty object; its JSON arrives later through inputJSONDelta as
    // partial_json strings.
    return contentBlockStart(index, compact(QJsonObject{
                                        {QStringLiteral("type"), QStringLiteral("tool_use")},
                                        {QStringLiteral("id"), id},
                                        {QStringLiteral("name"), name},
                                        {QStringLiteral("input"), QJsonObject()},
                                    }));
}

QByteArray FakeMessagesServer::thinkingBlockStart(int index)
{
    return contentBlockStart(index, compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("thinking")},
                                                        {QStringLiteral("thinking"), QString()}}));
}

QByteArray FakeMessagesServer::redactedThinkingBlockStart(int index, const QString& data)
{
    return contentBlockStart(index, compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("redacted_thinking")},
                                                        {QStringLiteral("data"), data}}));
}

namespace {
// Shared shape of every content_block_delta event: the block index and a typed delta object.
QByteArray blockDelta(int index, const QJsonObject& delta)
{
    return compact(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("content_block_delta")},
        {QStringLiteral("index"), index},
        {QStringLiteral("delta"), delta},
    });
}
} // namespace

QByteArray FakeMessagesServer::textDelta(int index, const QString& text)
{
    return blockDelta(index, QJsonObject{{QStringLiteral("type"), QStringLiteral("text_delta")}, {QStringLiteral("text"), text}});
}

QByteArray FakeMessagesServer::inputJSONDelta(int index, const QString& partialJSON)
{
    return blockDelta(index, QJsonObject{{QStringLiteral("type"), QStringLiteral("input_json_delta")},
                                         {QStringLiteral("partial_json"), partialJSON}});
}

QByteArray FakeMessagesServer::thinkingDelta(int index, const QString& thinking)
{
    return blockDelta(index, QJsonObject{{QStringLiteral("type"), QStringLiteral("thinking_delta")},
                                         {QStringLiteral("thinking"), thinking}});
}

QByteArray FakeMessagesServer::signatureDelta(int index, const QString& signature)
{
    return blockDelta(index, QJsonObject{{QStringLiteral("type"), QStringLiteral("signature_delta")},
                                         {QStringLiteral("signature"), signature}});
}

QByteArray FakeMessagesServer::contentBlockStop(int index)
{
    return compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("content_block_stop")}, {QStringLiteral("index"), index}});
}

QByteArray FakeMessagesServer::messageDelta(const QString& stopReason, int outputTokens, const QByteArray& stopDetailsJSON)
{
    QJsonObject delta{{QStringLiteral("stop_reason"), stopReason}, {QStringLiteral("stop_sequence"), QJsonValue::Null}};
    // QJsonDocument parses only an object or array at the top level, so the value is wrapped in
    // brackets and the first element taken: {"k":1} becomes [{"k":1}], and a bare JSON string
    // works the same way.
    if (!stopDetailsJSON.isNull())
        delta.insert(QStringLiteral("stop_details"), QJsonDocument::fromJson("[" + stopDetailsJSON + "]").array().at(0));
    return compact(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("message_delta")},
        {QStringLiteral("delta"), delta},
        {QStringLiteral("usage"), QJsonObject{{QStringLiteral("output_tokens"), outputTokens}}},
    });
}

QByteArray FakeMessagesServer::messageStop()
{
    return compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("message_stop")}});
}

QByteArray FakeMessagesServer::ping()
{
    return compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("ping")}});
}

QByteArray FakeMessagesServer::errorEvent(const QByteArray& type, const QString& message)
{
    return compact(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("error")},
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("type"), QString::fromUtf8(type)}, {QStringLiteral("message"), message}}},
    });
}

QList<QByteArray> FakeMessagesServer::textReplyEvents(const QStringList& deltas, const QString& stopReason)
{
    // One text block at index 0, in the order message_start, block start, ping, one text_delta per
    // entry, block stop, message_delta with 15 output tokens and message_stop; two deltas give
    // eight events.
    QList<QByteArray> events{messageStart(), textBlockStart(0), ping()};
    for (const QString& delta : deltas)
        events.append(textDelta(0, delta));
    events.append(contentBlockStop(0));
    events.append(messageDelta(stopReason, 15));
    events.append(messageStop());
    return events;
}

QByteArray FakeMessagesServer::textMessage(const QString& text, const QString& stopReason, const QByteArray& stopDetailsJSON)
{
    // The whole non-streamed message, with a fixed id and usage of 12 input and 15 output tokens,
    // the same numbers the streamed helpers use by default; stop_details is added as in
    // messageDelta.
    QJsonObject message{
        {QStringLiteral("id"), QStringLiteral("msg_01")},
        {QStringLiteral("type"), QStringLiteral("message")},
        {QStringLiteral("role"), QStringLiteral("assistant")},
        {QStringLiteral("model"), QStringLiteral("claude-haiku-5-5")},
        {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}}},
        {QStringLiteral("stop_reason"), stopReason},
        {QStringLiteral("stop_sequence"), QJsonValue::Null},
        {QStringLiteral("usage"), QJsonObject{{QStringLiteral("input_tokens"), 12}, {QStringLiteral("output_tokens"), 15}}},
    };
    if (!stopDetailsJSON.isNull())
        message.insert(QStringLiteral("stop_details"), QJsonDocument::fromJson("[" + stopDetailsJSON + "]").array().at(0));
    return compact(message);
}
