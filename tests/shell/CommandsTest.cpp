// The main menu's commands and the menu-bar extra's entries, over the real
// root model: titles and enabled states per state, and what each one does.
#include "support/ShellFixture.h"

#include "shell/AppCommands.h"
#include "shell/CorvathSuite.h"
#include "shell/MenuBarModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSet>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

namespace {
using State = MeetingRecorder::State;

// Counts what the commands ask of the windows and the meetings subsystem.
struct Calls {
    // Each int counts the calls made to the hook of the same name, so a test can check both that a
    // command reached its hook and how many times it did.
    int newWindow = 0;
    int showMain = 0;
    int about = 0;
    int settings = 0;
    int quit = 0;
    // Holds the record flag of each newMeeting call, in call order. Tests compare the whole list,
    // e.g. {true} for exactly one recording start.
    QList<bool> newMeeting;
    int stop = 0;
    // URLs passed to openURL, in call order. Link names that map to no URL add nothing here.
    QList<QUrl> opened;
    // What the recorderState hook returns. Tests set it before a command to choose the recorder
    // state that the command reads.
    State state = State::Idle;
};

// Every hook captures `calls` by reference, so `calls` must outlive whatever holds the hooks. In
// the fixture it is declared before `commands` and `extra`, so it is built first and destroyed
// last.
AppCommands::Hooks hooksFor(Calls& calls)
{
    AppCommands::Hooks hooks;
    hooks.newMainWindow = [&calls] { ++calls.newWindow; };
    hooks.showMainWindow = [&calls] { ++calls.showMain; };
    hooks.showAbout = [&calls] { ++calls.about; };
    hooks.showSettings = [&calls] { ++calls.settings; };
    hooks.quit = [&calls] { ++calls.quit; };
    hooks.openURL = [&calls](const QUrl& url) { calls.opened.append(url); };
    hooks.recorderState = [&calls] { return calls.state; };
    hooks.newMeeting = [&calls](bool record) { calls.newMeeting.append(record); };
    hooks.stopRecording = [&calls] { ++calls.stop; };
    return hooks;
}

class CommandsTest : public ShellTest {
protected:
    // The main menu and the tray each get their own Hooks, built over the same Calls. Their counts
    // add up in one place: two tray triggers that show the window leave showMain at 2.
    CommandsTest() : commands(app(), hooksFor(calls)), extra(app(), hooksFor(calls)) {}

