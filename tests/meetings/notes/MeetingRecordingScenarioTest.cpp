/*
 * Runs end-to-end recording scenarios through the meetings model with a private sound server.
 * Speech played into its call sink is captured as the other side, recognised into transcript
 * lines, answered live and written up through a loopback server whose replies each test scripts.
 * The fixture counts recorder signals in `progress`, and waitWhileMoving keeps waiting while that
 * count, the loopback request count or the open session's segment count still changes. Helpers
 * record a meeting, quit, restart the model and close unfinished recordings as a next start would.
 * `refuse` installs a temporary SQLite trigger that makes chosen writes fail with a full-disk
 * message.
 */
#include "MeetingsModelFixture.h"

#include "meetings/recording/AudioCaptureError.h"
#include "platform/BackgroundTask.h"
#include "support/PrivatePulseServer.h"
#include "support/SpeechAudio.h"
#include "support/TestEnvironment.h"

#include <QThreadPool>

namespace {
// A meeting recorded for real: the private sound server's call sink is the
// other side of the call, espeak-ng its voice.
class MeetingRecordingScenarioTest : public MeetingsModelTest {
protected:
    void SetUp() override
    {
        // A non-empty error means the shared server could not start, and these scenarios need it.
        PrivatePulseServer& server = PrivatePulseServer::ready();
        ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
        // Each state, level or partial-text change bumps `progress`, which waitWhileMoving reads
        // as a sign that the recording still moves.
        for (auto signal : {&MeetingRecorder::stateChanged, &MeetingRecorder::systemLevelChanged,
                            &MeetingRecorder::volatileTextChanged})
            QObject::connect(&recorder, signal, [this] { ++progress; });
    }

    // Waits while the recording, the transcript or the fake service still moves.
    bool waitWhileMoving(const std::function<bool()>& done)
    {
        // The sum is the measure of movement. With no open session the segment part counts as
        // zero.
        return waitUntil(done, [this] {
            return progress + loopback.server.requestCount() +
                   (model().session() ? model().session()->segmentCount() : 0);
        });
    }

    // Starts recording a new meeting and gives its id; empty when it did not start.
    QString recordNewMeeting()
    {
        bool started = false;
        // newMeeting(true) makes the meeting and starts the recorder. The callback fires whether
        // the start succeeded or gave up, so the state is checked as well.
        model().newMeeting(true, [&] { started = true; });
        if (!waitWhileMoving([&] { return started; }) || recorder.state() != MeetingRecorder::State::Recording)
            return {};
        return session().meetingID();
    }

    // Records a new meeting in which the call says one line, then quits, so
    // that its notes are owed. Its id; empty when it did not record.
    QString recordALineAndQuit()
    {
        const QString id = recordNewMeeting();
        if (id.isEmpty())
            return {};
        // A final line (the true flag) from the other side, fed straight to the recorder rather
        // than played as audio, so the meeting has something to write up.
        recorder.handle(
            TranscriptUpdate{Speaker::Them, q("The quarterly budget review moves to Thursday."), true, 1, 3});
        bool quitDone = false;
        // The quit ends the meeting without waiting for notes, which leaves them owed.
        model().finishBeforeQuit([&] { quitDone = true; });
        return waitWhileMoving([&] { return quitDone; }) ? id : QString();
    }

    // The seeded meetings count as recorded and stopped long ago.
    void endSeededMeetings()
    {
        // The loop variable is a copy, so its end can be set and written back. An end equal to the
        // start marks a finished recording of zero length.
        for (Meeting seeded : library.meetings.unfinishedRecordings()) {
            seeded.ended = seeded.started;
            library.meetings.update(seeded);
        }
    }

    // Notes are written after each recording, with no live answers on the
    // way, and only what a test records is left unfinished.
    void writeNotesAfterRecording()
    {
        // With live answers off, the write-up is the only request the loopback server gets;
        // auto-enhance makes notes due after each recording.
        settings.setLiveAnswersEnabled(false);
        settings.setAutoEnhance(true);
        endSeededMeetings();
    }

    // So set, records a meeting in which the call says one line and quits
    // before its notes are written. Its id; empty when it did not record.
    QString recordAMeetingThatOwesItsNotes()
    {
        writeNotesAfterRecording();
        // Reloads so the model sees the seeded meetings' new ends before recording.
        model().reload();
        return recordALineAndQuit();
    }

    // Opens another meeting, then meeting `id` afresh.
    void reopen(const QString& id)
    {
        // Selecting another meeting first makes the second selection open `id` afresh, so what it
        // shows is read from the store.
        model().setSelectedIDText(library.kestrelSync.id);
        model().setSelectedIDText(id);
    }

    // The next start of the app: a new model lists the meetings and closes
    // what the last run left unfinished.
    bool closeAtNextStart()
    {
        // Replaces the model, then lists and closes the meetings in the order a start does.
        restartModel();
        model().reload();
        bool done = false;
        model().closeUnfinished([&] { done = true; });
        return waitWhileMoving([&] { return done; });
    }

