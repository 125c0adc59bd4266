#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The recursive lock of one database connection, which knows who waits for
// it. A long job (a sweep, the merging of an index) holds it for one short
// step at a time; between two steps it lets whoever waited take it first
// (`yieldToWaiting`), so that a search or a save never waits behind the whole
// job. Meets the standard Lockable requirements.
class ConnectionLock {
public:
    void lock();
    bool try_lock();
    void unlock();

    // Returns once as many threads as waited for the lock when it was called
    // have taken it, or after `longest` at the most; at once when none
    // waited, or when the calling thread holds the lock itself (nobody can
    // take it then).
    static constexpr std::chrono::milliseconds longestYield{20};
    void yieldToWaiting(std::chrono::milliseconds longest = longestYield);
    // How many threads wait for the lock now.
    int waiting();

private:
    // Called holding `mutex_`, right after taking it.
    void taken();

    std::recursive_mutex mutex_;
    // Only the holder reads or writes it.
    int depth_ = 0;

    std::mutex state_;
    std::condition_variable turned_;
    // Guarded by `state_`: the threads blocked in lock(), and how many times
    // a blocked thread has taken the lock so far.
    int waiting_ = 0;
    uint64_t takenAfterWait_ = 0;
    // Written by the holder only, read by any thread: who holds the lock.
    std::atomic<std::thread::id> owner_{};
};
