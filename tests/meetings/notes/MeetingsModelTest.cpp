#include "MeetingsModelFixture.h"

#include "index/FTSQuery.h"
#include "index/IndexStore.h"

#include <QSignalSpy>
#include <QUuid>

#include <sqlite3.h>

TEST_F(MeetingsModelTest, ListsTheNewest500AndOpensTheNewestDeletingItOpensTheNextNewest)
{
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    library.index.db().transaction([&] {
        for (int i = 0; i < 600; ++i)
            addMeeting(q("bulk-%1").arg(i, 3, 10, QLatin1Char('0')), q("Meeting %1").arg(i), base.addSecs(i));
    });
    QSignalSpy changed(&model(), &MeetingsModel::meetingsChanged);
    model().reload();

    ASSERT_EQ(model().meetingCount(), 500);
    EXPECT_EQ(model().meetings().first().id, q("bulk-599"));
    EXPECT_EQ(model().meetings().last().id, q("bulk-100"));
    EXPECT_EQ(model().selectedIDText(), q("bulk-599"));
    ASSERT_TRUE(model().session());
    EXPECT_EQ(session().title(), q("Meeting 599"));
    EXPECT_EQ(changed.count(), 1);

    model().reload();
    EXPECT_EQ(changed.count(), 1) << "the same list is not announced again";

    model().deleteMeeting(q("bulk-599"));
    EXPECT_FALSE(library.meetings.meeting(q("bulk-599")));
    EXPECT_EQ(model().selectedIDText(), q("bulk-598"));
    EXPECT_EQ(session().meetingID(), q("bulk-598"));
    EXPECT_EQ(model().meetings().first().id, q("bulk-598"));
}

TEST_F(MeetingsModelTest, SelectionSavesTheOpenMeetingAndReadsTheNextFromTheDatabase)
{
    model().reload();
    ASSERT_EQ(model().selectedIDText(), library.kestrelSync.id);
    MeetingSession* first = model().session().get();
    QSignalSpy saves(first, &MeetingSession::saved);
    QSignalSpy sessions(&model(), &MeetingsModel::sessionChanged);
    QSignalSpy replaced(&model(), &MeetingsModel::meetingReplaced);

    // The same meeting again: no save, no new session.
    first->setTitle(q("Kestrel launch sync, week 2"));
    model().setSelectedIDText(library.kestrelSync.id);
    EXPECT_EQ(model().session().get(), first);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(sessions.count(), 0);
    EXPECT_TRUE(first->isSaveScheduled());

    // The vendor call changed in the store behind the list's back: the
    // session shows the row, not the listed copy.
    Meeting vendor = stored(library.vendorCall.id);
    vendor.userNotes = q("changed since the list was read");
    library.meetings.update(vendor);

    model().setSelectedIDText(library.vendorCall.id);
    EXPECT_EQ(saves.count(), 1) << "the previous meeting is saved before it closes";
    EXPECT_EQ(stored(library.kestrelSync.id).title, q("Kestrel launch sync, week 2"));
    EXPECT_EQ(model().meetings()[model().indexOf(library.kestrelSync.id)].title, q("Kestrel launch sync, week 2"));
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.first().first().toInt(), model().indexOf(library.kestrelSync.id));
    EXPECT_EQ(sessions.count(), 1);
    EXPECT_EQ(session().userNotes(), q("changed since the list was read"));
    EXPECT_NE(model().meetings()[model().indexOf(library.vendorCall.id)].userNotes, session().userNotes());

    // A meeting that is not in the database opens nothing.
    model().setSelectedIDText(q("no-such-meeting"));
    EXPECT_FALSE(model().session());
    model().setSelectedID(std::nullopt);
    EXPECT_FALSE(model().session());
    EXPECT_EQ(sessions.count(), 2);
}

