#pragma once

#include "Cancellation.h"
#include "ProcessWork.h"

#include <QCborMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>

// A helper program that serves requests one at a time over a socket, kept
// running between requests. Work that may crash or never end (parsers of
// hostile files) runs there: a request that runs past its time is ended by
// killing the helper, a crash ends only the helper, and either way the caller
// gets a failure and the next request starts a fresh helper.
//
// One caller at a time: a thread that needs a helper takes its own.
class WorkerProcess {
public:
    struct Options {
        QString program;
        QStringList arguments;
        // "NAME=value" pairs added to (or replacing in) the environment every
        // child gets (see ChildEnvironment).
        QStringList environment;
        int64_t maxReplyBytes = 64 * 1024 * 1024;
        // Where the kernel shows its processes: the helper's work is read
        // there (see ProcessWork).
        QString procRoot = QStringLiteral("/proc");
    };

    enum class Status {
        Ok,
        Failed,     // the helper crashed, exited or answered nonsense
        TimedOut,   // the helper ran past the time limit and was stopped
        NotStarted, // the helper program could not be run
    };

    struct Reply {
        Status status = Status::NotStarted;
        QCborMap value;
        // The limit that ended a request that timed out.
        LimitReached limit = LimitReached::None;
    };

    explicit WorkerProcess(Options options);
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // How long one request may run.
    struct TimeLimit {
        // On the wall clock.
        std::chrono::milliseconds wall{0};
        // When given, the processor time the helper may spend on the
        // request: its busiest thread's, and that of the programs it runs
        // (see WorkLimits). A helper on a machine busy with other work
        // waits for its turn at the processor, which does no work: this does
        // not count that wait. `wall` is then only a last resort.
        std::optional<std::chrono::milliseconds> threadTime;
        // When given, how long the helper, and the programs it runs, may go
        // without doing any work: a helper stuck (on a file whose mount
        // stopped answering) is ended after this, not at `wall`.
        std::optional<std::chrono::milliseconds> stalled;
    };

    // Sends one request and waits at most `timeout` for its reply, starting
    // the helper when none runs. Throws TaskCancelled (after stopping the
    // helper) when `token` is cancelled while waiting.
    Reply call(const QCborMap& request, std::chrono::milliseconds timeout,
               const CancellationToken* token = nullptr);
    // The same within `limit`.
    Reply call(const QCborMap& request, const TimeLimit& limit, const CancellationToken* token = nullptr);

    bool isRunning() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Stops the helper (and whatever it started); never waits for it to end
    // (see ChildReaper).
    void stop();

private:
    bool start();
    bool exitedAlready();
    bool sendAll(const QByteArray& bytes, std::chrono::steady_clock::time_point deadline);
    enum class ReadResult { Ok, Closed, TimedOut, Cancelled };
    ReadResult readExactly(char* into, int64_t size, std::chrono::steady_clock::time_point deadline,
                           const CancellationToken* token, const std::function<LimitReached()>& overLimit,
                           LimitReached& reached);

    Options options_;
    pid_t pid_ = -1;
    int socket_ = -1;
};
