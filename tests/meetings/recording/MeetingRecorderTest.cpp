#include "meetings/recording/MeetingRecorder.h"
#include "meetings/recording/AudioCaptureError.h"
#include "meetings/recording/MeetingStore.h"

#include "index/IndexStore.h"
#include "platform/SpeechDecoder.h"
#include "support/LogCapture.h"
#include "support/PrivatePulseServer.h"
#include "support/SpeechAudio.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include "platform/BackgroundTask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <signal.h>

namespace {

SpeechAudio::Clip clip(int index)
{
    const QList<SpeechAudio::Clip> clips = SpeechAudio::librivoxClips();
    if (clips.size() <= index)
        throw std::runtime_error("pocketsphinx-testdata is not installed");
    return clips[index];
}

// Seconds from the recording's start to `at`.
double secondsSince(const QDateTime& start, const QDateTime& at)
{
    return double(start.msecsTo(at)) / 1000.0;
}

// A model folder linking to the installed model's files: a model of its own
// path, which no check of this process has passed yet.
void linkedModel(const TempDir& models)
{
    const QString installed = SpeechModel::defaultFolder() + QStringLiteral("/en-us");
    const QString root = models.mkdir(QStringLiteral("en-us/en-us"));
    for (const QString& name : QDir(installed + QStringLiteral("/en-us")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::link(installed + QStringLiteral("/en-us/") + name, root + QLatin1Char('/') + name));
    for (const char* name : {"en-us.lm.bin", "cmudict-en-us.dict"})
        ASSERT_TRUE(QFile::link(installed + QLatin1Char('/') + QLatin1String(name),
                                models.file(QStringLiteral("en-us/") + QLatin1String(name))));
}

// An answer in meeting m1 to the question its lines ask.
LiveAnswer leaseAnswer(const QString& text)
{
    LiveAnswer made;
    made.meetingID = QStringLiteral("m1");
    made.question = QStringLiteral("When does the lease end?");
    made.answer = text;
    return made;
}

// Sorted: the fixture's meetings start within the same moment.
QStringList ids(const QList<Meeting>& meetings)
{
    QStringList listed;
    for (const Meeting& meeting : meetings)
        listed.append(meeting.id);
    listed.sort();
    return listed;
}

class MeetingRecorderTest : public ::testing::Test {
protected:
    MeetingRecorderTest() : index(dir.file(QStringLiteral("Library.sqlite"))), store(index) {}

    void SetUp() override
    {
        server = &PrivatePulseServer::ready();
        ASSERT_TRUE(server->error().isEmpty()) << server->error().toStdString();
        for (const char* id : {"m1", "m2"}) {
            Meeting meeting = Meeting::create(QDateTime::currentDateTimeUtc(), QStringLiteral("en_US"));
            meeting.id = QString::fromLatin1(id);
            store.insert(meeting);
        }
        recorder = std::make_unique<MeetingRecorder>(store);
        QObject::connect(recorder.get(), &MeetingRecorder::segmentStored,
                         [this](const TranscriptSegment& segment) { delivered.append(segment); });
        // Anything the recorder publishes counts as the recording moving on.
        for (auto signal : {&MeetingRecorder::stateChanged, &MeetingRecorder::micLevelChanged,
                            &MeetingRecorder::systemLevelChanged, &MeetingRecorder::volatileTextChanged,
                            &MeetingRecorder::warningChanged, &MeetingRecorder::capturingSystemAudioChanged})
            QObject::connect(recorder.get(), signal, [this] { ++progress; });
    }

    // Waits for `done` while the recorder keeps publishing something (levels,
    // partial text, states, lines): a recording that still moves is only slow.
    bool waitWhileMoving(const std::function<bool()>& done)
    {
        return waitUntil(done, [this] { return progress + delivered.size(); });
    }

    bool start(const QString& meetingID = QStringLiteral("m1"),
               const QString& locale = QStringLiteral("en_US"))
    {
        bool done = false;
        recorder->start(meetingID, locale, [&] { done = true; });
        return waitWhileMoving([&] { return done; });
    }
    bool stop()
    {
        bool done = false;
        recorder->stop([&] { done = true; });
        return waitWhileMoving([&] { return done; }) && recorder->state() == MeetingRecorder::State::Idle;
    }
    // Keeps the test's event loop running for `ms`.
    void idle(int ms) { QTest::qWait(ms); }

    QList<TranscriptSegment> stored(Speaker speaker, const QString& meetingID = QStringLiteral("m1"))
    {
        QList<TranscriptSegment> lines;
        for (const TranscriptSegment& line : store.segments(meetingID)) {
            if (line.speaker == speaker)
                lines.append(line);
        }
        return lines;
    }

    // Checks that `lines` lie where the speech is: the first starts and the
    // last ends within a second of it, and none lies outside. A second, not
    // less: on a busy machine the player's clock and the sound server's drift
    // apart by some hundred milliseconds.
    static constexpr double kSlack = 1.0;
    static void expectWhereTheSpeechIs(const QList<TranscriptSegment>& lines, SpeechAudio::Span speech)
    {
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_NEAR(lines.first().start, speech.start, kSlack);
        EXPECT_NEAR(lines.last().end, speech.end, kSlack);
        for (const TranscriptSegment& line : lines) {
            EXPECT_GE(line.start, speech.start - kSlack) << line.text.toStdString();
            EXPECT_LE(line.end, speech.end + kSlack) << line.text.toStdString();
            EXPECT_LE(line.start, line.end);
            EXPECT_FALSE(line.text.isEmpty());
        }
    }

    PrivatePulseServer* server = nullptr;
    TempDir dir;
    IndexStore index;
    MeetingStore store;
    std::unique_ptr<MeetingRecorder> recorder;
    QList<TranscriptSegment> delivered;
    qint64 progress = 0;
};

} // namespace

TEST_F(MeetingRecorderTest, StoresTheCallAsThemAndTheMicrophoneAsYouWhereTheSpeechIs)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(recorder->state(), MeetingRecorder::State::Recording);
    EXPECT_TRUE(recorder->capturingSystemAudio());
    EXPECT_FALSE(recorder->warning());
    const QDateTime startedAt = recorder->startedAt().value();

