/*
 * Exercises the session that edits the selected meeting, through the shared meetings-model
 * fixture. It covers delayed saving, the tab chosen on open, how a recording start moves the
 * meeting, the Claude write-up and its error text, finishing, and Markdown export. Each test
 * selects a meeting on model(), works through session(), and checks both the session and stored(),
 * the fixture's read-back of that meeting. Claude replies come from a loopback fake server, so
 * each test queues a reply before calling enhance or finish, then waits with waitFor or
 * waitUntilQuiet.
 */
#include "MeetingsModelFixture.h"

#include "claude/ClaudeError.h"
#include "retrieval/DateTexts.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

namespace {
using MeetingSessionTest = MeetingsModelTest;
using Tab = MeetingSession::Tab;
} // namespace

TEST_F(MeetingSessionTest, ABurstOfEditsIsSavedOnceAfterThePauseAndSaveNowCancelsThePendingSave)
{
    model().reload();
    MeetingSession& open = session();
    // Counts every emission of saved, so the test can tell one save from several.
    QSignalSpy saves(&open, &MeetingSession::saved);
    // Restarted after each edit, so elapsed() later measures the time since the last keystroke
    // only.
    QElapsedTimer sinceLastEdit;
    const QString title = q("Kestrel");
    // Ten keystrokes within half a second; the event loop only runs after
    // them, so a busy machine cannot stretch the pauses between them.
    for (int i = 1; i <= 10; ++i) {
        // QString(i, '!') repeats the mark i times, so the tenth edit sets the title plus ten
        // marks, the value checked after the save.
        open.setTitle(title + QString(i, QLatin1Char('!')));
        sinceLastEdit.start();
        if (i < 10)
            QThread::msleep(45);
    }
    // With no wait after the last edit, no save may have run yet and the stored title must still
    // be the fixture's original.
    idle(0);
    EXPECT_EQ(saves.count(), 0) << "the first edits' saves were put off";
    EXPECT_EQ(stored(library.kestrelSync.id).title, library.kestrelSync.title);

    ASSERT_TRUE(waitFor([&] { return saves.count() > 0; }));
    EXPECT_GE(sinceLastEdit.elapsed(), MeetingSession::saveDelayMs) << "the save waits 0.6 s after the last edit";
    EXPECT_EQ(stored(library.kestrelSync.id).title, q("Kestrel!!!!!!!!!!"));
    // Waiting a full delay plus 200 ms more shows that the ten edits produced exactly one save.
    idle(MeetingSession::saveDelayMs + 200);
    EXPECT_EQ(saves.count(), 1);

    open.setUserNotes(q("deck by Friday"));
    EXPECT_TRUE(open.isSaveScheduled());
    // saveNow saves at once, so the count rises to 2 before any event loop runs, and it drops the
    // scheduled save.
    open.saveNow();
    EXPECT_FALSE(open.isSaveScheduled());
    EXPECT_EQ(saves.count(), 2);
    EXPECT_EQ(stored(library.kestrelSync.id).userNotes, q("deck by Friday"));
    idle(MeetingSession::saveDelayMs + 200);
    EXPECT_EQ(saves.count(), 2) << "a cancelled save never runs";
}

TEST_F(MeetingSessionTest, OpensOnTheTabItsContentsCall)
{
    // An untitled meeting with nothing in it, and one with written notes and a transcript line,
    // both open on Notes. The fixture's vendor call is expected on Transcript.
    const Meeting empty = addMeeting(q("empty"), QString(), noonUTC(2026, 12, 1));
    Meeting written = addMeeting(q("written"), q("Written"), noonUTC(2026, 12, 2));
    written.enhanced = EnhancedNotes{q("Written"), q("Summary."), {}, {}, {}};
    library.meetings.update(written);
    // The two numbers after the speaker are start and end seconds, as the Markdown test below
    // shows with 65 becoming [01:05].
    library.meetings.insertSegment({0, written.id, Speaker::Me, 0, 1, q("Hello there.")});

    const struct {
        QString id;
        Tab tab;
    } cases[] = {
        {empty.id, Tab::Notes},
        {written.id, Tab::Notes},
        {library.vendorCall.id, Tab::Transcript},
    };
    for (const auto& c : cases) {
        model().setSelectedIDText(c.id);
        EXPECT_EQ(session().tab(), c.tab) << c.id.toStdString();
    }
    EXPECT_EQ(MeetingSession::tabTitles(), list({"Notes", "Transcript", "Live answers"}));
}

