#include "MeetingRecorder.h"

#include "AudioCaptureError.h"
#include "LevelMeter.h"
#include "MeetingStore.h"
#include "MeetingsLog.h"
#include "MicrophoneCapture.h"
#include "RecordingPreparation.h"
#include "StreamTranscriber.h"
#include "SystemAudioCapture.h"

#include "platform/SetIfChanged.h"
#include "platform/SpeechDecoder.h"
#include "platform/UserError.h"

#include <algorithm>
#include <utility>

namespace {
using namespace std::chrono_literals;

constexpr auto kLevelTick = 80ms;
// The timer that releases the microphone lines that have waited long enough.
constexpr auto kReleaseDelay = 2600ms;
constexpr auto kWatchdogDelay = 4000ms;
} // namespace

MeetingRecorder::Options::Options() : modelFolder(SpeechModel::defaultFolder()) {}

QString MeetingRecorder::microphoneOnlyWarning()
{
    return QStringLiteral(
        "Recording your microphone only. To capture the other side of calls, Ondrel needs the "
        "monitor of your sound output (PulseAudio or PipeWire).");
}

QString MeetingRecorder::silentOutputWarning()
{
    return QStringLiteral(
        "Couldn't read call audio from this output device, so only your microphone is being "
        "transcribed. Switching output (for example to the computer's speakers) and recording "
        "again usually fixes it.");
}

MeetingRecorder::MeetingRecorder(MeetingStore& meetings, QObject* parent)
    : MeetingRecorder(meetings, Options(), parent)
{}

MeetingRecorder::MeetingRecorder(MeetingStore& meetings, Options options, QObject* parent)
    : QObject(parent), meetings_(meetings), options_(std::move(options)), channel_(this),
      micMeter_(std::make_shared<LevelMeter>()), systemMeter_(std::make_shared<LevelMeter>()),
      ledger_(meetings, [this](const QString& warning) { setWarning(warning); }), mark_(meetings)
{
    meterTimer_.setInterval(kLevelTick);
    meterTimer_.setTimerType(Qt::PreciseTimer);
    connect(&meterTimer_, &QTimer::timeout, this,
            [this] { setLevels(micMeter_->takeAndDecay(), systemMeter_->takeAndDecay()); });
    releaseTimer_.setSingleShot(true);
    releaseTimer_.setInterval(kReleaseDelay);
    connect(&releaseTimer_, &QTimer::timeout, this, [this] { releaseHeld(false); });
}

MeetingRecorder::~MeetingRecorder()
{
    // What a start or a stop still under way reports is dropped, and so is
    // what the transcribers and captures it holds report as they end.
    preparing_.cancel();
    finishing_.cancel();
    channel_.close();
    // Nothing feeds the transcribers once the captures stop; dropping the
    // transcribers then stops and joins their threads.
    if (mic_)
        mic_->stop();
    if (system_)
        system_->stop();
    micTranscriber_.reset();
    systemTranscriber_.reset();
}

QString MeetingRecorder::stateName() const
{
    switch (state_) {
    case State::Preparing:
        return QStringLiteral("preparing");
    case State::Idle:
        return QStringLiteral("idle");
    case State::Recording:
        return QStringLiteral("recording");
    case State::Stopping:
        return QStringLiteral("stopping");
    }
    return {};
}

void MeetingRecorder::setState(State state, const QString& message)
{
    setIfChanged(this, std::tie(state_, message_), std::tie(state, message), &MeetingRecorder::stateChanged);
}

void MeetingRecorder::setWarning(const std::optional<QString>& warning)
{
    setIfChanged(this, warning_, warning, &MeetingRecorder::warningChanged);
}

void MeetingRecorder::setCapturingSystemAudio(bool capturing)
{
    setIfChanged(this, capturingSystemAudio_, capturing, &MeetingRecorder::capturingSystemAudioChanged);
}

void MeetingRecorder::setLevels(float mic, float system)
{
    setIfChanged(this, micLevel_, mic, &MeetingRecorder::micLevelChanged);
    setIfChanged(this, systemLevel_, system, &MeetingRecorder::systemLevelChanged);
}