    float loudestCall = 0;
    float loudestMicDuringCall = 0;
    bool heardThemPartially = false;
    bool callPlaying = true;
    QObject::connect(recorder.get(), &MeetingRecorder::systemLevelChanged, [&] {
        if (!callPlaying)
            return;
        loudestCall = std::max(loudestCall, recorder->systemLevel());
        loudestMicDuringCall = std::max(loudestMicDuringCall, recorder->micLevel());
    });
    QObject::connect(recorder.get(), &MeetingRecorder::volatileTextChanged, [&] {
        heardThemPartially = heardThemPartially || !recorder->theirVolatileText().isEmpty();
    });

    const AudioBuffer call =
        SpeechAudio::spoken(QStringLiteral("The quarterly budget review moves to Thursday afternoon."));
    SinkPlayer callPlayer;
    callPlayer.play(QLatin1String(PrivatePulseServer::kCallSink), call);
    ASSERT_TRUE(waitWhileMoving([&] { return callPlayer.finished(); }));
    ASSERT_TRUE(callPlayer.wait());
    callPlaying = false;
    const double callAt = secondsSince(startedAt, callPlayer.startedAt());
    ASSERT_TRUE(waitWhileMoving([&] { return !stored(Speaker::Them).isEmpty(); }));

    float loudestMic = 0;
    QObject::connect(recorder.get(), &MeetingRecorder::micLevelChanged,
                     [&] { loudestMic = std::max(loudestMic, recorder->micLevel()); });
    const AudioBuffer mine = SpeechAudio::read(clip(4));
    SinkPlayer micPlayer;
    micPlayer.play(QLatin1String(PrivatePulseServer::kMicSink), mine);
    ASSERT_TRUE(waitWhileMoving([&] { return micPlayer.finished(); }));
    ASSERT_TRUE(micPlayer.wait());
    const double micAt = secondsSince(startedAt, micPlayer.startedAt());
    // A microphone line is held for the echo test before it is stored.
    ASSERT_TRUE(waitWhileMoving([&] { return !stored(Speaker::Me).isEmpty(); }));
    ASSERT_TRUE(
        waitWhileMoving([&] { return recorder->micLevel() < 0.01f && recorder->systemLevel() < 0.01f; }));
    ASSERT_TRUE(stop());

    const SpeechAudio::Span callSpeech = SpeechAudio::speechSpan(call);
    const SpeechAudio::Span micSpeech = SpeechAudio::speechSpan(mine);
    expectWhereTheSpeechIs(stored(Speaker::Them), {callAt + callSpeech.start, callAt + callSpeech.end});
    expectWhereTheSpeechIs(stored(Speaker::Me), {micAt + micSpeech.start, micAt + micSpeech.end});
    EXPECT_TRUE(heardThemPartially);
    EXPECT_GT(loudestCall, 0.1f) << "the call's level bars move with its audio";
    EXPECT_LT(loudestMicDuringCall, 0.01f);
    EXPECT_GT(loudestMic, 0.1f);

