#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <utility>

// Waiting for background work. A wait gives up only once nothing has moved
// for a long time, never because a busy machine (a loaded one, or a build
// under the sanitizers) is merely slow. What moves is told by a progress
// probe: any value that changes while the work goes on (a row count, a status
// revision, the replies so far, or a tuple of them); each change starts the
// patience again. Without a probe the patience runs from the start of the
// wait. No test depends on how long a wait takes.
namespace Waiting {
inline constexpr std::chrono::milliseconds kPatience{120000};

// The probe of a wait that has none: nothing ever moves.
struct NoProgress {
    int operator()() const { return 0; }
};

// Counts how long a probe has stood still.
template <typename Probe> class StallClock {
public:
    StallClock(Probe probe, std::chrono::milliseconds patience)
        : probe_(std::move(probe)), patience_(patience), moved_(Clock::now()), read_(moved_), last_(probe_())
    {}
    // Whether the probe has stood still for the whole patience. The probe
    // is read a few times a second: it may cost a query.
    bool stalled()
    {
        const Clock::time_point now = Clock::now();
        if (now - read_ >= std::chrono::milliseconds(100)) {
            read_ = now;
            auto value = probe_();
            if (!(value == last_)) {
                last_ = std::move(value);
                moved_ = now;
            }
        }
        return now - moved_ > patience_;
    }
    // How long the probe may yet stand still.
    std::chrono::milliseconds left() const
    {
        return std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          patience_ - (Clock::now() - moved_)));
    }

private:
    using Clock = std::chrono::steady_clock;
    Probe probe_;
    std::chrono::milliseconds patience_;
    Clock::time_point moved_;
    Clock::time_point read_;
    decltype(std::declval<Probe&>()()) last_;
};
} // namespace Waiting

// Runs the event loop until `done` holds; false once `progress` has stood
// still for `patience` without it.
template <typename Probe = Waiting::NoProgress>
bool waitUntil(const std::function<bool()>& done, Probe progress = {},
               std::chrono::milliseconds patience = Waiting::kPatience)
{
    Waiting::StallClock<Probe> clock(std::move(progress), patience);
    while (!done()) {
        if (clock.stalled())
            return done();
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QThread::msleep(2);
    }
    return true;
}

// Lets queued posts and timers run for a while, for a test that shows
// something does NOT happen: there is no event to wait for.
inline void pumpEvents(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Waits for the spy's signal to come once more.
inline bool waitForSignal(QSignalSpy& spy)
{
    const qsizetype before = spy.count();
    return waitUntil([&] { return spy.count() > before; });
}

// Waits for a future (std::future or std::shared_future) to hold its result.
template <typename Future> bool waitForResult(const Future& future)
{
    return waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

// Waits for a program that was started to end; false when it could not start.
inline bool waitForEnd(QProcess& process)
{
    return waitUntil([&] { return process.state() == QProcess::NotRunning; }) &&
           process.error() != QProcess::FailedToStart;
}

// The same wait on a condition variable that `lock` guards, for work on other
// threads that signals it; `done` and `progress` are read with the lock held.
template <typename Done, typename Probe = Waiting::NoProgress>
bool waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Done done,
               Probe progress = {}, std::chrono::milliseconds patience = Waiting::kPatience)
{
    Waiting::StallClock<Probe> clock(std::move(progress), patience);
    while (!done()) {
        if (clock.stalled())
            return done();
        changed.wait_for(lock, std::min(clock.left(), std::chrono::milliseconds(1000)));
    }
    return true;
}
