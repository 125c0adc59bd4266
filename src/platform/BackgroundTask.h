#pragma once

#include "Cancellation.h"
#include "JobCount.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

class UtilityThreadPool;

// What a background job hands back: its value, or the failure it ended with.
template <typename R>
class TaskOutcome {
public:
    static TaskOutcome success(R value)
    {
        TaskOutcome o;
        o.value_ = std::move(value);
        return o;
    }
    static TaskOutcome failure(std::exception_ptr error)
    {
        TaskOutcome o;
        o.error_ = std::move(error);
        return o;
    }
    bool ok() const { return !error_; }
    std::exception_ptr error() const { return error_; }
    // The value, or the failure rethrown.
    R& get()
    {
        if (error_)
            std::rethrow_exception(error_);
        return *value_;
    }

private:
    std::optional<R> value_;
    std::exception_ptr error_;
};

// The handle a model keeps for its running job: cancel it before starting the
// next job of the same kind. Cancelling after the job finished does nothing.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(CancellationToken token) : token_(std::move(token)), active_(true) {}
    void cancel()
    {
        if (active_)
            token_.cancel();
        active_ = false;
    }
    bool isActive() const { return active_ && !token_.isCancelled(); }
    const CancellationToken& token() const { return token_; }

private:
    CancellationToken token_;
    bool active_ = false;
};

// Where a job runs. Most jobs share Qt's global pool; a job that would hold
// one of its threads for long, that must keep its place in a line, or that
// should yield the machine to the foreground names one of TaskPools instead.
class TaskPool {
public:
    TaskPool(QThreadPool* pool = QThreadPool::globalInstance()) : qt_(pool) {}
    TaskPool(UtilityThreadPool& pool) : utility_(&pool) {}
    void start(std::function<void()> job) const;

private:
    QThreadPool* qt_ = nullptr;
    UtilityThreadPool* utility_ = nullptr;
};

// The pools shared by every model, made on first use. They are the process's:
// a model never owns a pool, it waits for its own jobs (TaskGroup) instead.
namespace TaskPools {
// For jobs that run long or mostly wait (a duplicate scan, a reply from
// Claude), so that they never take the global pool's few threads from the
// short reads every screen makes.
QThreadPool* lengthy();
// One thread: its jobs run one at a time in the order they were started, so
// their results arrive in that order too.
QThreadPool* serial();
// One thread, as serial(), for Quick Look's reads alone: a slow one (a long
// PDF's text) never holds up the inspector's, nor theirs it.
QThreadPool* preview();
// One thread at a lowered CPU and I/O priority, for work the user did not ask
// to wait for.
UtilityThreadPool& utility();
} // namespace TaskPools

// The one way back to an object's thread from any other (a job reporting as it
// goes, a stream's or a capture's thread, a fault met by whichever thread) or
// to a later turn of its own: a call posted from any thread runs on the
// context's thread, in the order that thread posted, until the channel is
// closed. From the close on, nothing posted reaches the context, not even a
// call posted before and still queued. Its owner closes it first thing as it
// goes (a post racing the context's end would be read inside Qt); copies
// share one channel.
class PostChannel {
public:
    explicit PostChannel(QObject* context) : link_(std::make_shared<Link>())
    {
        link_->context = context;
    }
    // Any thread.
    template <typename Call>
    void post(Call call) const
    {
        // Held while posting: the context cannot be closed, and so cannot go,
        // between the test and the post.
        std::lock_guard lock(link_->mutex);
        if (!link_->context)
            return;
        QMetaObject::invokeMethod(
            link_->context,
            [link = link_, call = std::move(call)]() mutable {
                if (link->isClosed())
                    return;
                call();
            },
            Qt::QueuedConnection);
    }
    // The context's thread, at the latest as its owner goes.
    void close() const
    {
        std::lock_guard lock(link_->mutex);
        link_->context = nullptr;
    }

private:
    struct Link {
        std::mutex mutex;
        QObject* context = nullptr;
        bool isClosed()
        {
            std::lock_guard lock(mutex);
            return context == nullptr;
        }
    };
    std::shared_ptr<Link> link_;
};