    // Every stored line went to the callback with its row id.
    EXPECT_EQ(delivered.size(), store.segments(QStringLiteral("m1")).size());
    for (const TranscriptSegment& line : delivered)
        EXPECT_GT(line.id, 0);

    EXPECT_EQ(recorder->meetingID(), QStringLiteral("m1"));
    EXPECT_EQ(recorder->startedAt(), startedAt);
    EXPECT_EQ(recorder->micLevel(), 0.0f);
    EXPECT_EQ(recorder->systemLevel(), 0.0f);
    EXPECT_TRUE(recorder->volatileText().isEmpty());
    EXPECT_FALSE(recorder->capturingSystemAudio());
}

TEST_F(MeetingRecorderTest, TheSameAudioOnBothSidesStoresNoMicrophoneEcho)
{
    ASSERT_TRUE(start(QStringLiteral("m1"), QStringLiteral("de_DE")));
    bool micHeardSpeech = false;
    QObject::connect(recorder.get(), &MeetingRecorder::volatileTextChanged,
                     [&] { micHeardSpeech = micHeardSpeech || !recorder->myVolatileText().isEmpty(); });
    // A long first sentence: the start of a stream is where the recogniser is
    // least sure, and both sides must agree on most of what they heard.
    const AudioBuffer speech = SpeechAudio::read(clip(0));
    SinkPlayer call;
    SinkPlayer mic;
    call.play(QLatin1String(PrivatePulseServer::kCallSink), speech);
    mic.play(QLatin1String(PrivatePulseServer::kMicSink), speech);
    ASSERT_TRUE(waitWhileMoving([&] { return call.finished() && mic.finished(); }));
    ASSERT_TRUE(call.wait() && mic.wait());
    // Both sides have said their last: a stop judges what is still held.
    ASSERT_TRUE(waitWhileMoving(
        [&] { return recorder->volatileText().isEmpty() && stored(Speaker::Them).size() > 0; }));
    ASSERT_TRUE(stop());

    EXPECT_TRUE(micHeardSpeech) << "the microphone side transcribed the speech too";
    EXPECT_FALSE(stored(Speaker::Them).isEmpty());
    for (const TranscriptSegment& line : stored(Speaker::Me))
        ADD_FAILURE() << "echo stored: " << line.text.toStdString() << " at " << line.start;
}

TEST_F(MeetingRecorderTest, WithoutTheCallOutputItRecordsTheMicrophoneOnly)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(recorder->capturingSystemAudio());
    // The call's output goes away in the middle of a recording...
    ASSERT_TRUE(server->unloadCallSink());
    ASSERT_TRUE(waitWhileMoving([&] { return !recorder->capturingSystemAudio(); }));
    EXPECT_EQ(recorder->warning(), MeetingRecorder::microphoneOnlyWarning());
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Recording);
    ASSERT_TRUE(stop());
    EXPECT_EQ(recorder->warning(), MeetingRecorder::microphoneOnlyWarning()) << "a stop keeps the warning";

    // ...and is still gone at the next start, where the microphone's own
    // output would be the only one left.
    ASSERT_TRUE(start(QStringLiteral("m2")));
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Recording);
    EXPECT_FALSE(recorder->capturingSystemAudio());
    EXPECT_EQ(recorder->warning(), MeetingRecorder::microphoneOnlyWarning());
    ASSERT_TRUE(stop());
}

TEST_F(MeetingRecorderTest, AnOutputThatDeliversNothingLeavesTheMicrophoneAlone)
{
    ASSERT_TRUE(server->suspendCallSink(true));
    ASSERT_TRUE(start());
    EXPECT_TRUE(recorder->capturingSystemAudio());
    EXPECT_FALSE(recorder->warning());
    ASSERT_TRUE(waitWhileMoving([&] { return recorder->warning().has_value(); }));
    EXPECT_EQ(recorder->warning(), MeetingRecorder::silentOutputWarning());
    EXPECT_FALSE(recorder->capturingSystemAudio());
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Recording);
    ASSERT_TRUE(stop());
}