    // From now on the library refuses to `change` the `table`, as a full disk does.
    void refuse(const char* change, const char* table)
    {
        // A TEMP trigger lives only on this connection and aborts each matching statement with the
        // full-disk message that tests then look for in warnings. For example, refuse("INSERT",
        // "live_answers") fails every insert into live_answers.
        library.index.db().exec(q("CREATE TEMP TRIGGER refuse BEFORE %1 ON %2 "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                                    .arg(QLatin1String(change), QLatin1String(table)));
    }
    // Both helpers use the name `refuse`, so only one refusal can be active at a time, and this
    // drop lets writes succeed again.
    void refuseNoMore() { library.index.db().exec(q("DROP TRIGGER refuse")); }

    // Bumped by the recorder signals connected in SetUp.
    qint64 progress = 0;
};
} // namespace

TEST_F(MeetingRecordingScenarioTest, AQuestionFromTheOtherSideIsAnsweredLiveAndTheMeetingIsWrittenUpOnStop)
{
    // The on-device recogniser hears espeak-ng's question roughly; "tomorrow"
    // is the word it reliably gets, and this file is what answers it.
    const FileRecord forecast = library.addFile(q("/home/tester/Documents/forecast.txt"), noonUTC(2026, 12, 13),
                                                q("Forecast for tomorrow: rain in the morning, dry and 14 degrees "
                                                  "from noon. The weather is going to clear by the evening."));
    // Reloads after adding the file, before recording starts.
    model().reload();
    // The first scripted reply answers the live question. Source 1 is expected to resolve to the
    // forecast file's passage, as checked below.
    replyWith(q(R"({"answerable":true,"answer":"Rain in the morning, dry from noon.","sources":[1]})"));
    // The second scripted reply is the write-up at the stop; its title becomes the meeting's.
    replyWithNotes(notesJSON(q("Flat lease check")));

    bool started = false;
    model().newMeeting(true, [&] { started = true; });
    ASSERT_TRUE(waitWhileMoving([&] { return started; }));
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Recording) << recorder.warningText().toStdString();
    MeetingSession& open = session();
    const QString id = open.meetingID();
    EXPECT_TRUE(open.isRecording());
    EXPECT_EQ(open.tab(), MeetingSession::Tab::Transcript);
    // The session and the stored meeting both take the recorder's start time.
    EXPECT_EQ(open.started(), recorder.startedAt().value());
    EXPECT_EQ(stored(id).started, recorder.startedAt().value());

    model().deleteMeeting(id);
    // Deleting is refused while the meeting is being recorded.
    EXPECT_TRUE(library.meetings.meeting(id)) << "the meeting being recorded cannot be deleted";

    // The question comes after a greeting, in one breath: the recogniser
    // writes it as one line without marks, the greeting in front.
    SinkPlayer them;
    // Plays synthesized speech into the call sink, which is captured as the other side of the
    // call.
    them.play(QLatin1String(PrivatePulseServer::kCallSink),
              SpeechAudio::spoken(q("Thanks for joining. So what is the weather going to be like tomorrow?")));
    ASSERT_TRUE(waitWhileMoving([&] { return them.finished(); }));
    ASSERT_TRUE(them.wait());
    // The first request is the live answer; if it never comes, the failure prints what was heard.
    ASSERT_TRUE(waitWhileMoving([&] { return loopback.server.requestCount() > 0; }))
        << "heard: " << TranscriptSegment::transcriptText(open.segments()).toStdString();
    ASSERT_TRUE(waitWhileMoving([&] { return !open.isAnswering(); }));

    ASSERT_EQ(open.answers().size(), 1) << TranscriptSegment::transcriptText(open.segments()).toStdString();
    const LiveAnswer answer = open.answers().first();
    EXPECT_EQ(answer.answer, q("Rain in the morning, dry from noon."));
    ASSERT_EQ(answer.citations.size(), 1);
    EXPECT_EQ(answer.citations.first().ownerID, QString::number(forecast.id));
    // The stored live answers equal the shown ones.
    EXPECT_EQ(library.meetings.liveAnswers(id), open.answers());
    EXPECT_EQ(open.segments().first().speaker, Speaker::Them);

    bool stopped = false;
    model().stopRecording([&] { stopped = true; });
    ASSERT_TRUE(waitWhileMoving([&] { return stopped; }));
    EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);
    EXPECT_FALSE(open.isRecording());
    // Two requests in all: the live answer and the write-up at the stop.
    EXPECT_EQ(loopback.server.requestCount(), 2);

    const Meeting finished = stored(id);
    ASSERT_TRUE(finished.ended);
    EXPECT_GE(*finished.ended, *recorder.startedAt());
    EXPECT_EQ(finished.title, q("Flat lease check"));
    ASSERT_TRUE(finished.enhanced);
    // The model's list row equals the stored meeting, so the list was refreshed after the
    // write-up.
    EXPECT_EQ(model().meetings()[model().indexOf(id)], finished);
    // After the write-up the session turns to its notes.
    EXPECT_EQ(open.tab(), MeetingSession::Tab::Notes);

    // The transcript and the notes are found the way live answers and Ask find passages.
    const LibraryRetriever retriever = library.retriever();
    const QString heard = open.segments().first().text;
    bool transcriptFound = false;
    // Searches transcript passages for the heard text, up to 8 results; this meeting must be among
    // them.
    for (const RetrievedPassage& passage : retriever.retrieve(heard, {Citation::Kind::Transcript}, std::nullopt, 8))
        transcriptFound = transcriptFound || passage.citation.ownerID == id;
    EXPECT_TRUE(transcriptFound) << heard.toStdString();
    // Searches only notes. The top hit must be this meeting's notes, under the title the write-up
    // gave.
    const QList<RetrievedPassage> notes = retriever.retrieve(q("deck"), {Citation::Kind::Note}, std::nullopt, 8);
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.first().citation.ownerID, id);
    EXPECT_EQ(notes.first().citation.title, q("Flat lease check"));

    model().deleteMeeting(id);
    EXPECT_FALSE(library.meetings.meeting(id)) << "once stopped it can be deleted";
}

