#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Work on a list of items spread over several threads, whose results are
// still handled one by one in list order on the calling thread: the outcome
// is the same as a loop over the items, only sooner.
namespace OrderedWork {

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

    struct Slot {
        T value{};
        std::exception_ptr error;
        bool ready = false;
    };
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

} // namespace OrderedWork
