#include "OndrelApp.h"

#include "MenuBarExtra.h"
#include "update/UpdateController.h"
#include "views/KeepFocusInSight.h"
#include "views/QmlSingleton.h"
#include "views/ReturnPressesButtons.h"
#include "views/SharedViews.h"
#include "views/Symbols.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

void OndrelApp::chooseMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

void OndrelApp::chooseTextureAtlasSize()
{
    // A size the person gave for either side is theirs to give for both.
    if (qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") || qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT"))
        return;
    qputenv("QSG_ATLAS_WIDTH", QByteArray::number(kAtlasWidth));
    qputenv("QSG_ATLAS_HEIGHT", QByteArray::number(kAtlasHeight));
}

OndrelApp::OndrelApp(std::shared_ptr<PreferencesStore> defaults, APIKeyStore& keys, Options options)
    : defaults_(std::move(defaults)), keys_(keys), options_(std::move(options)),
      appearance_(nullptr, options_.watchDesktopAppearance), theme_(appearance_)
{
    chooseMediaBackend();
    chooseTextureAtlasSize();
    if (!options_.quit)
        options_.quit = [] { QCoreApplication::quit(); };
    if (!options_.openURL)
        options_.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

OndrelApp::~OndrelApp()
{
    frames_.close();
    // The windows go with the engine, after the lists that track them: they
    // must not report to this object while it is being taken apart.
    for (QObject* root : engine_.rootObjects())
        root->disconnect(this);
    // The engine and its windows then go before the models they read (declaration order).
}

AppModel& OndrelApp::app()
{
    if (!app_) {
        settings_ = std::make_unique<AppSettings>(defaults_);
        app_ = std::make_unique<AppModel>(*settings_, keys_, AppModel::StartUp::AfterFirstFrame);
        connect(app_.get(), &AppModel::startUpFinished, this, [this] {
            if (launched_)
                addMenuBarExtra();
            emit startUpFinished();
        });
    }
    return *app_;
}

AppCommands::Hooks OndrelApp::hooks()
{
    AppCommands::Hooks hooks;
    hooks.newMainWindow = [this] { newMainWindow(); };
    hooks.showMainWindow = [this] { showMainWindow(); };
    hooks.showAbout = [this] { showAbout(); };
    hooks.showSettings = [this] { showSettings(); };
    hooks.showSettingsTab = [this](const QString& tab) { showSettings(tab); };
    hooks.quit = [this] { quit(); };
    hooks.openURL = options_.openURL;
    return hooks;
}

AppCommands& OndrelApp::commands()
{
    if (!commands_)
        commands_ = std::make_unique<AppCommands>(app(), hooks());
    return *commands_;
}

MenuBarModel& OndrelApp::menuBar()
{
    if (!menuBar_)
        menuBar_ = std::make_unique<MenuBarModel>(app(), hooks());
    return *menuBar_;
}

QuickLookModel& OndrelApp::quickLook()
{
    if (!quickLook_) {
        quickLook_ = std::make_unique<QuickLookModel>(app());
        connect(quickLook_.get(), &QuickLookModel::fileChanged, this, &OndrelApp::followPreview);
    }
    return *quickLook_;
}

QUrl OndrelApp::shellURL(const QString& file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Shell/") + file);
}

QUrl OndrelApp::updateWindowURL()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Update/UpdateWindow.qml"));
}