TEST_F(MeetingSessionTest, ARecordingMovesTheStartOfAnEmptyMeetingOnly)
{
    const Meeting empty = addMeeting(q("empty"), QString(), noonUTC(2026, 12, 1));
    const QDateTime at = noonUTC(2026, 12, 14);

    model().setSelectedIDText(empty.id);
    // With no transcript yet, the recording's start replaces the meeting's start both in the
    // session and in storage.
    session().recordingStarted(at);
    EXPECT_EQ(session().started(), at);
    EXPECT_EQ(stored(empty.id).started, at);
    EXPECT_EQ(session().tab(), Tab::Transcript);

    model().setSelectedIDText(library.vendorCall.id);
    // Switching to Notes first lets the test see that a recording start moves the view back to
    // Transcript even when the start is kept.
    session().setTab(Tab::Notes);
    session().recordingStarted(at);
    EXPECT_EQ(session().started(), library.vendorCall.started) << "a meeting with a transcript keeps its start";
    EXPECT_EQ(stored(library.vendorCall.id).started, library.vendorCall.started);
    EXPECT_EQ(session().tab(), Tab::Transcript);
}

TEST_F(MeetingSessionTest, AWriteUpFillsABlankTitleKeepsAGivenOneRunsOnceAndShowsItsFailure)
{
    model().setSelectedIDText(library.spacedTitle.id);
    MeetingSession& spaced = session();
    // The 200 ms delay keeps the first write-up running while the second press arrives.
    replyWithNotes(notesJSON(q("Zephyr renewal")), std::chrono::milliseconds(200));
    QSignalSpy enhancing(&spaced, &MeetingSession::enhancingChanged);
    int finished = 0;
    // The second call's callback runs at once without a new request, so finished is 1 here and
    // reaches 2 only when the first write-up ends.
    spaced.enhance([&] { ++finished; });
    spaced.enhance([&] { ++finished; });
    EXPECT_EQ(finished, 1) << "a second press while writing does nothing";
    EXPECT_TRUE(spaced.enhancing());
    ASSERT_TRUE(waitFor([&] { return finished == 2; }));
    EXPECT_EQ(loopback.server.requestCount(), 1);
    EXPECT_FALSE(spaced.enhancing());
    // Two changes: on when the write-up starts, off when it ends.
    EXPECT_EQ(enhancing.count(), 2);
    EXPECT_EQ(spaced.title(), q("Zephyr renewal")) << "a title of spaces takes the notes' title";
    EXPECT_EQ(spaced.tab(), Tab::Notes);
    const Meeting saved = stored(library.spacedTitle.id);
    EXPECT_EQ(saved.title, q("Zephyr renewal"));
    ASSERT_TRUE(saved.enhanced);
    EXPECT_EQ(saved.enhanced->summary, q("The launch moved to May."));
    EXPECT_TRUE(saved.enhancedAt);
    // The quoted term is searched among note passages, so a hit shows the adopted notes were
    // indexed.
    EXPECT_FALSE(
        library.index.fullText().searchPassages(q("\"deck\""), {q("note")}, std::nullopt, 5).isEmpty())
        << "the written notes are searchable";

    model().setSelectedIDText(library.kestrelSync.id);
    MeetingSession& titled = session();
    replyWithNotes(notesJSON(q("Something else")));
    titled.enhance();
    ASSERT_TRUE(waitUntilQuiet(titled));
    EXPECT_EQ(titled.title(), library.kestrelSync.title);
    EXPECT_TRUE(titled.hasEnhancedNotes());

    // A 401 reply is turned into the user-facing text checked below, not the server's raw message.
    loopback.server.enqueue(FakeMessagesServer::Reply::error(401, "authentication_error", q("invalid x-api-key")));
    titled.enhance();
    ASSERT_TRUE(waitUntilQuiet(titled));
    EXPECT_EQ(titled.enhanceErrorText(), q("Claude rejected the API key. Check it in Settings."));
    EXPECT_TRUE(titled.hasEnhancedNotes()) << "a failure keeps the notes there were";

    // The delay keeps this write-up running, so the error can be checked as already cleared
    // mid-flight; the final wait keeps a request from outliving the test.
    replyWithNotes(notesJSON(q("Again")), std::chrono::milliseconds(200));
    titled.enhance();
    EXPECT_FALSE(titled.enhanceError()) << "the next write-up clears the error as it starts";
    ASSERT_TRUE(waitUntilQuiet(titled));
}