TEST_F(MeetingRecordingScenarioTest, WithoutASoundServerRecordLeavesNoEmptyMeetingAndSaysWhy)
{
    // madeByRecord chooses Record (newMeeting(true)) over making notes first and then recording
    // them. typedWhilePreparing types a title before the start fails, and `kept` says whether the
    // meeting should survive.
    const struct {
        const char* how;
        bool madeByRecord; // else made by "New meeting notes" and then recorded
        bool typedWhilePreparing;
        bool kept;
    } cases[] = {
        {"Record, nothing typed", true, false, false},
        {"Record, a title typed while preparing", true, true, true},
        {"New meeting notes, then Record", false, false, true},
    };
    settings.setAutoEnhance(false);
    // With the seeded meetings ended, unfinishedRecordings can only list what this test makes.
    endSeededMeetings();
    model().reload();
    // Remembered as the selection expected after an untouched failed Record is removed.
    const QString newest = model().meetings().first().id;
    // Points the sound server address at a socket path in the library folder where nothing
    // listens, so each start fails for the rest of the test.
    ScopedEnvironment nowhere("PULSE_SERVER", QByteArray("unix:") + library.dir.file(q("no-server")).toUtf8());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QList<Meeting> before = model().meetings();
        bool started = false;
        if (c.madeByRecord) {
            model().newMeeting(true, [&] { started = true; });
        } else {
            model().newMeeting(false);
            model().startRecording([&] { started = true; });
        }
        // Still preparing right after the call: the failure arrives later.
        ASSERT_EQ(recorder.state(), MeetingRecorder::State::Preparing);
        const QString id = session().meetingID();
        if (c.typedWhilePreparing)
            session().setTitle(q("Call with Birch"));
        ASSERT_TRUE(waitWhileMoving([&] { return started; }));
        EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);
        // An unreachable server is reported with the microphone-denied message.
        EXPECT_EQ(recorder.warning(), AudioCaptureError::microphoneDenied().errorDescription());
        EXPECT_TRUE(library.meetings.segments(id).isEmpty());
        // No unfinished recording is left, so a later start has nothing to close.
        EXPECT_TRUE(library.meetings.unfinishedRecordings().isEmpty())
            << "nothing was recorded: no next start closes it";

        // A meeting with a typed title or made by New meeting notes stays selected at the top. An
        // untouched one made by Record is deleted and the list is as before.
        if (c.kept) {
            EXPECT_EQ(model().selectedIDText(), id);
            EXPECT_EQ(model().meetings().first().id, id);
            EXPECT_EQ(session().tab(), MeetingSession::Tab::Transcript);
            EXPECT_FALSE(session().isRecording());
            model().deleteMeeting(id);
        } else {
            EXPECT_FALSE(library.meetings.meeting(id)) << "no empty meeting is left behind";
            EXPECT_EQ(model().meetings(), before);
            EXPECT_EQ(model().selectedIDText(), newest) << "the newest meeting shows the warning";
        }
        // Stopping an idle recorder completes at once.
        bool stopped = false;
        model().stopRecording([&] { stopped = true; });
        EXPECT_TRUE(stopped);
        EXPECT_TRUE(library.meetings.unfinishedRecordings().isEmpty());
    }
}

TEST_F(MeetingRecordingScenarioTest, RecordWhileARecordingIsPreparedOrStoppedMakesNoMeeting)
{
    settings.setAutoEnhance(false);
    settings.setLiveAnswersEnabled(false);
    endSeededMeetings();
    model().reload();
    const int listed = model().meetingCount();
    bool started = false;
    model().newMeeting(true, [&] { started = true; });
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Preparing);
    const QString id = session().meetingID();
    // Pressed again while it prepares, as a repeated shortcut does.
    bool again = false;
    // A second Record while preparing completes its callback at once and makes no meeting, so the
    // count stays at listed + 1 from the first.
    model().newMeeting(true, [&] { again = true; });
    EXPECT_TRUE(again);
    EXPECT_EQ(model().meetingCount(), listed + 1);
    EXPECT_EQ(model().selectedIDText(), id);
    ASSERT_TRUE(waitWhileMoving([&] { return started; }));
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Recording) << recorder.warningText().toStdString();
    EXPECT_EQ(recorder.meetingID(), id);

    bool stopped = false;
    model().stopRecording([&] { stopped = true; });
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Stopping);
    // Record while stopping is ignored as well.
    model().newMeeting(true);
    EXPECT_EQ(model().meetingCount(), listed + 1);
    EXPECT_EQ(model().selectedIDText(), id);
    // New meeting notes record nothing, and are made in any state.
    model().newMeeting(false);
    // newMeeting(false) makes a notes-only meeting even while stopping, so the count rises to
    // listed + 2.
    EXPECT_EQ(model().meetingCount(), listed + 2);
    ASSERT_TRUE(waitWhileMoving([&] { return stopped; }));
    EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);
    // The stop still finishes the recorded meeting.
    EXPECT_TRUE(stored(id).ended);
    EXPECT_TRUE(library.meetings.unfinishedRecordings().isEmpty());
}

