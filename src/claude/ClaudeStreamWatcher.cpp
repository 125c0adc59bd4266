#include "ClaudeStreamWatcher.h"

#include "platform/UserError.h"

#include <QPointer>

ClaudeStreamWatcher::ClaudeStreamWatcher(const ClaudeClient& client, const MessageRequest& request, QObject* parent)
    : QObject(parent)
{
    // Runs on the stream's thread; posts one drain at a time to this object's
    // thread. The destructor closes the way back before it joins that thread.
    stream_ = client.stream(request, [this] {
        if (!drainPosted_.exchange(true))
            posts_.post([this] { drain(); });
    });
}

ClaudeStreamWatcher::~ClaudeStreamWatcher()
{
    posts_.close();
    stream_.reset();
}

void ClaudeStreamWatcher::cancel()
{
    stream_.reset();
}

void ClaudeStreamWatcher::drain()
{
    drainPosted_.store(false);
    if (!stream_)
        return;
    QPointer<ClaudeStreamWatcher> self(this);
    // Read before taking: once ended, every update is already queued; an end
    // that comes later posts another drain.
    const bool ended = stream_->hasEnded();
    for (StreamUpdate& update : stream_->takeAvailable()) {
        switch (update.kind) {
        case StreamUpdate::Kind::TextDelta:
            emit textDelta(update.text);
            break;
        case StreamUpdate::Kind::ToolUse:
            emit toolUseStarted(update.text);
            break;
        case StreamUpdate::Kind::Thinking:
            emit thinkingStarted();
            break;
        case StreamUpdate::Kind::Message:
            // The message is always last: the stream is done.
            stream_.reset();
            emit finished(update.message);
            return;
        }
        // A receiver may have cancelled or deleted the watcher.
        if (!self || !stream_)
            return;
    }
    if (!ended)
        return;
    const std::exception_ptr failure = stream_->failure();
    stream_.reset();
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const TaskCancelled&) {
        return;
    } catch (const UserError& e) {
        error_ = failure;
        emit failed(e.errorDescription());
    } catch (const std::exception& e) {
        error_ = failure;
        emit failed(QString::fromUtf8(e.what()));
    }
}
