/*
 * Carries out the menu and shortcut commands on the root AppModel or through Hooks. The
 * constructor fills the hooks left empty: openURL goes through QDesktopServices, and the recorder
 * and meeting hooks come from useRecorderOf. It also forwards the model signals to the property
 * notifications. situation() takes a snapshot of the onboarding sheet, the recorder state and the
 * inspected text. isEnabled judges each command against that snapshot, and enabledMap exposes the
 * result by name. Actions check their enabled state when called, and the two meeting actions check
 * it again when their deferred task runs.
 */
#include "AppCommands.h"

#include "CorvathSuite.h"
#include "app/AppModel.h"
#include "platform/FileManager.h"
#include "views/QmlSingleton.h"

#include <QDesktopServices>
#include <QTimer>

namespace {
// Calling an empty std::function throws, so an unset hook is skipped here.
void call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}
} // namespace

// The lambdas hold raw pointers to the app's recorder and meetings, so they are valid only while
// those objects live. Hooks that are already set are kept.
void AppCommands::Hooks::useRecorderOf(AppModel& app)
{
    if (!recorderState) {
        MeetingRecorder* recorder = &app.recorder();
        recorderState = [recorder] { return recorder->state(); };
    }
    if (!newMeeting) {
        MeetingsModel* meetings = &app.meetings();
        newMeeting = [meetings](bool startRecording) { meetings->newMeeting(startRecording); };
    }
    if (!stopRecording) {
        MeetingsModel* meetings = &app.meetings();
        stopRecording = [meetings] { meetings->stopRecording(); };
    }
}

AppCommands::AppCommands(AppModel& app, Hooks hooks, QObject* parent)
    : QObject(parent), app_(app), hooks_(std::move(hooks))
{
    if (!hooks_.openURL)
        hooks_.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    hooks_.useRecorderOf(app_);
    // A recorder change updates both the record title and the enabled states, so it is connected
    // twice.
    connect(&app_.recorder(), &MeetingRecorder::stateChanged, this, &AppCommands::recorderStateChanged);
    connect(&app_.recorder(), &MeetingRecorder::stateChanged, this, &AppCommands::situationChanged);
    connect(&app_, &AppModel::showInspectorChanged, this, &AppCommands::inspectorChanged);
    // The inspected file decides canCopyText, so it also notifies situationChanged.
    connect(&app_, &AppModel::inspectedFileChanged, this, &AppCommands::inspectorChanged);
    connect(&app_, &AppModel::inspectedFileChanged, this, &AppCommands::situationChanged);
    connect(&app_, &AppModel::showOnboardingChanged, this, &AppCommands::situationChanged);
    connect(&app_.updater(), &AppUpdater::canCheckForUpdatesChanged, this,
            &AppCommands::canCheckForUpdatesChanged);
}

AppCommands* AppCommands::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingleton::take<AppCommands>(engine);
}

QString AppCommands::recordTitle(MeetingRecorder::State state)
{
    return state == MeetingRecorder::State::Recording ? QStringLiteral("Stop Recording")
                                                      : QStringLiteral("Record Meeting");
}

bool AppCommands::canRecord(MeetingRecorder::State state)
{
    return state == MeetingRecorder::State::Idle || state == MeetingRecorder::State::Recording;
}

// For example, with the sheet up and the recorder Idle, RecordMeeting is off, and when the
// recorder is Recording it is on. CopyText needs both no sheet and an excerpt. A value outside the
// enum falls through to false.
bool AppCommands::isEnabled(Command command, const Situation& situation)
{
    switch (command) {
    case Command::Settings:
    case Command::CloseWindow:
    case Command::Quit:
    case Command::EditText:
    case Command::Links:
    case Command::About:
    case Command::CheckForUpdates:
        return true;
    case Command::RecordMeeting:
        // Stopping a recording under the sheet is always allowed; starting one is not.
        if (situation.onboarding)
            return situation.recorder == MeetingRecorder::State::Recording;
        return canRecord(situation.recorder);
    case Command::CopyText:
        return !situation.onboarding && situation.inspectedText;
    case Command::NewWindow:
    case Command::NewMeeting:
    case Command::Search:
    case Command::Ask:
    case Command::DownloadedFrom:
    case Command::Duplicates:
    case Command::CleanUp:
    case Command::Grid:
    case Command::List:
    case Command::Inspector:
        return !situation.onboarding;
    }
    return false;
}

