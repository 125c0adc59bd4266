#pragma once

#include "platform/Cancellation.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

// Stops one Claude call: raised by the call's own handle or by the caller's
// CancellationToken, either of which wakes at once a transfer or a back-off
// wait, so nothing looks at the token now and then.
class AbortSignal {
public:
    explicit AbortSignal(CancellationToken token = {});
    AbortSignal(const AbortSignal&) = delete;
    AbortSignal& operator=(const AbortSignal&) = delete;

    void abort();
    bool isAborted() const;
    void throwIfAborted() const;

    // Sleeps for `duration`; returns false as soon as the signal is raised.
    bool sleepFor(std::chrono::milliseconds duration);

    // While set, `wake` is called (from the aborting or cancelling thread)
    // when the signal is raised.
    void setWaker(std::function<void()> wake);

private:
    void wake();

    CancellationToken token_;
    std::atomic_bool aborted_{false};
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::function<void()> wake_;
    // Declared last: gone first, so a cancel cannot reach the fields above
    // while they go (its destruction waits for a wake under way).
    std::optional<std::stop_callback<std::function<void()>>> onCancel_;
};
