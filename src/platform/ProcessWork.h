#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <sys/types.h>

// Limits on the work a child process does rather than on how long it takes.
// On a machine busy with other work a child waits for its turn at the
// processor, which does no work: a limit on the processor time it spends
// gives it the same room on a loaded machine as on an idle one. A child
// stuck without working (on a file whose mount stopped answering) spends
// none, so a second limit ends one that has done no work for a while.
struct WorkLimits {
    // The processor time the child may spend: that of its busiest thread
    // (its threads work side by side), and all that the processes it
    // started spent (the work it waits for), those gone included.
    std::optional<std::chrono::milliseconds> threadTime;
    // How long the child, and the processes it started, may go without
    // using the processor at all.
    std::optional<std::chrono::milliseconds> stalled;

    bool any() const { return threadTime || stalled; }
};

// Which limit ended a child.
enum class LimitReached {
    None,
    Wall,       // the limit on the wall clock
    ThreadTime, // the child's busiest thread and its programs spent the processor time allowed
    Stalled,    // no work done for as long as allowed
    // The child's threads could not be read (the process tree hidden from
    // this process), so its work could not be counted: the lesser of the
    // work limits was counted on the wall clock instead.
    WallInsteadOfWork,
};

// The limit's name, for reports.
const char* limitName(LimitReached limit);

// Watches the work one child process does against WorkLimits, reading the
// kernel's process tree (the proc file system). Its own threads are read at
// every look; the processes it started (a converter it runs and waits for,
// whose work is its progress too) only every so often, or when the child
// itself has been idle for a while, as that reads every process's entry.
class ProcessWork {
public:
    using Clock = std::chrono::steady_clock;

    // Counts from now. `procRoot` is where the kernel shows its processes.
    ProcessWork(pid_t pid, WorkLimits limits, QString procRoot = QStringLiteral("/proc"));

    // Whether the child's threads could be read when the watch began. When
    // not, look() counts the lesser work limit on the wall clock; the first
    // such watch for a process tree is logged.
    bool measurable() const { return measurable_; }

    // A limit the child has reached, or None. Reads the tree at most every
    // few tens of milliseconds; a look in between repeats the last verdict.
    LimitReached look();

    // The most processor time any one thread of the child has spent since
    // the watch began (for tests and reports).
    std::chrono::milliseconds busiestThread() const { return busiest_; }
    // What the processor-time limit counts: the busiest thread and the work
    // of the processes the child started.
    std::chrono::milliseconds treeWork() const { return tree_; }

private:
    // Processor time in clock ticks by thread id.
    using Ticks = std::map<int64_t, int64_t>;
    Ticks threadTicks() const;
    // The work of the child and of the processes it started, in clock
    // ticks, those it waited for included; `withDescendants` false counts
    // the child alone.
    int64_t treeTicks(bool withDescendants) const;
    // The child's own work, its threads' alone.
    int64_t ownTicks() const;
    // Counts the work of the processes the child started since the watch began.
    void readDescendants(Clock::time_point now);

    pid_t pid_;
    WorkLimits limits_;
    QString procRoot_;
    Clock::time_point start_;
    bool measurable_ = false;
    Ticks before_;
    std::chrono::milliseconds busiest_{0};
    std::chrono::milliseconds tree_{0};
    // The work of the child's processes when the watch began.
    int64_t descendantsBefore_ = 0;
    Clock::time_point lastRead_;
    LimitReached verdict_ = LimitReached::None;
    // Progress: the tree's work when it last grew, and when that was.
    int64_t progressTicks_ = 0;
    Clock::time_point progressAt_;
    // The last look at the processes the child started, and their work since
    // the watch began.
    Clock::time_point descendantsReadAt_;
    int64_t descendantTicks_ = 0;
};
