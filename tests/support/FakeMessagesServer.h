#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <utility>

// A stand-in for the Anthropic Messages API on 127.0.0.1 (any free port),
// inside the test process. Each test scripts the replies, served one per
// request in order, and reads back every request it received. Replies follow
// the public API's shapes: JSON messages and error bodies, and server-sent
// events for streamed replies.
class FakeMessagesServer {
public:
    // A piece of a streamed body, sent after waiting `delay`.
    struct Chunk {
        QByteArray bytes;
        std::chrono::milliseconds delay{0};
    };

    struct Reply {
        int status = 200;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Sent whole, with its length, when there are no chunks.
        QByteArray body;
        // Sent one by one with chunked transfer encoding.
        QList<Chunk> chunks;
        // After the chunks, wait this long without sending a byte (a stall).
        std::chrono::milliseconds holdOpen{0};
        // After the chunks, close the connection without ending the body.
        bool cutOff = false;
        // Wait this long before sending the status line and headers.
        std::chrono::milliseconds delayHeaders{0};
        // Close the connection before any byte of the response.
        bool dropBeforeHeaders = false;

        static Reply json(int status, const QByteArray& body);
        // The Messages API's error body: {"type":"error","error":{"type":…,"message":…}}.
        static Reply error(int status, const QByteArray& type, const QString& message);
        static Reply html(int status, const QByteArray& body);
        // A streamed reply: each event as "event: <type>" and "data: <json>"
        // lines and a blank line, one chunk per event.
        static Reply events(const QList<QByteArray>& events, std::chrono::milliseconds delayEach = std::chrono::milliseconds(0));
        // A streamed reply of raw chunks.
        static Reply stream(const QList<QByteArray>& chunks);
        static Reply drop();
    };

    struct Request {
        QByteArray method;
        // Path with its query.
        QByteArray target;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The value of a header (names compare without case); null when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    FakeMessagesServer();
    ~FakeMessagesServer();
    FakeMessagesServer(const FakeMessagesServer&) = delete;
    FakeMessagesServer& operator=(const FakeMessagesServer&) = delete;

    // "http://127.0.0.1:<port>"
    QByteArray baseURL() const;
    int port() const;

    // Adds a reply to the script. A request that finds the script empty gets a
    // 500 error naming the problem.
    void enqueue(Reply reply);
    void enqueue(const QList<Reply>& replies);

    QList<Request> requests() const;
    qsizetype requestCount() const;
    // Waits until `count` requests arrived; false once none has come for a long time.
    bool waitForRequests(qsizetype count) const;

    // ---- Event and message JSON of the Messages API ------------------------

    static QByteArray messageStart(const QString& id = QStringLiteral("msg_01"), const QString& model = QStringLiteral("claude-haiku-5-5"),
                                   int inputTokens = 12);
    static QByteArray contentBlockStart(int index, const QByteArray& contentBlockJSON);
    static QByteArray textBlockStart(int index, const QString& text = QString());
    static QByteArray toolUseBlockStart(int index, const QString& id, const QString& name);
    static QByteArray thinkingBlockStart(int index);
    static QByteArray redactedThinkingBlockStart(int index, const QString& data);
    static QByteArray textDelta(int index, const QString& text);
    static QByteArray inputJSONDelta(int index, const QString& partialJSON);
    static QByteArray thinkingDelta(int index, const QString& thinking);
    static QByteArray signatureDelta(int index, const QString& signature);
    static QByteArray contentBlockStop(int index);
    // "stop_details" is sent when `stopDetailsJSON` is not null.
    static QByteArray messageDelta(const QString& stopReason, int outputTokens, const QByteArray& stopDetailsJSON = QByteArray());
    static QByteArray messageStop();
    static QByteArray ping();
    static QByteArray errorEvent(const QByteArray& type, const QString& message);

    // The whole event sequence of a reply with one text block.
    static QList<QByteArray> textReplyEvents(const QStringList& deltas, const QString& stopReason = QStringLiteral("end_turn"));
    // A one-shot reply with one text block.
    static QByteArray textMessage(const QString& text, const QString& stopReason = QStringLiteral("end_turn"),
                                  const QByteArray& stopDetailsJSON = QByteArray());

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
