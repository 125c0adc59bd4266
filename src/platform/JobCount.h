#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// How many jobs of a group have not yet left their worker thread.
class JobCount {
public:
    void add()
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    void remove()
    {
        std::lock_guard lock(mutex_);
        if (--running_ == 0)
            ended_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return running_ == 0; });
    }
    // As wait(), giving up after `most`: true when none runs any more.
    bool waitFor(std::chrono::milliseconds most)
    {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, most, [this] { return running_ == 0; });
    }
    bool idle()
    {
        std::lock_guard lock(mutex_);
        return running_ == 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
};