// These names are the keys of `enabled` that the QML looks up, so renaming one silently leaves its
// item without an entry.
QString AppCommands::name(Command command)
{
    switch (command) {
    case Command::NewWindow:
        return QStringLiteral("newWindow");
    case Command::NewMeeting:
        return QStringLiteral("newMeeting");
    case Command::RecordMeeting:
        return QStringLiteral("recordMeeting");
    case Command::Settings:
        return QStringLiteral("settings");
    case Command::CloseWindow:
        return QStringLiteral("closeWindow");
    case Command::Quit:
        return QStringLiteral("quit");
    case Command::EditText:
        return QStringLiteral("editText");
    case Command::Search:
        return QStringLiteral("search");
    case Command::Ask:
        return QStringLiteral("ask");
    case Command::DownloadedFrom:
        return QStringLiteral("downloadedFrom");
    case Command::Duplicates:
        return QStringLiteral("duplicates");
    case Command::CleanUp:
        return QStringLiteral("cleanUp");
    case Command::CopyText:
        return QStringLiteral("copyText");
    case Command::Grid:
        return QStringLiteral("grid");
    case Command::List:
        return QStringLiteral("list");
    case Command::Inspector:
        return QStringLiteral("inspector");
    case Command::Links:
        return QStringLiteral("links");
    case Command::About:
        return QStringLiteral("about");
    case Command::CheckForUpdates:
        return QStringLiteral("checkForUpdates");
    }
    return {};
}

// enabledMap walks this list, so a command missing here has no entry in `enabled`.
const QList<AppCommands::Command>& AppCommands::allCommands()
{
    static const QList<Command> all{
        Command::NewWindow,  Command::NewMeeting,     Command::RecordMeeting, Command::Settings,
        Command::CloseWindow, Command::Quit,          Command::EditText,      Command::Search,
        Command::Ask,        Command::DownloadedFrom, Command::Duplicates,    Command::CleanUp,
        Command::CopyText,   Command::Grid,           Command::List,          Command::Inspector,
        Command::Links,      Command::About,          Command::CheckForUpdates,
    };
    return all;
}

QString AppCommands::inspectorTitle(bool showInspector)
{
    return showInspector ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector");
}

QUrl AppCommands::address(Link link)
{
    switch (link) {
    case Link::Help:
        return CorvathSuite::productURL();
    case Link::Support:
        return CorvathSuite::supportURL();
    case Link::Feedback:
        return CorvathSuite::feedbackURL();
    case Link::Privacy:
        return CorvathSuite::privacyURL();
    case Link::Terms:
        return CorvathSuite::termsURL();
    case Link::More:
        return CorvathSuite::homeURL();
    }
    return {};
}

AppCommands::Situation AppCommands::situation() const
{
    const std::optional<FileRecord>& file = app_.inspectedFile();
    // inspectedText is true whenever an excerpt is present, even an empty one.
    return {app_.showOnboarding(), hooks_.recorderState(), file && file->textExcerpt.has_value()};
}

// A single snapshot serves every entry, so all of them agree. For example, with the sheet up,
// settings maps to true and search to false.
QVariantMap AppCommands::enabledMap() const
{
    const Situation now = situation();
    QVariantMap map;
    for (Command command : allCommands())
        map.insert(name(command), isEnabled(command, now));
    return map;
}

QString AppCommands::recordTitle() const
{
    return recordTitle(hooks_.recorderState());
}

bool AppCommands::canRecord() const
{
    // This uses the instance isEnabled, so the onboarding sheet counts, unlike the static
    // canRecord(state).
    return isEnabled(Command::RecordMeeting);
}

QString AppCommands::inspectorTitle() const
{
    return inspectorTitle(app_.showInspector());
}

bool AppCommands::canCopyText() const
{
    return isEnabled(Command::CopyText);
}

bool AppCommands::showsCheckForUpdates() const
{
    // The property is CONSTANT, so QML reads whether a controller exists only once.
    return app_.updater().controller() != nullptr;
}

bool AppCommands::canCheckForUpdates() const
{
    return app_.updater().canCheckForUpdates();
}

void AppCommands::about()
{
    call(hooks_.showAbout);
}

void AppCommands::checkForUpdates()
{
    if (showsCheckForUpdates() && canCheckForUpdates())
        app_.updater().checkForUpdates();
}

// Names must match exactly and in lowercase. An unknown name does nothing.
void AppCommands::openLink(const QString& name)
{
    static const QHash<QString, Link> links = {
        {QStringLiteral("help"), Link::Help},         {QStringLiteral("support"), Link::Support},
        {QStringLiteral("feedback"), Link::Feedback}, {QStringLiteral("privacy"), Link::Privacy},
        {QStringLiteral("terms"), Link::Terms},       {QStringLiteral("more"), Link::More},
    };
    const auto it = links.constFind(name);
    if (it != links.constEnd())
        open(*it);
}