TEST_F(MeetingRecordingScenarioTest, AProcessEndedWhileARecordingIsPreparedLeavesItsMeetingClosed)
{
    settings.setAutoEnhance(false);
    settings.setLiveAnswersEnabled(false);
    endSeededMeetings();
    const struct {
        const char* how;
        bool quit; // else killed
    } endings[] = {{"killed", false}, {"quit or asked to end by a signal", true}};
    // True while `id` is among the recordings the store counts as unfinished.
    const auto unfinished = [this](const QString& id) {
        for (const Meeting& meeting : library.meetings.unfinishedRecordings()) {
            if (meeting.id == id)
                return true;
        }
        return false;
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        restartModel();
        model().reload();
        bool started = false;
        model().newMeeting(true, [&] { started = true; });
        ASSERT_EQ(recorder.state(), MeetingRecorder::State::Preparing);
        const QString id = session().meetingID();
        // The meeting counts as unfinished as soon as Record makes it, before the recorder starts.
        EXPECT_TRUE(unfinished(id)) << "being recorded from the moment Record made it";
        const QDateTime asked = stored(id).started;
        QList<QString> states;
        // Collects each state name from here on, to show that the quit path never reaches
        // Recording.
        QObject::connect(&recorder, &MeetingRecorder::stateChanged, &model(),
                         [&] { states.append(recorder.stateName()); });

        if (ending.quit) {
            // The process ends as soon as the quit is done: the meeting has
            // its end by then, and the preparation is not waited for.
            bool quitDone = false;
            model().finishBeforeQuit([&] { quitDone = true; });
            // The quit ends the meeting before it returns: quitDone and started are already true.
            EXPECT_TRUE(quitDone);
            EXPECT_TRUE(started);
            EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);
            const Meeting ended = stored(id);
            ASSERT_TRUE(ended.ended);
            EXPECT_GE(*ended.ended, asked);
            EXPECT_FALSE(unfinished(id));
            EXPECT_TRUE(library.meetings.meeting(id)) << "a quit keeps the meeting it ended";
            // What was being prepared ends by itself and never records.
            ASSERT_TRUE(waitUntil([] { return TaskPools::lengthy()->activeThreadCount() == 0; }));
            idle(50);
            EXPECT_EQ(states, QList<QString>{q("idle")});
        } else {
            // Nothing more is written: the next start, with a recorder of its
            // own, finds the meeting and closes it at its start.
            MeetingRecorder next(library.meetings);
            // A second recorder and model over the same store act as the next process.
            MeetingsModel nextModel(library.meetings, library.index, next, client, settings);
            nextModel.reload();
            bool closed = false;
            nextModel.closeUnfinished([&] { closed = true; });
            ASSERT_TRUE(waitWhileMoving([&] { return closed; }));
            const Meeting ended = stored(id);
            ASSERT_TRUE(ended.ended) << "closed at the next start";
            EXPECT_GE(*ended.ended, asked);
            // The end stamped at closing lies between the ask time and now.
            EXPECT_LE(*ended.ended, QDateTime::currentDateTimeUtc());
            EXPECT_FALSE(unfinished(id));
            EXPECT_EQ(nextModel.meetings()[nextModel.indexOf(id)], ended);
            // This run goes on unaware, as a killed one would not: let it end.
            ASSERT_TRUE(waitWhileMoving([&] { return started; }));
            bool stopped = false;
            recorder.stop([&] { stopped = true; });
            ASSERT_TRUE(waitWhileMoving([&] { return stopped; }));
        }
        // Removes the lambda, because `states` goes out of scope at the end of this round.
        QObject::disconnect(&recorder, &MeetingRecorder::stateChanged, &model(), nullptr);
    }
}

