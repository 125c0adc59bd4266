#pragma once

#include "BufferConverter.h"
#include "TranscriptUpdate.h"

#include "platform/AudioBuffer.h"
#include "platform/Cancellation.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class SpeechDecoder;

// Transcribes one side of a meeting on this computer: buffers appended from
// a capture thread are converted to the recogniser's format and queued;
// a thread of the transcriber's own decodes them in order and reports every
// result, partial or final, to the update handler, on that thread.
//
// Calling order: start → any number of append → finish; one recording only.
class StreamTranscriber {
public:
    using UpdateHandler = std::function<void(const TranscriptUpdate&)>;

    // The locale transcription will use for `wanted` (a locale identifier):
    // its supported equivalent, else "en-US", once that model is installed.
    // Throws SpeechModelError when it is not, or when the model does not
    // load (tried first in a helper process, see SpeechModelCheck); throws
    // TaskCancelled, the check stopped, once `token` is cancelled.
    static QString prepareModel(const QString& wanted, const QString& modelFolder,
                                const CancellationToken* token = nullptr);

    explicit StreamTranscriber(Speaker speaker, QString modelFolder);
    // Stops the thread and waits for it; audio not yet decoded is dropped.
    ~StreamTranscriber();
    StreamTranscriber(const StreamTranscriber&) = delete;
    StreamTranscriber& operator=(const StreamTranscriber&) = delete;

    Speaker speaker() const { return speaker_; }

    // Loads the recogniser for `locale` (a fraction of a second; call it off
    // the main thread) and starts decoding. Throws SpeechModelError; a failed
    // start leaves no thread behind. A second start does nothing.
    void start(const QString& locale, UpdateHandler onUpdate);
    // Queues a captured buffer; callable from any thread, never waits for
    // decoding, never fails. Dropped before start and after finish, when
    // empty, or when its format cannot be converted.
    void append(AudioBuffer buffer);
    // Ends the input and returns once all of it was decoded and the last
    // result reported. Returns at once when never started.
    void finish();

    // Buffers queued and not decoded yet.
    size_t pending() const;

private:
    void run();
    // Takes no more audio and waits for the worker to end: after decoding
    // what is queued, or, `abandon`ed, at once.
    void stopWorker(bool abandon);

    const Speaker speaker_;
    const QString modelFolder_;
    BufferConverter converter_;
    // Whether a buffer that could not be converted was logged: a capture in
    // such a format sends one every few milliseconds.
    std::atomic_bool toldUnconverted_{false};

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::optional<AudioFormat> analyzerFormat_;
    bool accepting_ = false;
    bool ending_ = false;
    std::deque<std::vector<float>> queue_;
    std::atomic_bool abandoned_{false};

    UpdateHandler onUpdate_;
    std::unique_ptr<SpeechDecoder> decoder_;
    std::thread worker_;
};
