#pragma once

#include "BackgroundTask.h"
#include "Cancellation.h"

#include <QLoggingCategory>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Jobs that run one after another, each only once the one added before it
// has ended, on one thread of their own. A job cancelled before its turn
// still takes its turn, sees its token cancelled and may do nothing; so
// whatever a cancelled job was to undo is undone before the next job starts.
//
// Destroying the chain cancels every job and waits for the running one.
class TaskChain {
public:
    using Job = std::function<void(const CancellationToken& token)>;
    using LogCategory = const QLoggingCategory& (*)();

    // A failure a job did not report is logged under `log`: the category of
    // the subsystem whose jobs the chain runs.
    explicit TaskChain(LogCategory log);
    ~TaskChain();
    TaskChain(const TaskChain&) = delete;
    TaskChain& operator=(const TaskChain&) = delete;

    // Queues `job` behind every job added before; returns its handle.
    TaskHandle append(Job job);

    // Whether no job is running or waiting.
    bool isIdle() const;

private:
    // Before the thread, which reads it.
    LogCategory log_;
    struct Entry {
        CancellationToken token;
        Job job;
    };

    void loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;
    bool running_ = false;
    // The running job's token.
    CancellationToken current_;
    bool stopping_ = false;
    std::thread thread_;
};
