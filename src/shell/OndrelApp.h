#pragma once

#include "AppCommands.h"
#include "MenuBarModel.h"
#include "QuickLookModel.h"
#include "app/AppModel.h"
#include "platform/BackgroundTask.h"
#include "settings/AppSettings.h"
#include "settings/PreferencesStore.h"
#include "views/Appearance.h"
#include "views/Theme.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QUrl>

#include <functional>
#include <memory>

class APIKeyStore;
class MenuBarExtra;
class SharedViews;

// The application: it builds the one root model of the process, lazily and
// once, and shows its windows, each made from C++ out of the shell's QML
// module: main windows (the first at launch, more with New Window, each
// running the root model's start-up when it is made), the About window and
// the Settings window (one each), the Quick Look panel (one, open exactly
// while the root model asks for a preview) and the menu-bar extra (where the
// desktop has a tray). Closing a main window hides it; the menu-bar extra and
// a second launch bring the same window back rather than making a new one,
// which would run the start-up and its full scan again. Without a tray,
// closing the last window quits. What the first frame of the first main
// window does not need waits for it: the root model's library, update
// controller and key (`AppModel::finishStartUp`) and the menu-bar extra.
// Main thread.
class OndrelApp : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Whether to put the menu-bar extra into the desktop's tray when there is one.
        bool menuBarExtra = true;
        // Asks the desktop for its appearance over D-Bus.
        bool watchDesktopAppearance = true;
        // How the process ends (by default the event loop's quit).
        std::function<void()> quit;
        // Hands a link to the desktop (by default QDesktopServices).
        std::function<void(const QUrl&)> openURL;
    };

    OndrelApp(std::shared_ptr<PreferencesStore> defaults, APIKeyStore& keys, Options options);
    ~OndrelApp() override;

    // Has Qt Multimedia play sounds and movies through FFmpeg, which ships
    // inside it, unless QT_MEDIA_BACKEND says otherwise. Qt picks GStreamer
    // first, and GStreamer without its plug-ins (nothing here needs them)
    // ends the process when Quick Look opens the first player. Takes effect
    // before the first player is made; main calls it before anything else,
    // and the constructor again for a process that made its own application.
    static void chooseMediaBackend();

    // Has Qt Quick keep the small pictures of a window (symbols, shadows,
    // kind icons) in texture atlases of 1024 × 512 pixels, unless
    // QSG_ATLAS_WIDTH or QSG_ATLAS_HEIGHT say otherwise. Qt sizes its first
    // atlas to the window (2048 × 1024 for a window of the usual size), and a
    // software driver clears every byte of it on the way to the first frame;
    // a launch's pictures fill a small part of either. Takes effect before the
    // first window draws; main calls it before anything else, and the
    // constructor again for a process that made its own application.
    static void chooseTextureAtlasSize();
    static constexpr int kAtlasWidth = 1024;
    static constexpr int kAtlasHeight = 512;

    // The root model, built on the first call (preferences, then the model
    // with its whole object graph). Throws UserError when no library at all
    // can be opened.
    AppModel& app();
    AppSettings& settings() { return *settings_; }
    Theme& theme() { return theme_; }
    Appearance& appearance() { return appearance_; }
    AppCommands& commands();
    MenuBarModel& menuBar();
    QuickLookModel& quickLook();
    QQmlApplicationEngine& engine() { return engine_; }

    // Starts reading the main window's QML, and every module it imports, on
    // the engine's loading thread, with the screen a window opens on (Home,
    // which the window loads by address and so would read only once made);
    // meanwhile the caller builds the root model (the reading needs none),
    // and the first window made finds them read.
    void readMainWindowAhead();
    // Whether that reading has ended and the window can be made from it (a
    // reading that failed is told when the window is made).
    bool isMainWindowRead() const;
    // Waits here until that reading has ended (at once when none was started).
    void finishReadingMainWindow();
    // The address of the screen a main window opens on.
    static QUrl firstScreenURL();

    // Opens the first main window, and the menu-bar extra once the start-up
    // has finished. False when the main window could not be made.
    bool launch();
    // The start-up left for after the first frame (see the class comment);
    // begins once, at the first frame of the first main window or at the
    // latest `firstFrameWait` after it was made, and ends when the library
    // has opened in the background (`startUpFinished`).
    void finishStartUp();
    static constexpr int firstFrameWait = 3000;

    // Adds a main window; it runs the start-up when its content is made.
    QQuickWindow* newMainWindow();
    // Shows, raises and activates a main window: the existing one, else a new one.
    QQuickWindow* showMainWindow();
    QQuickWindow* showAbout();
    // On the tab of this title when one is given; otherwise on the tab it last showed.
    QQuickWindow* showSettings(const QString& tab = {});
    // Ends the process as the Quit command does: a running recording is
    // stopped, its lines stored and its meeting finished first. A second call
    // while that runs does nothing.
    void quit();

    QList<QQuickWindow*> mainWindows() const;
    QQuickWindow* aboutWindow() const { return about_; }
    QQuickWindow* settingsWindow() const { return settingsWindow_; }
    QQuickWindow* quickLookWindow() const { return quickLookWindow_; }
    bool hasMenuBarExtra() const;

    static QUrl shellURL(const QString& file);
    static QUrl updateWindowURL();

signals:
    // The start-up `finishStartUp` began has ended: the library is open.
    void startUpFinished();

private:
    void prepareEngine();
    QQuickWindow* load(const QUrl& url);
    void raise(QQuickWindow* window);
    void followPreview();
    void mainWindowHidden(QQuickWindow* window);
    void showUpdateResult();
    void addMenuBarExtra();
    AppCommands::Hooks hooks();
    void onFirstFrame(QQuickWindow* window, std::function<void()> call);

    std::shared_ptr<PreferencesStore> defaults_;
    APIKeyStore& keys_;
    Options options_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<AppModel> app_;
    Appearance appearance_;
    Theme theme_;
    std::unique_ptr<AppCommands> commands_;
    std::unique_ptr<MenuBarModel> menuBar_;
    std::unique_ptr<QuickLookModel> quickLook_;
    bool enginePrepared_ = false;
    SharedViews* views_ = nullptr;
    bool launched_ = false;
    bool quitting_ = false;
    // After the models it shows: it goes first.
    QQmlApplicationEngine engine_;
    // The main window and its first screen read ahead, until the first window is made.
    std::unique_ptr<QQmlComponent> mainWindowAhead_;
    std::unique_ptr<QQmlComponent> firstScreenAhead_;
    QList<QPointer<QQuickWindow>> mainWindows_;
    QPointer<QQuickWindow> about_;
    QPointer<QQuickWindow> settingsWindow_;
    QPointer<QQuickWindow> quickLookWindow_;
    QPointer<QQuickWindow> updateWindow_;
    std::unique_ptr<MenuBarExtra> extra_;
    // What the windows' render threads report comes back through it.
    PostChannel frames_{this};
};
