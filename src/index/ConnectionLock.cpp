#include "ConnectionLock.h"

void ConnectionLock::lock()
{
    if (mutex_.try_lock()) {
        taken();
        return;
    }
    {
        std::lock_guard guard(state_);
        ++waiting_;
    }
    mutex_.lock();
    taken();
    {
        std::lock_guard guard(state_);
        --waiting_;
        ++takenAfterWait_;
    }
    turned_.notify_all();
}

bool ConnectionLock::try_lock()
{
    if (!mutex_.try_lock())
        return false;
    taken();
    return true;
}

void ConnectionLock::taken()
{
    if (depth_++ == 0)
        owner_.store(std::this_thread::get_id());
}

void ConnectionLock::unlock()
{
    if (--depth_ == 0)
        owner_.store(std::thread::id());
    mutex_.unlock();
}

void ConnectionLock::yieldToWaiting(std::chrono::milliseconds longest)
{
    if (owner_.load() == std::this_thread::get_id())
        return;
    std::unique_lock guard(state_);
    // Each of those waiting now takes the lock before this thread goes on;
    // one that starts waiting later competes as usual. Bounded: the holder
    // they wait behind might itself wait for something this thread holds.
    const uint64_t until = takenAfterWait_ + uint64_t(waiting_);
    turned_.wait_for(guard, longest, [&] { return takenAfterWait_ >= until; });
}

int ConnectionLock::waiting()
{
    std::lock_guard guard(state_);
    return waiting_;
}
