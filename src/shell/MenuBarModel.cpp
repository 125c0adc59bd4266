/*
 * Derives the tray menu's entries and icon symbol from the recorder state, the indexing status
 * line and whether the first-run sheet is up. It also runs the actions those entries carry. The
 * static overloads compute entries from values they are given; the member overloads feed them the
 * live state. A change in any of the three sources emits `entriesChanged`, after which the view
 * asks for the entries again.
 */
#include "MenuBarModel.h"

#include "app/AppModel.h"

#include <QTimer>

MenuBarModel::MenuBarModel(AppModel& app, AppCommands::Hooks hooks, QObject* parent)
    : QObject(parent), app_(app), hooks_(std::move(hooks))
{
    hooks_.useRecorderOf(app_);
    // One signal covers all three inputs; the view compares the entries itself.
    connect(&app_.recorder(), &MeetingRecorder::stateChanged, this, &MenuBarModel::entriesChanged);
    connect(&app_.indexing(), &IndexingStatus::phaseChanged, this, &MenuBarModel::entriesChanged);
    connect(&app_, &AppModel::showOnboardingChanged, this, &MenuBarModel::entriesChanged);
}

QList<MenuBarModel::Entry> MenuBarModel::entries(MeetingRecorder::State state, const QString& statusText,
                                                  bool onboarding)
{
    using Kind = Entry::Kind;
    using Command = AppCommands::Command;
    QList<Entry> list;
    // While recording, the menu shows a greyed status line and a Stop button. Otherwise Record
    // Meeting is a button when AppCommands allows it, and a greyed line with the same title when
    // it does not.
    if (state == MeetingRecorder::State::Recording) {
        list.append({Kind::Text, Action::None, QStringLiteral("Recording meeting\u2026"), {}});
        list.append({Kind::Button, Action::StopRecording, QStringLiteral("Stop Recording"), {}});
    } else if (AppCommands::isEnabled(Command::RecordMeeting, {onboarding, state, false})) {
        list.append({Kind::Button, Action::RecordMeeting, QStringLiteral("Record Meeting"), {}});
    } else {
        // Greyed while a recording is prepared or stopped, and under the first-run sheet.
        list.append({Kind::Text, Action::None, QStringLiteral("Record Meeting"), {}});
    }
    // The rest never varies: a separator, Search, Ask, a separator, the status line, then Quit
    // with Ctrl+Q. That makes eight entries while recording and seven otherwise.
    list.append({Kind::Separator, Action::None, {}, {}});
    list.append({Kind::Button, Action::SearchFiles, QStringLiteral("Search Files\u2026"), {}});
    list.append({Kind::Button, Action::AskOndrel, QStringLiteral("Ask Ondrel\u2026"), {}});
    list.append({Kind::Separator, Action::None, {}, {}});
    list.append({Kind::Text, Action::None, statusText, {}});
    list.append(
        {Kind::Button, Action::Quit, QStringLiteral("Quit Corvath Ondrel"), QStringLiteral("Ctrl+Q")});
    return list;
}

QString MenuBarModel::symbol(MeetingRecorder::State state)
{
    return state == MeetingRecorder::State::Recording ? QStringLiteral("waveform.circle.fill")
                                                      : QStringLiteral("house");
}

QList<MenuBarModel::Entry> MenuBarModel::entries() const
{
    return entries(hooks_.recorderState(), app_.indexing().text(), app_.showOnboarding());
}

QString MenuBarModel::symbol() const
{
    return symbol(hooks_.recorderState());
}

void MenuBarModel::trigger(Action action)
{
    auto showMain = [this] {
        if (hooks_.showMainWindow)
            hooks_.showMainWindow();
    };
    switch (action) {
    case Action::None:
        return;
    case Action::RecordMeeting:
        // The entry shown when the menu was drawn decides; the state is not read again.
        if (app_.showOnboarding())
            return;
        showMain();
        app_.setSelection(SidebarItem::meetings());
        // Deferred to a later event-loop turn, after the window is shown and the Meetings screen
        // is selected.
        QTimer::singleShot(0, this, [this] { hooks_.newMeeting(true); });
        return;
    case Action::StopRecording:
        // Also deferred, so the stop runs after the menu's trigger has returned.
        QTimer::singleShot(0, this, [this] { hooks_.stopRecording(); });
        return;
    case Action::SearchFiles:
        // Here the window is shown before the onboarding check, so it comes back even when its
        // screen is left alone. Record Meeting checks first and then does nothing at all.
        showMain();
        if (app_.showOnboarding())
            return;
        app_.setSelection(SidebarItem::search());
        app_.setFocusSearchField(true);
        return;
    case Action::AskOndrel:
        showMain();
        if (app_.showOnboarding())
            return;
        app_.setSelection(SidebarItem::ask());
        return;
    case Action::Quit:
        // Without a quit hook nothing happens.
        if (hooks_.quit)
            hooks_.quit();
        return;
    }
}
