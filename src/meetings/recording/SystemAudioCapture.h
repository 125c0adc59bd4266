#pragma once

#include "AudioCaptureError.h"

#include "platform/AudioBuffer.h"
#include "platform/PulseCapture.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// The computer's audio output, the other side of a call: a record stream on
// the monitor of the sound server's default sink, in the recogniser's format.
// A new object per recording; it is never restarted once stopped.
class SystemAudioCapture {
public:
    using BufferHandler = std::function<void(AudioBuffer&&)>;
    // Called once, on the capture's thread, when the output or the sound
    // server goes away while recording.
    using LossHandler = std::function<void(const AudioCaptureError&)>;

    // The name the sound server lists the stream under.
    static QString streamName() { return QStringLiteral("Ondrel meeting audio"); }

    // Starts delivering call-audio buffers to `onBuffer` on the capture's
    // thread. Throws AudioCaptureError; a failed start leaves nothing running.
    void start(BufferHandler onBuffer, LossHandler onLoss = {});
    // Ends delivery; harmless at any time and when repeated.
    void stop();

    // Buffers handed over since construction.
    int64_t delivered() const;
    bool lost() const { return lost_; }

private:
    PulseCapture capture_;
    mutable std::mutex deliveredLock_;
    int64_t delivered_ = 0;
    std::atomic_bool lost_{false};
};
