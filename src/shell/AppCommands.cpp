#include "AppCommands.h"

#include "CorvathSuite.h"
#include "app/AppModel.h"
#include "platform/FileManager.h"
#include "views/QmlSingleton.h"

#include <QDesktopServices>
#include <QTimer>

namespace {
void call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}
} // namespace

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
    connect(&app_.recorder(), &MeetingRecorder::stateChanged, this, &AppCommands::recorderStateChanged);
    connect(&app_, &AppModel::showInspectorChanged, this, &AppCommands::inspectorChanged);
    connect(&app_, &AppModel::inspectedFileChanged, this, &AppCommands::inspectorChanged);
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

QString AppCommands::recordTitle() const
{
    return recordTitle(hooks_.recorderState());
}

bool AppCommands::canRecord() const
{
    return canRecord(hooks_.recorderState());
}

QString AppCommands::inspectorTitle() const
{
    return inspectorTitle(app_.showInspector());
}

bool AppCommands::canCopyText() const
{
    const std::optional<FileRecord>& file = app_.inspectedFile();
    return file && file->textExcerpt.has_value();
}

bool AppCommands::showsCheckForUpdates() const
{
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
    if (url.isValid() && !url.isEmpty())
        hooks_.openURL(url);
}

void AppCommands::newWindow()
{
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

void AppCommands::newMeeting()
{
    app_.setSelection(SidebarItem::meetings());
    QTimer::singleShot(0, this, [this] { hooks_.newMeeting(false); });
}

void AppCommands::recordMeeting()
{
    // The state is read when the task runs, not when the menu was drawn.
    QTimer::singleShot(0, this, [this] {
        switch (hooks_.recorderState()) {
        case MeetingRecorder::State::Recording:
            hooks_.stopRecording();
            return;
        case MeetingRecorder::State::Idle:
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

void AppCommands::search()
{
    app_.setSelection(SidebarItem::search());
    app_.setFocusSearchField(true);
}

void AppCommands::ask()
{
    app_.setSelection(SidebarItem::ask());
}

void AppCommands::downloadedFrom()
{
    app_.setSelection(SidebarItem::sources());
}

void AppCommands::duplicates()
{
    app_.setSelection(SidebarItem::duplicates());
}

void AppCommands::cleanUp()
{
    app_.setSelection(SidebarItem::cleanup());
}

void AppCommands::copyTextFromImage()
{
    // The item's enabled state was read when the menu was drawn; the file is read again now.
    if (const std::optional<FileRecord> file = app_.inspectedFile())
        app_.copyText(*file);
}

void AppCommands::grid()
{
    app_.settings().setViewMode(QStringLiteral("grid"));
}

void AppCommands::list()
{
    app_.settings().setViewMode(QStringLiteral("list"));
}

void AppCommands::toggleInspector()
{
    app_.setShowInspector(!app_.showInspector());
}

void AppCommands::revealFolder(const QString& path)
{
    if (!path.isEmpty())
        FileManager::reveal({path});
}

void AppCommands::unpinFolder(const QString& path)
{
    app_.unpinFolder(path);
}

void AppCommands::clearToast()
{
    app_.setToast(std::nullopt);
}

void AppCommands::closePreview()
{
    app_.setPreviewURL(std::nullopt);
}
