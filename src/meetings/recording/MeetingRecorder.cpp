#include "MeetingRecorder.h"

#include "AudioCaptureError.h"
#include "LevelMeter.h"
#include "MeetingStore.h"
#include "MeetingsLog.h"
#include "MicrophoneCapture.h"
#include "StreamTranscriber.h"
#include "SystemAudioCapture.h"
#include "retrieval/TranscriptHeuristics.h"

#include "platform/SpeechDecoder.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

using namespace std::chrono_literals;

constexpr auto kLevelTick = 80ms;
// How long a microphone line waits for the call audio that it may echo, and
// the timer that releases what has waited long enough.
constexpr auto kHoldMine = 2500ms;
constexpr auto kReleaseDelay = 2600ms;
// A busy machine can decode the call side seconds behind the microphone: a
// line is held on, up to this much longer, while the call side still has
// audio to decode or an utterance under way that the line may echo.
constexpr auto kHoldBehindCall = 30s;
constexpr double kRecentThemSeconds = 30.0;
constexpr double kEchoTolerance = 4.0;
constexpr auto kWatchdogDelay = 4000ms;

// Runs on a capture thread for every buffer: one loudness reading, one short
// locked update of the side's meter, one append that never waits.
void captureCallback(AudioBuffer&& buffer, LevelMeter& meter, StreamTranscriber& transcriber)
{
    meter.push(LevelMeter::rmsLevel(buffer));
    transcriber.append(std::move(buffer));
}