TEST_F(MeetingsModelTest, ANewMeetingIsStoredListedSelectedAndOpenedOnItsNotes)
{
    model().reload();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    bool done = false;
    model().newMeeting(false, [&] { done = true; });
    EXPECT_TRUE(done);

    const Meeting meeting = model().meetings().first();
    EXPECT_FALSE(QUuid::fromString(meeting.id).isNull());
    EXPECT_EQ(model().selectedIDText(), meeting.id);
    EXPECT_EQ(stored(meeting.id), meeting);
    EXPECT_TRUE(meeting.title.isEmpty());
    EXPECT_GE(meeting.started, before);
    EXPECT_FALSE(meeting.ended);
    EXPECT_EQ(meeting.locale, q("en_US"));
    EXPECT_EQ(session().tab(), MeetingSession::Tab::Notes);
    EXPECT_FALSE(session().isRecording());
}

TEST_F(MeetingsModelTest, AReadOnlyDatabaseAbandonsNewMeetingsAndShowsFailedSavesWithoutLosingEdits)
{
    model().reload();
    const int listed = model().meetingCount();
    const QString selected = model().selectedIDText();
    library.index.db().exec(q("PRAGMA query_only = ON"));

    model().newMeeting(true);
    EXPECT_EQ(model().meetingCount(), listed);
    EXPECT_EQ(model().selectedIDText(), selected);
    EXPECT_EQ(recorder.state(), MeetingRecorder::State::Idle);

    session().setUserNotes(q("budget 40k approved; ask Birch for the survey date"));
    QSignalSpy errors(&session(), &MeetingSession::saveErrorChanged);
    session().saveNow();
    ASSERT_TRUE(session().saveError());
    EXPECT_TRUE(session().saveErrorText().startsWith(q("Couldn't save this meeting: "))) << session().saveErrorText().toStdString();
    EXPECT_EQ(session().userNotes(), q("budget 40k approved; ask Birch for the survey date"));

    library.index.db().exec(q("PRAGMA query_only = OFF"));
    session().saveNow();
    EXPECT_FALSE(session().saveError());
    EXPECT_EQ(errors.count(), 2);
    EXPECT_EQ(stored(selected).userNotes, q("budget 40k approved; ask Birch for the survey date"));
}

TEST_F(MeetingsModelTest, FailedCreatesOpensAndDeletesAreShownUntilOneSucceeds)
{
    Meeting long_ = addMeeting(q("long"), q("Long notes"), QDateTime::currentDateTimeUtc().addDays(-3));
    long_.userNotes = QString(200, QLatin1Char('n'));
    library.meetings.update(long_);
    model().reload();
    model().setSelectedIDText(library.kestrelSync.id);
    ASSERT_TRUE(model().error().isEmpty());
    const int listed = model().meetingCount();

    // A row longer than the connection returns cannot be read.
    const int length = library.index.db().setLimit(SQLITE_LIMIT_LENGTH, 100);
    model().setSelectedIDText(long_.id);
    EXPECT_FALSE(model().session());
    EXPECT_TRUE(model().error().startsWith(q("Couldn't open this meeting: "))) << model().error().toStdString();
    library.index.db().setLimit(SQLITE_LIMIT_LENGTH, length);
    model().setSelectedIDText(library.kestrelSync.id);
    EXPECT_TRUE(model().error().isEmpty());

    library.index.db().exec(q("PRAGMA query_only = ON"));
    model().newMeeting(false);
    EXPECT_EQ(model().meetingCount(), listed);
    EXPECT_TRUE(model().error().startsWith(q("Couldn't create a meeting: "))) << model().error().toStdString();
    model().deleteMeeting(long_.id);
    EXPECT_EQ(model().meetingCount(), listed);
    EXPECT_NE(model().indexOf(long_.id), -1);
    EXPECT_TRUE(model().error().startsWith(q("Couldn't delete this meeting: "))) << model().error().toStdString();

    library.index.db().exec(q("PRAGMA query_only = OFF"));
    model().deleteMeeting(long_.id);
    EXPECT_EQ(model().indexOf(long_.id), -1);
    EXPECT_TRUE(model().error().isEmpty());
}

