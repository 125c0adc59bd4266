/*
 * Runs a helper program as a child and exchanges length-prefixed CBOR maps with it over one end of
 * a socket pair. start spawns it with stdin and stdout on /dev/null (stderr too unless the
 * variable is set) and the other socket end on the channel descriptor. call sends one request,
 * then reads the 4-byte length and the body under a wall deadline, a cancellation token and
 * optional work limits. On any failure it kills the helper so the next call starts afresh. pid_
 * and socket_ are -1 whenever no helper runs.
 */
#include "WorkerProcess.h"

#include "ChildEnvironment.h"
#include "ChildReaper.h"
#include "SpawnSetup.h"
#include "UniqueFd.h"
#include "WorkerFrame.h"

#include <QCborValue>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

WorkerProcess::WorkerProcess(Options options) : options_(std::move(options)) {}

WorkerProcess::~WorkerProcess()
{
    // Destroying the object kills the helper instead of leaving it running.
    stop();
}

bool WorkerProcess::start()
{
    int pair[2];
    // SOCK_CLOEXEC keeps both ends out of other children; the helper still gets its end because
    // the dup2 copy on the channel descriptor does not carry the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    UniqueFd ours(pair[0]);
    UniqueFd theirs(pair[1]);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    if (qEnvironmentVariableIsEmpty("ONDREL_WORKER_STDERR"))
        posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, theirs.get(), WorkerFrame::kChannel);
    // Every descriptor above the channel is closed in the child, so the helper inherits only 0 to
    // 3.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, WorkerFrame::kChannel + 1);

    // argv points into these strings, so argumentStorage must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<std::string> argumentStorage{options_.program.toStdString()};
    for (const QString& argument : options_.arguments)
        argumentStorage.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& argument : argumentStorage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const ChildEnvironment environment(options_.environment);

    pid_t pid = -1;
    // posix_spawn does not search PATH, so program must name the file itself.
    const int spawned = ::posix_spawn(&pid, argumentStorage.front().c_str(), &setup.actions,
                                      &setup.attributes, argv.data(), environment.envp());
    if (spawned != 0)
        return false;
    pid_ = pid;
    // Our end is handed to socket_ only once the spawn has succeeded.
    socket_ = ours.release();
    return true;
}

void WorkerProcess::stop()
{
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    if (pid_ > 0) {
        // Killed before it is reaped, so the group id is still its own.
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        // A helper stuck in the kernel dies only when it gets out.
        ChildReaper::reapLater(pid_);
        pid_ = -1;
    }
}

bool WorkerProcess::exitedAlready()
{
    siginfo_t info{};
    // WNOHANG makes this a check rather than a wait, and WNOWAIT leaves the child unreaped so stop
    // can still signal it. si_pid stays 0 when nothing has exited, hence the comparison.
    return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

bool WorkerProcess::sendAll(const QByteArray& bytes, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE; MSG_DONTWAIT
        // keeps the deadline in force.
        const ssize_t n = ::send(socket_, bytes.constData() + sent, size_t(bytes.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd watch{socket_, POLLOUT, 0};
            ::poll(&watch, 1, int(std::min<long long>(left, 100)));
            continue;
        }
        return false;
    }
    return true;
}

WorkerProcess::ReadResult WorkerProcess::readExactly(char* into, int64_t size, Clock::time_point deadline,
                                                     const CancellationToken* token,
                                                     const std::function<LimitReached()>& overLimit,
                                                     LimitReached& reached)
{
    int64_t done = 0;
    while (done < size) {
        // Cancellation and the limits are looked at least every 100 ms, the longest wait of the
        // poll below.
        if (token && token->isCancelled())
            return ReadResult::Cancelled;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            reached = LimitReached::Wall;
            return ReadResult::TimedOut;
        }
        if (const LimitReached over = overLimit(); over != LimitReached::None) {
            reached = over;
            return ReadResult::TimedOut;
        }
        pollfd watch{socket_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, int(std::min<long long>(left, 100)));
        if (ready < 0 && errno != EINTR)
            return ReadResult::Closed;
        if (ready <= 0)
            continue;
        // recv may return fewer bytes than asked, and the loop gathers the rest.
        const ssize_t n = ::recv(socket_, into + done, size_t(size - done), MSG_DONTWAIT);
        if (n == 0)
            return ReadResult::Closed;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return ReadResult::Closed;
        }
        done += n;
    }
    return ReadResult::Ok;
}

