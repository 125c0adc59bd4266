#include "index/ConnectionLock.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(ConnectionLockTest, AYieldReturnsOnceEveryThreadThatWaitedHasTakenTheLock)
{
    ConnectionLock lock;
    // Nobody waits: nothing to let through.
    lock.yieldToWaiting(std::chrono::hours(1));

    std::atomic_int took = 0;
    std::vector<std::thread> readers;
    lock.lock();
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            std::lock_guard guard(lock);
            ++took;
        });
    ASSERT_TRUE(waitUntil([&] { return lock.waiting() == 3; }));
    EXPECT_EQ(took.load(), 0);
    lock.unlock();
    // Without the bound a yield has at its end, so that only the wake-up counts.
    lock.yieldToWaiting(std::chrono::hours(1));
    // Each has taken it by now (some may hold it still).
    EXPECT_EQ(lock.waiting(), 0);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(took.load(), 3);
}

TEST(ConnectionLockTest, ItsHolderTakesItAgainAndAYieldOfTheHolderReturnsAtOnce)
{
    ConnectionLock lock;
    lock.lock();
    EXPECT_TRUE(lock.try_lock());
    std::atomic_bool took = false;
    std::thread reader([&] {
        std::lock_guard guard(lock);
        took = true;
    });
    ASSERT_TRUE(waitUntil([&] { return lock.waiting() == 1; }));
    lock.unlock();
    // Still held once: nobody can take it, and a yield that waited would wait to its bound.
    lock.yieldToWaiting(std::chrono::hours(1));
    EXPECT_FALSE(took);
    lock.unlock();
    reader.join();
    EXPECT_TRUE(took);
}
