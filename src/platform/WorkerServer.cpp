#include "WorkerServer.h"

#include "WorkerFrame.h"

#include <QCborValue>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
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
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__)
    if (options.memoryLimitBytes > 0) {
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
    const pid_t parent = ::getppid();
    // Milliseconds since the epoch of the steady clock at which the running
    // request started; 0 while idle.
    std::atomic<int64_t> busySince{0};
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        while (!finished.load()) {
            // A caller that went away without closing (killed) leaves us
            // orphaned; a request that never ends would keep us forever.
            if (::getppid() != parent)
                ::_exit(0);
            const int64_t since = busySince.load();
            if (options.requestLimit.count() > 0 && since > 0) {
                const int64_t now =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
                        .count();
                if (now - since > options.requestLimit.count())
                    ::_exit(70);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });

    int status = 0;
    for (;;) {
        char header[4];
        if (!readAll(WorkerFrame::kChannel, header, sizeof header))
            break;
        const uint32_t size = WorkerFrame::size(header);
        if (size > WorkerFrame::kLargestRequest) {
            status = 1;
            break;
        }
        QByteArray body(qsizetype(size), Qt::Uninitialized);
        if (!readAll(WorkerFrame::kChannel, body.data(), size))
            break;
        QCborMap reply;
        const QCborValue request = QCborValue::fromCbor(body);
        busySince.store(std::max<int64_t>(
            1,
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count()));
        try {
            reply = handle(request.toMap());
        } catch (const std::exception& error) {
            reply = QCborMap{{QStringLiteral("error"), QString::fromUtf8(error.what())}};
        } catch (...) {
            reply = QCborMap{{QStringLiteral("error"), QStringLiteral("unknown failure")}};
        }
        busySince.store(0);
        if (!writeAll(WorkerFrame::kChannel, WorkerFrame::encode(reply)))
            break;
    }
    finished.store(true);
    watchdog.join();
    return status;
}