TEST_F(MeetingSessionTest, FinishingSavesAndIndexesAndWritesNotesOnlyFromSomething)
{
    const Meeting empty = addMeeting(q("empty"), q("Quiet call"), noonUTC(2026, 12, 1));
    model().setSelectedIDText(empty.id);
    int finished = 0;
    // With a title but no notes or transcript, finishing ends the meeting and calls back at once,
    // without sending a request.
    session().finish(MeetingSession::WriteUp::Now, [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(loopback.server.requestCount(), 0) << "nothing to write notes from";
    EXPECT_TRUE(stored(empty.id).ended);

    // Notes of spaces are something.
    session().setUserNotes(q("   "));
    replyWithNotes(notesJSON(q("Quiet call")));
    // Notes made only of spaces still count as content, so this finish sends one request and waits
    // for it.
    session().finish(MeetingSession::WriteUp::Now, [&] { ++finished; });
    ASSERT_TRUE(waitFor([&] { return finished == 2; }));
    EXPECT_EQ(loopback.server.requestCount(), 1);
    EXPECT_TRUE(stored(empty.id).enhanced);
}

TEST_F(MeetingSessionTest, MarkdownIsTheWrittenNotesOrTheTitleDateNotesAndTranscript)
{
    const Meeting plain = addMeeting(q("plain"), QString(), noonUTC(2026, 12, 13));
    model().setSelectedIDText(plain.id);
    const QString date = DateTexts::completeDateShortTime(plain.started);
    // A blank title becomes "Untitled meeting", and the start is set in italics on its own
    // paragraph.
    EXPECT_EQ(session().markdown(), q("# Untitled meeting\n\n_") + date + q("_\n\n"));

    session().setTitle(q("Budget"));
    session().setUserNotes(q("- 40k approved"));
    EXPECT_EQ(session().markdown(), q("# Budget\n\n_") + date + q("_\n\n- 40k approved\n\n"));

    TranscriptSegment line{0, plain.id, Speaker::Them, 65, 70, q("We approved it.")};
    line.id = library.meetings.insertSegment(line);
    // The line is stored first and then handed to the session; a transcript section appears only
    // once a segment exists, and 65 s prints as [01:05].
    session().receive(line);
    EXPECT_EQ(session().markdown(),
              q("# Budget\n\n_") + date + q("_\n\n- 40k approved\n\n## Transcript\n\n[01:05] Them: We approved it.\n"));

    const EnhancedNotes notes{q("Budget review"), q("Approved."), {}, {}, {}};
    // Once notes are adopted, the export is the notes' own Markdown and no longer the title, user
    // notes and transcript.
    session().adoptNotes(notes, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(session().markdown(), notes.markdown(plain.started));
}