QString describe(const std::exception& error)
{
    if (const auto* userError = dynamic_cast<const UserError*>(&error))
        return userError->errorDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

// What a start made off the main thread. Dropped unused, it stops the
// captures first and then the transcribers, which join their threads.
struct MeetingRecorder::Prepared {
    std::shared_ptr<StreamTranscriber> me;
    std::shared_ptr<StreamTranscriber> them;
    std::shared_ptr<MicrophoneCapture> mic;
    std::shared_ptr<SystemAudioCapture> system;

    ~Prepared()
    {
        if (mic)
            mic->stop();
        if (system)
            system->stop();
    }
};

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

namespace {
// "A transcript line", "3 transcript lines and a live answer", "2 live answers".
QString unsavedText(qsizetype lines, qsizetype answers)
{
    QStringList parts;
    if (lines > 0)
        parts.append(lines == 1 ? QStringLiteral("a transcript line")
                                : QStringLiteral("%1 transcript lines").arg(lines));
    if (answers > 0)
        parts.append(answers == 1 ? QStringLiteral("a live answer")
                                  : QStringLiteral("%1 live answers").arg(answers));
    QString text = parts.join(QStringLiteral(" and "));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

template <typename Items> std::pair<qsizetype, qsizetype> countKinds(const Items& items)
{
    const auto lines = std::count_if(items.cbegin(), items.cend(), [](const auto& item) {
        return std::holds_alternative<TranscriptSegment>(item);
    });
    return {lines, items.size() - lines};
}

QString missingWarning(qsizetype lines, qsizetype answers, const QString& description)
{
    return unsavedText(lines, answers) +
           QStringLiteral(" couldn't be saved (%1). They are missing from the stored meeting.")
               .arg(description);
}
} // namespace

QString MeetingRecorder::unsavedWarning(qsizetype lines, qsizetype answers, const QString& description)
{
    return unsavedText(lines, answers) +
           QStringLiteral(" couldn't be saved (%1). They stay shown here and are "
                          "saved again when the recording stops.")
               .arg(description);
}

MeetingRecorder::MeetingRecorder(MeetingStore& meetings, QObject* parent)
    : MeetingRecorder(meetings, Options(), parent)
{}

MeetingRecorder::MeetingRecorder(MeetingStore& meetings, Options options, QObject* parent)
    : QObject(parent), meetings_(meetings), options_(std::move(options)), channel_(this),
      micMeter_(std::make_shared<LevelMeter>()), systemMeter_(std::make_shared<LevelMeter>())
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
    if (state == state_ && message == message_)
        return;
    state_ = state;
    message_ = message;
    emit stateChanged();
}

void MeetingRecorder::setWarning(const std::optional<QString>& warning)
{
    if (warning == warning_)
        return;
    warning_ = warning;
    emit warningChanged();
}

void MeetingRecorder::setCapturingSystemAudio(bool capturing)
{
    if (capturing == capturingSystemAudio_)
        return;
    capturingSystemAudio_ = capturing;
    emit capturingSystemAudioChanged();
}

void MeetingRecorder::setLevels(float mic, float system)
{
    if (mic != micLevel_) {
        micLevel_ = mic;
        emit micLevelChanged();
    }
    if (system != systemLevel_) {
        systemLevel_ = system;
        emit systemLevelChanged();
    }
}

void MeetingRecorder::start(const QString& meetingID, const QString& locale, std::function<void()> done)
{
    if (state_ != State::Idle) {
        if (done)
            done();
        return;
    }
    setWarning(std::nullopt);
    unsaved_.clear();
    missing_ = {};
    if (meetingID_ != meetingID) {
        meetingID_ = meetingID;
        emit meetingIDChanged();
    }
    startDone_ = std::move(done);
    setState(State::Preparing, checkingMicrophoneMessage());
    // Preparing takes seconds: a process ended meanwhile must leave the
    // meeting for the next start to close, not open for ever.
    markRecordingBegan(QDateTime::currentDateTimeUtc());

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
            Preparation preparation;
            if (!MicrophoneCapture::accessAllowed()) {
                preparation.denied = true;
                return preparation;
            }
            token.throwIfCancelled();
            channel.post([this, token] {
                if (!token.isCancelled())
                    setState(State::Preparing, preparingTranscriptionMessage());
            });

            auto prepared = std::make_shared<Prepared>();
            try {
                const QString transcribed = StreamTranscriber::prepareModel(locale, folder, &token);
                token.throwIfCancelled();
                const auto updates = [this, channel, token](const TranscriptUpdate& update) {
                    channel.post([this, update, token] {
                        if (!token.isCancelled())
                            handle(update);
                    });
                };
                const auto losses = [this, channel](const void* capture) {
                    return [this, channel, capture](const AudioCaptureError& error) {
                        channel.post(
                            [this, capture, text = error.errorDescription()] { captureLost(capture, text); });
                    };
                };
                prepared->me = std::make_shared<StreamTranscriber>(Speaker::Me, folder);
                prepared->me->start(transcribed, updates);
                token.throwIfCancelled();
                prepared->them = std::make_shared<StreamTranscriber>(Speaker::Them, folder);
                prepared->them->start(transcribed, updates);
                token.throwIfCancelled();

                auto mic = std::make_shared<MicrophoneCapture>();
                mic->start(
                    [meter = micMeter, transcriber = prepared->me](AudioBuffer&& buffer) {
                        captureCallback(std::move(buffer), *meter, *transcriber);
                    },
                    losses(mic.get()));
                prepared->mic = mic;
                token.throwIfCancelled();

                auto system = std::make_shared<SystemAudioCapture>();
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
                throw;
            } catch (const std::exception& error) {
                preparation.failure = describe(error);
                // Dropped here, off the main thread: captures stop, transcribers join.
                prepared.reset();
            }
            preparation.prepared = std::move(prepared);
            return preparation;
        },
        [this](TaskOutcome<Preparation>& outcome) { preparationEnded(outcome); },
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

void MeetingRecorder::preparationEnded(TaskOutcome<Preparation>& outcome)
{
    std::shared_ptr<Prepared> prepared;
    QString failure;
    bool denied = false;
    try {
        Preparation& preparation = outcome.get();
        denied = preparation.denied;
        prepared = std::move(preparation.prepared);
        failure = preparation.failure;
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (denied || !prepared) {
        // Nothing was recorded: the meeting is no unfinished recording.
        try {
            meetings_.recordingNeverBegan(*meetingID_);
        } catch (const std::exception& error) {
            qCWarning(meetingsLog).noquote() << "Meeting" << *meetingID_
                                             << "stays marked as being recorded:" << describe(error);
        }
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
    // From the capture's start on, which line times count from.
    markRecordingBegan(*startedAt_);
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
    line.start = update.start;
    line.end = std::max(update.end, update.start);
    line.text = update.text;

    if (update.speaker == Speaker::Me) {
        if (capturingSystemAudio_) {
            heldMine_.append(Held{line, std::chrono::steady_clock::now() + kHoldMine});
            scheduleRelease();
        } else {
            emitLine(line);
        }
        return;
    }
    recentThem_.append(line);
    recentThem_.removeIf(
        [&](const TranscriptSegment& earlier) { return earlier.end < line.start - kRecentThemSeconds; });
    emitLine(line);
    releaseHeld(false);
}

void MeetingRecorder::emitLine(TranscriptSegment line)
{
    line.id = storeOrKeep(line).value_or(0);
    emit segmentStored(line);
}

void MeetingRecorder::storeAnswer(const LiveAnswer& answer)
{
    storeOrKeep(answer);
}

int64_t MeetingRecorder::write(const Storable& item)
{
    if (const auto* line = std::get_if<TranscriptSegment>(&item))
        return meetings_.insertSegment(*line);
    meetings_.saveLiveAnswer(std::get<LiveAnswer>(item));
    return 0;
}

std::optional<int64_t> MeetingRecorder::storeOrKeep(const Storable& item)
{
    try {
        return write(item);
    } catch (const std::exception& error) {
        const QString description = describe(error);
        if (const auto* line = std::get_if<TranscriptSegment>(&item))
            qCWarning(meetingsLog).noquote() << "A transcript line of meeting" << line->meetingID << "at"
                                             << line->start << "s couldn't be stored:" << description;
        else
            qCWarning(meetingsLog).noquote()
                << "A live answer of meeting" << std::get<LiveAnswer>(item).meetingID
                << "couldn't be stored:" << description;
        if (state_ != State::Recording && state_ != State::Stopping) {
            // No stop is coming to store it again. Counted with what the
            // stop could not store, which the warning keeps saying.
            addMissing(QList<Storable>{item});
            setWarning(missingWarning(missing_.first, missing_.second, description));
            return std::nullopt;
        }
        unsaved_.append(item);
        const auto [lines, answers] = countKinds(unsaved_);
        unsavedWarning_ = unsavedWarning(lines, answers, description);
        setWarning(unsavedWarning_);
        return std::nullopt;
    }
}

void MeetingRecorder::markRecordingBegan(const QDateTime& since)
{
    try {
        meetings_.recordingBegan(*meetingID_, since);
    } catch (const std::exception& error) {
        // The recording goes on; only a process killed before the stop
        // leaves the meeting without an end.
        qCWarning(meetingsLog).noquote()
            << "That meeting" << *meetingID_ << "is being recorded couldn't be stored:" << describe(error);
    }
}

void MeetingRecorder::storeUnsaved()
{
    if (unsaved_.isEmpty())
        return;
    // Cleared below only while it is still the one these gave.
    const bool oursShown = warning_ == unsavedWarning_;
    QList<Storable> failed;
    QString description;
    for (const Storable& item : std::as_const(unsaved_)) {
        try {
            write(item);
        } catch (const std::exception& error) {
            description = describe(error);
            failed.append(item);
        }
    }
    unsaved_.clear();
    if (failed.isEmpty()) {
        qCInfo(meetingsLog) << "Transcript lines and live answers that had failed to store are stored now.";
        if (oursShown)
            setWarning(std::nullopt);
        return;
    }
    qCWarning(meetingsLog).noquote()
        << failed.size()
        << "transcript lines and live answers couldn't be stored at the end either:" << description;
    addMissing(failed);
    setWarning(missingWarning(missing_.first, missing_.second, description));
}

void MeetingRecorder::addMissing(const QList<Storable>& items)
{
    const auto [lines, answers] = countKinds(items);
    missing_.first += lines;
    missing_.second += answers;
}

void MeetingRecorder::releaseHeld(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    const QList<Held> held = heldMine_;
    QList<Held> keep;
    const bool callBehind = (systemTranscriber_ && systemTranscriber_->pending() > 0) ||
                            !volatileText_.value(Speaker::Them).isEmpty();
    for (const Held& pair : held) {
        if (TranscriptHeuristics::isEcho(pair.segment, recentThem_, kEchoTolerance))
            continue;
        const bool waited = pair.until <= now && !(callBehind && now < pair.until + kHoldBehindCall);
        if (force || waited)
            emitLine(pair.segment);
        else
            keep.append(pair);
    }
    heldMine_ = keep;
    if (!heldMine_.isEmpty())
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
            storeUnsaved();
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
    recentThem_.clear();
    heldMine_.clear();
    setCapturingSystemAudio(false);
}