TEST_F(MeetingsModelTest, LinesReachTheOpenMeetingOnlyAndOtherMeetingsShowThemWhenOpened)
{
    settings.setLiveAnswersEnabled(false);
    model().reload();
    ASSERT_EQ(session().meetingID(), library.kestrelSync.id);
    const qsizetype before = session().segments().size();
    QSignalSpy appended(&session(), &MeetingSession::segmentInserted);

    TranscriptSegment mine{0, library.kestrelSync.id, Speaker::Me, 10, 12, q("The deck goes out on Friday.")};
    mine.id = library.meetings.insertSegment(mine);
    emit recorder.segmentStored(mine);
    TranscriptSegment other{0, library.vendorCall.id, Speaker::Them, 3, 5, q("Birch can start in July.")};
    other.id = library.meetings.insertSegment(other);
    emit recorder.segmentStored(other);

    ASSERT_EQ(session().segments().size(), before + 1);
    EXPECT_EQ(session().segments().last(), mine);
    EXPECT_EQ(appended.count(), 1);
    EXPECT_EQ(appended.first().first().toInt(), int(before));

    model().setSelectedIDText(library.vendorCall.id);
    EXPECT_TRUE(session().segments().contains(other));
    EXPECT_EQ(session().tab(), MeetingSession::Tab::Transcript) << "a transcript without notes opens on it";
}

