// The chain the Ask model runs its questions and resets on: one job at a
// time in the order added, a job cancelled before its turn still taking it,
// and an end that cancels what waits and waits for what runs.
#include "platform/TaskChain.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

TEST(TaskChainTest, JobsRunOneAfterAnotherInTheOrderAdded)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, bool>> ran;
    std::atomic_bool release{false};
    std::atomic_int running{0};
    std::atomic_int most{0};
    {
        TaskChain chain;
        auto job = [&](int number) {
            return [&, number](const CancellationToken& token) {
                most = std::max(most.load(), ++running);
                if (number == 0) {
                    while (!release)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                --running;
                std::lock_guard lock(mutex);
                ran.emplace_back(number, token.isCancelled());
                changed.notify_all();
            };
        };
        chain.append(job(0));
        TaskHandle second = chain.append(job(1));
        chain.append(job(2));
        EXPECT_FALSE(chain.isIdle());
        // Cancelled while it waits, the second job still takes its turn and sees it.
        second.cancel();
        release = true;
        std::unique_lock lock(mutex);
        ASSERT_TRUE(waitUntil(changed, lock, [&] { return ran.size() == 3; }));
        lock.unlock();
        EXPECT_TRUE(waitUntil([&] { return chain.isIdle(); }));
    }
    EXPECT_EQ(ran, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, false}}));
    EXPECT_EQ(most.load(), 1);
}

TEST(TaskChainTest, EndingTheChainCancelsWhatWaitsAndWaitsForWhatRuns)
{
    std::atomic_bool started{false};
    std::atomic_bool finished{false};
    std::atomic_bool waitingSawCancel{false};
    {
        TaskChain chain;
        chain.append([&](const CancellationToken& token) {
            started = true;
            while (!token.isCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            finished = true;
        });
        chain.append([&](const CancellationToken& token) { waitingSawCancel = token.isCancelled(); });
        ASSERT_TRUE(waitUntil([&] { return started.load(); }));
        // The running job ends only once cancelled: the chain's end must cancel it to finish.
    }
    EXPECT_TRUE(finished);
    EXPECT_TRUE(waitingSawCancel);
}
