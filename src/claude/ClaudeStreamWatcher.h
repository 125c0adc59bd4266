#pragma once

#include "ClaudeClient.h"
#include "ClaudeMessage.h"
#include "ClaudeStream.h"
#include "MessageRequest.h"
#include "platform/BackgroundTask.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>

// A streamed request seen from the GUI thread: its updates arrive as signals
// on the watcher's thread, in order. Exactly one of finished() and failed()
// ends a stream that was not cancelled; cancelling (or destroying the watcher)
// aborts the transfer and emits nothing more.
class ClaudeStreamWatcher : public QObject {
    Q_OBJECT
public:
    // Starts the request at once.
    ClaudeStreamWatcher(const ClaudeClient& client, const MessageRequest& request, QObject* parent = nullptr);
    ~ClaudeStreamWatcher() override;

    void cancel();
    bool isRunning() const { return stream_ != nullptr; }
    // The failure behind failed(), for callers that want the ClaudeError itself.
    std::exception_ptr error() const { return error_; }

signals:
    void textDelta(const QString& text);
    void toolUseStarted(const QString& name);
    void thinkingStarted();
    void finished(const ClaudeMessage& message);
    void failed(const QString& errorDescription);

private:
    void drain();

    std::unique_ptr<ClaudeStream> stream_;
    std::atomic_bool drainPosted_{false};
    PostChannel posts_{this};
    std::exception_ptr error_;
};
