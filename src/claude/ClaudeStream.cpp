/*
 * Runs a producer function on a thread of its own and hands what it reports to one consumer
 * through the shared Channel. push and end change the channel under its mutex, then wake a blocked
 * next() and call onAvailable once the lock is released. The consumer either blocks in next() or
 * polls with takeAvailable, hasEnded and failure. cancel and the destructor raise the channel's
 * abort signal before joining, so the join returns only once produce has returned.
 */
#include "ClaudeStream.h"

#include "platform/UserError.h"

void ClaudeStream::Channel::push(StreamUpdate update)
{
    // The notifier is copied under the lock but called after it is released, so a notifier that
    // calls takeAvailable or hasEnded does not lock the non-recursive mutex twice.
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(update));
        notify = onAvailable;
    }
    ready.notify_all();
    if (notify)
        notify();
}

void ClaudeStream::Channel::end(std::exception_ptr error)
{
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex);
        // Only the first end counts: a later call neither replaces the recorded failure nor
        // notifies again.
        if (ended)
            return;
        ended = true;
        failure = std::move(error);
        notify = onAvailable;
    }
    ready.notify_all();
    if (notify)
        notify();
}

ClaudeStream::ClaudeStream(std::shared_ptr<Channel> channel, std::function<void(Channel&)> produce)
    : channel_(std::move(channel))
{
    // The thread holds its own shared_ptr to the channel, so a detached thread can still push and
    // end after the stream is gone; any exception from produce becomes the channel's failure.
    thread_ = std::thread([channel = channel_, produce = std::move(produce)] {
        try {
            produce(*channel);
            channel->end(nullptr);
        } catch (...) {
            channel->end(std::current_exception());
        }
    });
}

ClaudeStream::~ClaudeStream()
{
    // The abort is raised before joining so the producer can stop early instead of reading the
    // whole reply.
    channel_->abort.abort();
    if (!thread_.joinable())
        return;
    // Dropped from its own notifier: the thread cannot wait for itself; it
    // holds the channel and ends on its own once aborted.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

std::optional<StreamUpdate> ClaudeStream::next(const CancellationToken& token)
{
    std::unique_lock lock(channel_->mutex);
    // Queued updates are handed out before the end is looked at, so a failure surfaces only after
    // every update pushed before it.
    for (;;) {
        if (token.isCancelled()) {
            // The lock is dropped first: cancel takes the mutex itself and joins a producer that
            // may be waiting for it in push.
            lock.unlock();
            cancel();
            throw TaskCancelled();
        }
        if (!channel_->queue.empty()) {
            StreamUpdate update = std::move(channel_->queue.front());
            channel_->queue.pop_front();
            return update;
        }
        if (channel_->ended) {
            if (channel_->failure)
                std::rethrow_exception(channel_->failure);
            return std::nullopt;
        }
        // A cancel of `token` wakes the wait itself.
        channel_->ready.wait(lock, token.stopToken(), [this] { return !channel_->queue.empty() || channel_->ended; });
    }
}

std::vector<StreamUpdate> ClaudeStream::takeAvailable()
{
    std::lock_guard lock(channel_->mutex);
    // Moves out the whole queue at once, oldest first.
    std::vector<StreamUpdate> updates(std::make_move_iterator(channel_->queue.begin()), std::make_move_iterator(channel_->queue.end()));
    channel_->queue.clear();
    return updates;
}

bool ClaudeStream::hasEnded() const
{
    std::lock_guard lock(channel_->mutex);
    return channel_->ended;
}

std::exception_ptr ClaudeStream::failure() const
{
    std::lock_guard lock(channel_->mutex);
    return channel_->failure;
}

void ClaudeStream::cancel()
{
    channel_->abort.abort();
    // Called from the producer's own thread through the notifier, the join is skipped since a
    // thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    // Whatever the producer managed to report, the consumer now sees a cancellation.
    std::lock_guard lock(channel_->mutex);
    channel_->queue.clear();
    channel_->ended = true;
    channel_->failure = std::make_exception_ptr(TaskCancelled());
}
