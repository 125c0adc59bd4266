#pragma once

#include "Cancellation.h"
#include "JobCount.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

// Work on a list of items spread over several threads, whose results are
// still handled one by one in list order on the calling thread: the outcome
// is the same as a loop over the items, only sooner.
namespace OrderedWork {

// An item's result as a worker leaves it for the calling thread.
template <typename T> struct ResultSlot {
    T value{};
    std::exception_ptr error;
    bool ready = false;
};

// Calls `produce(i)` for every i in [0, count) on up to `threads` threads and
// `consume(i, result)` on the calling thread for i = 0, 1, 2, … in turn, each
// as soon as its result is ready. When `consume` returns false no further
// item is started or consumed. An exception thrown by `produce` reaches the
// caller when its item's turn comes. With one thread everything runs on the
// calling thread. T must be default-constructible and movable.
template <typename T, typename Produce, typename Consume>
void forEach(size_t count, int threads, Produce produce, Consume consume)
{
    const size_t workers = std::min<size_t>(size_t(std::max(threads, 1)), count);
    if (workers <= 1) {
        for (size_t i = 0; i < count; ++i) {
            if (!consume(i, produce(i)))
                return;
        }
        return;
    }

    using Slot = ResultSlot<T>;
    std::vector<Slot> results(count);
    std::mutex mutex;
    std::condition_variable filled;
    std::atomic<size_t> next{0};
    std::atomic_bool stop{false};

    auto work = [&] {
        for (;;) {
            if (stop.load(std::memory_order_acquire))
                return;
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            Slot done;
            try {
                done.value = produce(i);
            } catch (...) {
                done.error = std::current_exception();
            }
            done.ready = true;
            {
                std::lock_guard lock(mutex);
                results[i] = std::move(done);
            }
            filled.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    // Joins the threads however the loop below ends.
    struct Joiner {
        std::vector<std::thread>& pool;
        std::atomic_bool& stop;
        ~Joiner()
        {
            stop.store(true, std::memory_order_release);
            for (std::thread& thread : pool)
                thread.join();
        }
    } joiner{pool, stop};
    for (size_t w = 0; w < workers; ++w)
        pool.emplace_back(work);

    for (size_t i = 0; i < count; ++i) {
        Slot slot;
        {
            std::unique_lock lock(mutex);
            filled.wait(lock, [&] { return results[i].ready; });
            slot = std::move(results[i]);
        }
        if (slot.error)
            std::rethrow_exception(slot.error);
        if (!consume(i, std::move(slot.value)))
            return;
    }
}

// The threads a stopped forEachUntil left to end on their own. The program's
// end waits a moment for them (StragglersEnd): one still decoding a picture
// while the libraries' own statics are torn down could crash the exit.
inline JobCount& stragglers()
{
    static JobCount* count = new JobCount; // outlives every static it could be read from
    return *count;
}

// Held for the length of a program that uses forEachUntil, made before
// anything whose end may stop one: as it goes, it waits briefly for the
// stragglers, so they end before the statics they read do. Brief, because a
// quit must not hang on a read that never returns.
class StragglersEnd {
public:
    explicit StragglersEnd(std::chrono::milliseconds most) : most_(most) {}
    ~StragglersEnd() { stragglers().waitFor(most_); }
    StragglersEnd(const StragglersEnd&) = delete;
    StragglersEnd& operator=(const StragglersEnd&) = delete;

private:
    std::chrono::milliseconds most_;
};

// As forEach, stopped by `token`: once it is cancelled no item is started or
// consumed, and the call returns at once, without waiting for the items in
// flight. Their results are dropped by the threads that made them, which end
// on their own as they finish. So `produce` is copied and may outlive the
// call: it must hold what it reads (by value, or shared), never refer to the
// caller's locals; and an item that takes long should look at the token
// itself. `consume` runs on the calling thread only, as in forEach.
template <typename T, typename Produce, typename Consume>
void forEachUntil(size_t count, int threads, const CancellationToken& token, Produce produce, Consume consume)
{
    const size_t workers = std::min<size_t>(size_t(std::max(threads, 1)), count);
    if (workers <= 1) {
        for (size_t i = 0; i < count; ++i) {
            if (token.isCancelled())
                return;
            T value = produce(i);
            if (token.isCancelled() || !consume(i, std::move(value)))
                return;
        }
        return;
    }

    using Slot = ResultSlot<T>;
    // What the workers share with the loop, and keep while they run.
    struct Shared {
        Shared(size_t count, Produce produce, CancellationToken token)
            : results(count), produce(std::move(produce)), token(std::move(token))
        {}
        std::vector<Slot> results;
        Produce produce;
        CancellationToken token;
        std::mutex mutex;
        std::condition_variable_any filled;
        std::atomic<size_t> next{0};
        std::atomic_bool stop{false};
    };
    const auto shared = std::make_shared<Shared>(count, std::move(produce), token);
    // However the loop ends, no worker starts another item.
    struct Stopper {
        Shared& shared;
        ~Stopper() { shared.stop.store(true, std::memory_order_release); }
    } stopper{*shared};
    for (size_t w = 0; w < workers; ++w) {
        stragglers().add();
        std::thread([shared] {
            struct Ends {
                ~Ends() { stragglers().remove(); }
            } ends;
            for (;;) {
                if (shared->stop.load(std::memory_order_acquire) || shared->token.isCancelled())
                    return;
                const size_t i = shared->next.fetch_add(1, std::memory_order_relaxed);
                if (i >= shared->results.size())
                    return;
                Slot done;
                try {
                    done.value = shared->produce(i);
                } catch (...) {
                    done.error = std::current_exception();
                }
                done.ready = true;
                {
                    std::lock_guard lock(shared->mutex);
                    shared->results[i] = std::move(done);
                }
                shared->filled.notify_all();
            }
        }).detach();
    }

    const std::stop_token cancelled = token.stopToken();
    for (size_t i = 0; i < count; ++i) {
        Slot slot;
        {
            std::unique_lock lock(shared->mutex);
            // The cancel itself wakes the wait.
            if (!shared->filled.wait(lock, cancelled, [&] { return shared->results[i].ready; }))
                return;
            slot = std::move(shared->results[i]);
        }
        if (slot.error)
            std::rethrow_exception(slot.error);
        if (token.isCancelled() || !consume(i, std::move(slot.value)))
            return;
    }
}

} // namespace OrderedWork