TEST_F(MeetingRecordingScenarioTest, QuittingOrLosingTheSoundServerFinishesTheMeetingBeingRecorded)
{
    const struct {
        const char* how;
        bool quit; // else the sound server dies
    } endings[] = {{"quit", true}, {"sound server killed", false}};
    settings.setAutoEnhance(false);
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        // ready() is asked each round, because the round before may have killed the server.
        PrivatePulseServer& server = PrivatePulseServer::ready();
        ASSERT_TRUE(server.error().isEmpty());
        bool started = false;
        model().newMeeting(true, [&] { started = true; });
        ASSERT_TRUE(waitWhileMoving([&] { return started; }));
        ASSERT_EQ(recorder.state(), MeetingRecorder::State::Recording) << recorder.warningText().toStdString();
        const QString id = session().meetingID();
        SinkPlayer them;
        them.play(QLatin1String(PrivatePulseServer::kCallSink),
                  SpeechAudio::spoken(q("The quarterly budget review moves to Thursday afternoon.")));
        ASSERT_TRUE(waitWhileMoving([&] { return them.finished(); }));
        ASSERT_TRUE(them.wait());
        // Waits for at least one stored segment, so the ending has a transcript to keep.
        ASSERT_TRUE(waitWhileMoving([&] { return !library.meetings.segments(id).isEmpty(); }));

        bool quitDone = false;
        if (ending.quit) {
            model().finishBeforeQuit([&] { quitDone = true; });
            ASSERT_TRUE(waitWhileMoving([&] { return quitDone; }));
        } else {
            // Killing the server ends capture, and the meeting must be finished without a stop
            // call.
            server.kill();
            ASSERT_TRUE(waitWhileMoving([&] { return stored(id).ended.has_value(); }));
        }
        EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);
        const Meeting finished = stored(id);
        ASSERT_TRUE(finished.ended);
        EXPECT_GE(*finished.ended, *recorder.startedAt());
        // The transcript is kept after either ending.
        EXPECT_FALSE(library.meetings.segments(id).isEmpty());
        EXPECT_EQ(model().meetings()[model().indexOf(id)], finished);
    }
}

TEST_F(MeetingRecordingScenarioTest, ALiveAnswerThatFailsToSaveIsSaidKeptAndSavedAtTheStop)
{
    settings.setAutoEnhance(false);
    model().reload();
    const QString id = recordNewMeeting();
    ASSERT_FALSE(id.isEmpty()) << recorder.warningText().toStdString();
    MeetingSession& open = session();

    // The disk fills up between the question's line and its answer.
    refuse("INSERT", "live_answers");
    replyWith(q(R"({"answerable":true,"answer":"It ends on 31 March 2027.","sources":[1]})"));
    // A final question line from the other side sends out the live-answer request.
    recorder.handle(TranscriptUpdate{Speaker::Them, q("When does the lease on the flat end?"), true, 1, 3});
    ASSERT_TRUE(waitWhileMoving([&] { return loopback.server.requestCount() == 1 && !open.isAnswering(); }));
    // The answer is shown in the session although the store holds none.
    ASSERT_EQ(open.answers().size(), 1) << "shown";
    EXPECT_TRUE(library.meetings.liveAnswers(id).isEmpty());
    // The warning gives the database's message in parentheses.
    EXPECT_TRUE(recorder.warningText().startsWith(q("A live answer couldn't be saved (")))
        << recorder.warningText().toStdString();
    EXPECT_TRUE(recorder.warningText().contains(q("disk is full")));

    refuseNoMore();
    bool stopped = false;
    model().stopRecording([&] { stopped = true; });
    ASSERT_TRUE(waitWhileMoving([&] { return stopped; }));
    // The stop stores the kept answer and clears the warning.
    EXPECT_FALSE(recorder.warning()) << recorder.warningText().toStdString();
    EXPECT_EQ(library.meetings.liveAnswers(id), open.answers()) << "stored at the stop";
    // Reopening reads the answers from the store.
    reopen(id);
    EXPECT_EQ(session().answers().size(), 1) << "and there when the meeting is opened again";
}

TEST_F(MeetingRecordingScenarioTest, NotesAQuitDidNotWaitForAreWrittenOnceAtTheNextStart)
{
    const struct {
        const char* how;
        bool whileWriting; // else while recording
    } quits[] = {{"quit while recording", false}, {"quit while its notes were being written", true}};
    writeNotesAfterRecording();
    for (const auto& quit : quits) {
        SCOPED_TRACE(quit.how);
        restartModel();
        model().reload();
        // The loopback server keeps counting across rounds, so this round's counts are measured
        // from here.
        const qsizetype asked = loopback.server.requestCount();
        const QString id = recordNewMeeting();
        ASSERT_FALSE(id.isEmpty()) << recorder.warningText().toStdString();
        recorder.handle(
            TranscriptUpdate{Speaker::Them, q("The quarterly budget review moves to Thursday."), true, 1, 3});
        ASSERT_EQ(library.meetings.segments(id).size(), 1);

        if (quit.whileWriting) {
            // Claude takes its time, and the app is quit meanwhile.
            replyWithNotes(notesJSON(q("Too late")), std::chrono::minutes(5));
            model().stopRecording();
            ASSERT_TRUE(waitWhileMoving([&] { return loopback.server.requestCount() == asked + 1; }));
        }
        bool quitDone = false;
        model().finishBeforeQuit([&] { quitDone = true; });
        ASSERT_TRUE(waitWhileMoving([&] { return quitDone; }));
        // Discards the model, so the delayed reply cannot land in it.
        dropModel();
        // The quit adds no request: 0 more when quit while recording, or only the delayed write-up
        // when quit while writing.
        EXPECT_EQ(loopback.server.requestCount(), asked + (quit.whileWriting ? 1 : 0))
            << "the quit waits for no reply";
        ASSERT_TRUE(stored(id).ended);
        EXPECT_FALSE(stored(id).enhanced);

        replyWithNotes(notesJSON(q("Budget review")));
        // The next start sends one write-up, for a total of asked + 1 or asked + 2.
        ASSERT_TRUE(closeAtNextStart());
        const qsizetype written = loopback.server.requestCount();
        EXPECT_EQ(written, asked + (quit.whileWriting ? 2 : 1));
        const Meeting meeting = stored(id);
        ASSERT_TRUE(meeting.enhanced);
        EXPECT_EQ(meeting.title, q("Budget review"));
        EXPECT_EQ(model().meetings()[model().indexOf(id)], meeting);

        // Written once: later starts leave it be.
        ASSERT_TRUE(closeAtNextStart());
        // A further start finds nothing owed and sends nothing.
        EXPECT_EQ(loopback.server.requestCount(), written);
    }
}

