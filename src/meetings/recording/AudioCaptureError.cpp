/*
 * Makes the errors a recording start or a recording itself can meet, each pairing a Kind with the
 * message shown to the user. Only the PulseAudio failures also keep the step that failed and the
 * status code; the rest take the constructor's other defaults.
 */
#include "AudioCaptureError.h"

AudioCaptureError::AudioCaptureError(Kind kind, QString description, QString step, int status)
    : UserError(std::move(description)), kind_(kind), step_(std::move(step)), status_(status)
{}

AudioCaptureError AudioCaptureError::pulseAudio(const QString& step, int status)
{
    // The step fills the sentence: pulseAudio("open the microphone", 5) reads "Couldn't open the
    // microphone (PulseAudio error 5)."
    return AudioCaptureError(Kind::PulseAudio,
                             QStringLiteral("Couldn't %1 (PulseAudio error %2).").arg(step).arg(status), step,
                             status);
}

AudioCaptureError AudioCaptureError::noMicrophone()
{
    return AudioCaptureError(Kind::NoMicrophone, QStringLiteral("No microphone is available."));
}

AudioCaptureError AudioCaptureError::microphoneDenied()
{
    // The desktop's settings, not Ondrel's, which has no such page.
    return AudioCaptureError(
        Kind::MicrophoneDenied,
        QStringLiteral("Ondrel can't open a microphone. Check that one is connected and allowed "
                       "in your system's sound or privacy settings."));
}

AudioCaptureError AudioCaptureError::unsupportedFormat()
{
    return AudioCaptureError(Kind::UnsupportedFormat, QStringLiteral("The audio format isn't supported."));
}

AudioCaptureError AudioCaptureError::recordingLost(int status)
{
    // The step is set to "keep recording" though the message does not use it; only the status code
    // appears in the text.
    return AudioCaptureError(
        Kind::RecordingLost,
        QStringLiteral("Recording stopped because the microphone or the sound server went away "
                       "(PulseAudio error %1). What was said until then is saved.")
            .arg(status),
        QStringLiteral("keep recording"), status);
}