    Calls calls;
    AppCommands commands;
    MenuBarModel extra;
};

TEST_F(CommandsTest, TitlesFollowTheRecorderAndTheInspector)
{
    // recordTitle is static and depends on the state alone. Only Recording turns the item into
    // Stop; Preparing and Stopping keep the Record title even though the item is greyed then.
    EXPECT_EQ(AppCommands::recordTitle(State::Recording), QStringLiteral("Stop Recording"));
    for (State state : {State::Idle, State::Preparing, State::Stopping})
        EXPECT_EQ(AppCommands::recordTitle(state), QStringLiteral("Record Meeting"));
    EXPECT_EQ(commands.inspectorTitle(), QStringLiteral("Show Inspector"));
    QSignalSpy inspector(&commands, &AppCommands::inspectorChanged);
    // A single toggle flips the model's showInspector and the title, and it emits inspectorChanged
    // exactly once.
    commands.toggleInspector();
    EXPECT_TRUE(app().showInspector());
    EXPECT_EQ(commands.inspectorTitle(), QStringLiteral("Hide Inspector"));
    EXPECT_EQ(inspector.count(), 1);
    // No update controller in test-host mode: no Check for Updates.
    EXPECT_FALSE(commands.showsCheckForUpdates());
    // The command is called even though it is hidden. The test only needs the call to return
    // without failing.
    commands.checkForUpdates();
}

TEST_F(CommandsTest, RecordingFromTheMenuReadsTheRecorderWhenItsTaskRuns)
{
    app().setSelectionID(QStringLiteral("search"));
    // Set before the call, yet read only when the posted task runs, so the command stops rather
    // than starts.
    calls.state = State::Recording;
    commands.recordMeeting();
    EXPECT_EQ(calls.stop, 0); // a task, not at once
    ASSERT_TRUE(waitFor([&] { return calls.stop == 1; }));
    // Stopping keeps the current destination and starts no meeting.
    EXPECT_EQ(app().selectionID(), QStringLiteral("search"));
    EXPECT_TRUE(calls.newMeeting.isEmpty());

    // While a recording is prepared or stopped, Record (the shortcut pressed
    // again) does nothing at all: the item is greyed.
    for (State state : {State::Preparing, State::Stopping}) {
        calls.state = state;
        app().setSelectionID(QStringLiteral("search"));
        EXPECT_FALSE(commands.canRecord());
        commands.recordMeeting();
        // The task is done once the one posted after it runs.
        bool after = false;
        QTimer::singleShot(0, &commands, [&] { after = true; });
        ASSERT_TRUE(waitFor([&] { return after; }));
        EXPECT_TRUE(calls.newMeeting.isEmpty());
        // Still 1 from the first part: neither the Preparing nor the Stopping run added a stop.
        EXPECT_EQ(calls.stop, 1);
        EXPECT_EQ(app().selectionID(), QStringLiteral("search"));
    }
    calls.state = State::Idle;
    EXPECT_TRUE(commands.canRecord());
    // From Idle the task starts a recording with record = true and moves the selection to
    // "meetings".
    commands.recordMeeting();
    ASSERT_TRUE(waitFor([&] { return calls.newMeeting.size() == 1; }));
    EXPECT_TRUE(calls.newMeeting.last());
    EXPECT_EQ(app().selectionID(), QStringLiteral("meetings"));
    // The static rule allows Record while recording, because the same item then stops the
    // recording.
    EXPECT_TRUE(AppCommands::canRecord(State::Recording));

    // New Meeting selects Meetings first and records nothing, also during a recording.
    calls.state = State::Recording;
    app().setSelectionID(QStringLiteral("home"));
    commands.newMeeting();
    // The selection changes at once, before any waiting. Only the newMeeting(false) hook call
    // comes later from the task.
    EXPECT_EQ(app().selectionID(), QStringLiteral("meetings"));
    ASSERT_TRUE(waitFor([&] { return calls.newMeeting.size() == 2; }));
    EXPECT_FALSE(calls.newMeeting.last());
    // Still 1: during a recording, New Meeting does not stop it.
    EXPECT_EQ(calls.stop, 1);
}

// Which commands act, for each command, with and without the first-run
// sheet up, for each recorder state and with or without text to copy.
TEST(CommandRuleTest, UnderTheOnboardingSheetOnlyWhatLeavesTheScreenAloneActs)
{
    using Command = AppCommands::Command;
    // Commands that neither change the screen under the sheet nor open a second sheet.
    const QList<Command> alwaysOn{Command::Settings, Command::CloseWindow, Command::Quit, Command::EditText,
                                 Command::Links,    Command::About,       Command::CheckForUpdates};
    // Each command is checked in 4 recorder states × 2 text values, so 8 cases, both without and
    // with the sheet.
    for (Command command : AppCommands::allCommands()) {
        SCOPED_TRACE(AppCommands::name(command).toStdString());
        for (State state : {State::Idle, State::Preparing, State::Recording, State::Stopping}) {
            for (bool text : {false, true}) {
                // Without the sheet, everything acts but Record while the recorder
                // is busy, and Copy Text without text.
                bool expected = true;
                if (command == Command::RecordMeeting)
                    expected = state == State::Idle || state == State::Recording;
                if (command == Command::CopyText)
                    expected = text;
                // The situation is given as {sheet shown, recorder state, has text to copy}.
                EXPECT_EQ(AppCommands::isEnabled(command, {false, state, text}), expected);

                // With it, only what leaves the screen alone, and stopping a recording.
                bool underSheet = alwaysOn.contains(command);
                // Under the sheet, Record acts only in Recording, where it stops. Copy Text is not
                // in alwaysOn, so it stays off under the sheet even when there is text.
                if (command == Command::RecordMeeting)
                    underSheet = state == State::Recording;
                EXPECT_EQ(AppCommands::isEnabled(command, {true, state, text}), underSheet);
            }
        }
    }
    // Each command has its own name.
    QSet<QString> names;
    for (Command command : AppCommands::allCommands())
        names.insert(AppCommands::name(command));
    // A set as large as the command list proves that no two commands share a name.
    EXPECT_EQ(names.size(), AppCommands::allCommands().size());
    EXPECT_FALSE(names.contains(QString()));
}

TEST_F(CommandsTest, UnderTheOnboardingSheetNothingRecordsOrMovesTheScreen)
{
    app().setSelectionID(QStringLiteral("home"));
    QSignalSpy situation(&commands, &AppCommands::situationChanged);
    app().setShowOnboarding(true);
    // Showing the sheet emits situationChanged exactly once.
    EXPECT_EQ(situation.count(), 1);
    EXPECT_FALSE(commands.canRecord());
    // enabledMap is keyed by the command's name string. A missing key would read as false, so only
    // the true checks prove that a key exists.
    EXPECT_FALSE(commands.enabledMap().value(QStringLiteral("recordMeeting")).toBool());
    EXPECT_FALSE(commands.enabledMap().value(QStringLiteral("newWindow")).toBool());
    EXPECT_TRUE(commands.enabledMap().value(QStringLiteral("quit")).toBool());
    EXPECT_TRUE(commands.enabledMap().value(QStringLiteral("settings")).toBool());

    // The keys reach the commands whatever the menus show: each must refuse.
    commands.recordMeeting();
    commands.newMeeting();
    commands.newWindow();
    commands.search();
    commands.ask();
    commands.downloadedFrom();
    commands.duplicates();
    commands.cleanUp();
    commands.toggleInspector();
    // Taken before list and grid so the value can be compared once they have been refused.
    const QString viewMode = app().settings().viewMode();
    commands.list();
    commands.grid();
    bool after = false;
    QTimer::singleShot(0, &commands, [&] { after = true; });
    ASSERT_TRUE(waitFor([&] { return after; }));
    EXPECT_TRUE(calls.newMeeting.isEmpty());
    EXPECT_EQ(calls.newWindow, 0);
    EXPECT_EQ(app().selectionID(), QStringLiteral("home"));
    EXPECT_FALSE(app().showInspector());
    // Search was refused, so the search field was never asked to take focus.
    EXPECT_FALSE(app().focusSearchField());
    EXPECT_EQ(app().settings().viewMode(), viewMode);

    // Quit and Settings still act.
    commands.settings();
    commands.quit();
    EXPECT_EQ(calls.settings, 1);
    EXPECT_EQ(calls.quit, 1);

    // A recording begun before the sheet came up can still be stopped.
    calls.state = State::Recording;
    // A recording begun before the sheet came up makes Record enabled again, because here it means
    // Stop.
    EXPECT_TRUE(commands.canRecord());
    commands.recordMeeting();
    ASSERT_TRUE(waitFor([&] { return calls.stop == 1; }));
    // Back to Idle so that the tray's Record entry shows greyed for the checks below.
    calls.state = State::Idle;

    // The tray's Record is greyed; its Search and Ask bring the window back
    // and leave the screen under the sheet alone.
    EXPECT_EQ(extra.entries().first().kind, MenuBarModel::Entry::Kind::Text);
    // A Text entry is the tray's greyed form: it carries the title but acts as no button.
    EXPECT_EQ(extra.entries().first().title, QStringLiteral("Record Meeting"));
    extra.trigger(MenuBarModel::Action::RecordMeeting);
    extra.trigger(MenuBarModel::Action::SearchFiles);
    extra.trigger(MenuBarModel::Action::AskOndrel);
    after = false;
    QTimer::singleShot(0, &commands, [&] { after = true; });
    ASSERT_TRUE(waitFor([&] { return after; }));
    EXPECT_TRUE(calls.newMeeting.isEmpty());
    // Only Search and Ask showed the window. The greyed Record did nothing, and neither moved the
    // selection away from "home".
    EXPECT_EQ(calls.showMain, 2);
    EXPECT_EQ(app().selectionID(), QStringLiteral("home"));

    // Once the sheet closes, everything acts again.
    app().setShowOnboarding(false);
    EXPECT_TRUE(commands.canRecord());
    // With the sheet closed and the state Idle, the first tray entry is a Button again.
    EXPECT_EQ(extra.entries().first().kind, MenuBarModel::Entry::Kind::Button);
    commands.recordMeeting();
    // Exactly one newMeeting call, and it records.
    ASSERT_TRUE(waitFor([&] { return calls.newMeeting == QList<bool>{true}; }));
    EXPECT_EQ(app().selectionID(), QStringLiteral("meetings"));
}

TEST_F(CommandsTest, NavigationPreferencesAndWindows)
{
    commands.search();
    EXPECT_EQ(app().selectionID(), QStringLiteral("search"));
    EXPECT_TRUE(app().focusSearchField());
    // A second Search while the field already has focus must not emit focusSearchFieldChanged
    // again.
    QSignalSpy focus(&app(), &AppModel::focusSearchFieldChanged);
    commands.search();
    EXPECT_EQ(focus.count(), 0);

    // Pairs each navigation command, as a pointer to a member function, with the selection ID it
    // must leave.
    const QList<std::pair<void (AppCommands::*)(), QString>> moves{
        {&AppCommands::ask, QStringLiteral("ask")},
        {&AppCommands::downloadedFrom, QStringLiteral("sources")},
        {&AppCommands::duplicates, QStringLiteral("duplicates")},
        {&AppCommands::cleanUp, QStringLiteral("cleanup")},
    };
    for (const auto& [command, id] : moves) {
        (commands.*command)();
        EXPECT_EQ(app().selectionID(), id);
    }

    QSignalSpy viewMode(&app().settings(), &AppSettings::viewModeChanged);
    commands.list();
    commands.grid();
    commands.grid();
    EXPECT_EQ(app().settings().viewMode(), QStringLiteral("grid"));
    // Three calls give two signals: list changes the mode, the first grid changes it back, and the
    // repeated grid, setting the same value, emits nothing.
    EXPECT_EQ(viewMode.count(), 2);

    commands.newWindow();
    commands.settings();
    commands.about();
    commands.quit();
    EXPECT_EQ(calls.newWindow, 1);
    EXPECT_EQ(calls.settings, 1);
    EXPECT_EQ(calls.about, 1);
    EXPECT_EQ(calls.quit, 1);

    // Seven names give six URLs in the same order. "more" opens the home URL, and "nowhere" opens
    // nothing.
    for (const char* link : {"help", "support", "feedback", "privacy", "terms", "more", "nowhere"})
        commands.openLink(QString::fromLatin1(link));
    EXPECT_EQ(calls.opened, (QList<QUrl>{CorvathSuite::productURL(), CorvathSuite::supportURL(),
                                         CorvathSuite::feedbackURL(), CorvathSuite::privacyURL(),
                                         CorvathSuite::termsURL(), CorvathSuite::homeURL()}));
}

TEST_F(CommandsTest, CopyTextFromImageNeedsAnInspectedFileWithText)
{
    // With no inspected file the command is off.
    EXPECT_FALSE(commands.canCopyText());
    FileRecord scan = record(QStringLiteral("/seed/receipt.png"), FileKind::Image);
    seed({scan});
    // Read back from the store so the record carries the id under which passages are stored.
    scan = app().store().fileRows().files(FileFilter{}, FileSort::Name, 10).first();
    app().setInspectedFile(scan);
    // As read back from the store, the record does not yet make the command available.
    EXPECT_FALSE(commands.canCopyText());

    // An empty excerpt counts; with no passages stored, nothing is copied and nothing said.
    scan.textExcerpt = QString();
    app().setInspectedFile(scan);
    EXPECT_TRUE(commands.canCopyText());
    QSignalSpy toasts(&app(), &AppModel::toastChanged);
    commands.copyTextFromImage();
    // The text is read in the background; nothing is said once that is done.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(toasts.count(), 0);

    // Passages are stored under the kind "file" and the file's id as text.
    app().store().passages().replacePassages(QStringLiteral("file"), QString::number(scan.id), scan.name,
                                             {QStringLiteral("TOTAL 12.50"), QStringLiteral("THANK YOU")});
    commands.copyTextFromImage();
    ASSERT_TRUE(waitFor([&] { return app().toast().has_value(); }));
    EXPECT_EQ(app().toast(), QStringLiteral("Copied text from receipt.png"));
    // The stored passages are joined with newlines in their stored order.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("TOTAL 12.50\nTHANK YOU"));
}

TEST_F(CommandsTest, PinnedFolderMenuUnpinsAndToastClears)
{
    app().pinFolder(QStringLiteral("/a/Projects"));
    commands.unpinFolder(QStringLiteral("/a/Projects"));
    // Unpinning the only pinned folder leaves the list empty.
    EXPECT_TRUE(app().settings().pinnedFolders().isEmpty());
    // Called with an empty path; the test only needs it to return.
    commands.revealFolder(QString());
    app().setToast(QStringLiteral("Hello"));
    commands.clearToast();
    // clearToast resets the toast to no value, not to an empty string.
    EXPECT_EQ(app().toast(), std::nullopt);
}

TEST(MenuBarEntriesTest, FollowTheRecorderState)
{
    using Kind = MenuBarModel::Entry::Kind;
    using Action = MenuBarModel::Action;
    const QString status = QStringLiteral("Scanning Documents \u00b7 12 items");
    // Renders entries as lines: separators as a dash, and Text entries with a "text " prefix so
    // that greyed items differ from buttons.
    auto summary = [](const QList<MenuBarModel::Entry>& entries) {
        QStringList lines;
        for (const MenuBarModel::Entry& entry : entries) {
            if (entry.kind == Kind::Separator)
                lines.append(QStringLiteral("—"));
            else
                lines.append((entry.kind == Kind::Text ? QStringLiteral("text ") : QString()) + entry.title);
        }
        return lines;
    };
    const QStringList idle{
        QStringLiteral("Record Meeting"),     QStringLiteral("—"), QStringLiteral("Search Files\u2026"),
        QStringLiteral("Ask Ondrel\u2026"),   QStringLiteral("—"), QStringLiteral("text ") + status,
        QStringLiteral("Quit Corvath Ondrel")};
    EXPECT_EQ(summary(MenuBarModel::entries(State::Idle, status)), idle);
    EXPECT_EQ(MenuBarModel::entries(State::Idle, status).first().action, Action::RecordMeeting);
    // Greyed while a recording is prepared or stopped.
    QStringList busy = idle;
    busy.first() = QStringLiteral("text Record Meeting");
    // Idle is in the loop only for the symbol check; its entry list was checked above.
    for (State state : {State::Idle, State::Preparing, State::Stopping}) {
        if (state != State::Idle) {
            EXPECT_EQ(summary(MenuBarModel::entries(state, status)), busy);
            EXPECT_EQ(MenuBarModel::entries(state, status).first().action, Action::None);
        }
        EXPECT_EQ(MenuBarModel::symbol(state), QStringLiteral("house"));
    }
    // Recording puts a status line first, and Stop takes Record's place. That is why Stop is at
    // index 1 and the list is one line longer.
    const QList<MenuBarModel::Entry> recording = MenuBarModel::entries(State::Recording, status);
    EXPECT_EQ(summary(recording),
              (QStringList{QStringLiteral("text Recording meeting\u2026"), QStringLiteral("Stop Recording"),
                           QStringLiteral("—"), QStringLiteral("Search Files\u2026"),
                           QStringLiteral("Ask Ondrel\u2026"), QStringLiteral("—"),
                           QStringLiteral("text ") + status, QStringLiteral("Quit Corvath Ondrel")}));
    EXPECT_EQ(recording[1].action, Action::StopRecording);
    EXPECT_EQ(recording.last().action, Action::Quit);
    // Quit is the last entry and carries Ctrl+Q.
    EXPECT_EQ(recording.last().shortcut, QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(MenuBarModel::symbol(State::Recording), QStringLiteral("waveform.circle.fill"));
}

TEST_F(CommandsTest, MenuBarEntriesLeadToTheMainWindow)
{
    QSignalSpy changed(&extra, &MenuBarModel::entriesChanged);
    // Going to Ready emits entriesChanged once and changes the status line. That line is at index
    // 5 in the idle layout: Record, separator, Search, Ask, separator, status.
    app().indexing().setPhase(IndexingStatus::Ready{});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(extra.entries()[5].title, QStringLiteral("Up to date"));

    app().setSelectionID(QStringLiteral("home"));
    extra.trigger(MenuBarModel::Action::SearchFiles);
    EXPECT_EQ(calls.showMain, 1);
    EXPECT_EQ(app().selectionID(), QStringLiteral("search"));
    EXPECT_TRUE(app().focusSearchField());

    extra.trigger(MenuBarModel::Action::AskOndrel);
    EXPECT_EQ(calls.showMain, 2);
    EXPECT_EQ(app().selectionID(), QStringLiteral("ask"));

    // Record from the tray shows the window and selects Meetings at once. The recording itself
    // starts later from a task, hence the wait.
    extra.trigger(MenuBarModel::Action::RecordMeeting);
    EXPECT_EQ(calls.showMain, 3);
    EXPECT_EQ(app().selectionID(), QStringLiteral("meetings"));
    ASSERT_TRUE(waitFor([&] { return calls.newMeeting == QList<bool>{true}; }));

    // Stop Recording opens no window and keeps the destination.
    app().setSelectionID(QStringLiteral("ask"));
    extra.trigger(MenuBarModel::Action::StopRecording);
    ASSERT_TRUE(waitFor([&] { return calls.stop == 1; }));
    // Still 3, because the stop showed no window.
    EXPECT_EQ(calls.showMain, 3);
    EXPECT_EQ(app().selectionID(), QStringLiteral("ask"));

    extra.trigger(MenuBarModel::Action::Quit);
    EXPECT_EQ(calls.quit, 1);
}

TEST_F(CommandsTest, MenuBarSearchOpensAMainWindowWhenNoneIsOpen)
{
    // This test drives the fixture's own application and its tray model, not `extra`. It starts
    // with no main window open.
    EXPECT_TRUE(ondrel->mainWindows().isEmpty());
    ondrel->menuBar().trigger(MenuBarModel::Action::SearchFiles);
    // Triggering Search with no main window creates exactly one, and it is visible.
    ASSERT_EQ(ondrel->mainWindows().size(), 1);
    EXPECT_TRUE(ondrel->mainWindows().first()->isVisible());
    EXPECT_EQ(app().selectionID(), QStringLiteral("search"));
    ondrel->mainWindows().first()->close();
    // Lets the closed window go away before the next trigger.
    settle();
    ondrel->menuBar().trigger(MenuBarModel::Action::AskOndrel);
    // Still one window after the close and Ask, so the closed window no longer counts and a new
    // one was made.
    EXPECT_EQ(ondrel->mainWindows().size(), 1);
    EXPECT_TRUE(ondrel->mainWindows().first()->isVisible());
    // Triggering the tray model works even though no menu-bar extra is present here.
    EXPECT_FALSE(ondrel->hasMenuBarExtra());
    EXPECT_NO_SHELL_WARNINGS();
}
} // namespace
