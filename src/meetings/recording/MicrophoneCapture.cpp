/*
 * Opens the sound server's default source through PulseCapture and turns its errors into
 * AudioCaptureError values. A stream lost mid-recording sets the lost flag and is reported through
 * the loss handler.
 */
#include "MicrophoneCapture.h"

bool MicrophoneCapture::accessAllowed()
{
    try {
        // Finding the default source serves as the access check; any PulseAudioError reads as no
        // access.
        PulseCapture::findSource(PulseCapture::Source::DefaultSource);
        return true;
    } catch (const PulseAudioError&) {
        return false;
    }
}

void MicrophoneCapture::start(BufferHandler onBuffer, LossHandler onLoss)
{
    PulseCapture::Options options;
    options.source = PulseCapture::Source::DefaultSource;
    options.streamName = QStringLiteral("Ondrel microphone");
    try {
        capture_.start(options, std::move(onBuffer),
                       [this, onLoss = std::move(onLoss)](const PulseAudioError& error) {
                           // The flag is set before the handler runs, so lost() already reads true
                           // inside it.
                           lost_ = true;
                           if (onLoss)
                               onLoss(AudioCaptureError::recordingLost(error.code()));
                       });
    } catch (const PulseAudioError& error) {
        // A missing device gets its own error; every other failure keeps the step and code of the
        // server's error.
        if (error.missingDevice())
            throw AudioCaptureError::noMicrophone();
        throw AudioCaptureError::pulseAudio(error.step(), error.code());
    }
}

void MicrophoneCapture::stop()
{
    capture_.stop();
}
