/*
 * Drives one HTTP exchange through libcurl's multi interface on the calling thread, making every
 * libcurl call through the module CurlLibrary::get loads. run builds an easy handle, gives the
 * header, write and progress callbacks an Exchange on its stack, and loops perform, info read and
 * poll until the handle is done, nothing runs or the abort signal is raised. The callbacks report
 * the final status once to the Receiver, pass body bytes on and park any exception in the
 * Exchange, since it cannot cross libcurl; run rethrows it and maps libcurl's results to its
 * errors.
 */
#include "HTTPTransfer.h"

#include "ClaudeError.h"
#include "CurlLibrary.h"
#include "platform/ModuleLoader.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#ifndef ONDREL_HTTP_MODULE_BUILD_PATH
// An empty build path when the build defines none.
#define ONDREL_HTTP_MODULE_BUILD_PATH ""
#endif

namespace {

// The calls of a loaded module: every handle below was made through them.
const CurlLibrary& curl()
{
    // Dereferenced without a check: the helpers below run only inside run, after it has checked
    // that the module loaded.
    return *CurlLibrary::get();
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl().easyCleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl().multiCleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl().slistFreeAll(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// Keeps an easy handle in a multi handle for one exchange.
class MultiMembership {
public:
    MultiMembership(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) { curl().multiAddHandle(multi_, easy_); }
    ~MultiMembership() { curl().multiRemoveHandle(multi_, easy_); }
    MultiMembership(const MultiMembership&) = delete;
    MultiMembership& operator=(const MultiMembership&) = delete;

private:
    CURLM* multi_;
    CURL* easy_;
};

// Lets the abort signal wake the transfer loop for as long as the loop runs.
class WakerRegistration {
public:
    WakerRegistration(AbortSignal& abort, CURLM* multi) : abort_(abort)
    {
        abort_.setWaker([multi] { curl().multiWakeup(multi); });
    }
    ~WakerRegistration() { abort_.setWaker(nullptr); }
    WakerRegistration(const WakerRegistration&) = delete;
    WakerRegistration& operator=(const WakerRegistration&) = delete;

private:
    AbortSignal& abort_;
};

// The longest a transfer waits between two looks at its sockets. An abort or a
// cancel wakes the wait at once (curl_multi_wakeup), and curl shortens it to
// its own next timeout; curl asks only that it be called again within seconds
// when it keeps no timeout at all.
constexpr std::chrono::milliseconds longestPoll{1000};

// The state run shares with the callbacks; `responded` makes the receiver hear onResponse at most
// once.
struct Exchange {
    CURL* easy = nullptr;
    HTTPTransfer::Receiver* receiver = nullptr;
    AbortSignal* abort = nullptr;
    int status = 0;
    bool responded = false;
    bool stoppedByReceiver = false;
    std::exception_ptr failure;

    void respond()
    {
        if (responded)
            return;
        long code = 0;
        curl().easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        // A code of 0 (no status line yet) or 1xx such as 100 leaves the exchange unreported; a
        // later 200 is then reported.
        if (code < 200)
            return; // an interim response; the final one follows
        status = static_cast<int>(code);
        responded = true;
        receiver->onResponse(status);
    }
};

size_t onHeader(char* data, size_t size, size_t count, void* context)
{
    auto* exchange = static_cast<Exchange*>(context);
    const size_t length = size * count;
    // A blank line ends each header block, interim ones included; respond skips those.
    const bool blankLine = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
    if (blankLine && !exchange->responded) {
        try {
            exchange->respond();
        } catch (...) {
            exchange->failure = std::current_exception();
            // Returning less than the length makes libcurl end the transfer; run rethrows the
            // parked exception.
            return 0;
        }
    }
    return length;
}

size_t onWrite(char* data, size_t size, size_t count, void* context)
{
    auto* exchange = static_cast<Exchange*>(context);
    const size_t length = size * count;
    // Checked on every chunk so body bytes stop reaching the receiver as soon as the abort is
    // raised; the 0 ends the transfer with a write error.
    if (exchange->abort->isAborted())
        return 0;
    try {
        // Repeated here so the receiver has the status before its first body bytes even if the
        // header callback did not report it.
        exchange->respond();
        if (!exchange->receiver->onBody(data, length)) {
            exchange->stoppedByReceiver = true;
            return 0;
        }
    } catch (...) {
        exchange->failure = std::current_exception();
        return 0;
    }
    return length;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<Exchange*>(context)->abort->isAborted() ? 1 : 0;
}

} // namespace

QByteArray HTTPRequest::header(const QByteArray& name) const
{
    // The first header in send order wins; no match gives a null array.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

const CurlLibrary* CurlLibrary::get()
{
    // Loaded once under the static's thread-safe initialisation; a failed load stays null for the
    // rest of the process and is not retried, and libcurl's global init runs only after a
    // successful load.
    static const CurlLibrary* library = [] {
        const CurlLibrary* loaded = ModuleLoader::calls<CurlLibrary>(
            "ONDREL_HTTP_MODULE", QStringLiteral("ondrel-http.so"),
            QStringLiteral(ONDREL_HTTP_MODULE_BUILD_PATH), "ondrel_curl_library");
        if (loaded)
            loaded->globalInit(CURL_GLOBAL_DEFAULT);
        return loaded;
    }();
    return library;
}

ClaudeError HTTPTransfer::timedOut() { return ClaudeError::timedOut(); }

int HTTPTransfer::run(const HTTPRequest& request, Receiver& receiver, AbortSignal& abort)
{
    if (!CurlLibrary::get())
        throw ClaudeError::network(QStringLiteral("the HTTP library could not be loaded"));
    // Checked before any handle is made, so an early abort costs no libcurl setup.
    abort.throwIfAborted();

    EasyHandle easy(curl().easyInit());
    MultiHandle multi(curl().multiInit());
    if (!easy || !multi)
        throw ClaudeError::network(QStringLiteral("the HTTP library could not start"));
    CURL* e = easy.get();

    HeaderList headers;
    for (const auto& [name, value] : request.headers) {
        // "Name;" is how libcurl sends a header whose value is empty.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        // libcurl returns the list's head or null, leaving the old list intact on failure;
        // releasing before resetting keeps the deleter from freeing nodes the returned list still
        // contains.
        curl_slist* extended = curl().slistAppend(headers.get(), line.constData());
        if (!extended)
            throw ClaudeError::network(QStringLiteral("out of memory"));
        headers.release();
        headers.reset(extended);
    }
    // No "Expect: 100-continue" round trip before a large body.
    if (curl_slist* extended = curl().slistAppend(headers.get(), "Expect:")) {
        headers.release();
        headers.reset(extended);
    }

    Exchange exchange;
    exchange.easy = e;
    exchange.receiver = &receiver;
    exchange.abort = &abort;

    // The idle time-out in whole seconds, rounded up and at least one: 60000 ms gives 60, 1500 ms
    // gives 2, 0 ms gives 1.
    const long idleSeconds = std::max<long>(1, static_cast<long>((request.timeout.count() + 999) / 1000));
    curl().easySetopt(e, CURLOPT_URL, request.url.constData());
    curl().easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easySetopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which it needs on a thread other than
    // the main one.
    curl().easySetopt(e, CURLOPT_NOSIGNAL, 1L);
    curl().easySetopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl().easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // Fewer than one byte per second over idleSeconds ends the transfer with
    // CURLE_OPERATION_TIMEDOUT, which the end of run maps to timedOut() or a network failure.
    curl().easySetopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl().easySetopt(e, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    if (request.deadline.count() > 0)
        curl().easySetopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, request.deadline.count())));
    curl().easySetopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl().easySetopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl().easySetopt(e, CURLOPT_HEADERDATA, &exchange);
    curl().easySetopt(e, CURLOPT_WRITEFUNCTION, onWrite);
    curl().easySetopt(e, CURLOPT_WRITEDATA, &exchange);
    curl().easySetopt(e, CURLOPT_NOPROGRESS, 0L);
    curl().easySetopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl().easySetopt(e, CURLOPT_XFERINFODATA, &exchange);
    if (request.method == "POST") {
        curl().easySetopt(e, CURLOPT_POST, 1L);
        // The size is given explicitly so a body with NUL bytes goes whole; libcurl reads the
        // bytes from request.body while the loop runs.
        curl().easySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl().easySetopt(e, CURLOPT_POSTFIELDS, request.body.constData());
    } else if (request.method == "GET") {
        curl().easySetopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl().easySetopt(e, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }

    CURLcode result = CURLE_OK;
    {
        // Membership and waker end with this block, so the handle leaves the multi and the abort
        // stops waking it before the results are read and before both handles are freed on return.
        MultiMembership membership(multi.get(), e);
        WakerRegistration waker(abort, multi.get());
        for (;;) {
            int running = 0;
            const CURLMcode performed = curl().multiPerform(multi.get(), &running);
            if (performed != CURLM_OK)
                throw ClaudeError::network(QString::fromUtf8(curl().multiStrerror(performed)));
            int queued = 0;
            bool done = false;
            // Every queued message is drained; only a DONE for this easy handle counts.
            while (CURLMsg* message = curl().multiInfoRead(multi.get(), &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
                    result = message->data.result;
                    done = true;
                }
            }
            // With nothing running and no DONE message, result stays CURLE_OK.
            if (done || running == 0)
                break;
            // Looked at after perform so an abort that woke the poll ends the loop at once.
            if (abort.isAborted()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // The poll's result is ignored: the next perform and abort check decide what happens.
            curl().multiPoll(multi.get(), nullptr, 0, static_cast<int>(longestPoll.count()), nullptr);
        }
    }

    // A parked exception comes first: libcurl then reports only a write or header error, which
    // would hide the real cause.
    if (exchange.failure)
        std::rethrow_exception(exchange.failure);
    if (result != CURLE_OK) {
        // The receiver ending the exchange is not a failure: its status, possibly 0, is returned.
        if (exchange.stoppedByReceiver)
            return exchange.status;
        // Any abort, whatever libcurl reported, ends as a cancellation.
        if (abort.isAborted() || result == CURLE_ABORTED_BY_CALLBACK)
            throw TaskCancelled();
        // Once the request went out, the service was reached: running out of
        // time then means its answer was slow, not that it could not be found.
        long sent = 0;
        curl().easyGetinfo(e, CURLINFO_REQUEST_SIZE, &sent);
        // A connect that times out before any request bytes go out has sent 0 and no response, so
        // it falls through to a network failure.
        if (result == CURLE_OPERATION_TIMEDOUT && (exchange.responded || sent > 0))
            throw timedOut();
        throw ClaudeError::network(QString::fromUtf8(curl().easyStrerror(result)));
    }
    // An abort raised after a finished transfer still throws TaskCancelled.
    abort.throwIfAborted();
    // Reports a response whose headers the callbacks did not report; a no-op when already
    // reported, and a code below 200 keeps the status at 0.
    exchange.respond();
    return exchange.status;
}
