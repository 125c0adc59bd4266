#pragma once

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// What a picture's text recognition may spend: each thread that works on it
// has a share of processor time (TextRecognizer::recognize).
namespace PictureWork {

// The processor time one thread has used, read from that thread's own clock
// whichever thread reads it.
class ThreadClock {
public:
    ThreadClock()
    {
        if (::pthread_getcpuclockid(::pthread_self(), &clock_) != 0)
            clock_ = CLOCK_THREAD_CPUTIME_ID;
    }
    std::chrono::nanoseconds now() const
    {
        timespec time{};
        ::clock_gettime(clock_, &time);
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    }

private:
    clockid_t clock_ = CLOCK_THREAD_CPUTIME_ID;
};

// How long each thread that works on one picture may work on it, counted in
// that thread's own processor time rather than on the wall clock. On a
// machine busy with other work a thread waits its turn for the processor,
// and waiting does no work: counted on the wall clock, a loaded machine would
// give up on pictures it reads whole when idle. Counted this way a picture
// that makes the engine labour still stops after the same work, loaded or not.
// Nothing here waits without working except for the other threads' parts,
// each bounded alike, so no wall-clock limit is kept beside it: a helper
// process that stops answering is its caller's to end.
class WorkBudget {
public:
    explicit WorkBudget(std::chrono::nanoseconds each) : each_(each) {}

    std::chrono::nanoseconds each() const { return each_; }

    // What `thread` spent on the picture in its turns so far.
    std::chrono::nanoseconds spentBy(std::thread::id thread)
    {
        std::lock_guard guard(mutex_);
        for (const auto& [who, spent] : spent_)
            if (who == thread)
                return spent;
        return {};
    }

    void add(std::thread::id thread, std::chrono::nanoseconds more)
    {
        std::lock_guard guard(mutex_);
        for (auto& [who, spent] : spent_)
            if (who == thread) {
                spent += more;
                return;
            }
        spent_.emplace_back(thread, more);
    }

private:
    const std::chrono::nanoseconds each_;
    std::mutex mutex_;
    // A few threads work on one picture.
    std::vector<std::pair<std::thread::id, std::chrono::nanoseconds>> spent_;
};

// One thread's turn at a part of a picture's work.
class Turn {
public:
    explicit Turn(WorkBudget& budget)
        : budget_(budget), thread_(std::this_thread::get_id()), before_(budget.spentBy(thread_)),
          start_(clock_.now())
    {}
    ~Turn() { budget_.add(thread_, clock_.now() - start_); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // Whether this thread has now spent its whole share on the picture.
    bool exhausted() const { return before_ + (clock_.now() - start_) >= budget_.each(); }

private:
    WorkBudget& budget_;
    const std::thread::id thread_;
    const ThreadClock clock_;
    const std::chrono::nanoseconds before_;
    const std::chrono::nanoseconds start_;
};

} // namespace PictureWork
