#pragma once

#include "UserError.h"

#include <stop_token>

// A shared flag that a model sets to stop work it started on another thread.
// Copies share the flag; a default token can be cancelled like any other.
// A thread that waits on a condition for other work can be woken by the
// cancel itself: it waits on a std::condition_variable_any with stopToken(),
// instead of looking at the flag now and then.
class CancellationToken {
public:
    CancellationToken() = default;

    void cancel() const { source_.request_stop(); }
    bool isCancelled() const { return source_.stop_requested(); }
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw TaskCancelled();
    }
    std::stop_token stopToken() const { return source_.get_token(); }

private:
    // Made with its shared state; request_stop() changes only that state.
    mutable std::stop_source source_;
};
