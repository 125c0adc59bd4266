// The Meetings screens loaded offscreen over a real root model and a seeded
// meeting store: the list by day, the detail with each of its panes, the
// Markdown copied and saved, and the bad input they must survive, each
// without a QML warning.
#include "meetings/notes/MeetingScreens.h"
#include "meetings/recording/AudioCaptureError.h"
#include "support/CaughtLinks.h"
#include "support/HeldAnimations.h"
#include "support/PrivatePulseServer.h"
#include "support/ScreenFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestKeys.h"
#include "support/Waiting.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// Counts the visible Qt Quick items named `name` in the tree under `root`, walking `childItems`
// depth first. A root that is not a QQuickItem counts 0. `isVisible` is the effective visibility,
// so an item under a hidden parent is never counted even if its own `visible` is true.
int countItems(QObject* root, const QString& name)
{
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return 0;
    int count = item->objectName() == name && item->isVisible() ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        count += countItems(child, name);
    return count;
}

// The one QML screen every test loads, taken from the application's compiled resources.
const QUrl screenURL(QStringLiteral("qrc:/qt/qml/Ondrel/Meetings/MeetingsView.qml"));

// Whether a scroll bar draws its handle while nothing moves it (a handle
// shown while the page was laid out fades in 0.65 s: look after that).
bool drawsItsHandle(QQuickItem* bar)
{
    // A ScrollBar draws its handle through its `contentItem`, so opacity above zero there means
    // the handle is drawn. A null bar or a bar without a handle counts as not drawing one, and a
    // null bar is never dereferenced.
    auto* handle = bar ? bar->property("contentItem").value<QQuickItem*>() : nullptr;
    return bar && bar->isVisible() && handle && handle->opacity() > 0;
}

// Joins gtest's per-test fixture with ScreenFixture, which owns `app`, `loader` and the temporary
// `dir` used below. Each test gets a fresh application and meeting store, so seeded meetings never
// leak between tests.
class MeetingScreensTest : public ::testing::Test, protected ScreenFixture {
protected:
    // The key options are named after this suite. The application's MeetingScreens is handed to
    // the fixture through `provide` before any screen is loaded, so the QML sees it from its first
    // binding.
    MeetingScreensTest() : ScreenFixture(testKeyOptions(QStringLiteral("meetingscreenstests")))
    {
        provide(app->meetingScreens());
    }

    // Shortcut to the same MeetingScreens object the loaded QML talks to, so calls here act on
    // what the screen shows.
    MeetingScreens& screens() { return app->meetingScreens(); }

    // Seeds one meeting straight into the store, bypassing the meetings model, so a later `reload`
    // or `loadScreen` is needed before the list sees it. `lasted` is in seconds: with 3725 it sets
    // `ended` 3 725 000 ms after `started`. Without it the meeting has no end. `lines` transcript
    // segments are added after the meeting row exists.
    Meeting addMeeting(const QString& id, const QString& title, const QDateTime& started,
                       std::optional<double> lasted = {}, int lines = 0)
    {
        // Every seeded meeting uses the en_US locale, so the formatted durations and day titles
        // compared in the tests do not depend on the machine.
        Meeting meeting = Meeting::create(started, QStringLiteral("en_US"));
        meeting.id = id;
        meeting.title = title;
        // Only set when a duration is given. A meeting left without `ended` shows no duration in
        // the list.
        if (lasted)
            meeting.ended = started.addMSecs(qint64(*lasted * 1000));
        // The meeting is inserted, then updated with the same value, so the id, title and end set
        // above are the ones stored.
        app->meetingStore().insert(meeting);
        app->meetingStore().update(meeting);
        for (int i = 0; i < lines; ++i)
            app->meetingStore().insertSegment(
                {0, id, i % 2 ? Speaker::Me : Speaker::Them, i * 5.0, i * 5.0 + 4,
                 QStringLiteral("Line %1 of what was said, <b>not bold</b>").arg(i)});
        return meeting;
    }

    // A sound server of the test's own for a recording, and `recorderMoves`
    // counting every change of the recorder, so that a wait for it gives up
    // only once it has stood still for long.
    void prepareToRecord()
    {
        // The private sound server is shared through `ready()`. When it could not start, the
        // assertion stops here with its error rather than letting the recording fail later for an
        // unclear reason.
        PrivatePulseServer& server = PrivatePulseServer::ready();
        ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
        // Each of the four recorder signals bumps `recorderMoves`. Tests pass a lambda reading it
        // to `waitUntil` as its progress measure.
        for (auto signal : {&MeetingRecorder::stateChanged, &MeetingRecorder::micLevelChanged,
                            &MeetingRecorder::systemLevelChanged, &MeetingRecorder::warningChanged})
            QObject::connect(&app->recorder(), signal, [this] { ++recorderMoves; });
    }
    // Only ever grows. It is a progress counter, not a count of any one kind of event.
    int recorderMoves = 0;

    // The screen over one meeting, "Lease call", begun now, ready to record it.
    void showACallToRecord(QObject*& root)
    {
        // The ASSERT inside `prepareToRecord` returns only from that helper. Wrapping it here
        // makes its failure stop this helper too, and callers wrap this one in turn.
        ASSERT_NO_FATAL_FAILURE(prepareToRecord());
        addMeeting(QStringLiteral("m"), QStringLiteral("Lease call"), QDateTime::currentDateTime());
        // `root` is handed back through the reference because gtest's ASSERT macros need a
        // function returning void.
        root = loadScreen();
        ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    }

    // Reloads the meetings model first, so meetings seeded with `addMeeting` are in the list when
    // the QML binds to it. The screen is loaded at 1180×760, and `settle` lets bindings and
    // pending events finish before the caller looks at items.
    QObject* loadScreen()
    {
        app->meetings().reload();
        QObject* root = loader.load(screenURL, {{QStringLiteral("width"), 1180}, {QStringLiteral("height"), 760}});
        loader.settle();
        return root;
    }

    // The screen over two meetings, "Older" and the open "Newer", in
    // `window` (a confirmation opens in a window).
    void showTwoMeetingsIn(QQuickWindow& window, QObject*& root)
    {
        // "Older" starts 600 s before "Newer", so "Newer" is the newest meeting and is the one
        // opened on load.
        addMeeting(QStringLiteral("older"), QStringLiteral("Older"), QDateTime::currentDateTime().addSecs(-600));
        addMeeting(QStringLiteral("newer"), QStringLiteral("Newer"), QDateTime::currentDateTime());
        root = loadScreen();
        ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
        window.resize(1180, 760);
        // Reparenting into the window's content item gives the screen a window. Popups such as the
        // delete confirmation need one to open over.
        qobject_cast<QQuickItem*>(root)->setParentItem(window.contentItem());
    }
};

