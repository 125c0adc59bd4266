#pragma once

#include "AudioBuffer.h"
#include "UserError.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// A failure of the sound server at a named step, with PulseAudio's error code
// (0 where the server answered but gave nothing usable). `missingDevice` marks
// the case where the server runs but has no such source or output.
class PulseAudioError : public UserError {
public:
    PulseAudioError(QString step, int code, bool missingDevice = false);

    const QString& step() const { return step_; }
    int code() const { return code_; }
    bool missingDevice() const { return missingDevice_; }

private:
    QString step_;
    int code_;
    bool missingDevice_;
};

// One record stream on the sound server through PulseAudio's API (PipeWire
// serves the same API), run by a threaded main loop of its own. The server
// converts whatever the source delivers to the format asked for.
//
// Buffers and failures are handed over on the loop's thread while the loop is
// locked: handlers must return quickly and must not call back into the
// capture. Everything else is called from other threads.
class PulseCapture {
public:
    enum class Source {
        // The default source: the microphone.
        DefaultSource,
        // The monitor of the default sink: what the computer plays. A monitor
        // that is itself the default source is refused, so that the same
        // audio is never taken for both.
        DefaultSinkMonitor,
    };

    using BufferHandler = std::function<void(AudioBuffer&&)>;
    using FailureHandler = std::function<void(const PulseAudioError&)>;

    struct Options {
        Source source = Source::DefaultSource;
        // The name the server lists the stream under.
        QString streamName = QStringLiteral("Ondrel");
        AudioFormat format{16000, 1};
        // How much audio the server gathers before it hands a buffer over.
        std::chrono::milliseconds fragment{100};
        // Longest wait for the server at each step of a start.
        std::chrono::milliseconds timeout{5000};
    };

    PulseCapture();
    ~PulseCapture();
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    // Connects, finds the source and records from it; returns once the stream
    // records. Every buffer is copied out of the server's memory before it
    // reaches `onBuffer`. Audio counts from the moment the stream records: a
    // gap the server reports, and a source that starts to deliver only well
    // after that (the monitor of an idle output), arrive as silence, so that
    // the buffers keep the stream's time line. A later loss of the stream or of
    // the server reaches `onFailure` once. Throws PulseAudioError; a failed
    // start leaves nothing behind. A capture is started at most once.
    void start(const Options& options, BufferHandler onBuffer, FailureHandler onFailure = {});
    // Ends the stream and the connection; no handler runs after it returns.
    // Harmless at any time and when repeated, and on several threads at
    // once: each call returns once the stream is gone.
    void stop();

    bool isRunning() const { return running_; }
    // The server's name of the source recorded from; empty before a start.
    const QString& sourceName() const { return sourceName_; }

    // The name of the source `source` stands for right now; throws
    // PulseAudioError when the server or the source cannot be reached.
    static QString findSource(Source source,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

private:
    struct Loop;
    // Held while the loop is handed over or ended.
    std::mutex mutex_;
    std::unique_ptr<Loop> loop_;
    // Read without the lock: a stop holds it until the loop's thread ends.
    std::atomic_bool running_ = false;
    QString sourceName_;
};
