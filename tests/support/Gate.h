#pragma once

#include "support/Waiting.h"

#include <condition_variable>
#include <mutex>

// A gate that work on another thread waits at until the test opens it, so a
// test can hold a job at a known point.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;

    void pass()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool waitForArrivals(int count)
    {
        std::unique_lock lock(mutex);
        return waitUntil(
            changed, lock, [&] { return waiting >= count; }, [&] { return waiting; });
    }
};