TEST_F(MeetingRecorderTest, AStopWhilePreparingIsLostAndAQuickRestartKeepsItsOwnWatchdog)
{
    // The first recording's output delivers nothing: its watchdog would warn.
    ASSERT_TRUE(server->suspendCallSink(true));
    bool started = false;
    recorder->start(QStringLiteral("m1"), QStringLiteral("C"), [&] { started = true; });
    ASSERT_EQ(recorder->state(), MeetingRecorder::State::Preparing);
    EXPECT_EQ(recorder->preparingMessage(), MeetingRecorder::checkingMicrophoneMessage());
    bool stopped = false;
    recorder->stop([&] { stopped = true; });
    EXPECT_TRUE(stopped) << "a stop while preparing returns at once";
    bool again = false;
    recorder->start(QStringLiteral("m2"), QStringLiteral("C"), [&] { again = true; });
    EXPECT_TRUE(again) << "a start while preparing does nothing";
    EXPECT_EQ(recorder->meetingID(), QStringLiteral("m1"));
    ASSERT_TRUE(waitWhileMoving([&] { return started; }));
    ASSERT_EQ(recorder->state(), MeetingRecorder::State::Recording) << "the lost stop did not stop it";
    QElapsedTimer sinceFirst;
    sinceFirst.start();

    ASSERT_TRUE(stop());
    ASSERT_TRUE(server->suspendCallSink(false));
    ASSERT_TRUE(start(QStringLiteral("m2"), QStringLiteral("C")));
    ASSERT_EQ(recorder->state(), MeetingRecorder::State::Recording);
    // Past the first recording's watchdog (which finds another capture in
    // place), and past the second's own.
    idle(int(std::max<qint64>(0, 4500 - sinceFirst.elapsed())));
    idle(1000);
    EXPECT_FALSE(recorder->warning()) << recorder->warningText().toStdString();
    EXPECT_TRUE(recorder->capturingSystemAudio());
    ASSERT_TRUE(stop());
}

TEST_F(MeetingRecorderTest, HoldsMicrophoneLinesForTheEchoTestAndStoresEveryFinalLine)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(recorder->capturingSystemAudio());
    const auto update = [&](Speaker speaker, const char* text, bool isFinal, double start, double end) {
        recorder->handle(TranscriptUpdate{speaker, QString::fromUtf8(text), isFinal, start, end});
    };

    // Partial text replaces the side's partial text; the final one clears it.
    update(Speaker::Me, "the budget", false, 1, 2);
    update(Speaker::Me, "the budget is approved", false, 1, 2.5);
    EXPECT_EQ(recorder->myVolatileText(), QStringLiteral("the budget is approved"));
    update(Speaker::Them, "", true, 0, 0);
    EXPECT_TRUE(recorder->theirVolatileText().isEmpty());

    // A microphone line waits about 2.5 s before it is stored.
    QElapsedTimer held;
    held.start();
    update(Speaker::Me, "the budget is approved for march", true, 1, 3);
    EXPECT_TRUE(recorder->myVolatileText().isEmpty());
    EXPECT_TRUE(delivered.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !delivered.isEmpty(); }));
    EXPECT_GE(held.elapsed(), 2400);
    EXPECT_EQ(delivered.last().speaker, Speaker::Me);

    // The call saying the same in the same moments makes it an echo; a line
    // without a word of two letters is never kept while the call is heard.
    update(Speaker::Them, "alpha bravo charlie delta", true, 8, 10);
    update(Speaker::Me, "alpha bravo charlie delta", true, 9, 10);
    update(Speaker::Me, "i", true, 11, 11.5);
    update(Speaker::Them, "an unrelated remark", true, 40.0, 41);
    // The call's line that ended at 10 s is kept for one starting at 40 s,
    // and let go for one starting at 40.5 s: the echo test no longer sees it.
    update(Speaker::Me, "alpha bravo charlie delta", true, 9, 10);
    update(Speaker::Them, "another remark entirely", true, 40.6, 42);
    // Lines whose end comes before their start, or that cannot be stored.
    update(Speaker::Them, "backwards line", true, 50, 49);
    update(Speaker::Them, "not a time", true, std::numeric_limits<double>::quiet_NaN(), 51);
    // A stop stores what is still held, at once.
    update(Speaker::Me, "flushed by the stop", true, 60, 61);
    ASSERT_TRUE(stop());

    QStringList mine;
    for (const TranscriptSegment& line : delivered) {
        if (line.speaker == Speaker::Me)
            mine.append(line.text);
    }
    EXPECT_EQ(mine, (QStringList{QStringLiteral("the budget is approved for march"),
                                 QStringLiteral("alpha bravo charlie delta"),
                                 QStringLiteral("flushed by the stop")}));
    const auto find = [&](const char* text) {
        for (const TranscriptSegment& line : delivered) {
            if (line.text == QLatin1String(text))
                return line;
        }
        return TranscriptSegment{};
    };
    EXPECT_EQ(find("backwards line").end, 50);
    EXPECT_EQ(find("not a time").id, 0) << "a line that could not be stored still reaches the callback";
    EXPECT_EQ(find("not a time").text, QStringLiteral("not a time"));
    EXPECT_GT(find("backwards line").id, 0);
    EXPECT_EQ(store.segments(QStringLiteral("m1")).size(), delivered.size() - 1);
}