WorkerProcess::Reply WorkerProcess::call(const QCborMap& request, std::chrono::milliseconds timeout,
                                         const CancellationToken* token)
{
    // A wall limit only, so no processor-time or stall checks.
    return call(request, TimeLimit{timeout, std::nullopt, std::nullopt}, token);
}

WorkerProcess::Reply WorkerProcess::call(const QCborMap& request, const TimeLimit& limit,
                                         const CancellationToken* token)
{
    Reply reply;
    const Clock::time_point deadline = Clock::now() + limit.wall;
    const QByteArray bytes = WorkerFrame::encode(request);
    bool sent = false;
    // A helper that ended between requests is replaced once; a failure right
    // after a fresh start is the helper's own.
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
        if (pid_ > 0 && exitedAlready())
            stop();
        if (pid_ <= 0 && !start()) {
            reply.status = Status::NotStarted;
            return reply;
        }
        sent = sendAll(bytes, deadline);
        if (!sent) {
            // Taken before stop: a send that ran out of time is reported as TimedOut and not
            // retried with a fresh helper.
            const bool late = Clock::now() >= deadline;
            stop();
            if (late) {
                reply.status = Status::TimedOut;
                reply.limit = LimitReached::Wall;
                return reply;
            }
        }
    }
    if (!sent) {
        reply.status = Status::Failed;
        return reply;
    }
    // Looked at while the reply is awaited, its body included: a request
    // found over its share fails even when its reply was on its way.
    std::optional<ProcessWork> work;
    const WorkLimits workLimits{limit.threadTime, limit.stalled};
    // The helper's processes are watched under procRoot only when a processor-time or stall limit
    // was given.
    if (workLimits.any())
        work.emplace(pid_, workLimits, options_.procRoot);
    const std::function<LimitReached()> overLimit = [&] {
        return work ? work->look() : LimitReached::None;
    };

    LimitReached reached = LimitReached::None;
    // Every failed read kills the helper, because a half-read reply would otherwise be read as the
    // start of the next one.
    auto fail = [&](ReadResult result) {
        stop();
        // Cancellation is not a Reply status: it leaves as TaskCancelled, after the kill.
        if (result == ReadResult::Cancelled)
            throw TaskCancelled();
        reply.status = result == ReadResult::TimedOut ? Status::TimedOut : Status::Failed;
        reply.limit = result == ReadResult::TimedOut ? reached : LimitReached::None;
        return reply;
    };
    char header[4];
    if (const ReadResult result = readExactly(header, 4, deadline, token, overLimit, reached);
        result != ReadResult::Ok)
        return fail(result);
    const uint32_t size = WorkerFrame::size(header);
    // An oversized length is treated as a broken helper before any body is allocated.
    if (int64_t(size) > options_.maxReplyBytes)
        return fail(ReadResult::Closed);
    QByteArray body(qsizetype(size), Qt::Uninitialized);
    if (const ReadResult result = readExactly(body.data(), size, deadline, token, overLimit, reached);
        result != ReadResult::Ok)
        return fail(result);
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(body, &error);
    // Bytes that are not a CBOR map count as nonsense, so the result is Failed.
    if (error.error != QCborError::NoError || !value.isMap())
        return fail(ReadResult::Closed);
    reply.status = Status::Ok;
    reply.value = value.toMap();
    return reply;
}