// With an empty store the screen shows the invitation, the list is empty and the main button
// offers to record.
TEST_F(MeetingScreensTest, NoMeetingsShowsTheInvitationToRecord)
{
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    QQuickItem* empty = findItem(root, QStringLiteral("meetingsEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("title").toString(), QStringLiteral("Meeting notes, done for you"));
    EXPECT_EQ(findItem(root, QStringLiteral("meetingListView"))->property("count").toInt(), 0);
    EXPECT_EQ(findItem(root, QStringLiteral("recordMeeting"))->property("text").toString(),
              QStringLiteral("Record Meeting"));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(MeetingScreensTest, RecordWithoutAMicrophoneLeavesNoMeetingAndSaysWhyBesideTheButton)
{
    // PULSE_SERVER points at a socket path inside the test directory where no server listens, so
    // audio capture cannot connect. ScopedEnvironment restores the variable when the test ends.
    ScopedEnvironment nowhere("PULSE_SERVER", QByteArray("unix:") + dir.file(QStringLiteral("no-server")).toUtf8());
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    MeetingRecorder& recorder = app->recorder();
    EXPECT_FALSE(findItem(root, QStringLiteral("meetingsWarning"))->isVisible());

    // Recording creates its meeting at once: the count is 1 while the recorder is still Preparing,
    // before capture has failed.
    screens().recordOrStop();
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Preparing);
    EXPECT_EQ(app->meetings().meetingCount(), 1);
    // When preparation fails, the recorder returns to Idle. The meeting it made is then removed,
    // which is what the next assertion checks.
    ASSERT_TRUE(waitUntil([&] { return recorder.state() == MeetingRecorder::State::Idle; }));
    loader.settle();
    ASSERT_EQ(app->meetings().meetingCount(), 0) << "nothing was recorded: no meeting is left";
    EXPECT_EQ(findItem(root, QStringLiteral("meetingListView"))->property("count").toInt(), 0);
    QQuickItem* empty = findItem(root, QStringLiteral("meetingsEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    QQuickItem* warning = findItem(root, QStringLiteral("meetingsWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isVisible());
    // The warning beside the button shows the description of the microphone-denied error, even
    // though the cause here is that the sound server cannot be reached.
    EXPECT_EQ(warning->property("text").toString(), AudioCaptureError::microphoneDenied().errorDescription());

    // A meeting that never tried to record does not take the failure on:
    // its banner stays empty, and the list goes on saying it.
    addMeeting(QStringLiteral("m"), QStringLiteral("Notes"), QDateTime::currentDateTime());
    // The meeting was written to the store directly, so the model reloads to list it and open it.
    app->meetings().reload();
    loader.settle();
    ASSERT_NE(screens().session(), nullptr);
    EXPECT_FALSE(screens().showsWarning());
    EXPECT_TRUE(screens().banner().isEmpty());
    EXPECT_FALSE(findItem(root, QStringLiteral("recorderWarning"))->isVisible());
    EXPECT_TRUE(warning->isVisible());
    // So does one made with New meeting notes.
    app->meetings().newMeeting(false);
    ASSERT_TRUE(waitUntil([&] { return app->meetings().meetingCount() == 2; }));
    loader.settle();
    EXPECT_TRUE(screens().banner().isEmpty());
    EXPECT_NO_QML_WARNINGS(loader);
}

// Four meetings over three days, newest first in the list. Two meetings share the fourth day, so
// their day titles must be equal.
TEST_F(MeetingScreensTest, TheListGroupsByDayAndTheNewestOpens)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Kept inside today even when the test runs within a minute after midnight, when `now - 60 s`
    // would fall on yesterday.
    const QDateTime today = std::max(now.addSecs(-60), now.date().startOfDay());
    // 23:50 on the day before today.
    const QDateTime lateYesterday = now.date().startOfDay().addSecs(-10 * 60);
    // 15:00 four days ago. `early-2` starts an hour earlier, at 14:00 on the same day.
    const QDateTime earlier = now.date().addDays(-4).startOfDay().addSecs(15 * 3600);
    addMeeting(QStringLiteral("today"), QStringLiteral("Stand-up"), today);
    addMeeting(QStringLiteral("late"), QStringLiteral("Late call"), lateYesterday, 1200);
    // A 65 s meeting with an empty title.
    addMeeting(QStringLiteral("early-1"), QString(), earlier, 65);
    // A title of spaces only, lasting 3725 s (1 h 2 min 5 s).
    addMeeting(QStringLiteral("early-2"), QStringLiteral("   "), earlier.addSecs(-3600), 3725);
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();

    // One row per meeting, newest first: today, late, early-1, early-2.
    EXPECT_EQ(findItem(root, QStringLiteral("meetingListView"))->property("count").toInt(), 4);
    // One day title per row, not one per group. The two rows from the same day repeat the same
    // title.
    const QStringList days = screens().list()->dayTitles();
    ASSERT_EQ(days.size(), 4);
    EXPECT_EQ(days[0], QStringLiteral("Today"));
    EXPECT_EQ(days[1], QStringLiteral("Yesterday"));
    EXPECT_EQ(days[2], days[3]);
    // An empty title is shown as "Untitled meeting", but a title of spaces is kept as it stands
    // (row 3).
    EXPECT_EQ(screens().list()->data(screens().list()->index(2), MeetingListModel::TitleRole).toString(),
              QStringLiteral("Untitled meeting"));
    EXPECT_EQ(screens().list()->data(screens().list()->index(3), MeetingListModel::TitleRole).toString(),
              QStringLiteral("   "));
    // 3725 s formats as h:mm:ss after a middle dot: 1:02:05.
    EXPECT_EQ(screens().list()->data(screens().list()->index(3), MeetingListModel::DurationRole).toString(),
              QStringLiteral("\u00b7 1:02:05"));

    // The newest meeting is open on the right.
    ASSERT_NE(findItem(root, QStringLiteral("meetingDetail")), nullptr);
    // "Stand-up" is the newest meeting, so it is the one opened on load.
    EXPECT_EQ(findItem(root, QStringLiteral("meetingTitleField"))->property("text").toString(),
              QStringLiteral("Stand-up"));
    screens().select(QStringLiteral("late"));
    loader.settle();
    EXPECT_EQ(findItem(root, QStringLiteral("meetingTitleField"))->property("text").toString(),
              QStringLiteral("Late call"));
    // "Late call" lasted 1200 s, which its subtitle ends with as 20:00.
    EXPECT_TRUE(findItem(root, QStringLiteral("meetingSubtitle"))->property("text").toString().endsWith(
        QStringLiteral(" \u00b7 20:00")));
    EXPECT_NO_QML_WARNINGS(loader);
}

// A meeting carrying every kind of content: 40 transcript lines, written notes and two live
// answers. Each pane must load, and links or citations that point nowhere must do no harm.
TEST_F(MeetingScreensTest, EveryPaneOfAMeetingLoads)
{
    // Started two hours ago and lasting one hour, with 40 alternating transcript lines.
    Meeting meeting = addMeeting(QStringLiteral("full"), QStringLiteral("Vendor call"),
                                 QDateTime::currentDateTime().addSecs(-7200), 3600, 40);
    EnhancedNotes notes;
    notes.title = QStringLiteral("Vendor call");
    // The summary contains an HTML tag, and the pane's text must equal the summary exactly.
    notes.summary = QStringLiteral("Acme can start in June <i>if</i> the budget holds.");
    // One section of three items whose second strings are "user", "ai" and "User", differing in
    // case.
    notes.sections = {{QStringLiteral("Schedule"),
                       {{QStringLiteral("Survey in June"), QStringLiteral("user")},
                        {QStringLiteral("Quarry access needs a permit"), QStringLiteral("ai")},
                        {QStringLiteral("Budget at 40k"), QStringLiteral("User")}}}};
    notes.decisions = {QStringLiteral("Go with Acme")};
    // The second action item has no owner and no due date.
    notes.actionItems = {{QStringLiteral("Send the contract"), QStringLiteral("Dana"), QStringLiteral("Friday")},
                         {QStringLiteral("Book the site visit"), QString(), QString()}};
    meeting.enhanced = notes;
    // Written 300 s ago, shown below as "5 minutes ago".
    meeting.enhancedAt = QDateTime::currentDateTimeUtc().addSecs(-300);
    app->meetingStore().update(meeting);
    LiveAnswer first;
    first.meetingID = meeting.id;
    first.question = QStringLiteral("When does the lease end?");
    first.answer = QStringLiteral("On 31 May, see https://example.org/lease.");
    // The file citation names an id with no file behind it, and the transcript citation names a
    // meeting id, "gone", that is not in the store.
    first.citations = {{Citation::Kind::File, QStringLiteral("999"), QStringLiteral("Lease.pdf"),
                        QStringLiteral("~/Documents"), QStringLiteral("ends 31 May")},
                       {Citation::Kind::Transcript, QStringLiteral("gone"), QStringLiteral("Old call"),
                        QStringLiteral("Transcript \u00b7 Dec 1, 2026"), QString()}};
    first.created = QDateTime::currentDateTimeUtc().addSecs(-100);
    // Copied from `first`, then given its own id, question and answer, no citations, and a later
    // creation time.
    LiveAnswer second = first;
    second.id = QStringLiteral("second");
    second.question = QStringLiteral("What did Acme quote?");
    second.answer = QStringLiteral("40k.");
    second.citations = {};
    // The newer of the two answers, so it is listed first.
    second.created = QDateTime::currentDateTimeUtc();
    app->meetingStore().saveLiveAnswer(first);
    app->meetingStore().saveLiveAnswer(second);

    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    ASSERT_NE(screens().session(), nullptr);
    // The Live answers tab title carries the number of stored answers, here 2.
    EXPECT_EQ(screens().tabTitles(),
              QStringList({QStringLiteral("Notes"), QStringLiteral("Transcript"), QStringLiteral("Live answers (2)")}));
    // The meeting already has written notes, so its notes button offers "Rewrite".
    EXPECT_EQ(screens().notesButtonTitle(), QStringLiteral("Rewrite"));

    // Notes: opened there, since the meeting has written notes.
    EXPECT_EQ(screens().tab(), 0);
    EXPECT_EQ(findItem(root, QStringLiteral("notesSummary"))->property("text").toString(), notes.summary);
    EXPECT_TRUE(findItem(root, QStringLiteral("notesActionItems"))->isVisible());
    EXPECT_EQ(findItem(root, QStringLiteral("writtenByClaude"))->property("text").toString(),
              QStringLiteral("Written by Claude 5 minutes ago"));

    // Tab 1 is the transcript, which lists all 40 seeded lines.
    screens().setTab(1);
    loader.settle();
    QQuickItem* transcript = findItem(root, QStringLiteral("transcriptList"));
    ASSERT_NE(transcript, nullptr);
    EXPECT_EQ(transcript->property("count").toInt(), 40);
    EXPECT_FALSE(findItem(root, QStringLiteral("transcriptEmpty"))->isVisible());

    // Tab 2 is the live answers: one card per answer, newest first, so `first()` is `second`.
    screens().setTab(2);
    loader.settle();
    EXPECT_EQ(countItems(root, QStringLiteral("answerCard")), 2);
    EXPECT_EQ(screens().answers().first().toMap().value(QStringLiteral("question")).toString(),
              second.question);
    EXPECT_FALSE(findItem(root, QStringLiteral("answersEmpty"))->isVisible());
    // The answer's address is a link; only web and mail links reach the system.
    EXPECT_TRUE(screens().answers().last().toMap().value(QStringLiteral("answerHTML")).toString().contains(
        QStringLiteral("<a href=\"https://example.org/lease\">")));
    {
        // Opens for these three schemes are caught and recorded in `caught.urls` instead of being
        // passed to the system.
        CaughtLinks caught({QStringLiteral("https"), QStringLiteral("file"), QStringLiteral("javascript")});
        EXPECT_TRUE(screens().openLink(QUrl(QStringLiteral("https://example.org/lease"))));
        // `openLink` refuses file and javascript URLs and returns false, so neither reaches
        // `caught.urls`.
        EXPECT_FALSE(screens().openLink(QUrl(QStringLiteral("file:///etc/passwd"))));
        EXPECT_FALSE(screens().openLink(QUrl(QStringLiteral("javascript:alert(1)"))));
        EXPECT_EQ(caught.urls, QList<QUrl>({QUrl(QStringLiteral("https://example.org/lease"))}));
    }
    // A citation of a file or meeting deleted since opens nothing and breaks nothing.
    screens().openCitation(screens().answers().last().toMap().value(QStringLiteral("citations")).toList().at(0).toMap());
    // Opening a transcript citation selects the cited meeting. "gone" does not exist, so the
    // selection leaves no session.
    screens().openCitation(screens().answers().last().toMap().value(QStringLiteral("citations")).toList().at(1).toMap());
    loader.settle();
    EXPECT_FALSE(app->inspectedFile().has_value());
    // The meeting cited is gone: nothing is open, and the screen says so.
    EXPECT_EQ(screens().session(), nullptr);
    EXPECT_TRUE(findItem(root, QStringLiteral("meetingsEmpty"))->isVisible());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(MeetingScreensTest, EmptyPanesExplainThemselves)
{
    // A meeting with no title, notes, transcript or answers: each pane shows its empty state.
    addMeeting(QStringLiteral("empty"), QString(), QDateTime::currentDateTime());
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    EXPECT_TRUE(findItem(root, QStringLiteral("notesEmpty"))->isVisible());
    // The prompt to add an API key shows because the fixture's key options give this application
    // none.
    EXPECT_TRUE(findItem(root, QStringLiteral("addAPIKey"))->isVisible());
    EXPECT_TRUE(findItem(root, QStringLiteral("userNotesPlaceholder"))->isVisible());
    EXPECT_EQ(screens().notesButtonTitle(), QStringLiteral("Enhance Notes"));
    // Enhancing is off until there is a key, and the title says "Enhance Notes" because there are
    // no written notes yet.
    EXPECT_FALSE(screens().notesButtonEnabled());
    screens().setTab(1);
    loader.settle();
    EXPECT_EQ(findItem(root, QStringLiteral("transcriptEmptyTitle"))->property("text").toString(),
              QStringLiteral("No transcript yet"));
    screens().setTab(2);
    loader.settle();
    EXPECT_EQ(findItem(root, QStringLiteral("answersEmptySubtitle"))->property("text").toString(),
              QStringLiteral("Add a Claude API key in Settings to get answers from your files during meetings."));
    // With no answers, the tab title has no count.
    EXPECT_EQ(screens().tabTitles().last(), QStringLiteral("Live answers"));
    EXPECT_NO_QML_WARNINGS(loader);
}

// Copying puts the session's Markdown on the system clipboard and confirms with a toast.
TEST_F(MeetingScreensTest, CopyPutsTheMarkdownOnTheClipboard)
{
    // A non-ASCII title, lasting 300 s, with three transcript lines.
    addMeeting(QStringLiteral("m"), QStringLiteral("Caf\u00e9 sync"), QDateTime::currentDateTime().addSecs(-600), 300, 3);
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    ASSERT_NE(screens().session(), nullptr);
    screens().copyMarkdown();
    const QString markdown = screens().session()->markdown();
    // The Markdown opens with the title as a level-one heading, followed by a blank line and a
    // line in italics.
    EXPECT_TRUE(markdown.startsWith(QStringLiteral("# Caf\u00e9 sync\n\n_")));
    EXPECT_TRUE(markdown.contains(QStringLiteral("## Transcript\n\n")));
    // The clipboard holds exactly the session's Markdown.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), markdown);
    EXPECT_EQ(app->toastText(), QStringLiteral("Copied meeting notes"));
    EXPECT_NO_QML_WARNINGS(loader);
}

// Saving writes the session's Markdown as UTF-8. A write into a folder that refuses it returns
// false, leaves nothing behind and names the file in the toast.
TEST_F(MeetingScreensTest, SaveWritesUTF8MarkdownOrSaysWhyNot)
{
    addMeeting(QStringLiteral("m"), QStringLiteral("Q3/Q4 \u05ea\u05db\u05e0\u05d5\u05df"), QDateTime::currentDateTime(),
               60, 2);
    // The screen is never loaded here. Reloading the model is enough to open a session over the
    // newest meeting.
    app->meetings().reload();
    ASSERT_NE(screens().session(), nullptr);
    // In the suggested file name the slash becomes a hyphen and ".md" is added, while the session
    // title keeps the slash.
    EXPECT_EQ(screens().suggestedFileName(), QStringLiteral("Q3-Q4 \u05ea\u05db\u05e0\u05d5\u05df.md"));
    EXPECT_EQ(screens().session()->title(), QStringLiteral("Q3/Q4 \u05ea\u05db\u05e0\u05d5\u05df"));
    const QString path = dir.file(screens().suggestedFileName());
    ASSERT_TRUE(screens().saveMarkdown(QUrl::fromLocalFile(path)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's bytes are the UTF-8 encoding of the Markdown, with nothing added.
    EXPECT_EQ(file.readAll(), screens().session()->markdown().toUtf8());

    // Skipped for root, which can write regardless of permission bits, so the refusal could not
    // happen.
    if (geteuid() != 0) {
        const QString locked = dir.mkdir(QStringLiteral("locked"));
        // The owner may read and enter the folder but not create files in it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(screens().saveMarkdown(QUrl::fromLocalFile(locked + QStringLiteral("/notes.md"))));
        EXPECT_TRUE(app->toastText().startsWith(QStringLiteral("Couldn't save \u201cnotes.md\u201d")));
        // Neither a partial file nor any hidden file is left in the refused folder.
        EXPECT_TRUE(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        // Gives the owner write permission back, so the folder can be removed along with the rest
        // of `dir`.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(MeetingScreensTest, HostileTitlesAndAMeetingDeletedWhileShown)
{
    const QDateTime now = QDateTime::currentDateTime();
    // 500 W's, the newest of the four, ten seconds ago.
    addMeeting(QStringLiteral("long"), QString(500, QLatin1Char('W')), now.addSecs(-10));
    addMeeting(QStringLiteral("slash"), QStringLiteral("/"), now.addSecs(-20));
    addMeeting(QStringLiteral("rtl"), QStringLiteral("\u05e4\u05d2\u05d9\u05e9\u05ea \u05e6\u05d5\u05d5\u05ea \u202e"),
               now.addSecs(-30));
    addMeeting(QStringLiteral("spaces"), QStringLiteral("     "), now.addSecs(-40));
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    EXPECT_EQ(screens().session()->meetingID(), QStringLiteral("long"));
    // A name longer than 255 bytes is refused by common file systems, so the suggestion derived
    // from the 500-character title must fit.
    EXPECT_LE(screens().suggestedFileName().toUtf8().size(), 255);

    // Deleted under the screen: the next newest opens; the last leaves the invitation.
    for (const char* id : {"long", "slash", "rtl", "spaces"}) {
        screens().deleteMeeting(QString::fromLatin1(id));
        loader.settle();
    }
    EXPECT_EQ(screens().session(), nullptr);
    EXPECT_TRUE(findItem(root, QStringLiteral("meetingsEmpty"))->isVisible());
    EXPECT_EQ(findItem(root, QStringLiteral("meetingListView"))->property("count").toInt(), 0);
    // Actions on no meeting do nothing.
    screens().copyMarkdown();
    // With no meeting open, saving returns false and creates no file.
    EXPECT_FALSE(screens().saveMarkdown(QUrl::fromLocalFile(dir.file(QStringLiteral("none.md")))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("none.md"))));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(MeetingScreensTest, ANarrowWindowStacksTheNotesAboveTheTabs)
{
    addMeeting(QStringLiteral("m"), QStringLiteral("Narrow"), QDateTime::currentDateTime());
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    QQuickItem* notes = findItem(root, QStringLiteral("notesPanel"));
    QQuickItem* tabs = findItem(root, QStringLiteral("tabsPanel"));
    ASSERT_TRUE(notes && tabs);
    // At the loaded width of 1180 the notes panel is a 300-wide column with the tabs beside it,
    // both starting at the same y.
    EXPECT_DOUBLE_EQ(notes->width(), 300);
    EXPECT_DOUBLE_EQ(tabs->y(), notes->y());

    // At 900 wide the layout stacks: the notes panel is 170 high, as wide as the tabs, and the
    // tabs start 14 below it.
    qobject_cast<QQuickItem*>(root)->setWidth(900);
    loader.settle();
    EXPECT_DOUBLE_EQ(notes->height(), 170);
    EXPECT_DOUBLE_EQ(notes->width(), tabs->width());
    EXPECT_DOUBLE_EQ(tabs->y(), 170 + 14);
    EXPECT_NO_QML_WARNINGS(loader);
}

// In the smallest window (the screen 764 points wide beside the sidebar)
// the buttons leave the title and the date whole: they go under them.
TEST_F(MeetingScreensTest, InTheSmallestWindowTheTitleAndDateAreNotCutShort)
{
    addMeeting(QStringLiteral("m"), QStringLiteral("Lease call"), QDateTime::currentDateTime());
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    QQuickItem* title = findItem(root, QStringLiteral("meetingTitleField"));
    QQuickItem* date = findItem(root, QStringLiteral("meetingSubtitle"));
    QQuickItem* column = findItem(root, QStringLiteral("meetingTitleColumn"));
    QQuickItem* buttons = findItem(root, QStringLiteral("meetingButtons"));
    ASSERT_TRUE(title && date && column && buttons);
    // Checked at the loaded width and at the smallest, 764. SCOPED_TRACE names the width in any
    // failure message.
    for (const int width : {1180, 764}) {
        SCOPED_TRACE(width);
        qobject_cast<QQuickItem*>(root)->setWidth(width);
        loader.settle();
        EXPECT_FALSE(date->property("truncated").toBool()) << date->property("text").toString().toStdString();
        // At least its implicit width, so the title is never elided.
        EXPECT_GE(title->width(), title->implicitWidth());
        // Both boxes are compared in scene coordinates, since the column and the buttons have
        // different parents.
        const QRectF titleBox = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
        const QRectF buttonsBox = buttons->mapRectToScene(QRectF(0, 0, buttons->width(), buttons->height()));
        EXPECT_FALSE(titleBox.intersects(buttonsBox));
        // Beside the title where there is room, under it where there is not.
        if (width == 1180)
            EXPECT_LT(buttonsBox.top(), titleBox.bottom());
        else
            EXPECT_GE(buttonsBox.top(), titleBox.bottom());
    }
    EXPECT_NO_QML_WARNINGS(loader);
}

// A real capture against the private sound server. While one meeting records, the other meeting's
// Record button is held off, and both return to normal after the stop.
TEST_F(MeetingScreensTest, ARecordingShowsItsClockAndLevelsThenFinishes)
{
    ASSERT_NO_FATAL_FAILURE(prepareToRecord());
    // A second, older meeting to switch to while "Recorded" is being recorded.
    addMeeting(QStringLiteral("older"), QStringLiteral("Older"), QDateTime::currentDateTime().addSecs(-600));
    addMeeting(QStringLiteral("m"), QStringLiteral("Recorded"), QDateTime::currentDateTime());
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    MeetingRecorder& recorder = app->recorder();
    // With this progress measure, `waitUntil` keeps waiting while the recorder keeps changing, and
    // gives up only after it has been still for long.
    const auto progress = [this] { return recorderMoves; };
    EXPECT_TRUE(findItem(root, QStringLiteral("recordThisMeeting"))->isVisible());

    screens().startRecording();
    // Preparing can end in Recording or in failure. On failure, the next assertion prints the
    // recorder's warning.
    ASSERT_TRUE(waitUntil([&] { return recorder.state() != MeetingRecorder::State::Preparing; }, progress));
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Recording) << recorder.warningText().toStdString();
    loader.settle();
    EXPECT_EQ(screens().controlMode(), QStringLiteral("recording"));
    EXPECT_TRUE(findItem(root, QStringLiteral("recordingCapsule"))->isVisible());
    EXPECT_FALSE(findItem(root, QStringLiteral("recordThisMeeting"))->isVisible());
    // The clock starts at 0:00 once recording begins.
    EXPECT_EQ(findItem(root, QStringLiteral("recordingClock"))->property("text").toString(), QStringLiteral("0:00"));
    EXPECT_TRUE(findItem(root, QStringLiteral("micLevel"))->isVisible());
    // The system level row shows only when system audio is being captured, which depends on the
    // sound server.
    EXPECT_EQ(findItem(root, QStringLiteral("systemLevelRow"))->isVisible(), recorder.capturingSystemAudio());
    EXPECT_EQ(findItem(root, QStringLiteral("recordMeeting"))->property("text").toString(),
              QStringLiteral("Stop Recording"));
    EXPECT_TRUE(findItem(root, QStringLiteral("meetingRowRecording"))->isVisible());
    // Notes cannot be enhanced while the meeting is still being recorded.
    EXPECT_FALSE(screens().notesButtonEnabled());
    // Recording switches the detail to the transcript tab.
    EXPECT_EQ(screens().tab(), 1);

    // Another meeting meanwhile: its Record button is held off and says why.
    screens().select(QStringLiteral("older"));
    loader.settle();
    // The other meeting shows its Record control, inactive, with help text saying why.
    EXPECT_EQ(screens().controlMode(), QStringLiteral("record"));
    EXPECT_FALSE(findItem(root, QStringLiteral("recordThisMeeting"))->property("active").toBool());
    EXPECT_EQ(screens().recordHelp(), QStringLiteral("Another meeting is being recorded"));

    screens().stopRecording();
    ASSERT_TRUE(waitUntil([&] { return recorder.state() == MeetingRecorder::State::Idle; }, progress));
    loader.settle();
    EXPECT_EQ(findItem(root, QStringLiteral("recordMeeting"))->property("text").toString(),
              QStringLiteral("Record Meeting"));
    // After the stop, recording is allowed again for the open meeting.
    EXPECT_TRUE(findItem(root, QStringLiteral("recordThisMeeting"))->property("active").toBool());
    EXPECT_EQ(screens().recordHelp(), QStringLiteral("Record and transcribe this meeting"));
    EXPECT_NO_QML_WARNINGS(loader);
}

// Saving is made to fail during a recording. The banner must report both the failed save and what
// was lost, and after a later successful save it keeps only the report of the loss.
TEST_F(MeetingScreensTest, TheBannerKeepsSayingWhatTheRecordingLostBesideALaterSaveFailure)
{
    QObject* root = nullptr;
    ASSERT_NO_FATAL_FAILURE(showACallToRecord(root));
    MeetingRecorder& recorder = app->recorder();
    const auto progress = [this] { return recorderMoves; };
    screens().startRecording();
    ASSERT_TRUE(waitUntil([&] { return recorder.state() != MeetingRecorder::State::Preparing; }, progress));
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Recording) << recorder.warningText().toStdString();

    // The disk fills up during the call and is still full at the stop.
    app->store().db().exec(QStringLiteral("CREATE TEMP TRIGGER refuse_lines BEFORE INSERT ON segments "
                                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END; "
                                          "CREATE TEMP TRIGGER refuse_answers BEFORE INSERT ON live_answers "
                                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END; "
                                          "CREATE TEMP TRIGGER refuse_saves BEFORE UPDATE ON meetings "
                                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    // One line from Them, 1 to 3 s, arrives after the triggers are in place, so storing it fails.
    recorder.handle(TranscriptUpdate{Speaker::Them, QStringLiteral("The lease ends in June."), true, 1, 3});
    screens().stopRecording();
    // The save at the stop fails too. The wait ends once MeetingScreens reports a save error.
    ASSERT_TRUE(waitUntil([&] { return !screens().saveError().isEmpty(); }, progress));
    // The answer to the last question comes after the stop.
    LiveAnswer late;
    late.meetingID = QStringLiteral("m");
    late.question = QStringLiteral("When does the lease end?");
    late.answer = QStringLiteral("In June.");
    // An answer stored after the stop. It also fails to save, and joins the line as lost.
    recorder.storeAnswer(late);
    loader.settle();

    EXPECT_TRUE(findItem(root, QStringLiteral("recorderWarning"))->isVisible());
    const QString banner = findItem(root, QStringLiteral("recorderWarningText"))->property("text").toString();
    const QStringList lines = banner.split(QLatin1Char('\n'));
    // The banner has two lines: the failed save first, then one line naming what was lost, here
    // one transcript line and one answer.
    ASSERT_EQ(lines.size(), 2) << banner.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Couldn't save this meeting: "))) << banner.toStdString();
    EXPECT_TRUE(
        lines[1].startsWith(QStringLiteral("A transcript line and a live answer couldn't be saved (")))
        << banner.toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("They are missing from the stored meeting.")));

    // Once the meeting saves again, what was lost is still said.
    app->store().db().exec(
        QStringLiteral("DROP TRIGGER refuse_lines; DROP TRIGGER refuse_answers; DROP TRIGGER refuse_saves"));
    screens().saveNow();
    loader.settle();
    EXPECT_TRUE(screens().saveError().isEmpty());
    // After the successful save the save error is cleared, but the line about the lost line and
    // answer stays, word for word.
    EXPECT_EQ(findItem(root, QStringLiteral("recorderWarningText"))->property("text").toString(), lines[1]);
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(MeetingScreensTest, TheTranscriptOpensAtItsTopAndFollowsNewLines)
{
    // 120 lines on a meeting with no end, far more than the pane can show at once.
    addMeeting(QStringLiteral("m"), QStringLiteral("Long"), QDateTime::currentDateTime(), std::nullopt, 120);
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    screens().setTab(1);
    loader.settle();
    QQuickItem* list = findItem(root, QStringLiteral("transcriptList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("count").toInt(), 120);
    // A long transcript opens at its first line, not its last.
    EXPECT_TRUE(list->property("atYBeginning").toBool());
    // The content overflows, so the scroll bar's handle is drawn.
    EXPECT_TRUE(drawsItsHandle(findItem(root, QStringLiteral("transcriptScrollBar"))));

    TranscriptSegment line{0, QStringLiteral("m"), Speaker::Them, 999, 1002, QStringLiteral("One more thing.")};
    // The new line is stored first, so it has an id, and is then handed to the meetings model as a
    // live segment.
    line.id = app->meetingStore().insertSegment(line);
    app->meetings().onSegmentHandler(line);
    // The list follows a new line to its end, and the model grows to 121 lines.
    ASSERT_TRUE(waitUntil([&] { return list->property("atYEnd").toBool(); }));
    EXPECT_EQ(list->property("count").toInt(), 121);
    EXPECT_NO_QML_WARNINGS(loader);
}

// A transcript of one or two lines fits the pane, so after any fade has run its course no scroll
// bar handle is drawn.
TEST_F(MeetingScreensTest, ATranscriptThatFitsHasNoScrollBar)
{
    addMeeting(QStringLiteral("one"), QStringLiteral("One line"), QDateTime::currentDateTime(), 60, 1);
    // "two" starts a minute before "one", so "one" is the newest.
    addMeeting(QStringLiteral("two"), QStringLiteral("Two lines"), QDateTime::currentDateTime().addSecs(-60), 60, 2);
    app->meetings().reload();
    // Shown in a window, where the list lays out its lines.
    QQuickWindow window;
    window.resize(1180, 760);
    // Loaded in a real window, so the list lays out its delegates and sizes its scroll bar.
    QObject* root = loader.loadInWindow(window, screenURL);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    for (const auto& [id, lines] : {std::pair{"one", 1}, std::pair{"two", 2}}) {
        SCOPED_TRACE(id);
        // A bar that showed while the list was laid out fades away on the
        // animations' clock, which the test moves past its end.
        HeldAnimations animations;
        screens().select(QString::fromLatin1(id));
        loader.settle();
        screens().setTab(1);
        loader.settle();
        ASSERT_NE(screens().session(), nullptr);
        EXPECT_EQ(screens().session()->meetingID(), QString::fromLatin1(id));
        QQuickItem* list = findItem(root, QStringLiteral("transcriptList"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->property("count").toInt(), lines);
        // Over 100 high, so one or two lines fit with room to spare and no scrolling is needed.
        EXPECT_GT(list->height(), 100);
        // 1000 ms is past the 0.65 s fade, so any handle shown while the list was laid out has
        // faded out.
        animations.advanceBy(1000);
        EXPECT_FALSE(drawsItsHandle(findItem(root, QStringLiteral("transcriptScrollBar"))));
    }
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(MeetingScreensTest, DeletingFromTheDetailAsksFirst)
{
    QQuickWindow window;
    QObject* root = nullptr;
    ASSERT_NO_FATAL_FAILURE(showTwoMeetingsIn(window, root));
    QQuickItem* detail = findItem(root, QStringLiteral("meetingDetail"));
    ASSERT_NE(detail, nullptr);
    // The confirmation is a child of the detail and exists, hidden, before it is asked for.
    auto* dialog = detail->findChild<QObject*>(QStringLiteral("deleteConfirmation"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->property("visible").toBool());

    // Setting `confirmDelete` on the detail is what opens the dialog.
    detail->setProperty("confirmDelete", true);
    loader.settle();
    EXPECT_TRUE(dialog->property("visible").toBool());
    // The one confirmation of the application, as before a move to the
    // Trash: rounded, its title and buttons well inside its edges.
    EXPECT_TRUE(QString::fromLatin1(dialog->metaObject()->className()).startsWith(QLatin1String("Confirmation")))
        << dialog->metaObject()->className();
    auto* frame = dialog->property("background").value<QQuickItem*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(frame->property("radius").toDouble(), 8);
    auto* title = dialog->findChild<QQuickItem*>(QStringLiteral("trashConfirmationTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Delete this meeting?"));
    // The title's text starts at least 16 in from the frame's left edge, its padding included.
    EXPECT_GE(title->mapToItem(frame, QPointF(title->property("leftPadding").toDouble(), 0)).x(), 16);
    auto* cancel = dialog->findChild<QObject*>(QStringLiteral("cancelDelete"));
    ASSERT_NE(cancel, nullptr);
    auto* action = dialog->findChild<QQuickItem*>(QStringLiteral("confirmDelete"));
    ASSERT_NE(action, nullptr);
    // The confirm button's right edge lies at least 16 inside the frame's right edge.
    EXPECT_GE(frame->width() - action->mapToItem(frame, QPointF(action->width(), 0)).x(), 16);
    // Emits the button's `clicked` signal directly, as a press would.
    QMetaObject::invokeMethod(cancel, "clicked");
    loader.settle(300);
    // Cancel closes the dialog by clearing `confirmDelete`, and the meeting stays.
    EXPECT_FALSE(detail->property("confirmDelete").toBool());
    EXPECT_TRUE(app->meetingStore().meeting(QStringLiteral("newer")).has_value());

    detail->setProperty("confirmDelete", true);
    loader.settle();
    auto* confirm = dialog->findChild<QObject*>(QStringLiteral("confirmDelete"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Delete Meeting"));
    QMetaObject::invokeMethod(confirm, "clicked");
    loader.settle(300);
    // Confirming deletes the open meeting, and the remaining one, "older", opens in its place.
    EXPECT_FALSE(app->meetingStore().meeting(QStringLiteral("newer")).has_value());
    ASSERT_NE(screens().session(), nullptr);
    EXPECT_EQ(screens().session()->meetingID(), QStringLiteral("older"));
    EXPECT_NO_QML_WARNINGS(loader);
    // Detaches the screen from the window, which is a local of this test and is destroyed before
    // the fixture that holds the screen.
    qobject_cast<QQuickItem*>(root)->setParentItem(nullptr);
}

// Delete in a row's menu loses the notes and the transcript for good: it
// asks first, with the one confirmation of the open meeting's Delete.
TEST_F(MeetingScreensTest, DeletingFromARowsMenuAsksFirst)
{
    QQuickWindow window;
    QObject* root = nullptr;
    ASSERT_NO_FATAL_FAILURE(showTwoMeetingsIn(window, root));
    // Shown, so that the list lays out its rows.
    window.show();
    loader.settle();
    auto* list = findItem(root, QStringLiteral("meetingListView"));
    ASSERT_NE(list, nullptr);
    // The row not open on the right: its Delete is not the detail's.
    QQuickItem* row = findItem(root, QStringLiteral("meetingRow:older"));
    ASSERT_NE(row, nullptr);

    // Emitting the row's `deleteRequested` acts as choosing Delete in its menu.
    QMetaObject::invokeMethod(row, "deleteRequested");
    loader.settle(300);
    // This dialog belongs to the row, not to the detail.
    auto* dialog = row->findChild<QObject*>(QStringLiteral("rowDeleteConfirmation"));
    ASSERT_NE(dialog, nullptr) << "deleted without asking";
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(app->meetingStore().meeting(QStringLiteral("older")).has_value()) << "deleted without asking";
    EXPECT_TRUE(QString::fromLatin1(dialog->metaObject()->className()).startsWith(QLatin1String("Confirmation")))
        << dialog->metaObject()->className();
    auto* title = dialog->findChild<QQuickItem*>(QStringLiteral("trashConfirmationTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Delete this meeting?"));
    // Over the window, whole, not cut by the narrow list.
    auto* frame = dialog->property("background").value<QQuickItem*>();
    ASSERT_NE(frame, nullptr);
    // The frame in scene coordinates must lie wholly within the window, not clipped by the list it
    // was opened from.
    const QRectF shown = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    EXPECT_TRUE(QRectF(0, 0, window.width(), window.height()).contains(shown)) << shown.x() << "," << shown.y();

    auto* cancel = dialog->findChild<QObject*>(QStringLiteral("cancelRowDelete"));
    ASSERT_NE(cancel, nullptr);
    QMetaObject::invokeMethod(cancel, "clicked");
    loader.settle(300);
    EXPECT_FALSE(dialog->property("visible").toBool());
    // Cancel deletes nothing.
    EXPECT_TRUE(app->meetingStore().meeting(QStringLiteral("older")).has_value());

    QMetaObject::invokeMethod(row, "deleteRequested");
    loader.settle(300);
    auto* confirm = dialog->findChild<QObject*>(QStringLiteral("confirmRowDelete"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Delete Meeting"));
    QMetaObject::invokeMethod(confirm, "clicked");
    loader.settle(300);
    // Only the row's own meeting is deleted. The open meeting, "newer", stays.
    EXPECT_FALSE(app->meetingStore().meeting(QStringLiteral("older")).has_value());
    EXPECT_TRUE(app->meetingStore().meeting(QStringLiteral("newer")).has_value());
    EXPECT_NO_QML_WARNINGS(loader);
    qobject_cast<QQuickItem*>(root)->setParentItem(nullptr);
}

// The meeting list takes the keys like every list: Tab reaches it with the
// ring on the open meeting, Up and Down move the ring (the ends hold) and
// keep its row in sight, Return or Space opens the meeting it is on. A click
// opens a row and gives the list the keys without a ring.
TEST_F(MeetingScreensTest, TheKeysWalkTheMeetingListAndOpenAMeeting)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Meeting `m<i>` starts `11 - i` minutes ago, so m11 is the newest and the first row, and m0
    // the oldest and the last.
    for (int i = 0; i < 12; ++i)
        addMeeting(QStringLiteral("m%1").arg(i), QStringLiteral("Call %1").arg(i), now.addSecs(-60 * (11 - i)));
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    // A short window: the list shows some of the twelve.
    QQuickWindow window;
    window.resize(1180, 420);
    qobject_cast<QQuickItem*>(root)->setParentItem(window.contentItem());
    // At 420 high the list shows only part of the twelve rows, so moving down must scroll to keep
    // the ringed row in sight.
    qobject_cast<QQuickItem*>(root)->setHeight(420);
    window.show();
    loader.settle();
    auto* list = findItem(root, QStringLiteral("meetingListView"));
    ASSERT_NE(list, nullptr);
    // The newest opens first, and is the list's first row.
    ASSERT_EQ(screens().selectedID(), QStringLiteral("m11"));
    // The rows that show a ring, and whether each lies whole in the list.
    const auto ringed = [&] {
        QStringList rows;
        for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (!row->objectName().startsWith(QLatin1String("meetingRow:")) || !row->isVisible())
                continue;
            QQuickItem* ring = nullptr;
            QList<QQuickItem*> below{row};
            // Searches breadth first under the row and stops at the first visible ring.
            while (!below.isEmpty() && !ring) {
                QQuickItem* next = below.takeFirst();
                if (next->objectName() == QLatin1String("focusRing") && next->isVisible())
                    ring = next;
                below += next->childItems();
            }
            if (!ring)
                continue;
            const QRectF at = ring->mapRectToItem(list, QRectF(0, 0, ring->width(), ring->height()));
            const bool whole = at.top() >= -0.5 && at.bottom() <= list->height() + 0.5;
            // `mid(11)` drops "meetingRow:", which is 11 characters, leaving the meeting id.
            rows.append(row->objectName().mid(11) + (whole ? QString() : QStringLiteral(" (out of sight)")));
        }
        return rows.join(QLatin1Char(','));
    };
    // One key click to the window, then a short settle so bindings and any scrolling catch up
    // before the next check.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(&window, key);
        loader.settle(20);
    };

    auto* record = findItem(root, QStringLiteral("recordMeeting"));
    ASSERT_NE(record, nullptr);
    // Starts from the Record button, so the next Tab must move focus on to the meeting list.
    record->forceActiveFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    // The list hands the keys on to its row; they come back to it unused.
    ASSERT_TRUE(list->hasActiveFocus()) << "Tab never reaches the meetings";
    EXPECT_EQ(ringed(), QStringLiteral("m11"));

    struct Step {
        Qt::Key key;
        const char* ring;
        const char* open;
    };
    // The arrows move the ring, not the open meeting; Return and Space open.
    const Step steps[] = {
        {Qt::Key_Down, "m10", "m11"}, {Qt::Key_Return, "m10", "m10"}, {Qt::Key_Up, "m11", "m10"},
        {Qt::Key_Up, "m11", "m10"},   {Qt::Key_Down, "m10", "m10"},   {Qt::Key_Down, "m9", "m10"},
        {Qt::Key_Space, "m9", "m9"},
    };
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_EQ(ringed(), QString::fromLatin1(step.ring)) << step.ring;
        EXPECT_EQ(screens().selectedID(), QString::fromLatin1(step.open)) << step.ring;
    }
    // Down to the last: its row comes into sight, and the end holds.
    for (int i = 0; i < 12; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(ringed(), QStringLiteral("m0"));
    // Enter, on the keypad, opens a meeting as Return does.
    press(Qt::Key_Enter);
    EXPECT_EQ(screens().selectedID(), QStringLiteral("m0"));
    ASSERT_TRUE(screens().session());
    EXPECT_EQ(screens().session()->meetingID(), QStringLiteral("m0"));

    // A click opens the row and gives the list the keys, without a ring.
    QQuickItem* clicked = findItem(root, QStringLiteral("meetingRow:m2"));
    ASSERT_NE(clicked, nullptr);
    // Clicks 40 points in from the row's left edge at half its height, in window coordinates.
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      clicked->mapToScene(QPointF(40, clicked->height() / 2)).toPoint());
    loader.settle(20);
    EXPECT_EQ(screens().selectedID(), QStringLiteral("m2"));
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_EQ(ringed(), QString());
    // After a click the arrows still move the ring, starting from the clicked row: Up from m2
    // reaches m3, the row above it.
    press(Qt::Key_Up);
    EXPECT_EQ(ringed(), QStringLiteral("m3"));
    EXPECT_NO_QML_WARNINGS(loader);
    qobject_cast<QQuickItem*>(root)->setParentItem(nullptr);
}

TEST_F(MeetingScreensTest, EditsReachTheSessionAndTheListAfterTheSave)
{
    // Checks the list model's invariants on every change from here on. In fatal mode, any breach
    // fails the test at once.
    QAbstractItemModelTester tester(screens().list(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    addMeeting(QStringLiteral("m"), QString(), QDateTime::currentDateTime());
    QObject* root = loadScreen();
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    // Edits go through MeetingScreens, as the title field and notes editor do.
    screens().setTitle(QStringLiteral("Renamed"));
    screens().setUserNotes(QStringLiteral("budget 40k"));
    loader.settle();
    // Once there are notes, the placeholder hides.
    EXPECT_FALSE(findItem(root, QStringLiteral("userNotesPlaceholder"))->isVisible());
    // The list shows the new title only after the edit has been saved, hence the wait rather than
    // an immediate check.
    ASSERT_TRUE(waitUntil([&] {
        return screens().list()->data(screens().list()->index(0), MeetingListModel::TitleRole).toString() ==
               QStringLiteral("Renamed");
    }));
    // The notes have reached the store, not just the open session.
    EXPECT_EQ(app->meetingStore().meeting(QStringLiteral("m"))->userNotes, QStringLiteral("budget 40k"));
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace

// Until capture begins, the empty transcript says it is getting ready. Once recording, it says it
// is listening, and after the stop it returns to "No transcript yet".
TEST_F(MeetingScreensTest, TheTranscriptSaysItIsGettingReadyUntilTheCaptureBegins)
{
    QObject* root = nullptr;
    ASSERT_NO_FATAL_FAILURE(showACallToRecord(root));
    MeetingRecorder& recorder = app->recorder();
    const auto progress = [this] { return recorderMoves; };
    // Reads the `text` of the item with the given object name.
    const auto shown = [&](const char* name) {
        return findItem(root, QLatin1String(name))->property("text").toString();
    };

    screens().startRecording();
    // `startRecording` moves the recorder to Preparing before it returns, so the getting-ready
    // state can be checked before any capture starts.
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Preparing);
    loader.settle();
    EXPECT_TRUE(findItem(root, QStringLiteral("transcriptEmpty"))->isVisible());
    EXPECT_EQ(shown("transcriptEmptyTitle"), QStringLiteral("Getting ready to record\u2026"));
    // While preparing, the explanation does not yet talk about recording.
    EXPECT_FALSE(shown("transcriptEmptyText").contains(QStringLiteral("while you record")));

    // Waits for preparation to end, with the recorder's changes as progress, and then requires
    // that it ended in Recording.
    ASSERT_TRUE(waitUntil([&] { return recorder.state() != MeetingRecorder::State::Preparing; }, progress));
    ASSERT_EQ(recorder.state(), MeetingRecorder::State::Recording) << recorder.warningText().toStdString();
    loader.settle();
    EXPECT_EQ(shown("transcriptEmptyTitle"), QStringLiteral("Listening\u2026"));
    EXPECT_TRUE(shown("transcriptEmptyText").startsWith(QStringLiteral("The transcript appears here while you record.")));
    screens().stopRecording();
    // After the stop, with no line transcribed, the pane falls back to its plain empty state.
    ASSERT_TRUE(waitUntil([&] { return recorder.state() == MeetingRecorder::State::Idle; }, progress));
    loader.settle();
    EXPECT_EQ(shown("transcriptEmptyTitle"), QStringLiteral("No transcript yet"));
    EXPECT_NO_QML_WARNINGS(loader);
}
