#pragma once

#include "TranscriptUpdate.h"

#include "platform/Cancellation.h"

#include <QString>

#include <functional>
#include <memory>

class LevelMeter;
class MicrophoneCapture;
class StreamTranscriber;
class SystemAudioCapture;

// What a start of the recorder made off the main thread: both transcribers
// started, the microphone capturing and, when the sound server lets it, the
// call audio too. Dropped unused, it stops the captures first and then the
// transcribers, which join their threads.
struct PreparedRecording {
    std::shared_ptr<StreamTranscriber> me;
    std::shared_ptr<StreamTranscriber> them;
    std::shared_ptr<MicrophoneCapture> mic;
    std::shared_ptr<SystemAudioCapture> system;

    ~PreparedRecording();
};

// What the start's job ends with: refused, failed (`failure` says why) or
// ready to record.
struct RecordingPreparation {
    bool denied = false;
    std::shared_ptr<PreparedRecording> prepared;
    QString failure;
};

// Where the job's news goes; each is called on the thread that has it.
struct PreparationReports {
    // Access was allowed: the speech models are being readied.
    std::function<void()> transcriptionBegins;
    // Every partial and final result of either transcriber.
    std::function<void(const TranscriptUpdate&)> update;
    // One of the captures (named by its address) stopped delivering for good.
    std::function<void(const void* capture, const QString& description)> captureLost;
};

// Opens the sound server and loads the recognisers, one after the other, for
// `locale` from the models in `folder`; the levels of each side go to its
// meter. Blocks for seconds: run it in a background job. Given up through
// `token`, it ends at its next step by throwing TaskCancelled, and what it
// made goes as it unwinds. Every other failure is in the result.
RecordingPreparation prepareRecording(const QString& locale, const QString& folder,
                                      const std::shared_ptr<LevelMeter>& micMeter,
                                      const std::shared_ptr<LevelMeter>& systemMeter,
                                      const PreparationReports& reports, const CancellationToken& token);
