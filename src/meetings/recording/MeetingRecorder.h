#pragma once

#include "EchoHold.h"
#include "RecordingLedger.h"
#include "RecordingMark.h"
#include "TranscriptUpdate.h"
#include "retrieval/LiveAnswer.h"
#include "retrieval/TranscriptSegment.h"

#include "platform/BackgroundTask.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LevelMeter;
class MeetingStore;
class MicrophoneCapture;
class StreamTranscriber;
class SystemAudioCapture;
struct RecordingPreparation;

// The one meeting recorder of the application, observed by the Meetings
// screen, the home screen and the menu-bar extra. For one recording at a
// time it captures the microphone ("me") and the computer's audio output
// ("them"), transcribes both on this computer, holds microphone lines back
// until it can tell they are not the microphone hearing the call, stores each
// final line and hands it to the segment callback; the meeting's live
// answers are stored through it too. Every problem becomes the warning text;
// nothing is thrown. Lives on the main thread; the slow steps
// (opening the sound server, loading the recognisers, draining them) run on
// other threads and come back to it.
class MeetingRecorder : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY stateChanged)
    Q_PROPERTY(QString preparingMessage READ preparingMessage NOTIFY stateChanged)
    Q_PROPERTY(QString meetingID READ meetingIDText NOTIFY meetingIDChanged)
    Q_PROPERTY(QDateTime startedAt READ startedAtValue NOTIFY startedAtChanged)
    Q_PROPERTY(float micLevel READ micLevel NOTIFY micLevelChanged)
    Q_PROPERTY(float systemLevel READ systemLevel NOTIFY systemLevelChanged)
    Q_PROPERTY(QString myVolatileText READ myVolatileText NOTIFY volatileTextChanged)
    Q_PROPERTY(QString theirVolatileText READ theirVolatileText NOTIFY volatileTextChanged)
    Q_PROPERTY(bool capturingSystemAudio READ capturingSystemAudio NOTIFY capturingSystemAudioChanged)
    Q_PROPERTY(QString warning READ warningText NOTIFY warningChanged)

public:
    enum class State { Preparing, Idle, Recording, Stopping };

    using Clock = std::chrono::steady_clock;

    struct Options {
        // Where the speech models are installed.
        QString modelFolder;
        // The monotonic clock that the presses of Record and Stop are timed on.
        std::function<Clock::time_point()> now = &Clock::now;
        Options();
    };

    static QString checkingMicrophoneMessage() { return QStringLiteral("Checking microphone access…"); }
    static QString preparingTranscriptionMessage()
    {
        return QStringLiteral("Preparing on-device transcription…");
    }
    // The warning when the other side of calls cannot be captured.
    static QString microphoneOnlyWarning();
    // The warning when the output delivered nothing in the first 4 s.
    static QString silentOutputWarning();

    // Idle, no meeting, no callback; starts nothing.
    explicit MeetingRecorder(MeetingStore& meetings, QObject* parent = nullptr);
    MeetingRecorder(MeetingStore& meetings, Options options, QObject* parent = nullptr);
    // Stops the captures and drops the transcribers without storing more.
    ~MeetingRecorder() override;

    // Records `meetingID`, transcribed in `locale` (a locale identifier; every
    // locale falls back to US English). Does nothing unless idle. `done` runs
    // when the recording runs or the start failed (idle, with the warning).
    // The meeting counts as being recorded from this call on, so that a
    // process ended while preparing leaves it for the next start to close;
    // a start that fails takes that back.
    void start(const QString& meetingID, const QString& locale, std::function<void()> done = {});
    // Now, on the monotonic clock that presses of Record and Stop are timed on.
    Clock::time_point now() const { return options_.now(); }
    // While preparing (the process is ending): gives the start up at once,
    // idle again without a warning, and runs the start's `done`. The
    // preparation stops at its next step (the model check at once) and what
    // it made is let go off the main thread. The meeting still counts as
    // being recorded until its caller finishes it. False, and nothing done,
    // unless preparing.
    bool cancelStart();
    // Does nothing unless recording. `done` runs once every final line was
    // stored and handed on, and the recorder is idle again.
    void stop(std::function<void()> done = {});
    // Applies one result of a transcriber: a partial text replaces its side's
    // partial text; a final line is stored, a microphone line after the echo
    // test while call audio is captured. The transcribers' results arrive
    // here on the main thread.
    void handle(const TranscriptUpdate& update);
    // Stores a live answer given during a meeting as the lines are stored:
    // one that fails is said in the warning, logged, and stored again when
    // the recording stops. With no recording running to stop, the warning
    // says it is missing.
    void storeAnswer(const LiveAnswer& answer);

    State state() const { return state_; }
    // The message shown while preparing.
    const QString& preparingMessage() const { return message_; }
    // "preparing", "idle", "recording" or "stopping".
    QString stateName() const;
    bool isRecording() const { return state_ == State::Recording; }
    // The meeting of the current or the last recording.
    const std::optional<QString>& meetingID() const { return meetingID_; }
    QString meetingIDText() const { return meetingID_.value_or(QString()); }
    // When the current or the last recording began.
    const std::optional<QDateTime>& startedAt() const { return startedAt_; }
    // Seconds of the meeting recorded by the end of the current or last
    // recording, those of its earlier recordings included: the meeting's
    // duration once it is stopped. Counted from the capture's start on the
    // monotonic clock, up to the stop.
    double recordedSeconds() const { return recordedSeconds_; }
    QDateTime startedAtValue() const { return startedAt_.value_or(QDateTime()); }
    float micLevel() const { return micLevel_; }
    float systemLevel() const { return systemLevel_; }
    // The latest partial text of each side.
    const QHash<Speaker, QString>& volatileText() const { return volatileText_; }
    QString myVolatileText() const { return volatileText_.value(Speaker::Me); }
    QString theirVolatileText() const { return volatileText_.value(Speaker::Them); }
    // The microphone's final lines held back for the echo test, in order:
    // shown at once, though stored only once the call side is known.
    QStringList heldMine() const { return echoHold_.heldTexts(); }
    // While true, microphone lines are held back for the echo test.
    bool capturingSystemAudio() const { return capturingSystemAudio_; }
    const std::optional<QString>& warning() const { return warning_; }
    QString warningText() const { return warning_.value_or(QString()); }

    MeetingStore& meetings() const { return meetings_; }

