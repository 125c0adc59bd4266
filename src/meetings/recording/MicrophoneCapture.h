#pragma once

#include "AudioCaptureError.h"

#include "platform/AudioBuffer.h"
#include "platform/PulseCapture.h"

#include <atomic>
#include <functional>

// The microphone: a record stream on the sound server's default source, in
// the recogniser's format (16 kHz mono float; the server converts).
class MicrophoneCapture {
public:
    using BufferHandler = std::function<void(AudioBuffer&&)>;
    // Called once, on the capture's thread, when the microphone or the sound
    // server goes away while recording.
    using LossHandler = std::function<void(const AudioCaptureError&)>;

    // Whether a microphone can be opened now: the sound server answers and
    // has a default source. Waits for the server; call it off the main thread.
    static bool accessAllowed();

    // Starts delivering the microphone's buffers to `onBuffer` on the
    // capture's thread. Throws noMicrophone when the server has no source,
    // or the server's failure; a failed start leaves nothing running.
    void start(BufferHandler onBuffer, LossHandler onLoss = {});
    // Ends delivery; harmless at any time and when repeated.
    void stop();
    // Whether the stream went away after it had started.
    bool lost() const { return lost_; }

private:
    PulseCapture capture_;
    std::atomic_bool lost_{false};
};