void OndrelApp::prepareEngine()
{
    if (enginePrepared_)
        return;
    enginePrepared_ = true;
    AppModel& model = app();
    auto applyPalette = [this] {
        // A palette the desktop chose stays; ours follows a portal or forced appearance.
        if (appearance_.source() == Appearance::Source::Palette)
            return;
        // A widgets application keeps a palette of its own that the controls read.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setPalette(theme_.palette());
        else
            QGuiApplication::setPalette(theme_.palette());
    };
    applyPalette();
    connect(&theme_, &Theme::darkChanged, this, applyPalette);

    engine_.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine_.addImageProvider(QStringLiteral("quicklook"), new QuickLookImageProvider);
    // The shared views' file menus act through the root model.
    model.fileActions().setOpenURL(options_.openURL);
    views_ = SharedViews::install(engine_, theme_, &model.fileActions());
    model.updater().installInto(engine_);
    QmlSingleton::provide(engine_, model);
    QmlSingleton::provide(engine_, model.libraryScreens());
    QmlSingleton::provide(engine_, model.homeScreen());
    QmlSingleton::provide(engine_, model.tidyScreens());
    QmlSingleton::provide(engine_, model.askScreens());
    QmlSingleton::provide(engine_, model.meetingScreens());
    QmlSingleton::provide(engine_, model.searchScreens());
    connect(&model.meetingScreens(), &MeetingScreens::settingsRequested, &commands(), &AppCommands::settings);
    QmlSingleton::provide(engine_, commands());
    QmlSingleton::provide(engine_, quickLook());

    if (UpdateController* controller = model.updater().controller())
        connect(controller, &UpdateController::presentResult, this, &OndrelApp::showUpdateResult);
}

void OndrelApp::readMainWindowAhead()
{
    if (mainWindowAhead_ || !mainWindows_.isEmpty())
        return;
    // Where our modules are found (the shared views add it again when the engine is prepared).
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine's loader keeps what it read by address: the window's own
    // loading waits for this reading to end instead of starting another.
    mainWindowAhead_ = std::make_unique<QQmlComponent>(&engine_, shellURL(QStringLiteral("MainWindow.qml")),
                                                       QQmlComponent::Asynchronous);
    firstScreenAhead_ = std::make_unique<QQmlComponent>(&engine_, firstScreenURL(), QQmlComponent::Asynchronous);
}

bool OndrelApp::isMainWindowRead() const
{
    return mainWindowAhead_ && mainWindowAhead_->isReady() && firstScreenAhead_ && firstScreenAhead_->isReady();
}

void OndrelApp::finishReadingMainWindow()
{
    if (!mainWindowAhead_)
        return;
    // Asked for at once, an address the loader is still reading is waited
    // for here, not read again. The components asked for so stand in for
    // those read ahead, which would learn of the end only at the event loop.
    mainWindowAhead_ = std::make_unique<QQmlComponent>(&engine_, mainWindowAhead_->url(),
                                                       QQmlComponent::PreferSynchronous);
    firstScreenAhead_ = std::make_unique<QQmlComponent>(&engine_, firstScreenAhead_->url(),
                                                        QQmlComponent::PreferSynchronous);
}

QUrl OndrelApp::firstScreenURL()
{
    // As the window's detail area loads it.
    return QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Home/HomeView.qml"));
}

QQuickWindow* OndrelApp::load(const QUrl& url)
{
    prepareEngine();
    const qsizetype before = engine_.rootObjects().size();
    engine_.load(url);
    const QList<QObject*> roots = engine_.rootObjects();
    if (roots.size() <= before)
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(roots.last());
    if (window) {
        new ReturnPressesButtons(window);
        new KeepFocusInSight(window);
    }
    return window;
}

bool OndrelApp::launch()
{
    QQuickWindow* window = newMainWindow();
    if (!window)
        return false;
    launched_ = true;
    if (app().isStartUpFinished())
        addMenuBarExtra();
    else
        QGuiApplication::setQuitOnLastWindowClosed(!hasMenuBarExtra());
    return true;
}

void OndrelApp::finishStartUp()
{
    app().finishStartUp();
}

void OndrelApp::addMenuBarExtra()
{
    if (!extra_ && options_.menuBarExtra)
        extra_ = std::make_unique<MenuBarExtra>(menuBar(), theme_);
    // With a tray the process stays when its windows close, and the extra brings them back.
    QGuiApplication::setQuitOnLastWindowClosed(!hasMenuBarExtra());
}

bool OndrelApp::hasMenuBarExtra() const
{
    return extra_ && extra_->isAvailable();
}

