#pragma once

#include "platform/Cancellation.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Stops one Claude call: raised by the call's own handle (at once, waking a
// transfer or a back-off wait) or by the caller's CancellationToken (seen
// within a few milliseconds, since a token cannot wake anyone).
class AbortSignal {
public:
    explicit AbortSignal(CancellationToken token = {}) : token_(std::move(token)) {}
    AbortSignal(const AbortSignal&) = delete;
    AbortSignal& operator=(const AbortSignal&) = delete;

    void abort();
    bool isAborted() const;
    void throwIfAborted() const;

    // Sleeps for `duration`; returns false as soon as the signal is raised.
    bool sleepFor(std::chrono::milliseconds duration);

    // While set, `wake` is called (from the aborting thread) when the signal is raised.
    void setWaker(std::function<void()> wake);

    // How often a wait looks at the caller's token.
    static constexpr std::chrono::milliseconds pollInterval{20};

private:
    CancellationToken token_;
    std::atomic_bool aborted_{false};
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::function<void()> wake_;
};
