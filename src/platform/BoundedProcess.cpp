/*
 * Runs a program as a child with stdin and stderr on /dev/null, its stdout captured through a
 * pipe, and chosen descriptors of ours placed at given slots. Output is read in short polls;
 * between reads the code checks cancellation, a wall-clock deadline and optional work limits, and
 * it caps the output at maxOutputBytes. Once output closes, it waits for the exit under the same
 * checks. A stopped child's group is killed and its reaping left to ChildReaper; an ended child is
 * reaped here and reported as Finished or Crashed.
 */
#include "BoundedProcess.h"

#include "ChildEnvironment.h"
#include "ChildReaper.h"
#include "SpawnSetup.h"
#include "UniqueFd.h"
#include "WorkCutShort.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

void stop(pid_t pid)
{
    // The program leads its own process group: stop whatever it started too.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

// Retries only on interruption; any other waitpid failure returns status 0, which reads as exit
// code 0.
int reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}
} // namespace

BoundedProcess::Result BoundedProcess::run(const QString& program, const QStringList& arguments,
                                           const Limits& limits,
                                           const std::vector<std::pair<int, int>>& passFds,
                                           const CancellationToken* token)
{
    // Every setup failure below returns this default Result, before any child exists.
    Result result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);

    // Copies above every number a child slot could use, so that placing one
    // descriptor cannot overwrite another before it is placed.
    std::vector<UniqueFd> staged;
    // Starting at 2 keeps the copies above the standard streams; slots 3 and 5 give copies at 10
    // or above and close everything from 6 in the child.
    int highestSlot = 2;
    for (const auto& [ours, slot] : passFds)
        highestSlot = std::max(highestSlot, slot);
    for (const auto& [ours, slot] : passFds) {
        staged.emplace_back(::fcntl(ours, F_DUPFD_CLOEXEC, std::max(highestSlot + 1, 10)));
        if (!staged.back().valid())
            return result;
    }

    SpawnSetup setup;
    // The child applies these actions in the order added: standard streams first, then the passed
    // slots.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 1);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    for (std::size_t i = 0; i < passFds.size(); ++i)
        posix_spawn_file_actions_adddup2(&setup.actions, staged[i].get(), passFds[i].second);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, highestSlot + 1);

    const std::string path = program.toStdString();
    std::vector<std::string> storage;
    // storage owns the strings so argv's pointers stay valid through posix_spawn; argv[0] is the
    // program path.
    storage.reserve(std::size_t(arguments.size()) + 1);
    storage.push_back(path);
    for (const QString& argument : arguments)
        storage.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const ChildEnvironment environment;
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(),
                      environment.envp()) != 0)
        return result;
    // Without our write end, the read sees end of file once the child and whatever it started
    // close theirs.
    writeEnd.reset();
    staged.clear();

    const Clock::time_point deadline = Clock::now() + limits.timeout;
    std::optional<ProcessWork> work;
    if (limits.work.any())
        work.emplace(pid, limits.work, limits.procRoot);
    // The wall clock is checked first, so a child past both limits reports Wall.
    const auto overLimit = [&] {
        if (Clock::now() >= deadline)
            return LimitReached::Wall;
        return work ? work->look() : LimitReached::None;
    };
    Status ending = Status::Finished;
    bool stopped = false;
    char buffer[65536];
    for (;;) {
        if (token && token->isCancelled()) {
            ending = Status::Cancelled;
            stopped = true;
            break;
        }
        if (const LimitReached over = overLimit(); over != LimitReached::None) {
            ending = Status::TimedOut;
            result.limit = over;
            stopped = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watch{readEnd.get(), POLLIN, 0};
        // Waits between 1 and 100 ms, so cancellation and limits are noticed even while the child
        // is silent; 250 ms left waits 100.
        const int ready = ::poll(&watch, 1, int(std::clamp<long long>(left, 1, 100)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            break;
        }
        // Zero bytes means every writer has closed the pipe.
        if (n == 0)
            break;
        // Keeps only what fits: 100 bytes of room and a 300-byte read keep 100 and stop the child
        // as OutputCapped.
        const int64_t room = limits.maxOutputBytes - result.output.size();
        result.output.append(buffer, qsizetype(std::min<int64_t>(room, n)));
        if (n > room) {
            ending = Status::OutputCapped;
            stopped = true;
            break;
        }
    }

    if (!stopped) {
        // Output closed: give the program until a limit to exit.
        for (;;) {
            // Look without reaping: while the program is a zombie its process
            // group id cannot be taken by anyone else, so stopping the group
            // cannot hit a stranger.
            siginfo_t info{};
            const int waited = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            // The group kill clears whatever the program left running before the zombie is reaped
            // and its group id freed.
            if (waited == 0 && info.si_pid == pid) {
                ::kill(-pid, SIGKILL);
                const int status = reap(pid);
                result.status = WIFEXITED(status) ? Status::Finished : Status::Crashed;
                result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return result;
            }
            if (waited < 0 && errno != EINTR)
                break;
            if (token && token->isCancelled()) {
                ending = Status::Cancelled;
                break;
            }
            if (const LimitReached over = overLimit(); over != LimitReached::None) {
                ending = Status::TimedOut;
                result.limit = over;
                break;
            }
            ::usleep(2000);
        }
    }
    // Also reached when reading or waiting failed, with ending left Finished.
    stop(pid);
    result.status = ending;
    // A Finished ending is reaped here to get its status.
    if (ending != Status::Finished) {
        if (ending == Status::TimedOut)
            WorkCutShort::note();
        // Stopped: its end is not waited for (it may be stuck in the kernel).
        ChildReaper::reapLater(pid);
        return result;
    }
    const int status = reap(pid);
    result.status = WIFEXITED(status) ? Status::Finished : Status::Crashed;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
