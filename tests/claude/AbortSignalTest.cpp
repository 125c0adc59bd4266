#include "claude/AbortSignal.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace std::chrono_literals;

// The caller's cancel reaches a waiting call itself: nothing looks at the
// token now and then, so a wait that the cancel did not wake would last
// its whole length.
TEST(AbortSignalTest, TheCallersCancelWakesTheTransferAndTheBackOff)
{
    CancellationToken token;
    AbortSignal signal(token);
    std::atomic_int wakes{0};
    // What a transfer registers: curl's own waker.
    signal.setWaker([&] { ++wakes; });
    std::promise<void> sleeping;
    auto backingOff = std::async(std::launch::async, [&] {
        sleeping.set_value();
        return signal.sleepFor(std::chrono::hours(1));
    });
    sleeping.get_future().wait();
    EXPECT_FALSE(signal.isAborted());
    EXPECT_EQ(wakes.load(), 0);
    token.cancel();
    EXPECT_EQ(wakes.load(), 1);
    const bool ended = waitForResult(backingOff);
    if (!ended)
        signal.abort(); // lets the wait go, so the failure is told rather than hung on
    ASSERT_TRUE(ended) << "the cancel did not end the back-off wait";
    EXPECT_FALSE(backingOff.get());
    EXPECT_TRUE(signal.isAborted());

    // The call's own abort wakes it as before; a token cancelled before the
    // call began is seen at once.
    AbortSignal own;
    own.setWaker([&] { ++wakes; });
    own.abort();
    EXPECT_EQ(wakes.load(), 2);
    EXPECT_FALSE(own.sleepFor(std::chrono::hours(1)));
    AbortSignal late(token);
    EXPECT_FALSE(late.sleepFor(std::chrono::hours(1)));
    EXPECT_TRUE(AbortSignal().sleepFor(0ms));
}