void MeetingRecorder::start(const QString& meetingID, const QString& locale, std::function<void()> done)
{
    if (state_ != State::Idle) {
        if (done)
            done();
        return;
    }
    setWarning(std::nullopt);
    ledger_.begin();
    setIfChanged(this, meetingID_, meetingID, &MeetingRecorder::meetingIDChanged);
    startDone_ = std::move(done);
    setState(State::Preparing, checkingMicrophoneMessage());
    // Preparing takes seconds: a process ended meanwhile must leave the
    // meeting for the next start to close, not open for ever.
    mark_.asked(meetingID);

    // Opening the sound server and loading the recognisers take a while; the
    // recognisers are made one after the other. The job mostly waits, so it
    // runs where it takes nothing from the short reads every screen makes.
    // The calls that it, the transcribers and the captures post through the
    // channel name the recorder: the channel runs them only while it exists,
    // and those of a start given up are dropped. Given up, the job ends at
    // its next step, and what it made goes as it unwinds, off the main thread.
    preparing_.cancel();
    preparing_ = runInBackground(
        this,
        [this, channel = channel_, locale, folder = options_.modelFolder, micMeter = micMeter_,
         systemMeter = systemMeter_](const CancellationToken& token) {
            PreparationReports reports;
            reports.transcriptionBegins = [this, channel, token] {
                channel.post([this, token] {
                    if (!token.isCancelled())
                        setState(State::Preparing, preparingTranscriptionMessage());
                });
            };
            reports.update = [this, channel, token](const TranscriptUpdate& update) {
                channel.post([this, update, token] {
                    if (!token.isCancelled())
                        handle(update);
                });
            };
            reports.captureLost = [this, channel](const void* capture, const QString& description) {
                channel.post([this, capture, description] { captureLost(capture, description); });
            };
            return prepareRecording(locale, folder, micMeter, systemMeter, reports, token);
        },
        [this](TaskOutcome<RecordingPreparation>& outcome) { preparationEnded(outcome); },
        TaskPools::lengthy());
}

bool MeetingRecorder::cancelStart()
{
    if (state_ != State::Preparing)
        return false;
    preparing_.cancel();
    qCInfo(meetingsLog).noquote() << "The recording of meeting" << meetingIDText()
                                  << "was given up while it was being prepared.";
    setState(State::Idle);
    startEnded();
    return true;
}

void MeetingRecorder::startEnded()
{
    if (const std::function<void()> done = std::exchange(startDone_, {}))
        done();
}

void MeetingRecorder::preparationEnded(TaskOutcome<RecordingPreparation>& outcome)
{
    std::shared_ptr<PreparedRecording> prepared;
    QString failure;
    bool denied = false;
    try {
        RecordingPreparation& preparation = outcome.get();
        denied = preparation.denied;
        prepared = std::move(preparation.prepared);
        failure = preparation.failure;
    } catch (const std::exception&) {
        failure = failureText(std::current_exception());
    }
    if (denied || !prepared) {
        // Nothing was recorded: the meeting is no unfinished recording.
        mark_.takeBack(*meetingID_);
        if (denied) {
            // Nothing was made, so nothing is reset.
            setWarning(AudioCaptureError::microphoneDenied().errorDescription());
        } else {
            setWarning(failure);
            reset();
        }
        setState(State::Idle);
        startEnded();
        return;
    }
    micTranscriber_ = prepared->me;
    systemTranscriber_ = prepared->them;
    mic_ = prepared->mic;
    system_ = prepared->system;
    // The captures now belong to the recorder, which stops them itself.
    prepared->mic.reset();
    prepared->system.reset();
    if (system_) {
        setCapturingSystemAudio(true);
    } else {
        setCapturingSystemAudio(false);
        setWarning(microphoneOnlyWarning());
    }
    startedAt_ = QDateTime::currentDateTimeUtc();
    emit startedAtChanged();
    mark_.captureBegan(*meetingID_, *startedAt_);
    captureBegan_ = std::chrono::steady_clock::now();
    recordedSeconds_ = mark_.offset();
    setState(State::Recording);
    meterTimer_.start();
    startSystemAudioWatchdog();
    startEnded();

    // A capture lost while the start was still on its way was not ours yet.
    if (system_ && system_->lost())
        captureLost(system_.get(), microphoneOnlyWarning());
    if (mic_ && mic_->lost())
        captureLost(mic_.get(), AudioCaptureError::recordingLost(0).errorDescription());
}

