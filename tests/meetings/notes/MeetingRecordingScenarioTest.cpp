#include "MeetingsModelFixture.h"

#include "support/PrivatePulseServer.h"
#include "support/SpeechAudio.h"

namespace {
// A meeting recorded for real: the private sound server's call sink is the
// other side of the call, espeak-ng its voice.
class MeetingRecordingScenarioTest : public MeetingsModelTest {
protected:
    void SetUp() override
    {
        PrivatePulseServer& server = PrivatePulseServer::ready();
        ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
        for (auto signal : {&MeetingRecorder::stateChanged, &MeetingRecorder::systemLevelChanged,
                            &MeetingRecorder::volatileTextChanged})
            QObject::connect(&recorder, signal, [this] { ++progress; });
    }

    // Waits while the recording, the transcript or the fake service still moves.
    bool waitWhileMoving(const std::function<bool()>& done)
    {
        return waitUntil(done, [this] {
            return progress + loopback.server.requestCount() +
                   (model().session() ? model().session()->segmentCount() : 0);
        });
    }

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
    model().reload();
    replyWith(q(R"({"answerable":true,"answer":"Rain in the morning, dry from noon.","sources":[1]})"));
    replyWithNotes(notesJSON(q("Flat lease check")));

    bool started = false;
    model().newMeeting(true, [&] { started = true; });
    ASSERT_TRUE(waitWhileMoving([&] { return started; }));
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Recording) << recorder.warningText().toStdString();
    MeetingSession& open = session();
    const QString id = open.meetingID();
    EXPECT_TRUE(open.isRecording());
    EXPECT_EQ(open.tab(), MeetingSession::Tab::Transcript);
    EXPECT_EQ(open.started(), recorder.startedAt().value());
    EXPECT_EQ(stored(id).started, recorder.startedAt().value());

    model().deleteMeeting(id);
    EXPECT_TRUE(library.meetings.meeting(id)) << "the meeting being recorded cannot be deleted";

    // The question comes after a greeting, in one breath: the recogniser
    // writes it as one line without marks, the greeting in front.
    SinkPlayer them;
    them.play(QLatin1String(PrivatePulseServer::kCallSink),
              SpeechAudio::spoken(q("Thanks for joining. So what is the weather going to be like tomorrow?")));
    ASSERT_TRUE(waitWhileMoving([&] { return them.finished(); }));
    ASSERT_TRUE(them.wait());
    ASSERT_TRUE(waitWhileMoving([&] { return loopback.server.requestCount() > 0; }))
        << "heard: " << TranscriptSegment::transcriptText(open.segments()).toStdString();
    ASSERT_TRUE(waitWhileMoving([&] { return !open.isAnswering(); }));

    ASSERT_EQ(open.answers().size(), 1) << TranscriptSegment::transcriptText(open.segments()).toStdString();
    const LiveAnswer answer = open.answers().first();
    EXPECT_EQ(answer.answer, q("Rain in the morning, dry from noon."));
    ASSERT_EQ(answer.citations.size(), 1);
    EXPECT_EQ(answer.citations.first().ownerID, QString::number(forecast.id));
    EXPECT_EQ(library.meetings.liveAnswers(id), open.answers());
    EXPECT_EQ(open.segments().first().speaker, Speaker::Them);

    bool stopped = false;
    model().stopRecording([&] { stopped = true; });
    ASSERT_TRUE(waitWhileMoving([&] { return stopped; }));
    EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);
    EXPECT_FALSE(open.isRecording());
    EXPECT_EQ(loopback.server.requestCount(), 2);

    const Meeting finished = stored(id);
    ASSERT_TRUE(finished.ended);
    EXPECT_GE(*finished.ended, *recorder.startedAt());
    EXPECT_EQ(finished.title, q("Flat lease check"));
    ASSERT_TRUE(finished.enhanced);
    EXPECT_EQ(model().meetings()[model().indexOf(id)], finished);
    EXPECT_EQ(open.tab(), MeetingSession::Tab::Notes);

    // The transcript and the notes are found the way live answers and Ask find passages.
    const LibraryRetriever retriever = library.retriever();
    const QString heard = open.segments().first().text;
    bool transcriptFound = false;
    for (const RetrievedPassage& passage : retriever.retrieve(heard, {Citation::Kind::Transcript}, std::nullopt, 8))
        transcriptFound = transcriptFound || passage.citation.ownerID == id;
    EXPECT_TRUE(transcriptFound) << heard.toStdString();
    const QList<RetrievedPassage> notes = retriever.retrieve(q("deck"), {Citation::Kind::Note}, std::nullopt, 8);
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.first().citation.ownerID, id);
    EXPECT_EQ(notes.first().citation.title, q("Flat lease check"));

    model().deleteMeeting(id);
    EXPECT_FALSE(library.meetings.meeting(id)) << "once stopped it can be deleted";
}

TEST_F(MeetingRecordingScenarioTest, WithoutASoundServerTheNewMeetingStaysWithNoTranscript)
{
    model().reload();
    ScopedEnvironment nowhere("PULSE_SERVER", QByteArray("unix:") + library.dir.file(q("no-server")).toUtf8());
    bool started = false;
    model().newMeeting(true, [&] { started = true; });
    ASSERT_TRUE(waitWhileMoving([&] { return started; }));
    EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);
    EXPECT_FALSE(recorder.warningText().isEmpty());
    const QString id = session().meetingID();
    EXPECT_EQ(model().meetings().first().id, id);
    EXPECT_TRUE(library.meetings.segments(id).isEmpty());
    EXPECT_EQ(session().tab(), MeetingSession::Tab::Transcript);
    EXPECT_FALSE(session().isRecording());

    bool stopped = false;
    model().stopRecording([&] { stopped = true; });
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(stored(id).ended) << "a stop while nothing records finishes nothing";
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
        ASSERT_TRUE(waitWhileMoving([&] { return !library.meetings.segments(id).isEmpty(); }));

        bool quitDone = false;
        if (ending.quit) {
            model().finishBeforeQuit([&] { quitDone = true; });
            ASSERT_TRUE(waitWhileMoving([&] { return quitDone; }));
        } else {
            server.kill();
            ASSERT_TRUE(waitWhileMoving([&] { return stored(id).ended.has_value(); }));
        }
        EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);
        const Meeting finished = stored(id);
        ASSERT_TRUE(finished.ended);
        EXPECT_GE(*finished.ended, *recorder.startedAt());
        EXPECT_FALSE(library.meetings.segments(id).isEmpty());
        EXPECT_EQ(model().meetings()[model().indexOf(id)], finished);
    }
}
