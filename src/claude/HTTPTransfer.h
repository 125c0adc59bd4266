#pragma once

#include "AbortSignal.h"
#include "ClaudeError.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <cstddef>
#include <utility>

// One HTTP request as the client sends it.
struct HTTPRequest {
    QByteArray method = "GET";
    QByteArray url;
    // Header names and values in the order sent.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Idle time-out: the exchange fails when the connection cannot be made, or
    // no byte moves, for this long.
    std::chrono::milliseconds timeout{60'000};
    // The longest the whole exchange may take, however steadily bytes move;
    // zero for no such limit. Running out fails like the idle time-out.
    std::chrono::milliseconds deadline{0};

    // The value of a header (names compare without case), or a null array.
    QByteArray header(const QByteArray& name) const;

    bool operator==(const HTTPRequest&) const = default;
};

// Runs HTTP exchanges with libcurl on the calling thread. Redirects are not
// followed, only HTTP and HTTPS are spoken, and loopback never goes through a
// proxy.
class HTTPTransfer {
public:
    class Receiver {
    public:
        virtual ~Receiver() = default;
        // The final status, once its headers are complete.
        virtual void onResponse(int status) = 0;
        // A piece of the body. Returning false ends the exchange early, which
        // is not a failure. May throw: the exchange ends and the failure is
        // rethrown by run().
        virtual bool onBody(const char* data, std::size_t size) = 0;
    };

    // Runs one exchange and returns its final status (0 when no HTTP response
    // came). Throws ClaudeError::network when the transfer fails (connection,
    // DNS, TLS, a reply cut off), timedOut() when the request went out but the
    // reply stalled or outlasted the deadline, TaskCancelled when `abort` is
    // raised.
    static int run(const HTTPRequest& request, Receiver& receiver, AbortSignal& abort);

    // The failure of an exchange that ran out of time (idle or whole) after
    // its request went out; one that could not connect in time fails as a
    // network failure.
    static ClaudeError timedOut();
};