TEST_F(MeetingRecordingScenarioTest, ARecordingEndedBeforeItsFirstLineIsClosedAtItsStartAtTheNextStart)
{
    const struct {
        const char* how;
        bool fullDisk; // quit with the disk full, else killed
    } endings[] = {{"killed", false}, {"quit with a full disk", true}};
    settings.setAutoEnhance(false);
    endSeededMeetings();
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        restartModel();
        model().reload();
        // Notes taken without a recording: a meeting with no end, and rightly so.
        model().newMeeting(false);
        const QString notesOnly = session().meetingID();
        const QString id = recordNewMeeting();
        ASSERT_FALSE(id.isEmpty()) << recorder.warningText().toStdString();

        if (ending.fullDisk) {
            // Updates to meetings fail, so the quit cannot store the end and the session reports a
            // save error.
            refuse("UPDATE", "meetings");
            bool quitDone = false;
            model().finishBeforeQuit([&] { quitDone = true; });
            ASSERT_TRUE(waitWhileMoving([&] { return quitDone; }));
            EXPECT_FALSE(session().saveError().value_or(QString()).isEmpty());
            refuseNoMore();
        } else {
            // A killed process writes nothing more: here the recorder stops
            // behind the model's back, which finishes nothing.
            bool stopped = false;
            // Stopping the recorder directly writes no end, as with a killed process.
            recorder.stop([&] { stopped = true; });
            ASSERT_TRUE(waitWhileMoving([&] { return stopped; }));
        }
        ASSERT_FALSE(stored(id).ended);
        EXPECT_TRUE(library.meetings.segments(id).isEmpty());

        ASSERT_TRUE(closeAtNextStart());
        const Meeting closed = stored(id);
        ASSERT_TRUE(closed.ended) << "closed at the next start";
        // No line was recorded, so the next start closes the meeting at its start: zero length.
        EXPECT_EQ(*closed.ended, closed.started);
        EXPECT_EQ(model().meetings()[model().indexOf(id)], closed);
        EXPECT_FALSE(stored(notesOnly).ended) << "a meeting never recorded is left as it is";
    }
}

