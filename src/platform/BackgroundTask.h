#pragma once

#include "Cancellation.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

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

namespace detail {
template <typename F>
using TaskResultOf = std::invoke_result_t<F, const CancellationToken&>;
template <typename F>
using TaskValueOf = std::conditional_t<std::is_void_v<TaskResultOf<F>>, std::monostate, TaskResultOf<F>>;
} // namespace detail

// Runs `work(token)` on `pool` and hands its outcome to `done` on the thread of
// `context` (the GUI thread for a model) with a queued call. `done` is skipped
// when the token was cancelled, when the work threw TaskCancelled, or when
// `context` is gone by then: a superseded job never publishes.
template <typename Work, typename Done>
TaskHandle runInBackground(QObject* context, Work work, Done done,
                           QThreadPool* pool = QThreadPool::globalInstance())
{
    using Value = detail::TaskValueOf<Work>;
    CancellationToken token;
    QPointer<QObject> guard(context);
    auto job = [token, guard, work = std::move(work), done = std::move(done)]() mutable {
        TaskOutcome<Value> outcome = TaskOutcome<Value>::failure(nullptr);
        try {
            token.throwIfCancelled();
            if constexpr (std::is_void_v<detail::TaskResultOf<Work>>) {
                work(token);
                outcome = TaskOutcome<Value>::success(std::monostate{});
            } else {
                outcome = TaskOutcome<Value>::success(work(token));
            }
        } catch (const TaskCancelled&) {
            return;
        } catch (...) {
            outcome = TaskOutcome<Value>::failure(std::current_exception());
        }
        if (token.isCancelled() || !guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [token, guard, done = std::move(done), outcome = std::move(outcome)]() mutable {
                if (token.isCancelled() || !guard)
                    return;
                done(outcome);
            },
            Qt::QueuedConnection);
    };
    pool->start(QRunnable::create(std::move(job)));
    return TaskHandle(token);
}