TEST_F(MeetingRecorderTest, ALineThatFailsToSaveIsSaidLoggedAndSavedAgainAtTheStop)
{
    ASSERT_TRUE(start());
    // The library refuses new lines for a while, as a full disk would.
    index.db().exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON segments "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    QStringList logged;
    {
        // The category is off by default, as every subsystem's log is.
        const LogCapture log("ondrel.meetings");
        recorder->handle(
            TranscriptUpdate{Speaker::Them, QStringLiteral("the lease ends in june"), true, 1, 3});
        logged = log.captured();
    }

    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.first().id, 0) << "the line is still shown";
    EXPECT_TRUE(store.segments(QStringLiteral("m1")).isEmpty());
    EXPECT_TRUE(recorder->warningText().startsWith(QStringLiteral("A transcript line couldn't be saved (")))
        << recorder->warningText().toStdString();
    EXPECT_TRUE(recorder->warningText().contains(QStringLiteral("disk is full")));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(QStringLiteral("disk is full"))) << logged.first().toStdString();

    index.db().exec(QStringLiteral("DROP TRIGGER refuse"));
    ASSERT_TRUE(stop());
    const QList<TranscriptSegment> lines = store.segments(QStringLiteral("m1"));
    ASSERT_EQ(lines.size(), 1) << "stored at the stop";
    EXPECT_EQ(lines.first().text, QStringLiteral("the lease ends in june"));
    EXPECT_FALSE(recorder->warning()) << recorder->warningText().toStdString();
}

TEST_F(MeetingRecorderTest, AnAnswerThatFailsToSaveWaitsWithTheLinesForTheStopOrIsSaidMissingWithoutOne)
{
    const auto refuse = [this](const char* table) {
        index.db().exec(QStringLiteral("CREATE TEMP TRIGGER refuse_%1 BEFORE INSERT ON %1 "
                                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                            .arg(QLatin1String(table)));
    };
    ASSERT_TRUE(start());
    refuse("segments");
    refuse("live_answers");
    const LiveAnswer during = leaseAnswer(QStringLiteral("It ends in June."));
    QStringList logged;
    {
        const LogCapture log("ondrel.meetings");
        recorder->handle(TranscriptUpdate{Speaker::Them, QStringLiteral("the lease ends in june"), true, 1, 3});
        recorder->storeAnswer(during);
        logged = log.captured();
    }
    EXPECT_TRUE(store.liveAnswers(QStringLiteral("m1")).isEmpty());
    EXPECT_TRUE(recorder->warningText().startsWith(
        QStringLiteral("A transcript line and a live answer couldn't be saved (")))
        << recorder->warningText().toStdString();
    EXPECT_TRUE(recorder->warningText().endsWith(QStringLiteral("saved again when the recording stops.")));
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged.last().startsWith(QStringLiteral("A live answer of meeting m1 couldn't be stored:")))
        << logged.last().toStdString();

    index.db().exec(QStringLiteral("DROP TRIGGER refuse_segments; DROP TRIGGER refuse_live_answers"));
    ASSERT_TRUE(stop());
    EXPECT_EQ(store.segments(QStringLiteral("m1")).size(), 1);
    EXPECT_EQ(store.liveAnswers(QStringLiteral("m1")), QList<LiveAnswer>{during}) << "stored at the stop";
    EXPECT_FALSE(recorder->warning()) << recorder->warningText().toStdString();

    // Answered after the stop: no stop is coming to store it again.
    refuse("live_answers");
    recorder->storeAnswer(leaseAnswer(QStringLiteral("In June.")));
    EXPECT_TRUE(recorder->warningText().startsWith(QStringLiteral("A live answer couldn't be saved (")))
        << recorder->warningText().toStdString();
    EXPECT_TRUE(recorder->warningText().endsWith(QStringLiteral("They are missing from the stored meeting.")));
    EXPECT_EQ(store.liveAnswers(QStringLiteral("m1")).size(), 1);
}