signals:
    void stateChanged();
    void meetingIDChanged();
    void startedAtChanged();
    void micLevelChanged();
    void systemLevelChanged();
    // The partial text of a side or the microphone lines held changed.
    void volatileTextChanged();
    void capturingSystemAudioChanged();
    void warningChanged();
    // The recording ended by itself: its microphone or the sound server went
    // away. The recorder is idle again and the warning says why.
    void recordingInterrupted(const QString& meetingID);
    // Each final line, after it was stored (its id 0 when storing failed).
    void segmentStored(const TranscriptSegment& segment);

private:
    void setState(State state, const QString& message = {});
    void setWarning(const std::optional<QString>& warning);
    void setCapturingSystemAudio(bool capturing);
    void setLevels(float mic, float system);

    void preparationEnded(TaskOutcome<RecordingPreparation>& outcome);
    // Runs what waited for the start, once.
    void startEnded();
    void emitLine(TranscriptSegment line);
    void releaseHeld(bool force);
    void scheduleRelease();
    void startSystemAudioWatchdog();
    void captureLost(const void* capture, const QString& description);
    // Stops the captures and drains the transcribers off the main thread,
    // then stores what is held and goes idle.
    void finishRecording(std::function<void()> done);
    void reset();

    MeetingStore& meetings_;
    const Options options_;
    // The way back for the transcribers' and the captures' threads, and for
    // the start's job as it goes; closed as the recorder goes.
    PostChannel channel_;
    // The start's and the stop's jobs.
    TaskHandle preparing_;
    TaskHandle finishing_;
    // What waits for the start under way.
    std::function<void()> startDone_;

    State state_ = State::Idle;
    QString message_;
    std::optional<QString> meetingID_;
    std::optional<QDateTime> startedAt_;
    std::chrono::steady_clock::time_point captureBegan_;
    double recordedSeconds_ = 0;
    float micLevel_ = 0;
    float systemLevel_ = 0;
    QHash<Speaker, QString> volatileText_;
    bool capturingSystemAudio_ = false;
    std::optional<QString> warning_;

    std::shared_ptr<MicrophoneCapture> mic_;
    std::shared_ptr<SystemAudioCapture> system_;
    std::shared_ptr<StreamTranscriber> micTranscriber_;
    std::shared_ptr<StreamTranscriber> systemTranscriber_;
    std::shared_ptr<LevelMeter> micMeter_;
    std::shared_ptr<LevelMeter> systemMeter_;
    QTimer meterTimer_;
    QTimer releaseTimer_;
    EchoHold echoHold_;
    RecordingLedger ledger_;
    RecordingMark mark_;
};
