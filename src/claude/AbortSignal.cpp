/*
 * Raises a stop for one call, from its own abort() or from the caller's token. Either way it wakes
 * both a thread asleep in sleepFor and any waker a transfer has set.
 */
#include "AbortSignal.h"

AbortSignal::AbortSignal(CancellationToken token) : token_(std::move(token))
{
    // Runs on the cancelling thread and only wakes the waiters; isAborted reads the token itself.
    onCancel_.emplace(token_.stopToken(), std::function<void()>([this] { wake(); }));
}

void AbortSignal::abort()
{
    aborted_.store(true);
    wake();
}

void AbortSignal::wake()
{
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
    // A zero or negative duration returns at once: true unless the signal is already raised.
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::unique_lock lock(mutex_);
    // Raising the signal notifies under the lock: it cannot slip in between
    // the look and the wait.
    return !condition_.wait_until(lock, deadline, [this] { return isAborted(); });
}

void AbortSignal::setWaker(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}
