/*
 * Starts a record stream on the default sink's monitor through PulseCapture and passes each buffer
 * to the caller after counting it. A stream failure sets lost_ and reports it as an
 * AudioCaptureError.
 */
#include "SystemAudioCapture.h"

void SystemAudioCapture::start(BufferHandler onBuffer, LossHandler onLoss)
{
    PulseCapture::Options options;
    options.source = PulseCapture::Source::DefaultSinkMonitor;
    options.streamName = streamName();
    // The count rises before the handler runs, so delivered() already includes a buffer still
    // being handled.
    auto deliver = [this, onBuffer = std::move(onBuffer)](AudioBuffer&& buffer) {
        {
            std::lock_guard lock(deliveredLock_);
            ++delivered_;
        }
        onBuffer(std::move(buffer));
    };
    // lost_ is set before onLoss runs; with no handler, the loss is only marked.
    auto lose = [this, onLoss = std::move(onLoss)](const PulseAudioError& error) {
        lost_ = true;
        if (onLoss)
            onLoss(AudioCaptureError::recordingLost(error.code()));
    };
    try {
        capture_.start(options, std::move(deliver), std::move(lose));
    } catch (const PulseAudioError& error) {
        // Start failures are rethrown with the failing step and code, so callers see only
        // AudioCaptureError.
        throw AudioCaptureError::pulseAudio(error.step(), error.code());
    }
}

void SystemAudioCapture::stop()
{
    capture_.stop();
}

int64_t SystemAudioCapture::delivered() const
{
    std::lock_guard lock(deliveredLock_);
    return delivered_;
}
