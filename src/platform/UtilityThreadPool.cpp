#include "UtilityThreadPool.h"

#include <QRunnable>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// From the kernel's I/O priority interface.
constexpr int ioprioWhoProcess = 1;
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassBestEffort = 2;
constexpr int ioprioLowestLevel = 7;

constexpr int utilityNice = 10;

} // namespace

UtilityThreadPool::UtilityThreadPool(int maxThreads)
{
    pool_.setMaxThreadCount(maxThreads);
}

UtilityThreadPool::~UtilityThreadPool()
{
    pool_.waitForDone();
}

bool UtilityThreadPool::lowerCurrentThread()
{
    const pid_t thread = pid_t(::syscall(SYS_gettid));
    // On Linux the nice value and the I/O priority belong to the thread named by its id.
    bool lowered = ::setpriority(PRIO_PROCESS, id_t(thread), utilityNice) == 0;
    const int ioPriority = (ioprioClassBestEffort << ioprioClassShift) | ioprioLowestLevel;
    lowered = ::syscall(SYS_ioprio_set, ioprioWhoProcess, thread, ioPriority) == 0 && lowered;
    return lowered;
}

void UtilityThreadPool::start(std::function<void()> job)
{
    pool_.start(QRunnable::create([job = std::move(job)] {
        thread_local bool lowered = false;
        if (!lowered) {
            lowerCurrentThread();
            lowered = true; // refused once, refused always: do not ask again per job
        }
        job();
    }));
}

void UtilityThreadPool::waitForDone()
{
    pool_.waitForDone();
}
