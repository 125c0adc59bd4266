/*
 * Checks that UtilityThreadPool runs its jobs at lowered processor and I/O priority, while the
 * thread that made the pool keeps its own.
 */
#include "platform/UtilityThreadPool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

struct Priority {
    int nice = 0;
    long io = 0;
};

Priority currentPriority()
{
    // Both calls take the kernel thread id, so they read the calling thread's own priorities
    // rather than those of the whole process.
    const pid_t thread = pid_t(::syscall(SYS_gettid));
    errno = 0;
    Priority p;
    p.nice = ::getpriority(PRIO_PROCESS, id_t(thread));
    p.io = ::syscall(SYS_ioprio_get, 1 /* process */, thread);
    return p;
}

} // namespace

TEST(UtilityThreadPoolTest, JobsRunAtLowCpuAndIoPriority)
{
    const Priority before = currentPriority();
    // These are starting values no call can return, so a job that never stored anything shows up
    // as a failure.
    std::atomic_int nice = -100;
    std::atomic_long io = -1;
    std::atomic_int runs = 0;
    {
        UtilityThreadPool pool(2);
        for (int i = 0; i < 4; ++i)
            pool.start([&] {
                Priority p = currentPriority();
                // Each job overwrites these values, so the checks see whichever job stored last.
                nice = p.nice;
                io = p.io;
                ++runs;
            });
    } // the destructor waits for the jobs
    EXPECT_EQ(runs.load(), 4);
    EXPECT_EQ(nice.load(), 10);
    EXPECT_EQ(io.load() >> 13, 2);  // best effort
    EXPECT_EQ(io.load() & 0xff, 7); // its lowest level
    // The caller's own thread is left alone.
    EXPECT_EQ(currentPriority().nice, before.nice);
    EXPECT_EQ(currentPriority().io, before.io);
}