void MeetingRecorder::handle(const TranscriptUpdate& update)
{
    if (!meetingID_)
        return;
    if (!update.isFinal) {
        const auto found = volatileText_.constFind(update.speaker);
        if (found == volatileText_.cend() || *found != update.text) {
            volatileText_.insert(update.speaker, update.text);
            emit volatileTextChanged();
        }
        return;
    }
    if (volatileText_.remove(update.speaker) > 0)
        emit volatileTextChanged();
    if (update.text.isEmpty())
        return;

    TranscriptSegment line;
    line.meetingID = *meetingID_;
    line.speaker = update.speaker;
    // A meeting recorded before goes on where its time line ended.
    line.start = mark_.offset() + update.start;
    line.end = mark_.offset() + std::max(update.end, update.start);
    line.text = update.text;

    if (update.speaker == Speaker::Me) {
        if (capturingSystemAudio_) {
            echoHold_.holdMine(line, EchoHold::Clock::now());
            emit volatileTextChanged();
            scheduleRelease();
        } else {
            emitLine(line);
        }
        return;
    }
    echoHold_.heardThem(line);
    emitLine(line);
    releaseHeld(false);
}

void MeetingRecorder::emitLine(TranscriptSegment line)
{
    line.id = ledger_.store(line, state_ == State::Recording || state_ == State::Stopping).value_or(0);
    emit segmentStored(line);
}

void MeetingRecorder::storeAnswer(const LiveAnswer& answer)
{
    ledger_.store(answer, state_ == State::Recording || state_ == State::Stopping);
}

void MeetingRecorder::releaseHeld(bool force)
{
    const bool callBehind = (systemTranscriber_ && systemTranscriber_->pending() > 0) ||
                            !volatileText_.value(Speaker::Them).isEmpty();
    const qsizetype held = echoHold_.heldTexts().size();
    for (const TranscriptSegment& line : echoHold_.release(force, callBehind, EchoHold::Clock::now()))
        emitLine(line);
    if (echoHold_.heldTexts().size() != held)
        emit volatileTextChanged();
    if (echoHold_.holding())
        scheduleRelease();
}

void MeetingRecorder::scheduleRelease()
{
    releaseTimer_.start();
}

void MeetingRecorder::startSystemAudioWatchdog()
{
    if (!capturingSystemAudio_ || !system_)
        return;
    QTimer::singleShot(kWatchdogDelay, this, [this, capture = system_] {
        if (state_ == State::Recording && system_ == capture && capture->delivered() == 0) {
            setCapturingSystemAudio(false);
            setWarning(silentOutputWarning());
        }
    });
}

void MeetingRecorder::captureLost(const void* capture, const QString& description)
{
    if (state_ != State::Recording || !capture)
        return;
    if (mic_ && mic_.get() == capture) {
        setWarning(description);
        finishRecording([this, meetingID = meetingIDText()] { emit recordingInterrupted(meetingID); });
        return;
    }
    if (system_ && system_.get() == capture) {
        setCapturingSystemAudio(false);
        setWarning(microphoneOnlyWarning());
    }
}

void MeetingRecorder::stop(std::function<void()> done)
{
    if (state_ != State::Recording) {
        if (done)
            done();
        return;
    }
    finishRecording(std::move(done));
}

void MeetingRecorder::finishRecording(std::function<void()> done)
{
    setState(State::Stopping);
    recordedSeconds_ =
        mark_.offset() + std::chrono::duration<double>(std::chrono::steady_clock::now() - captureBegan_).count();
    // Results the transcribers report while they drain are queued before the
    // end of this job, so they are all handled before the lines held back are
    // stored and the recorder goes idle.
    finishing_.cancel();
    finishing_ = runInBackground(
        this,
        [mic = mic_, system = system_, me = micTranscriber_,
         them = systemTranscriber_](const CancellationToken&) {
            if (mic)
                mic->stop();
            if (system)
                system->stop();
            if (me)
                me->finish();
            if (them)
                them->finish();
        },
        [this, done = std::move(done)](TaskOutcome<std::monostate>&) {
            releaseHeld(true);
            if (ledger_.storeUnsaved(warning_))
                setWarning(std::nullopt);
            reset();
            setState(State::Idle);
            if (done)
                done();
        },
        TaskPools::lengthy());
}

void MeetingRecorder::reset()
{
    meterTimer_.stop();
    releaseTimer_.stop();
    mic_.reset();
    system_.reset();
    micTranscriber_.reset();
    systemTranscriber_.reset();
    if (!volatileText_.isEmpty()) {
        volatileText_.clear();
        emit volatileTextChanged();
    }
    setLevels(0, 0);
    if (echoHold_.holding()) {
        echoHold_.clear();
        emit volatileTextChanged();
    }
    echoHold_.clear();
    setCapturingSystemAudio(false);
}
