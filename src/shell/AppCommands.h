#pragma once

#include "meetings/recording/MeetingRecorder.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppModel;
struct SidebarItem;
class QJSEngine;
class QQmlEngine;

// The commands of the main menu and of the main window's shortcuts: each
// moves the window to a destination, flips a flag or preference of the root
// model, starts or stops a meeting recording, copies text, opens a window or
// a web or mail link. Titles and enabled states follow the models. QML reads
// it as `Commands`. Main thread.
class AppCommands : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Commands)
    QML_SINGLETON
    Q_PROPERTY(QString recordTitle READ recordTitle NOTIFY recorderStateChanged)
    Q_PROPERTY(bool canRecord READ canRecord NOTIFY situationChanged)
    Q_PROPERTY(QString inspectorTitle READ inspectorTitle NOTIFY inspectorChanged)
    Q_PROPERTY(bool canCopyText READ canCopyText NOTIFY situationChanged)
    // Whether each command can act now, by its name ("newWindow", "search", …).
    // A plain value to QML: the names it holds are the commands, which the
    // QML checker cannot know.
    Q_PROPERTY(QVariant enabled READ enabledValue NOTIFY situationChanged)
    Q_PROPERTY(bool showsCheckForUpdates READ showsCheckForUpdates CONSTANT)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // What the commands do beyond the root model: the application's windows,
    // the links, and the meetings subsystem's recording tasks.
    struct Hooks {
        std::function<void()> newMainWindow;
        std::function<void()> showMainWindow;
        std::function<void()> showAbout;
        std::function<void()> showSettings;
        // Opens Settings on the tab of this title ("General", "Claude", "Meetings").
        std::function<void(const QString& tab)> showSettingsTab;
        std::function<void()> quit;
        // Hands an address to the desktop (browser, mail program).
        std::function<void(const QUrl&)> openURL;
        // The recorder's state when asked (by default the root model's recorder).
        std::function<MeetingRecorder::State()> recorderState;
        // The meetings model's tasks (by default the root model's).
        std::function<void(bool startRecording)> newMeeting;
        std::function<void()> stopRecording;

        // Fills the recorder and meeting hooks left empty with the root model's own.
        void useRecorderOf(AppModel& app);
    };

    // The Help menu's links, in menu order.
    enum class Link { Help, Support, Feedback, Privacy, Terms, More };

    // Every command of the menus and the window's keys.
    enum class Command {
        NewWindow,
        NewMeeting,
        RecordMeeting,
        Settings,
        CloseWindow,
        Quit,
        EditText,
        Search,
        Ask,
        DownloadedFrom,
        Duplicates,
        CleanUp,
        CopyText,
        Grid,
        List,
        Inspector,
        Links,
        About,
        CheckForUpdates,
    };
    // What decides whether a command can act.
    struct Situation {
        // The first-run sheet is up over the window's content.
        bool onboarding = false;
        MeetingRecorder::State recorder = MeetingRecorder::State::Idle;
        // The inspected file has a text excerpt (an empty one counts).
        bool inspectedText = false;
    };
    // While the first-run sheet is up, a command that would act on the
    // screen under it (choose a screen, record, change a pane) or open a
    // second window with a second sheet is off; quitting, Settings, the text
    // editing of the sheet's own fields, stopping a recording, the links and
    // About stay on.
    static bool isEnabled(Command command, const Situation& situation);
    // The command's name in `enabled` and in the window's keys.
    static QString name(Command command);
    static const QList<Command>& allCommands();

    AppCommands(AppModel& app, Hooks hooks, QObject* parent = nullptr);
    // The commands given to the engine (OndrelApp).
    static AppCommands* create(QQmlEngine* engine, QJSEngine*);

    static QString recordTitle(MeetingRecorder::State state);
    // Record Meeting / Stop Recording acts unless a recording is being
    // prepared or stopped (the spinner's states).
    static bool canRecord(MeetingRecorder::State state);
    static QString inspectorTitle(bool showInspector);
    static QUrl address(Link link);

    Situation situation() const;
    bool isEnabled(Command command) const { return isEnabled(command, situation()); }
    QVariantMap enabledMap() const;
    QVariant enabledValue() const { return enabledMap(); }
    QString recordTitle() const;
    bool canRecord() const;
    QString inspectorTitle() const;
    // Whether the inspected file has a text excerpt (an empty one counts).
    bool canCopyText() const;
    bool showsCheckForUpdates() const;
    bool canCheckForUpdates() const;

    // Application information and help.
    Q_INVOKABLE void about();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void openLink(const QString& name);
    void open(Link link);
    // Hands any web or mail address to the desktop (the links of About and Settings).
    Q_INVOKABLE void openURL(const QUrl& url);
    // File menu.
    Q_INVOKABLE void newWindow();
    Q_INVOKABLE void settings();
    // Settings opened on the tab of this title, as a link to one of its settings does.
    Q_INVOKABLE void settingsTab(const QString& tab);
    Q_INVOKABLE void quit();
    Q_INVOKABLE void newMeeting();
    // Starts a task that, when it runs, stops a recording in progress or,
    // when the recorder is idle, selects Meetings and starts a new recorded
    // meeting; while one is prepared or stopped it does nothing.
    Q_INVOKABLE void recordMeeting();
    // Edit menu.
    Q_INVOKABLE void search();
    // Library menu.
    Q_INVOKABLE void ask();
    Q_INVOKABLE void downloadedFrom();
    Q_INVOKABLE void duplicates();
    Q_INVOKABLE void cleanUp();
    Q_INVOKABLE void copyTextFromImage();
    // View menu.
    Q_INVOKABLE void grid();
    Q_INVOKABLE void list();
    Q_INVOKABLE void toggleInspector();

    // The sidebar's pinned-folder menu.
    Q_INVOKABLE void revealFolder(const QString& path);
    Q_INVOKABLE void unpinFolder(const QString& path);
    // The toast's own clearing, and a window shown.
    Q_INVOKABLE void clearToast();
    Q_INVOKABLE void closePreview();

    const Hooks& hooks() const { return hooks_; }

signals:
    void recorderStateChanged();
    void inspectorChanged();
    void canCheckForUpdatesChanged();
    // The onboarding sheet, the recorder or the inspected file changed.
    void situationChanged();

private:
    // Shows the screen of `item` when `command` may run now; false otherwise.
    bool showFor(Command command, const SidebarItem& item);

    AppModel& app_;
    Hooks hooks_;
};
