#pragma once

#include "UserError.h"

#include <atomic>
#include <memory>

// A shared flag that a model sets to stop work it started on another thread.
// Copies share the flag; a default token can be cancelled like any other.
class CancellationToken {
public:
    CancellationToken() : flag_(std::make_shared<std::atomic_bool>(false)) {}

    void cancel() const { flag_->store(true, std::memory_order_release); }
    bool isCancelled() const { return flag_->load(std::memory_order_acquire); }
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw TaskCancelled();
    }

private:
    std::shared_ptr<std::atomic_bool> flag_;
};
