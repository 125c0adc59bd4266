/*
 * Runs inside the helper. A loop reads length-prefixed CBOR requests from the channel descriptor,
 * passes each map to the handler and writes back its reply. It stops when the caller closes the
 * channel or sends a frame that is too large. A watchdog thread shares busySince and finished with
 * the loop: it exits the process when the parent changes or a request runs past requestLimit.
 * Otherwise it sleeps on the parent's pidfd and on an eventfd that the loop nudges at each start,
 * end and shutdown.
 */
#include "WorkerServer.h"

#include "WorkerFrame.h"

#include <QCborValue>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

namespace {
bool readAll(int fd, char* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 is end of file: the caller closed its end, which ends the loop with status
        // 0.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void applyLimits(const WorkerServer::Options& options)
{
    // A crashing helper leaves no core file.
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__)
    if (options.memoryLimitBytes > 0) {
        // RLIMIT_AS caps the address space, so a runaway allocation fails inside the helper. It is
        // skipped under AddressSanitizer, whose shadow memory needs large reservations.
        rlimit memory{rlim_t(options.memoryLimitBytes), rlim_t(options.memoryLimitBytes)};
        ::setrlimit(RLIMIT_AS, &memory);
    }
#else
    (void)options;
#endif
}
} // namespace

int WorkerServer::run(const std::function<QCborMap(const QCborMap&)>& handle, const Options& options)
{
    applyLimits(options);
    // Programs the helper runs must not hold the channel open after it ends.
    ::fcntl(WorkerFrame::kChannel, F_SETFD, FD_CLOEXEC);
    // Read once: when the parent dies the helper is reparented, and the watchdog sees getppid
    // change.
    const pid_t parent = ::getppid();
    // Milliseconds since the epoch of the steady clock at which the running
    // request started; 0 while idle.
    std::atomic<int64_t> busySince{0};
    std::atomic<bool> finished{false};
    // An idle helper sleeps until its caller ends or a request starts: a
    // helper kept for the next thumbnail must cost nothing while it waits.
    const int callerEnds = int(::syscall(SYS_pidfd_open, parent, 0));
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    const auto nudge = [wake] {
        if (wake >= 0) {
            const uint64_t one = 1;
            (void)!::write(wake, &one, sizeof one);
        }
    };
    std::thread watchdog([&] {
        while (!finished.load()) {
            // A caller that went away without closing (killed) leaves us
            // orphaned; a request that never ends would keep us forever.
            if (::getppid() != parent)
                ::_exit(0);
            const int64_t since = busySince.load();
            int waitMs = -1;
            if (options.requestLimit.count() > 0 && since > 0) {
                const int64_t now =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
                        .count();
                if (now - since > options.requestLimit.count())
                    ::_exit(70);
                // Sleeps to just past the limit, at most one second: with a 5000 ms limit and 4200
                // ms gone, it waits 801 ms.
                waitMs = int(std::min<int64_t>(options.requestLimit.count() - (now - since) + 1, 1000));
            }
            if (callerEnds < 0 || wake < 0) {
                // Without a handle on the caller (an older kernel), look now and then.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                continue;
            }
            pollfd watched[2] = {{callerEnds, POLLIN, 0}, {wake, POLLIN, 0}};
            // A timeout or an interruption goes back round, so the parent and the limit are
            // checked again.
            if (::poll(watched, 2, waitMs) <= 0)
                continue;
            if (watched[0].revents & POLLIN)
                ::_exit(0);
            if (watched[1].revents & POLLIN) {
                // Reading the eventfd resets its counter, so the next poll blocks until the next
                // nudge.
                uint64_t count = 0;
                (void)!::read(wake, &count, sizeof count);
            }
        }
    });

    int status = 0;
    for (;;) {
        char header[4];
        if (!readAll(WorkerFrame::kChannel, header, sizeof header))
            break;
        const uint32_t size = WorkerFrame::size(header);
        if (size > WorkerFrame::kLargestRequest) {
            // A status of 1 tells the caller that a frame was refused, not that the channel simply
            // ended.
            status = 1;
            break;
        }
        QByteArray body(qsizetype(size), Qt::Uninitialized);
        if (!readAll(WorkerFrame::kChannel, body.data(), size))
            break;
        QCborMap reply;
        // A body that is not valid CBOR, or not a map, reaches the handler as an empty map.
        const QCborValue request = QCborValue::fromCbor(body);
        // At least 1, so a start stamp is never mistaken for the idle value 0.
        busySince.store(std::max<int64_t>(
            1,
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count()));
        // Wakes the watchdog from an untimed sleep so it starts timing this request.
        nudge();
        try {
            reply = handle(request.toMap());
        } catch (const std::exception& error) {
            // A handler exception becomes an error reply, and the helper stays up for the next
            // request.
            reply = QCborMap{{QStringLiteral("error"), QString::fromUtf8(error.what())}};
        } catch (...) {
            reply = QCborMap{{QStringLiteral("error"), QStringLiteral("unknown failure")}};
        }
        busySince.store(0);
        nudge();
        if (!writeAll(WorkerFrame::kChannel, WorkerFrame::encode(reply)))
            break;
    }
    // Set before the join so the watchdog's loop ends; the nudge cuts its poll short.
    finished.store(true);
    nudge();
    watchdog.join();
    for (const int fd : {callerEnds, wake})
        if (fd >= 0)
            ::close(fd);
    return status;
}