TEST_F(MeetingRecorderTest, AKilledSoundServerEndsTheRecordingAndKeepsWhatWasStored)
{
    ASSERT_TRUE(start());
    QSignalSpy interrupted(recorder.get(), &MeetingRecorder::recordingInterrupted);
    SinkPlayer player;
    player.play(QLatin1String(PrivatePulseServer::kCallSink), SpeechAudio::read(clip(4)));
    ASSERT_TRUE(waitWhileMoving([&] { return !stored(Speaker::Them).isEmpty(); }));
    player.wait();
    const QList<TranscriptSegment> before = store.segments(QStringLiteral("m1"));

    server->kill();
    ASSERT_TRUE(waitWhileMoving([&] { return recorder->state() == MeetingRecorder::State::Idle; }));
    ASSERT_EQ(interrupted.count(), 1);
    EXPECT_EQ(interrupted.first().first().toString(), QStringLiteral("m1"));
    EXPECT_TRUE(recorder->warningText().startsWith(
        QStringLiteral("Recording stopped because the microphone or the sound server went away")))
        << recorder->warningText().toStdString();
    EXPECT_EQ(store.segments(QStringLiteral("m1")), before);

    // Without a server, the next start finds no microphone to open.
    ASSERT_TRUE(start(QStringLiteral("m2")));
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Idle);
    EXPECT_EQ(recorder->warning(), AudioCaptureError::microphoneDenied().errorDescription());
    EXPECT_EQ(recorder->meetingID(), QStringLiteral("m2"));
}

TEST_F(MeetingRecorderTest, WithoutASpeechModelItStaysIdleAndSaysWhy)
{
    TempDir empty;
    MeetingRecorder::Options options;
    options.modelFolder = empty.path();
    recorder = std::make_unique<MeetingRecorder>(store, options);
    QSignalSpy states(recorder.get(), &MeetingRecorder::stateChanged);
    ASSERT_TRUE(start());
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Idle);
    EXPECT_TRUE(recorder->warningText().contains(QStringLiteral("isn't installed")))
        << recorder->warningText().toStdString();
    EXPECT_FALSE(recorder->startedAt());
    EXPECT_EQ(recorder->meetingID(), QStringLiteral("m1"));
    // Checking the microphone, preparing the transcription, idle again.
    EXPECT_EQ(states.count(), 3);
}

TEST_F(MeetingRecorderTest, ADamagedSpeechModelIsRefusedWithoutTakingTheAppDown)
{
    // The installed model with one file cut short, as a full disk or a broken
    // package leaves it; the recogniser would end the process loading it.
    const QString installed = SpeechModel::defaultFolder() + QStringLiteral("/en-us");
    TempDir models;
    const QString root = models.mkdir(QStringLiteral("en-us/en-us"));
    for (const QString& name : QDir(installed + QStringLiteral("/en-us")).entryList(QDir::Files)) {
        const QString from = installed + QStringLiteral("/en-us/") + name;
        if (name == QLatin1String("mdef")) {
            QFile source(from);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            models.write(QStringLiteral("en-us/en-us/mdef"), source.read(source.size() / 3));
        } else {
            ASSERT_TRUE(QFile::link(from, root + QLatin1Char('/') + name));
        }
    }
    for (const char* name : {"en-us.lm.bin", "cmudict-en-us.dict"})
        ASSERT_TRUE(QFile::link(installed + QLatin1Char('/') + QLatin1String(name),
                                models.file(QStringLiteral("en-us/") + QLatin1String(name))));

    MeetingRecorder::Options options;
    options.modelFolder = models.path();
    recorder = std::make_unique<MeetingRecorder>(store, options);
    ASSERT_TRUE(start());
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Idle);
    EXPECT_TRUE(recorder->warningText().contains(QStringLiteral("damaged"))) << recorder->warningText().toStdString();
    EXPECT_FALSE(recorder->startedAt());

    // The installed model itself still records.
    recorder = std::make_unique<MeetingRecorder>(store);
    ASSERT_TRUE(start());
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Recording) << recorder->warningText().toStdString();
    ASSERT_TRUE(stop());
}

TEST_F(MeetingRecorderTest, WithoutItsCheckProgramAModelNothingVouchesForIsRefusedAndSaidUnchecked)
{
    // A dictionary cut short, in a folder no package lists, with the check's
    // program gone (an install without it, a moved build): loaded, it would
    // listen and never write a line.
    const QString installed = SpeechModel::defaultFolder() + QStringLiteral("/en-us");
    TempDir models;
    linkedModel(models);
    ASSERT_TRUE(QFile::remove(models.file(QStringLiteral("en-us/cmudict-en-us.dict"))));
    QFile dictionary(installed + QStringLiteral("/cmudict-en-us.dict"));
    ASSERT_TRUE(dictionary.open(QIODevice::ReadOnly));
    models.write(QStringLiteral("en-us/cmudict-en-us.dict"), dictionary.read(dictionary.size() / 2));
    TempDir noPackages;
    noPackages.mkdir(QStringLiteral("info"));
    const ScopedEnvironment packages("DPKG_ADMINDIR", noPackages.path().toLocal8Bit());
    const ScopedEnvironment helper("ONDREL_SPEECH_CHECK_HELPER",
                                   models.file(QStringLiteral("gone")).toLocal8Bit());

    MeetingRecorder::Options options;
    options.modelFolder = models.path();
    recorder = std::make_unique<MeetingRecorder>(store, options);
    ASSERT_TRUE(start());
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Idle);
    EXPECT_TRUE(recorder->warningText().contains(QStringLiteral("couldn't be checked")))
        << recorder->warningText().toStdString();
    EXPECT_FALSE(recorder->startedAt());
}

