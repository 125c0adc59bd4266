// The chain the Ask model runs its questions and resets on: one job at a
// time in the order added, a job cancelled before its turn still taking it,
// an end that cancels what waits and waits for what runs, and a failure a
// job did not report, logged without ending the chain.
#include "platform/TaskChain.h"
#include "platform/UserError.h"
#include "support/LogCapture.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {
// The category of the subsystem whose jobs a chain runs, as the Ask chat's is.
Q_LOGGING_CATEGORY(chainLog, "ondrel.chaintest", QtCriticalMsg)
} // namespace

TEST(TaskChainTest, JobsRunOneAfterAnotherInTheOrderAdded)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, bool>> ran;
    std::atomic_bool release{false};
    std::atomic_int running{0};
    std::atomic_int most{0};
    {
        TaskChain chain(chainLog);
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
        TaskChain chain(chainLog);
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

TEST(TaskChainTest, AFailureThatEscapesAJobIsLoggedAndTheNextJobRuns)
{
    LogCapture log("ondrel.chaintest");
    std::atomic_bool nextRan{false};
    {
        TaskChain chain(chainLog);
        chain.append([](const CancellationToken&) { throw UserError(QStringLiteral("The disk is full.")); });
        chain.append([](const CancellationToken&) { throw TaskCancelled(); });
        chain.append([&](const CancellationToken&) { nextRan = true; });
        ASSERT_TRUE(waitUntil([&] { return chain.isIdle(); }));
    }
    EXPECT_TRUE(nextRan);
    // Cancellation is no failure: one line, for the failure alone.
    EXPECT_EQ(log.captured().size(), 1) << log.captured().join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The disk is full.")));
}
