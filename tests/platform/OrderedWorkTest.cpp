// Work spread over threads whose results are still taken in list order.
#include "platform/OrderedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
