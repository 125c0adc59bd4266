#include "AbortSignal.h"

#include <algorithm>

void AbortSignal::abort()
{
    aborted_.store(true);
    std::lock_guard lock(mutex_);
    condition_.notify_all();
    if (wake_)
        wake_();
}

bool AbortSignal::isAborted() const
{
    return aborted_.load() || token_.isCancelled();
}

void AbortSignal::throwIfAborted() const
{
    if (isAborted())
        throw TaskCancelled();
}

bool AbortSignal::sleepFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (isAborted())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return true;
        condition_.wait_until(lock, std::min(deadline, now + pollInterval));
    }
}

void AbortSignal::setWaker(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}