void AppCommands::open(Link link)
{
    hooks_.openURL(address(link));
}

void AppCommands::openURL(const QUrl& url)
{
    // An invalid or empty address is ignored and never reaches the desktop.
    if (url.isValid() && !url.isEmpty())
        hooks_.openURL(url);
}

void AppCommands::newWindow()
{
    if (!isEnabled(Command::NewWindow))
        return;
    call(hooks_.newMainWindow);
}

void AppCommands::settings()
{
    call(hooks_.showSettings);
}

void AppCommands::settingsTab(const QString& tab)
{
    if (hooks_.showSettingsTab)
        hooks_.showSettingsTab(tab);
}

void AppCommands::quit()
{
    call(hooks_.quit);
}

// The Meetings screen is selected at once, and the meeting is made on a later event-loop turn
// without recording. Before that, the enabled state is checked again, because the sheet may have
// come up in the meantime.
void AppCommands::newMeeting()
{
    if (!showFor(Command::NewMeeting, SidebarItem::meetings()))
        return;
    QTimer::singleShot(0, this, [this] {
        if (isEnabled(Command::NewMeeting))
            hooks_.newMeeting(false);
    });
}

void AppCommands::recordMeeting()
{
    if (!isEnabled(Command::RecordMeeting))
        return;
    // The state is read when the task runs, not when the menu was drawn.
    QTimer::singleShot(0, this, [this] {
        if (!isEnabled(Command::RecordMeeting))
            return;
        switch (hooks_.recorderState()) {
        case MeetingRecorder::State::Recording:
            hooks_.stopRecording();
            return;
        case MeetingRecorder::State::Idle:
            // Meetings is selected before the new meeting starts recording.
            app_.setSelection(SidebarItem::meetings());
            hooks_.newMeeting(true);
            return;
        case MeetingRecorder::State::Preparing:
        case MeetingRecorder::State::Stopping:
            // A second meeting would be made that nothing records.
            return;
        }
    });
}

// Shared by the commands that only switch screens. The selection changes only when the command is
// enabled.
bool AppCommands::showFor(Command command, const SidebarItem& item)
{
    if (!isEnabled(command))
        return false;
    app_.setSelection(item);
    return true;
}

void AppCommands::search()
{
    // The search field is focused only when the Search screen was actually shown.
    if (showFor(Command::Search, SidebarItem::search()))
        app_.setFocusSearchField(true);
}

void AppCommands::ask()
{
    showFor(Command::Ask, SidebarItem::ask());
}

void AppCommands::downloadedFrom()
{
    showFor(Command::DownloadedFrom, SidebarItem::sources());
}

void AppCommands::duplicates()
{
    showFor(Command::Duplicates, SidebarItem::duplicates());
}

void AppCommands::cleanUp()
{
    showFor(Command::CleanUp, SidebarItem::cleanup());
}

void AppCommands::copyTextFromImage()
{
    // Only the sheet blocks this command. When no file is inspected, nothing happens.
    if (app_.showOnboarding())
        return;
    // The item's enabled state was read when the menu was drawn; the file is read again now.
    if (const std::optional<FileRecord> file = app_.inspectedFile())
        app_.fileActions().copyText(*file);
}

void AppCommands::grid()
{
    if (!isEnabled(Command::Grid))
        return;
    // The view mode is stored as the preference "grid" or "list".
    app_.settings().setViewMode(QStringLiteral("grid"));
}

void AppCommands::list()
{
    if (!isEnabled(Command::List))
        return;
    app_.settings().setViewMode(QStringLiteral("list"));
}

void AppCommands::toggleInspector()
{
    if (!isEnabled(Command::Inspector))
        return;
    app_.setShowInspector(!app_.showInspector());
}

void AppCommands::revealFolder(const QString& path)
{
    // An empty path is ignored, so the file manager is never asked to reveal nothing.
    if (!path.isEmpty())
        FileManager::reveal({path});
}

void AppCommands::unpinFolder(const QString& path)
{
    app_.unpinFolder(path);
}

void AppCommands::clearToast()
{
    // Setting the toast and the preview to nullopt is how the model hides each of them.
    app_.setToast(std::nullopt);
}

void AppCommands::closePreview()
{
    app_.setPreviewURL(std::nullopt);
}