TEST_F(MeetingsModelTest, AMeetingLeftRecordingIsClosedAtItsLastLineAndWrittenUpAtTheNextStart)
{
    settings.setLiveAnswersEnabled(false);
    settings.setAutoEnhance(true);
    // The seeded meetings count as stopped long ago.
    for (Meeting seeded : library.meetings.unfinishedRecordings()) {
        seeded.ended = seeded.started;
        library.meetings.update(seeded);
    }
    const QDateTime started = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Killed while recording: lines stored, no end.
    const Meeting killed = addMeeting(q("killed"), QString(), started);
    for (const double at : {4.0, 61.5, 30.0})
        library.meetings.insertSegment({0, killed.id, Speaker::Them, at, at + 2.5, q("the lease ends in june")});
    // Notes taken without recording, and a meeting that was stopped: left as they are.
    const Meeting notesOnly = addMeeting(q("notes-only"), q("Notes"), started.addDays(-1));
    Meeting stopped = addMeeting(q("stopped"), q("Stopped"), started.addDays(-2));
    library.meetings.insertSegment({0, stopped.id, Speaker::Me, 1, 2, q("hello there")});
    stopped.ended = started.addDays(-2).addSecs(60);
    library.meetings.update(stopped);
    replyWithNotes(notesJSON(q("Lease check")));
    model().reload();

    bool done = false;
    model().closeUnfinished([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    const Meeting closed = stored(killed.id);
    ASSERT_TRUE(closed.ended);
    EXPECT_EQ(*closed.ended, started.addMSecs(64'000));
    ASSERT_TRUE(closed.enhanced) << "written up as a stopped meeting is";
    EXPECT_EQ(closed.title, q("Lease check"));
    EXPECT_FALSE(
        library.index.fullText()
            .searchPassages(*FTSQuery::allTerms({q("lease")}, false), {q("transcript")}, std::nullopt, 10)
            .isEmpty())
        << "its transcript is searchable";
    EXPECT_EQ(stored(notesOnly.id), notesOnly);
    EXPECT_EQ(stored(stopped.id).ended, stopped.ended);
    EXPECT_EQ(loopback.server.requestCount(), 1);

    // Once closed, a later start finds nothing more to do.
    done = false;
    model().closeUnfinished([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(loopback.server.requestCount(), 1);
}

TEST_F(MeetingsModelTest, LinesAreListedByStartThenSideLiveAndReopenedAlike)
{
    settings.setLiveAnswersEnabled(false);
    const Meeting meeting = addMeeting(q("order"), q("Order"), QDateTime::currentDateTimeUtc().addDays(1));
    model().reload();
    model().setSelectedIDText(meeting.id);
    ASSERT_EQ(session().meetingID(), meeting.id);

    // As they reach the session: a microphone line is held for the echo test
    // and arrives after the call's next line; two lines start together.
    const struct {
        Speaker speaker;
        double start;
        const char* text;
    } arrivals[] = {
        {Speaker::Them, 3, "The launch moved to March."},
        {Speaker::Me, 2, "I sent the deck."},
        {Speaker::Them, 2, "Birch joined late."},
        {Speaker::Me, 5, "Good, thanks."},
        {Speaker::Me, 2, "And the budget."},
    };
    QSignalSpy inserted(&session(), &MeetingSession::segmentInserted);
    for (const auto& arrival : arrivals) {
        TranscriptSegment line{0, meeting.id, arrival.speaker, arrival.start, arrival.start + 1, q(arrival.text)};
        line.id = library.meetings.insertSegment(line);
        emit recorder.segmentStored(line);
    }
    const auto texts = [](const QList<TranscriptSegment>& lines) {
        QStringList texts;
        for (const TranscriptSegment& line : lines)
            texts.append(line.text);
        return texts;
    };
    const QStringList expected{q("I sent the deck."), q("And the budget."), q("Birch joined late."),
                               q("The launch moved to March."), q("Good, thanks.")};
    EXPECT_EQ(texts(session().segments()), expected) << "live";
    EXPECT_EQ(inserted.count(), 5);
    EXPECT_EQ(inserted.at(1).first().toInt(), 0) << "the late line went in before the call's";
    EXPECT_EQ(texts(library.meetings.segments(meeting.id)), expected) << "stored";

    const QList<TranscriptSegment> live = session().segments();
    model().setSelectedID(std::nullopt);
    model().setSelectedIDText(meeting.id);
    EXPECT_EQ(session().segments(), live) << "reopened";
}

TEST_F(MeetingsModelTest, NotesWrittenForAnInterruptedRecordingSurviveOpeningAndLeavingItMeanwhile)
{
    // The recorded meeting has notes to write from; another meeting is open.
    const Meeting recorded = addMeeting(q("recorded"), QString(), QDateTime::currentDateTimeUtc().addSecs(-600));
    library.meetings.insertSegment({0, recorded.id, Speaker::Them, 1, 4, q("The launch moves to May.")});
    model().reload();
    model().setSelectedIDText(library.kestrelSync.id);
    replyWithNotes(notesJSON(q("Launch date review")), std::chrono::milliseconds(1500));

    // The recording ends by itself: the meeting is finished without being opened.
    emit recorder.recordingInterrupted(recorded.id);
    EXPECT_EQ(model().selectedIDText(), library.kestrelSync.id);
    EXPECT_TRUE(stored(recorded.id).ended) << "the end time is written at once";
    ASSERT_TRUE(loopback.server.waitForRequests(1));

    // While Claude writes, the user opens the recorded meeting, types, and leaves it.
    model().setSelectedIDText(recorded.id);
    session().setUserNotes(q("ask about the budget"));
    model().setSelectedIDText(library.kestrelSync.id);
    EXPECT_EQ(stored(recorded.id).userNotes, q("ask about the budget"));

    ASSERT_TRUE(waitFor([&] { return stored(recorded.id).enhanced.has_value(); }));
    idle(50);
    Meeting written = stored(recorded.id);
    EXPECT_EQ(written.title, q("Launch date review"));
    EXPECT_EQ(written.userNotes, q("ask about the budget")) << "the notes typed meanwhile stay";
    EXPECT_TRUE(written.enhancedAt);

    // Open and leave it again: the written notes stay too.
    model().setSelectedIDText(recorded.id);
    EXPECT_TRUE(session().hasEnhancedNotes());
    EXPECT_EQ(session().tab(), MeetingSession::Tab::Notes);
    model().setSelectedIDText(library.kestrelSync.id);
    written = stored(recorded.id);
    EXPECT_TRUE(written.enhanced);
    EXPECT_EQ(written.userNotes, q("ask about the budget"));
    EXPECT_EQ(session().meetingID(), library.kestrelSync.id) << "the selection never moved";
}

TEST_F(MeetingsModelTest, NotesWrittenWhileTheRecordedMeetingIsOpenReachThatSession)
{
    const Meeting recorded = addMeeting(q("recorded"), q("Weekly sync"), QDateTime::currentDateTimeUtc());
    library.meetings.insertSegment({0, recorded.id, Speaker::Them, 1, 4, q("The launch moves to May.")});
    model().reload();
    model().setSelectedIDText(library.kestrelSync.id);
    replyWithNotes(notesJSON(q("Launch date review")), std::chrono::milliseconds(1500));
    emit recorder.recordingInterrupted(recorded.id);
    ASSERT_TRUE(loopback.server.waitForRequests(1));

    model().setSelectedIDText(recorded.id);
    MeetingSession* open = model().session().get();
    open->setUserNotes(q("still typing"));
    ASSERT_TRUE(waitFor([&] { return open->hasEnhancedNotes(); }));
    open->saveNow();
    EXPECT_EQ(open->title(), q("Weekly sync")) << "a titled meeting keeps its title";
    EXPECT_EQ(open->userNotes(), q("still typing"));
    EXPECT_EQ(open->tab(), MeetingSession::Tab::Notes);
    const Meeting written = stored(recorded.id);
    EXPECT_TRUE(written.enhanced);
    EXPECT_EQ(written.userNotes, q("still typing"));
}

TEST_F(MeetingsModelTest, AFailedWriteUpOfARecordedMeetingIsShownWhereThatMeetingIsOpen)
{
    const Meeting recorded = addMeeting(q("recorded"), q("Weekly sync"), QDateTime::currentDateTimeUtc());
    library.meetings.insertSegment({0, recorded.id, Speaker::Them, 1, 4, q("The launch moves to May.")});
    model().reload();
    model().setSelectedIDText(library.kestrelSync.id);
    FakeMessagesServer::Reply refused =
        FakeMessagesServer::Reply::error(401, "authentication_error", q("invalid x-api-key"));
    refused.delayHeaders = std::chrono::milliseconds(1500);
    loopback.server.enqueue(refused);
    emit recorder.recordingInterrupted(recorded.id);
    ASSERT_TRUE(loopback.server.waitForRequests(1));

    // The write-up runs in a session of its own; the user opens the meeting meanwhile.
    model().setSelectedIDText(recorded.id);
    MeetingSession* open = model().session().get();
    ASSERT_TRUE(waitFor([&] { return open->enhanceError().has_value(); }));
    EXPECT_EQ(open->enhanceErrorText(), q("Claude rejected the API key. Check it in Settings."));
    EXPECT_FALSE(stored(recorded.id).enhanced);
}

TEST_F(MeetingsModelTest, NotesOfAMeetingDeletedDuringTheWriteUpGoNowhere)
{
    const Meeting recorded = addMeeting(q("recorded"), QString(), QDateTime::currentDateTimeUtc());
    library.meetings.insertSegment({0, recorded.id, Speaker::Them, 1, 4, q("The zebrafish tank moves.")});
    model().reload();
    model().setSelectedIDText(library.kestrelSync.id);
    replyWithNotes(notesJSON(q("Zebrafish")), std::chrono::milliseconds(300));
    emit recorder.recordingInterrupted(recorded.id);
    ASSERT_TRUE(loopback.server.waitForRequests(1));
    model().deleteMeeting(recorded.id);
    EXPECT_EQ(model().indexOf(recorded.id), -1);
    // Nothing announces a write-up whose meeting is gone: give it the time of its reply.
    idle(1000);
    EXPECT_FALSE(library.meetings.meeting(recorded.id));
    const QSet<QString> owners{q("note"), q("transcript")};
    EXPECT_TRUE(
        library.index.fullText().searchPassages(q("\"zebrafish\""), owners, std::nullopt, 5).isEmpty())
        << "no passages of a deleted meeting";
}

TEST_F(MeetingsModelTest, OwedNotesThatKeepFailingAreTriedAFewTimesEachAfterALongerWaitThenLeftToTheUser)
{
    settings.setLiveAnswersEnabled(false);
    settings.setAutoEnhance(true);
    const Meeting recorded = addOwedWriteUp();
    const auto nextStart = [this] {
        restartModel();
        model().reload();
        bool done = false;
        model().closeUnfinished([&] { done = true; });
        return waitFor([&] { return done; });
    };
    // Every start comes after the wait the last failure asked for.
    const auto waitIsOver = [this] {
        library.index.db().exec(q("UPDATE meetings SET write_up_failed_at = write_up_failed_at - 3 * 86400"));
    };

    qint64 lastWait = 0;
    for (int64_t attempt = 1; attempt <= MeetingSession::writeUpAttempts; ++attempt) {
        SCOPED_TRACE(attempt);
        waitIsOver();
        const qsizetype asked = loopback.server.requestCount();
        ASSERT_TRUE(nextStart());
        EXPECT_GT(loopback.server.requestCount(), asked) << "tried at this start";
        const std::optional<MeetingStore::WriteUpFailure> failure =
            library.meetings.writeUpFailure(recorded.id);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->failures, attempt);
        const std::optional<QDateTime> retry =
            MeetingSession::writeUpRetryAt(failure->failures, failure->failedAt);
        if (attempt < MeetingSession::writeUpAttempts) {
            EXPECT_TRUE(failure->owed);
            ASSERT_TRUE(retry);
            const qint64 wait = failure->failedAt.secsTo(*retry);
            EXPECT_GE(wait, 3600);
            EXPECT_GT(wait, lastWait) << "each wait is longer";
            lastWait = wait;
        } else {
            EXPECT_FALSE(failure->owed) << "tried often enough";
            EXPECT_FALSE(retry);
        }
    }

    // Left to the user: later starts ask nothing, and the meeting says why and offers its write action.
    waitIsOver();
    const qsizetype asked = loopback.server.requestCount();
    ASSERT_TRUE(nextStart());
    EXPECT_EQ(loopback.server.requestCount(), asked);
    model().setSelectedIDText(recorded.id);
    EXPECT_TRUE(session().enhanceErrorText().startsWith(q("Claude error 500")))
        << session().enhanceErrorText().toStdString();
    EXPECT_FALSE(session().writeUpRetry());
    replyWithNotes(notesJSON(q("Launch date review")));
    session().enhance();
    ASSERT_TRUE(waitUntilQuiet(session()));
    EXPECT_TRUE(session().hasEnhancedNotes());
    EXPECT_FALSE(session().enhanceError());
    EXPECT_FALSE(library.meetings.writeUpFailure(recorded.id));
}

TEST_F(MeetingsModelTest, OwedNotesWhoseAnswerTricklesFailAtTheDeadlineAndAreTriedAgainLater)
{
    settings.setLiveAnswersEnabled(false);
    settings.setAutoEnhance(true);
    const Meeting recorded = addOwedWriteUp();

    // Three bytes a second, for far longer than the deadline: never silent
    // long enough for the idle time-out.
    FakeMessagesServer::Reply trickle = FakeMessagesServer::Reply::stream({});
    for (int i = 0; i < 120; ++i)
        trickle.chunks.append({QByteArray(3, ' '), std::chrono::milliseconds(1000)});
    loopback.server.enqueue(trickle);
    model().setNoteDeadline(std::chrono::milliseconds(2500));
    model().reload();
    bool done = false;
    model().closeUnfinished([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(loopback.server.requestCount(), 1);

    const std::optional<MeetingStore::WriteUpFailure> failure = library.meetings.writeUpFailure(recorded.id);
    ASSERT_TRUE(failure) << "the write-up ended, as a failure";
    EXPECT_EQ(failure->description, q("Claude took too long to answer. Try again."));
    EXPECT_EQ(failure->failures, 1);
    EXPECT_TRUE(failure->owed) << "tried again at a later start";
    EXPECT_FALSE(stored(recorded.id).enhanced);
    model().setSelectedIDText(recorded.id);
    EXPECT_EQ(session().enhanceErrorText(), failure->description);
    ASSERT_TRUE(session().writeUpRetry());
    EXPECT_EQ(*session().writeUpRetry(), failure->failedAt.addSecs(3600));
    EXPECT_FALSE(session().enhancing());
}
