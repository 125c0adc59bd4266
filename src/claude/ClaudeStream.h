#pragma once

#include "AbortSignal.h"
#include "StreamUpdate.h"

#include "platform/Cancellation.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The consumer's end of one streamed reply. The reply is read on a thread of
// its own, which hands each update over through a locked queue that never
// blocks it. Destroying the stream, or cancelling it, aborts the transfer at
// once and waits for the thread to end.
class ClaudeStream {
public:
    ~ClaudeStream();
    ClaudeStream(const ClaudeStream&) = delete;
    ClaudeStream& operator=(const ClaudeStream&) = delete;

    // Waits for the next update. Nothing once the stream ended normally (after
    // its message). Throws the failure the stream ended with (ClaudeError, or
    // TaskCancelled once cancelled); when `token` is cancelled while waiting,
    // the stream is cancelled and TaskCancelled thrown.
    std::optional<StreamUpdate> next(const CancellationToken& token = {});

    // The updates queued so far, without waiting.
    std::vector<StreamUpdate> takeAvailable();
    // Whether the producer has finished (check after takeAvailable returned
    // nothing more); its failure, if it ended with one.
    bool hasEnded() const;
    std::exception_ptr failure() const;

    // Stops the stream; the consumer gets TaskCancelled from now on.
    void cancel();

    // What the producing thread and the consumer share (the client's side).
    struct Channel {
        AbortSignal abort;
        mutable std::mutex mutex;
        // Waited on with the consumer's token, whose cancel wakes it.
        std::condition_variable_any ready;
        std::deque<StreamUpdate> queue;
        bool ended = false;
        std::exception_ptr failure;
        std::function<void()> onAvailable;

        void push(StreamUpdate update);
        void end(std::exception_ptr failure);
    };

private:
    friend class ClaudeClient;
    ClaudeStream(std::shared_ptr<Channel> channel, std::function<void(Channel&)> produce);

    std::shared_ptr<Channel> channel_;
    std::thread thread_;
};
