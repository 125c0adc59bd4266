// Work spread over threads whose results are still taken in list order.
#include "platform/OrderedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
// Later items finish first, so any result taken out of turn would show.
int slowForEarly(size_t i, size_t count)
{
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - i)));
    return int(i) * 3;
}
} // namespace

TEST(OrderedWorkTest, HandsResultsOverInListOrderAtAnyThreadCount)
{
    constexpr size_t count = 40;
    for (int threads : {1, 2, 5, 64}) {
        std::vector<size_t> order;
        std::vector<int> values;
        OrderedWork::forEach<int>(
            count, threads, [&](size_t i) { return slowForEarly(i, count); },
            [&](size_t i, int value) {
                order.push_back(i);
                values.push_back(value);
                return true;
            });
        ASSERT_EQ(order.size(), count) << threads << " threads";
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(order[i], i) << threads << " threads";
            EXPECT_EQ(values[i], int(i) * 3) << threads << " threads";
        }
    }
}

TEST(OrderedWorkTest, StopsWhenTheConsumerSaysSo)
{
    std::atomic<int> produced{0};
    std::vector<size_t> consumed;
    OrderedWork::forEach<int>(
        1000, 4,
        [&](size_t i) {
            ++produced;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            return int(i);
        },
        [&](size_t i, int) {
            consumed.push_back(i);
            return i < 9;
        });
    EXPECT_EQ(consumed.size(), 10u);
    EXPECT_LT(produced.load(), 1000);
}

TEST(OrderedWorkTest, AFailureReachesTheCallerAtItsTurn)
{
    for (int threads : {1, 3}) {
        std::vector<size_t> consumed;
        EXPECT_THROW(OrderedWork::forEach<int>(
                         20, threads,
                         [](size_t i) {
                             if (i == 7)
                                 throw std::runtime_error("broken item");
                             return int(i);
                         },
                         [&](size_t i, int) {
                             consumed.push_back(i);
                             return true;
                         }),
                     std::runtime_error);
        EXPECT_EQ(consumed.size(), 7u) << threads << " threads";
    }
}

TEST(OrderedWorkTest, NothingToDoCallsNothing)
{
    bool called = false;
    OrderedWork::forEach<int>(
        0, 4,
        [&](size_t) {
            called = true;
            return 0;
        },
        [&](size_t, int) {
            called = true;
            return true;
        });
    EXPECT_FALSE(called);
}

TEST(OrderedWorkTest, ACancelReturnsWithoutWaitingForTheItemsInFlight)
{
    // Shared with the items, which may outlive the call.
    struct Held {
        std::mutex mutex;
        std::condition_variable changed;
        bool letGo = false;
        bool ended = false;
        std::atomic<int> started{0};
        int startedAtTheCancel = 0;
    };
    const auto held = std::make_shared<Held>();
    CancellationToken token;
    std::vector<size_t> consumed;
    OrderedWork::forEachUntil<int>(
        1000, 3, token,
        [held, token](size_t i) {
            ++held->started;
            if (i == 5) {
                // The item in flight at the cancel; let go only after the
                // call returned, or after a long while if it never does.
                std::unique_lock lock(held->mutex);
                token.cancel();
                held->startedAtTheCancel = held->started;
                held->changed.wait_for(lock, std::chrono::seconds(60), [&] { return held->letGo; });
                held->ended = true;
                held->changed.notify_all();
            }
            return int(i);
        },
        [&](size_t i, int) {
            consumed.push_back(i);
            return true;
        });
    bool endedBeforeTheReturn = false;
    // The item still in flight is counted among the threads the program's
    // end waits for, until its thread ends.
    const bool noneLeftAtTheReturn = OrderedWork::stragglers().idle();
    {
        std::unique_lock lock(held->mutex);
        endedBeforeTheReturn = held->ended;
        held->letGo = true;
        held->changed.notify_all();
        held->changed.wait_for(lock, std::chrono::seconds(60), [&] { return held->ended; });
    }
    EXPECT_FALSE(endedBeforeTheReturn);
    EXPECT_FALSE(noneLeftAtTheReturn);
    EXPECT_TRUE(OrderedWork::stragglers().waitFor(std::chrono::seconds(60)));
    // What was taken was taken in order, and nothing from the cancel on.
    for (size_t k = 0; k < consumed.size(); ++k)
        EXPECT_EQ(consumed[k], k);
    EXPECT_LE(consumed.size(), 5u);
    // After the cancel each thread starts one item at most: the one it
    // took just before.
    EXPECT_LE(held->started.load(), held->startedAtTheCancel + 3);
}