TEST_F(MeetingRecorderTest, WhatTheStopCouldNotStoreStaysSaidWhenALaterAnswerFailsToo)
{
    ASSERT_TRUE(start());
    // The disk fills up during the recording and is still full at the stop.
    index.db().exec(QStringLiteral("CREATE TEMP TRIGGER refuse_lines BEFORE INSERT ON segments "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END; "
                                   "CREATE TEMP TRIGGER refuse_answers BEFORE INSERT ON live_answers "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    recorder->handle(TranscriptUpdate{Speaker::Them, QStringLiteral("the lease ends in june"), true, 1, 3});
    recorder->handle(TranscriptUpdate{Speaker::Them, QStringLiteral("and the deposit is due"), true, 4, 6});
    ASSERT_TRUE(stop());
    EXPECT_TRUE(store.segments(QStringLiteral("m1")).isEmpty());
    EXPECT_TRUE(recorder->warningText().startsWith(QStringLiteral("2 transcript lines couldn't be saved (")))
        << recorder->warningText().toStdString();
    EXPECT_TRUE(
        recorder->warningText().endsWith(QStringLiteral("They are missing from the stored meeting.")));

    // The answer to the last question comes after the stop, and fails too:
    // the warning names it beside the lines, not in their place.
    recorder->storeAnswer(leaseAnswer(QStringLiteral("In June.")));
    EXPECT_TRUE(recorder->warningText().startsWith(
        QStringLiteral("2 transcript lines and a live answer couldn't be saved (")))
        << recorder->warningText().toStdString();
    EXPECT_TRUE(
        recorder->warningText().endsWith(QStringLiteral("They are missing from the stored meeting.")));

    // The next recording starts with nothing said.
    index.db().exec(QStringLiteral("DROP TRIGGER refuse_lines; DROP TRIGGER refuse_answers"));
    ASSERT_TRUE(start());
    EXPECT_FALSE(recorder->warning()) << recorder->warningText().toStdString();
    ASSERT_TRUE(stop());
}

TEST_F(MeetingRecorderTest, ARecordingCountsFromItsStartAndAStartThatFailsTakesThatBack)
{
    // From the moment it is asked for, before any capture: a process ended
    // while preparing leaves the meeting for the next start to close.
    bool started = false;
    recorder->start(QStringLiteral("m1"), QStringLiteral("en_US"), [&] { started = true; });
    ASSERT_EQ(recorder->state(), MeetingRecorder::State::Preparing);
    EXPECT_EQ(ids(store.unfinishedRecordings()), QStringList{QStringLiteral("m1")});
    ASSERT_TRUE(waitWhileMoving([&] { return started; }));
    ASSERT_EQ(recorder->state(), MeetingRecorder::State::Recording) << recorder->warningText().toStdString();
    // The line times count from the capture's start, and so does the mark.
    EXPECT_EQ(store.unfinishedEnd(QStringLiteral("m1")), recorder->startedAt());
    ASSERT_TRUE(stop());

    // No microphone: nothing was recorded, and nothing is left unfinished.
    ScopedEnvironment nowhere("PULSE_SERVER", QByteArray("unix:") + dir.file(QStringLiteral("no-server")).toUtf8());
    started = false;
    recorder->start(QStringLiteral("m2"), QStringLiteral("en_US"), [&] { started = true; });
    EXPECT_EQ(ids(store.unfinishedRecordings()), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
    ASSERT_TRUE(waitWhileMoving([&] { return started; }));
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Idle);
    EXPECT_EQ(recorder->warning(), AudioCaptureError::microphoneDenied().errorDescription());
    EXPECT_EQ(ids(store.unfinishedRecordings()), QStringList{QStringLiteral("m1")})
        << "m1 was stopped behind the meetings' back, which finishes nothing";
}

TEST_F(MeetingRecorderTest, AStartGivenUpWhilePreparingStopsItsModelCheckAndNeverRecords)
{
    // The model check hangs, as a loaded machine makes it seem to.
    TempDir models;
    linkedModel(models);
    const QString pidFile = dir.file(QStringLiteral("check.pid"));
    const QString helper = dir.write(QStringLiteral("hanging-check"),
                                     QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 600\n").arg(pidFile).toUtf8());
    ASSERT_TRUE(QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    MeetingRecorder::Options options;
    options.modelFolder = models.path();
    recorder = std::make_unique<MeetingRecorder>(store, options);
    EXPECT_FALSE(recorder->cancelStart()) << "nothing to give up while idle";

    QStringList logged;
    {
        const LogCapture log("ondrel.meetings");
        ScopedEnvironment hanging("ONDREL_SPEECH_CHECK_HELPER", helper.toUtf8());
        // No package vouches for the model, so the check's program is what decides.
        TempDir noPackages;
        noPackages.mkdir(QStringLiteral("info"));
        const ScopedEnvironment packages("DPKG_ADMINDIR", noPackages.path().toLocal8Bit());
        bool started = false;
        recorder->start(QStringLiteral("m1"), QStringLiteral("en_US"), [&] { started = true; });
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(pidFile) && QFile(pidFile).size() > 0; }));
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const pid_t check = pid_t(file.readAll().trimmed().toInt());
        ASSERT_GT(check, 0);
        ASSERT_EQ(recorder->state(), MeetingRecorder::State::Preparing);

        QSignalSpy states(recorder.get(), &MeetingRecorder::stateChanged);
        EXPECT_TRUE(recorder->cancelStart());
        EXPECT_EQ(recorder->state(), MeetingRecorder::State::Idle);
        EXPECT_TRUE(started) << "what waited for the start is told at once";
        EXPECT_FALSE(recorder->warning());
        EXPECT_EQ(ids(store.unfinishedRecordings()), QStringList{QStringLiteral("m1")})
            << "the caller finishes the meeting";

        // The check is stopped, not waited for, and the preparation ends
        // without loading anything more.
        ASSERT_TRUE(waitUntil([&] { return ::kill(check, 0) != 0; }));
        ASSERT_TRUE(waitUntil([] { return TaskPools::lengthy()->activeThreadCount() == 0; }));
        idle(50);
        EXPECT_EQ(states.count(), 1) << "idle, and nothing after";
        EXPECT_EQ(recorder->state(), MeetingRecorder::State::Idle);
        EXPECT_TRUE(delivered.isEmpty());
        logged = log.captured();
    }
    for (const QString& line : std::as_const(logged))
        EXPECT_FALSE(line.contains(QStringLiteral("failed the check"))) << line.toStdString();

    // A check that was stopped passed or failed nothing: the next start checks and records.
    ASSERT_TRUE(start(QStringLiteral("m2")));
    EXPECT_EQ(recorder->state(), MeetingRecorder::State::Recording) << recorder->warningText().toStdString();
    ASSERT_TRUE(stop());
}

TEST_F(MeetingRecorderTest, AMicrophoneLineIsShownAsSoonAsItIsDecodedWhileItIsHeldForTheEchoTest)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(recorder->capturingSystemAudio());
    int changes = 0;
    QObject::connect(recorder.get(), &MeetingRecorder::volatileTextChanged, [&changes] { ++changes; });
    // The call side is still decoding an utterance of its own: the line is
    // held for the echo test, and shown all the same.
    recorder->handle(TranscriptUpdate{Speaker::Them, QStringLiteral("so where are"), false, 3, 4});
    changes = 0;
    recorder->handle(TranscriptUpdate{Speaker::Me, QStringLiteral("the deck goes out on friday"), true, 1, 3});
    EXPECT_TRUE(delivered.isEmpty()) << "stored once the call side is known";
    EXPECT_EQ(recorder->heldMine(), QStringList{QStringLiteral("the deck goes out on friday")});
    EXPECT_GT(changes, 0) << "the transcript is told at once";
    recorder->handle(TranscriptUpdate{Speaker::Me, QStringLiteral("and the"), false, 4, 5});
    EXPECT_EQ(recorder->heldMine().size(), 1);

    recorder->handle(TranscriptUpdate{Speaker::Them, QStringLiteral("so where are we with the lease"), true, 3, 6});
    ASSERT_TRUE(stop());
    EXPECT_TRUE(recorder->heldMine().isEmpty());
    QStringList mine;
    for (const TranscriptSegment& line : delivered) {
        if (line.speaker == Speaker::Me)
            mine.append(line.text);
    }
    EXPECT_EQ(mine, QStringList{QStringLiteral("the deck goes out on friday")});
}
