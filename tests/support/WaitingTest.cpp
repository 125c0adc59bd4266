/*
 * Tests both forms of waitUntil. A probe that changes at every read keeps a wait going past four
 * times its 200 ms patience. A constant probe, or none, lets the wait give up once the patience
 * runs out.
 */
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace {
using Clock = std::chrono::steady_clock;

// Work that takes several times the patience but moves at every look.
TEST(Waiting, AWaitOutlastsItsPatienceWhileTheWorkMoves)
{
    const auto patience = 200ms;
    const Clock::time_point start = Clock::now();
    int looks = 0;
    EXPECT_TRUE(
        waitUntil([&] { return Clock::now() - start > 4 * patience; }, [&] { return ++looks; }, patience));

    std::mutex mutex;
    std::condition_variable changed;
    std::unique_lock lock(mutex);
    const Clock::time_point again = Clock::now();
    EXPECT_TRUE(waitUntil(
        changed, lock, [&] { return Clock::now() - again > 4 * patience; }, [&] { return ++looks; },
        patience));
}

TEST(Waiting, AWaitGivesUpOnceNothingMoves)
{
    // The probe reads 7 every time, so only its first reading counts and nothing moves after it.
    EXPECT_FALSE(waitUntil([] { return false; }, [] { return 7; }, 200ms));
    EXPECT_FALSE(waitUntil([] { return false; }, Waiting::NoProgress(), 200ms));
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_lock lock(mutex);
    EXPECT_FALSE(waitUntil(
        changed, lock, [] { return false; }, [] { return 7; }, 200ms));
}
} // namespace