QQuickWindow* OndrelApp::newMainWindow()
{
    prepareEngine();
    // The window of the launch shows its first frame before anything below it is made.
    const bool launching = !launched_ && views_->firstFrameShown();
    if (launching)
        views_->setFirstFrameShown(false);
    QQuickWindow* window = load(shellURL(QStringLiteral("MainWindow.qml")));
    // The window holds what was read ahead now.
    mainWindowAhead_.reset();
    firstScreenAhead_.reset();
    if (!window) {
        views_->setFirstFrameShown(true);
        return nullptr;
    }
    mainWindows_.append(window);
    if (launching) {
        const auto shown = [views = QPointer<SharedViews>(views_)] {
            if (views)
                views->setFirstFrameShown(true);
        };
        onFirstFrame(window, shown);
        QTimer::singleShot(firstFrameWait, views_, shown);
    }
    if (!app().isStartUpFinished()) {
        // A window that never draws (shown and hidden at once, or a platform that draws nothing) holds it up
        // for a while only.
        onFirstFrame(window, [this] { finishStartUp(); });
        QTimer::singleShot(firstFrameWait, this, &OndrelApp::finishStartUp);
    }
    connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
        if (!visible)
            mainWindowHidden(window);
    });
    raise(window);
    return window;
}

void OndrelApp::onFirstFrame(QQuickWindow* window, std::function<void()> call)
{
    // The swap is reported on the render thread where there is one, and on this thread while the render loop here
    // is still drawing: either way `call` runs on a later turn of this thread.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [frames = frames_, call = std::move(call)] { frames.post(call); },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
}

void OndrelApp::mainWindowHidden(QQuickWindow* window)
{
    // One hidden main window is kept to come back to; a hidden one beside
    // another main window is not needed again.
    for (const QPointer<QQuickWindow>& other : mainWindows_) {
        if (other && other != window) {
            mainWindows_.removeAll(window);
            window->deleteLater();
            return;
        }
    }
}

QList<QQuickWindow*> OndrelApp::mainWindows() const
{
    QList<QQuickWindow*> windows;
    for (const QPointer<QQuickWindow>& window : mainWindows_) {
        if (window)
            windows.append(window);
    }
    return windows;
}

QQuickWindow* OndrelApp::showMainWindow()
{
    QQuickWindow* target = nullptr;
    for (QQuickWindow* window : mainWindows()) {
        if (window->isVisible() && (!target || window->isActive()))
            target = window;
    }
    if (!target && !mainWindows().isEmpty())
        target = mainWindows().last();
    if (!target)
        return newMainWindow();
    raise(target);
    return target;
}

QQuickWindow* OndrelApp::showAbout()
{
    if (!about_)
        about_ = load(shellURL(QStringLiteral("AboutWindow.qml")));
    if (about_)
        raise(about_);
    return about_;
}

QQuickWindow* OndrelApp::showSettings(const QString& tab)
{
    if (!settingsWindow_)
        settingsWindow_ = load(shellURL(QStringLiteral("SettingsWindow.qml")));
    if (!settingsWindow_)
        return settingsWindow_;
    if (!tab.isEmpty())
        QMetaObject::invokeMethod(settingsWindow_, "showTab", Q_ARG(QVariant, tab));
    raise(settingsWindow_);
    return settingsWindow_;
}

void OndrelApp::quit()
{
    // A recording is stopped and its meeting finished first, so that nothing
    // said is lost and the meeting keeps its end; then the process ends.
    if (!app_ || quitting_) {
        if (!quitting_)
            options_.quit();
        return;
    }
    quitting_ = true;
    app_->meetings().finishBeforeQuit([this] { options_.quit(); });
}

void OndrelApp::raise(QQuickWindow* window)
{
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

void OndrelApp::followPreview()
{
    const bool open = quickLook_ && quickLook_->isOpen();
    if (open && !quickLookWindow_) {
        quickLookWindow_ = load(shellURL(QStringLiteral("QuickLookWindow.qml")));
        if (!quickLookWindow_)
            return;
        // Closing the panel any way at all ends the preview.
        connect(quickLookWindow_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible && quickLook_)
                quickLook_->close();
        });
    }
    if (!quickLookWindow_)
        return;
    if (open) {
        if (!quickLookWindow_->isVisible())
            raise(quickLookWindow_);
    } else if (quickLookWindow_->isVisible()) {
        quickLookWindow_->hide();
    }
}

void OndrelApp::showUpdateResult()
{
    if (!updateWindow_)
        updateWindow_ = load(updateWindowURL());
    if (updateWindow_)
        raise(updateWindow_);
}
