#include "WorkerProcess.h"

#include "ChildEnvironment.h"
#include "SpawnSetup.h"
#include "UniqueFd.h"
#include "WorkerFrame.h"

#include <QCborValue>
#include <QDir>
#include <QFile>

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

// The processor time each thread of a process has used, in clock ticks, by
// thread number; empty once the process is gone.
std::vector<std::pair<qint64, qint64>> threadTicks(pid_t pid)
{
    std::vector<std::pair<qint64, qint64>> ticks;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + thread + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The thread's name, in parentheses, may hold anything; the fields
        // after it start with the third, and user and system time are the
        // 14th and 15th.
        const QByteArray line = stat.readAll();
        const qsizetype after = line.lastIndexOf(')');
        if (after < 0)
            continue;
        const QList<QByteArray> fields = line.mid(after + 1).simplified().split(' ');
        if (fields.size() < 13)
            continue;
        ticks.emplace_back(thread.toLongLong(), fields[11].toLongLong() + fields[12].toLongLong());
    }
    return ticks;
}

// The processor time one request has cost each of the helper's threads.
class RequestCost {
public:
    explicit RequestCost(pid_t pid) : pid_(pid), before_(threadTicks(pid)) {}

    // The most any one thread has spent since the request was sent.
    std::chrono::milliseconds busiestThread() const
    {
        static const long perSecond = std::max(1L, ::sysconf(_SC_CLK_TCK));
        qint64 most = 0;
        for (const auto& [thread, now] : threadTicks(pid_)) {
            qint64 spent = now;
            for (const auto& [earlier, then] : before_)
                if (earlier == thread)
                    spent -= then;
            most = std::max(most, spent);
        }
        return std::chrono::milliseconds(most * 1000 / perSecond);
    }

private:
    pid_t pid_;
    std::vector<std::pair<qint64, qint64>> before_;
};
} // namespace

WorkerProcess::WorkerProcess(Options options) : options_(std::move(options)) {}

WorkerProcess::~WorkerProcess()
{
    stop();
}

bool WorkerProcess::start()
{
    int pair[2];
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
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, WorkerFrame::kChannel + 1);

    std::vector<std::string> argumentStorage{options_.program.toStdString()};
    for (const QString& argument : options_.arguments)
        argumentStorage.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& argument : argumentStorage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const ChildEnvironment environment(options_.environment);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argumentStorage.front().c_str(), &setup.actions,
                                      &setup.attributes, argv.data(), environment.envp());
    if (spawned != 0)
        return false;
    pid_ = pid;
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
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

bool WorkerProcess::exitedAlready()
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

bool WorkerProcess::sendAll(const QByteArray& bytes, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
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
                                                     const std::function<bool()>& overLimit)
{
    int64_t done = 0;
    while (done < size) {
        if (token && token->isCancelled())
            return ReadResult::Cancelled;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || overLimit())
            return ReadResult::TimedOut;
        pollfd watch{socket_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, int(std::min<long long>(left, 100)));
        if (ready < 0 && errno != EINTR)
            return ReadResult::Closed;
        if (ready <= 0)
            continue;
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
    return call(request, TimeLimit{timeout, std::nullopt}, token);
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
            const bool late = Clock::now() >= deadline;
            stop();
            if (late) {
                reply.status = Status::TimedOut;
                return reply;
            }
        }
    }
    if (!sent) {
        reply.status = Status::Failed;
        return reply;
    }
    // Read at every look for the reply, the last one after the reply came: a
    // request that spent more than its share fails even when it finished.
    std::optional<RequestCost> cost;
    if (limit.threadTime)
        cost.emplace(pid_);
    const std::function<bool()> overLimit = [&] {
        return cost && cost->busiestThread() >= *limit.threadTime;
    };

    auto fail = [&](ReadResult result) {
        stop();
        if (result == ReadResult::Cancelled)
            throw TaskCancelled();
        reply.status = result == ReadResult::TimedOut ? Status::TimedOut : Status::Failed;
        return reply;
    };
    char header[4];
    if (const ReadResult result = readExactly(header, 4, deadline, token, overLimit);
        result != ReadResult::Ok)
        return fail(result);
    const uint32_t size = WorkerFrame::size(header);
    if (int64_t(size) > options_.maxReplyBytes)
        return fail(ReadResult::Closed);
    QByteArray body(qsizetype(size), Qt::Uninitialized);
    if (const ReadResult result = readExactly(body.data(), size, deadline, token, overLimit);
        result != ReadResult::Ok)
        return fail(result);
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(body, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return fail(ReadResult::Closed);
    reply.status = Status::Ok;
    reply.value = value.toMap();
    return reply;
}
