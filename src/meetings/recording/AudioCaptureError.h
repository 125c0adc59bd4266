#pragma once

#include "platform/UserError.h"

#include <QString>

// The failures of audio capture, each with the text the user sees.
class AudioCaptureError : public UserError {
public:
    enum class Kind { PulseAudio, NoMicrophone, MicrophoneDenied, UnsupportedFormat, RecordingLost };

    // The sound server failed at `step` ("start the capture device") with `status`.
    static AudioCaptureError pulseAudio(const QString& step, int status);
    static AudioCaptureError noMicrophone();
    static AudioCaptureError microphoneDenied();
    static AudioCaptureError unsupportedFormat();
    // A source or the sound server went away in the middle of a recording.
    static AudioCaptureError recordingLost(int status);

    Kind kind() const { return kind_; }
    const QString& step() const { return step_; }
    int status() const { return status_; }

private:
    AudioCaptureError(Kind kind, QString description, QString step = {}, int status = 0);

    Kind kind_;
    QString step_;
    int status_;
};
