/*
 * Builds a recording off the main thread. It checks microphone access, readies the speech model,
 * and starts the Me and Them transcribers. It then starts the microphone and, when possible, the
 * system capture; each capture feeds its side's meter and transcriber. Cancellation is checked
 * between steps and propagates as TaskCancelled. Any other failure becomes the result's failure
 * text and releases what was built.
 */
#include "RecordingPreparation.h"

#include "AudioCaptureError.h"
#include "LevelMeter.h"
#include "MicrophoneCapture.h"
#include "StreamTranscriber.h"
#include "SystemAudioCapture.h"

#include "platform/UserError.h"

namespace {
// Runs on a capture thread for every buffer: one loudness reading, one short
// locked update of the side's meter, one append that never waits.
void captureCallback(AudioBuffer&& buffer, LevelMeter& meter, StreamTranscriber& transcriber)
{
    meter.push(LevelMeter::rmsLevel(buffer));
    transcriber.append(std::move(buffer));
}
} // namespace

PreparedRecording::~PreparedRecording()
{
    // Captures are stopped explicitly before the members are released. A null pointer means that
    // capture was never started.
    if (mic)
        mic->stop();
    if (system)
        system->stop();
}

RecordingPreparation prepareRecording(const QString& locale, const QString& folder,
                                      const std::shared_ptr<LevelMeter>& micMeter,
                                      const std::shared_ptr<LevelMeter>& systemMeter,
                                      const PreparationReports& reports, const CancellationToken& token)
{
    RecordingPreparation preparation;
    // A refusal returns with no prepared recording and no failure text, before any model is
    // loaded.
    if (!MicrophoneCapture::accessAllowed()) {
        preparation.denied = true;
        return preparation;
    }
    token.throwIfCancelled();
    reports.transcriptionBegins();

    auto prepared = std::make_shared<PreparedRecording>();
    try {
        const QString transcribed = StreamTranscriber::prepareModel(locale, folder, &token);
        token.throwIfCancelled();
        // Makes a loss handler per capture that passes the capture's address, so the receiver can
        // tell which side stopped.
        const auto losses = [&reports](const void* capture) {
            return [lost = reports.captureLost, capture](const AudioCaptureError& error) {
                lost(capture, error.errorDescription());
            };
        };
        prepared->me = std::make_shared<StreamTranscriber>(Speaker::Me, folder);
        prepared->me->start(transcribed, reports.update);
        token.throwIfCancelled();
        prepared->them = std::make_shared<StreamTranscriber>(Speaker::Them, folder);
        prepared->them->start(transcribed, reports.update);
        token.throwIfCancelled();

        auto mic = std::make_shared<MicrophoneCapture>();
        mic->start(
            [meter = micMeter, transcriber = prepared->me](AudioBuffer&& buffer) {
                captureCallback(std::move(buffer), *meter, *transcriber);
            },
            losses(mic.get()));
        // Stored only once `start` returned, so the destructor stops only captures that started.
        prepared->mic = mic;
        token.throwIfCancelled();

        auto system = std::make_shared<SystemAudioCapture>();
        // A failing system capture is swallowed and `prepared->system` stays null.
        try {
            system->start(
                [meter = systemMeter, transcriber = prepared->them](AudioBuffer&& buffer) {
                    captureCallback(std::move(buffer), *meter, *transcriber);
                },
                losses(system.get()));
            prepared->system = system;
        } catch (const std::exception&) {
            // The recording goes on with the microphone alone; the
            // microphone-only warning says so once it starts.
        }
    } catch (const TaskCancelled&) {
        // Rethrown so cancellation is not reported as a failure; the prepared recording is
        // released while unwinding.
        throw;
    } catch (const std::exception&) {
        preparation.failure = failureText(std::current_exception());
        // Dropped here, off the main thread: captures stop, transcribers join.
        prepared.reset();
    }
    // After a failure this is null, so the result carries only `failure`.
    preparation.prepared = std::move(prepared);
    return preparation;
}