namespace detail {
template <typename F>
using TaskResultOf = std::invoke_result_t<F, const CancellationToken&>;
template <typename F>
using TaskValueOf = std::conditional_t<std::is_void_v<TaskResultOf<F>>, std::monostate, TaskResultOf<F>>;

// Where the outcome of a job for `context` is posted: an object of the same
// thread that outlives it (the application, for the GUI thread's models).
// The context itself could go between the job's look at it and the post,
// and a post to a freed object is read inside Qt; the guard is then tested
// again on the context's own thread, where it cannot change underfoot. The
// application's mailbox closes as the application starts to go: a job that
// nobody waits for may end after that, and posts nothing.
PostChannel mailboxOf(QObject* context);

template <typename Work, typename Done>
void launch(const CancellationToken& token, QObject* context, Work work, Done done, const TaskPool& pool,
            std::shared_ptr<JobCount> count)
{
    using Value = TaskValueOf<Work>;
    QPointer<QObject> guard(context);
    PostChannel mailbox = mailboxOf(context);
    if (count)
        count->add();
    auto job = [token, guard, mailbox, count, work = std::optional<Work>(std::move(work)),
                done = std::optional<Done>(std::move(done))]() mutable {
        // The job counts as ended only once it holds nothing more: whoever
        // waits for it may then let go of what the job used.
        struct Leave {
            JobCount* count;
            ~Leave()
            {
                if (count)
                    count->remove();
            }
        } leave{count.get()};
        TaskOutcome<Value> outcome = TaskOutcome<Value>::failure(nullptr);
        try {
            token.throwIfCancelled();
            if constexpr (std::is_void_v<TaskResultOf<Work>>) {
                (*work)(token);
                outcome = TaskOutcome<Value>::success(std::monostate{});
            } else {
                outcome = TaskOutcome<Value>::success((*work)(token));
            }
        } catch (const TaskCancelled&) {
            work.reset();
            done.reset();
            return;
        } catch (...) {
            outcome = TaskOutcome<Value>::failure(std::current_exception());
        }
        work.reset();
        if (token.isCancelled() || !guard) {
            done.reset();
            return;
        }
        mailbox.post([token, guard, done = std::move(*done), outcome = std::move(outcome)]() mutable {
            if (token.isCancelled() || !guard)
                return;
            done(outcome);
        });
        done.reset();
    };
    pool.start(std::move(job));
}
} // namespace detail

// Runs `work(token)` on `pool` and hands its outcome to `done` on the thread of
// `context` (the GUI thread for a model) with a queued call. `done` is skipped
// when the token was cancelled, when the work threw TaskCancelled, or when
// `context` is gone by then: a superseded job never publishes.
template <typename Work, typename Done>
TaskHandle runInBackground(QObject* context, Work work, Done done, TaskPool pool = {})
{
    CancellationToken token;
    detail::launch(token, context, std::move(work), std::move(done), pool, nullptr);
    return TaskHandle(token);
}

// The jobs a model started that must end before it goes: their work may use
// what the model was handed by reference (a store, a client), which may go
// right after the model. Destroying the group waits for every one of them.
class TaskGroup {
public:
    TaskGroup() = default;
    ~TaskGroup() { wait(); }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // As runInBackground, counted in the group.
    template <typename Work, typename Done>
    TaskHandle run(QObject* context, Work work, Done done, TaskPool pool = {})
    {
        CancellationToken token;
        detail::launch(token, context, std::move(work), std::move(done), pool, count_);
        return TaskHandle(token);
    }
    // Blocks until every job started so far has ended. Their `done` calls may
    // still be queued; they run, or not, as runInBackground says.
    void wait() const { count_->wait(); }
    bool isIdle() const { return count_->idle(); }

private:
    std::shared_ptr<JobCount> count_ = std::make_shared<JobCount>();
};

// One kind of job a model starts again and again, of which only the latest
// counts: a newer request replaces an older one. Jobs are counted from 1 in
// the order started. Destroying it cancels the latest job and waits for all.
// GUI thread only.
class LatestTask {
public:
    LatestTask() = default;
    ~LatestTask() { current_.cancel(); }
    LatestTask(const LatestTask&) = delete;
    LatestTask& operator=(const LatestTask&) = delete;

    // Cancels the job started before and starts this one: of the two, only
    // this one's `done(outcome)` can run.
    template <typename Work, typename Done>
    void start(QObject* context, Work work, Done done, TaskPool pool = {})
    {
        current_.cancel();
        ++*latest_;
        current_ = group_.run(context, std::move(work), std::move(done), pool);
    }

    // Starts this job and lets those started before run to their end, for work
    // that is not worth stopping halfway (one short read): each job's
    // `done(outcome, number, latest)` still runs, with the job's number, and
    // `latest` false once a later job was started (or dropLatest called),
    // whichever job ends last. Returns the job's number.
    template <typename Work, typename Done>
    uint64_t supersede(QObject* context, Work work, Done done, TaskPool pool = {})
    {
        current_ = TaskHandle();
        const uint64_t number = ++*latest_;
        group_.run(
            context, std::move(work),
            [latest = latest_, number, done = std::move(done)](auto& outcome) mutable {
                done(outcome, number, number == *latest);
            },
            pool);
        return number;
    }

    // Cancels the latest job started with `start`.
    void cancel() { current_.cancel(); }
    // Counts as a start without a job: no job started so far is the latest.
    // Returns the number it took.
    uint64_t dropLatest()
    {
        current_.cancel();
        return ++*latest_;
    }
    // The number of the latest job; 0 before the first.
    uint64_t latest() const { return *latest_; }
    void wait() const { group_.wait(); }

private:
    // Shared with the jobs' `done` calls, which may be queued after this goes.
    std::shared_ptr<uint64_t> latest_ = std::make_shared<uint64_t>(0);
    TaskHandle current_;
    // Last: destroyed first, so the jobs have ended before the rest goes.
    TaskGroup group_;
};