TEST_F(MeetingRecordingScenarioTest, NotesClaudeFailsToWriteAtTheNextStartStayOwedAreSaidAndWrittenLater)
{
    const QString id = recordAMeetingThatOwesItsNotes();
    ASSERT_FALSE(id.isEmpty()) << recorder.warningText().toStdString();
    dropModel();
    // True while `id` is among the store's owed write-ups.
    const auto owed = [this, &id] {
        for (const Meeting& meeting : library.meetings.owedWriteUps()) {
            if (meeting.id == id)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(owed());

    // Claude fails at the next start: with nothing scripted, the stand-in answers 500.
    const qsizetype asked = loopback.server.requestCount();
    // Requests with no scripted reply get status 500, so this write-up fails.
    ASSERT_TRUE(closeAtNextStart());
    EXPECT_GT(loopback.server.requestCount(), asked);
    EXPECT_FALSE(stored(id).enhanced);
    EXPECT_TRUE(owed()) << "a failed write-up leaves the notes owed";
    const std::optional<MeetingStore::WriteUpFailure> failure = library.meetings.writeUpFailure(id);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->description.startsWith(q("Claude error 500"))) << failure->description.toStdString();
    // The failure is stored with its description and a count of 1.
    EXPECT_EQ(failure->failures, 1);

    // The meeting says so when it is opened later, and when they are tried again.
    reopen(id);
    EXPECT_EQ(session().enhanceErrorText(), failure->description);
    EXPECT_EQ(session().tab(), MeetingSession::Tab::Notes) << "where the failure is said";
    ASSERT_TRUE(session().writeUpRetry());
    // The retry comes 3600 s after the failure.
    EXPECT_EQ(*session().writeUpRetry(), failure->failedAt.addSecs(3600));

    // A start soon after leaves them be.
    const qsizetype failed = loopback.server.requestCount();
    ASSERT_TRUE(closeAtNextStart());
    // A start within that hour sends no request.
    EXPECT_EQ(loopback.server.requestCount(), failed);
    EXPECT_TRUE(owed());

    // The first start once the wait is over writes them.
    library.index.db().run(
        q("UPDATE meetings SET write_up_failed_at = write_up_failed_at - 3600 WHERE id = ?"),
        {SQLValue::text(id)});
    replyWithNotes(notesJSON(q("Budget review")));
    ASSERT_TRUE(closeAtNextStart());
    EXPECT_EQ(loopback.server.requestCount(), failed + 1);
    const Meeting written = stored(id);
    ASSERT_TRUE(written.enhanced);
    EXPECT_EQ(written.title, q("Budget review"));
    EXPECT_FALSE(owed());
    EXPECT_FALSE(library.meetings.writeUpFailure(id));
    reopen(id);
    // A successful write-up clears both the error and the retry time.
    EXPECT_FALSE(session().enhanceError());
    EXPECT_FALSE(session().writeUpRetry());
}

TEST_F(MeetingRecordingScenarioTest, RecordingAgainContinuesTheMeetingAndAStartGivenUpLeavesItAsItWas)
{
    enum class Ending { Quit, Killed, Stopped };
    const struct {
        const char* how;
        bool recordedBefore; // an hour ago, 20 s with one line; else made 12 s ago and never recorded
        Ending ending;
        bool whilePreparing; // else while recording, after a new line
    } cases[] = {
        {"quit while preparing", true, Ending::Quit, true},
        {"killed while preparing", true, Ending::Killed, true},
        {"killed while recording", true, Ending::Killed, false},
        {"stopped", true, Ending::Stopped, false},
        {"a new meeting killed while preparing", false, Ending::Killed, true},
    };
    writeNotesAfterRecording();
    // Length in seconds of the earlier recording; lines of a new recording are timed after it.
    const double before = 20;
    const auto listed = [](const QList<Meeting>& meetings, const QString& id) {
        return std::any_of(meetings.cbegin(), meetings.cend(), [&](const Meeting& m) { return m.id == id; });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        restartModel();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Started an hour ago, so a duration under 600 s shows that the end follows recorded time,
        // not the clock.
        Meeting meeting = Meeting::create(c.recordedBefore ? now.addSecs(-3600) : now.addSecs(-12), q("en_US"));
        library.meetings.insert(meeting);
        if (c.recordedBefore) {
            meeting.ended = meeting.started.addSecs(qint64(before));
            meeting.enhanced = EnhancedNotes{q("Written before"), {}, {}, {}, {}};
            library.meetings.update(meeting);
            // The earlier recording's one line, at 1–3 s.
            library.meetings.insertSegment({0, meeting.id, Speaker::Them, 1, 3, q("Welcome to the review.")});
        }
        model().reload();
        model().setSelectedIDText(meeting.id);
        const qsizetype asked = loopback.server.requestCount();

        bool started = false;
        model().startRecording([&] { started = true; });
        ASSERT_EQ(recorder.state(), MeetingRecorder::State::Preparing);
        if (!c.whilePreparing) {
            ASSERT_TRUE(waitWhileMoving([&] { return started; }));
            ASSERT_EQ(recorder.state(), MeetingRecorder::State::Recording) << recorder.warningText().toStdString();
            EXPECT_EQ(session().started(), meeting.started) << "its start stays where its time line began";
            // A line at 0.1–0.5 s of the new recording is stored at 20.1–20.5 s on the meeting's
            // time line.
            recorder.handle(TranscriptUpdate{Speaker::Them, q("The budget moves to Thursday."), true, 0.1, 0.5});
            const QList<TranscriptSegment> lines = library.meetings.segments(meeting.id);
            ASSERT_EQ(lines.size(), 2);
            EXPECT_DOUBLE_EQ(lines.last().start, before + 0.1) << "after the first recording's lines";
            EXPECT_DOUBLE_EQ(lines.last().end, before + 0.5);
        }
        if (!c.whilePreparing)
            replyWithNotes(notesJSON(q("Budget moves")));
        switch (c.ending) {
        case Ending::Quit: {
            bool quitDone = false;
            model().finishBeforeQuit([&] { quitDone = true; });
            ASSERT_TRUE(waitWhileMoving([&] { return quitDone; }));
            break;
        }
        case Ending::Killed:
            // Nothing more is written: the recorder ends behind the model's back.
            if (c.whilePreparing) {
                // Abandons the preparation without writing anything.
                recorder.cancelStart();
            } else {
                bool stopped = false;
                recorder.stop([&] { stopped = true; });
                ASSERT_TRUE(waitWhileMoving([&] { return stopped; }));
            }
            // The end is unchanged: the earlier end for a recorded meeting, none for a new one.
            EXPECT_EQ(stored(meeting.id).ended, meeting.ended);
            EXPECT_TRUE(listed(library.meetings.unfinishedRecordings(), meeting.id)) << "left to the next start";
            ASSERT_TRUE(closeAtNextStart());
            break;
        case Ending::Stopped: {
            bool stopped = false;
            model().stopRecording([&] { stopped = true; });
            ASSERT_TRUE(waitWhileMoving([&] { return stopped; }));
            ASSERT_TRUE(waitWhileMoving([&] { return !session().enhancing(); }));
            break;
        }
        }
        // Waits until the background work has ended, so no late write can change what is checked.
        ASSERT_TRUE(waitUntil([] { return TaskPools::lengthy()->activeThreadCount() == 0; }));
        EXPECT_FALSE(listed(library.meetings.unfinishedRecordings(), meeting.id));
        const Meeting after = stored(meeting.id);
        ASSERT_TRUE(after.ended);
        EXPECT_EQ(after.started, meeting.started);
        const double duration = after.started.msecsTo(*after.ended) / 1000.0;
        if (c.whilePreparing) {
            // Nothing was recorded, so the end stays where it was, or a never-recorded meeting is
            // closed at its start. Its notes stay as before and no write-up is requested.
            EXPECT_EQ(after.ended, c.recordedBefore ? meeting.ended : std::optional(meeting.started))
                << "nothing new was recorded";
            EXPECT_FALSE(listed(library.meetings.owedWriteUps(), meeting.id));
            ASSERT_TRUE(closeAtNextStart());
            EXPECT_EQ(loopback.server.requestCount(), asked) << "no notes are owed";
            EXPECT_EQ(stored(meeting.id).enhanced, meeting.enhanced);
        } else {
            // The recorded time, not the hour since the first recording.
            EXPECT_GE(duration, before + 0.5);
            EXPECT_LT(duration, 600);
            if (c.ending == Ending::Killed) {
                // A killed run is closed at its last line, 20.5 s, within 2 ms.
                EXPECT_NEAR(duration, before + 0.5, 0.002) << "closed at its last line";
            }
            EXPECT_EQ(loopback.server.requestCount(), asked + 1) << "the new lines are written up";
            EXPECT_EQ(after.title, q("Budget moves"));
        }
    }
}

TEST_F(MeetingRecordingScenarioTest, RecordPressedWithinASecondOfAStopRecordsNothing)
{
    enum class Press { RecordButton, NewRecording };
    const struct {
        const char* how;
        Press press;
        double afterStop; // seconds on the monotonic clock
        bool records;
    } presses[] = {
        {"the meeting's Record under a double click on Stop", Press::RecordButton, 0.3, false},
        {"the shortcut, the menu, the list's button or Home's card pressed again", Press::NewRecording, 0.03,
         false},
        {"Home's card a little later", Press::NewRecording, 0.18, false},
        {"the meeting's Record just short of a second later", Press::RecordButton, 0.95, false},
        {"the meeting's Record a second later", Press::RecordButton, 1.0, true},
    };
    settings.setAutoEnhance(false);
    settings.setLiveAnswersEnabled(false);
    endSeededMeetings();
    model().reload();
    const QString id = recordNewMeeting();
    ASSERT_FALSE(id.isEmpty()) << recorder.warningText().toStdString();
    // Each press sets frozenNow to a fixed offset after this instant, so the recorder sees exactly
    // that gap since Stop.
    const MeetingRecorder::Clock::time_point stopPressed = MeetingRecorder::Clock::now();
    frozenNow = stopPressed;
    bool stopped = false;
    model().stopRecording([&] { stopped = true; });
    ASSERT_TRUE(waitWhileMoving([&] { return stopped; }));
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Idle);
    const int listed = model().meetingCount();
    const Meeting finished = stored(id);

    for (const auto& press : presses) {
        SCOPED_TRACE(press.how);
        // Converts, for example, 0.95 s into the clock's duration. Below 1.0 s the press is
        // ignored; at exactly 1.0 it records.
        frozenNow = stopPressed + std::chrono::duration_cast<MeetingRecorder::Clock::duration>(
                                      std::chrono::duration<double>(press.afterStop));
        if (press.press == Press::RecordButton)
            model().startRecording();
        else
            model().newMeeting(true);
        // An ignored press makes no meeting, keeps the selection and leaves the stored meeting
        // unchanged.
        if (!press.records) {
            EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);
            EXPECT_EQ(model().meetingCount(), listed) << "no meeting is made for it";
            EXPECT_EQ(model().selectedIDText(), id);
            EXPECT_EQ(stored(id), finished);
            continue;
        }
        EXPECT_EQ(recorder.state(), MeetingRecorder::State::Preparing);
        // The Record button continues the same meeting, and the quit then ends it.
        EXPECT_EQ(recorder.meetingID(), id);
        bool quitDone = false;
        model().finishBeforeQuit([&] { quitDone = true; });
        ASSERT_TRUE(waitWhileMoving([&] { return quitDone; }));
    }
}

TEST_F(MeetingRecordingScenarioTest, AWriteUpThatFailsTurnsTheOpenMeetingToItsNotesWhereTheFailureIsSaid)
{
    const QString id = recordAMeetingThatOwesItsNotes();
    ASSERT_FALSE(id.isEmpty()) << recorder.warningText().toStdString();

    // The next start opens the newest meeting, this one, on its transcript;
    // its owed notes then fail (with nothing scripted, the stand-in answers 500).
    restartModel();
    model().reload();
    ASSERT_EQ(model().selectedIDText(), id);
    MeetingSession& open = session();
    ASSERT_EQ(open.tab(), MeetingSession::Tab::Transcript);
    bool closed = false;
    model().closeUnfinished([&] { closed = true; });
    ASSERT_TRUE(waitWhileMoving([&] { return closed; }));
    // The open session is the same object, so the failure turned it to its notes tab in place.
    ASSERT_EQ(model().session().get(), &open);
    EXPECT_TRUE(open.enhanceErrorText().startsWith(q("Claude error 500"))) << open.enhanceErrorText().toStdString();
    EXPECT_TRUE(open.writeUpRetry());
    EXPECT_EQ(open.tab(), MeetingSession::Tab::Notes) << "the failure is said where the meeting is seen";
}
