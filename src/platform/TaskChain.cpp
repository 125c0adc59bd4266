/*
 * Runs queued jobs one at a time, in order, on a worker thread started by the constructor. append
 * queues a token and a job under the mutex and wakes the loop. The loop runs each job with the
 * mutex released and records running_ and current_ for isIdle and the destructor.
 */
#include "TaskChain.h"

#include "UserError.h"

// thread_ is the last member declared, so everything loop reads is built before it starts.
TaskChain::TaskChain(LogCategory log) : log_(log), thread_([this] { loop(); }) {}

TaskChain::~TaskChain()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Queued jobs are cancelled but still run, since the loop empties the queue before it
        // returns.
        if (running_)
            current_.cancel();
        for (Entry& entry : queue_)
            entry.token.cancel();
    }
    wake_.notify_all();
    thread_.join();
}

TaskHandle TaskChain::append(Job job)
{
    CancellationToken token;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({token, std::move(job)});
    }
    wake_.notify_all();
    return TaskHandle(token);
}

bool TaskChain::isIdle() const
{
    std::lock_guard lock(mutex_);
    return queue_.empty() && !running_;
}

void TaskChain::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // The loop returns only when stopping and the queue is empty.
        if (queue_.empty())
            return;
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        // Covers jobs appended after stopping began, whose tokens the destructor never saw.
        if (stopping_)
            entry.token.cancel();
        running_ = true;
        current_ = entry.token;
        lock.unlock();
        try {
            entry.job(entry.token);
        } catch (const TaskCancelled&) {
            // A cancelled job has nothing to report.
        } catch (...) {
            // A job reports its own failures; one that escapes must not end the chain.
            qCWarning(log_).noquote() << "A job ended with a failure it did not report:"
                                        << failureText(std::current_exception());
        }
        // The job and its captured state are released before the lock is taken again, so they
        // never end while the mutex is held.
        entry = {};
        lock.lock();
        running_ = false;
    }
}
