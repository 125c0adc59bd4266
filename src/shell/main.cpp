// The program entry: one instance per user, the preferences (with the launch
// arguments over them), then the application with its root model and windows.
#include "GLDriverWarmUp.h"
#include "OndrelApp.h"
#include "SingleInstance.h"
#include "claude/APIKeyStore.h"
#include "platform/TestHost.h"
#include "settings/PreferencesStore.h"
#include "platform/DisplayLocale.h"
#include "platform/HeapArenas.h"
#include "platform/OrderedWork.h"
#include "platform/QuitSignals.h"

#include <QApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {
// "<what> <nanoseconds of the system's monotonic clock>" on standard output, at once.
void printMoment(const char* what)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%s %lld\n", what, (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    std::fflush(stdout);
}

// For start-up measurements (bench/StartupBench.cpp): when ONDREL_REPORT_FIRST_FRAME
// is set, the moment the main window's first frame reaches the screen goes to
// standard output, in nanoseconds of the system's monotonic clock.
void reportFirstFrame(QQuickWindow* window)
{
    if (!window || !qEnvironmentVariableIsSet("ONDREL_REPORT_FIRST_FRAME"))
        return;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] { printMoment("first-frame"); },
        // From the render thread, as soon as the frame is swapped.
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
}

// For measurements of drawing (bench/WindowFramesBench.cpp): when
// ONDREL_REPORT_FRAMES is set, every frame of the main window swapped goes to
// standard output ("frame <ns>", the clock as above).
void reportFrames(QQuickWindow* window)
{
    if (!window || !qEnvironmentVariableIsSet("ONDREL_REPORT_FRAMES"))
        return;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] { printMoment("frame"); },
        Qt::DirectConnection);
}

// For measurements of the library's opening (bench/SweepBench.cpp): when
// ONDREL_REPORT_SEARCH holds a word, it is searched for as soon as the
// library is open, and the moment the search has answered goes to standard
// output ("search-answered <ns> <files found>", the clock as above).
void reportFirstSearch(AppModel& app)
{
    const QString word = qEnvironmentVariable("ONDREL_REPORT_SEARCH");
    if (word.isEmpty())
        return;
    SearchModel& search = app.search();
    QObject::connect(&search, &SearchModel::phaseChanged, &search, [&search] {
        static bool reported = false;
        if (reported || search.phase() != SearchModel::Phase::Done)
            return;
        reported = true;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("search-answered %lld %lld\n",
                    (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
                    (long long)search.results().size());
        std::fflush(stdout);
    });
    const auto ask = [&search, word] { search.setText(word); };
    if (app.isStartUpFinished())
        ask();
    else
        QObject::connect(&app, &AppModel::startUpFinished, &search, ask, Qt::SingleShotConnection);
}
} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: each would take an arena of its own.
    HeapArenas::limit();
    OndrelApp::chooseMediaBackend();
    OndrelApp::chooseTextureAtlasSize();
    // A widgets application: the menu-bar extra is a tray icon with a menu.
    QApplication app(argc, argv);
    // Ends after everything made below: a similar-photos pass stopped by the
    // quit may leave a picture's decoding to end on its own thread.
    const OrderedWork::StragglersEnd stragglers(std::chrono::seconds(1));
    QApplication::setApplicationName(QStringLiteral("Ondrel"));
    QApplication::setOrganizationName(QStringLiteral("Corvath"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvath Ondrel"));
    QApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.corvath.ondrel"));
    app.setProperty("build", QStringLiteral(ONDREL_BUILD));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ondrel/AppIcon.svg")));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    DisplayLocale::apply();

    // A second launch hands its request to the running one and ends here.
    std::unique_ptr<SingleInstance> instance;
    if (!TestHost::isActive()) {
        instance = std::make_unique<SingleInstance>();
        if (!instance->isPrimary()) {
            if (!instance->sendToPrimary("raise"))
                std::fprintf(stderr, "Ondrel is already running but does not answer.\n");
            return 0;
        }
    }
    auto defaults = std::make_shared<PreferencesStore>(PreferencesStore::defaultPath(),
                                                       PreferencesStore::argumentDomain(app.arguments()));
    // The process's one key store, for as long as the application that reads it.
    APIKeyStore keys;
    OndrelApp ondrel(defaults, keys, OndrelApp::Options{});
    ondrel.readMainWindowAhead();
    try {
        ondrel.app();
    } catch (const UserError& error) {
        std::fprintf(stderr, "Ondrel cannot start: %s\n", qPrintable(error.errorDescription()));
        return 1;
    }
    // Loads the OpenGL driver while the window's items are made, rather than
    // when the window is first shown (it goes before the application). Not
    // sooner: the driver's loading holds the dynamic loader, which the
    // reading of the window's QML needs for each plug-in it loads and the
    // root model for each thread it starts.
    ondrel.finishReadingMainWindow();
    GLDriverWarmUp glDriver;
    if (!ondrel.launch())
        return 1;
    reportFirstFrame(ondrel.mainWindows().value(0));
    reportFrames(ondrel.mainWindows().value(0));
    reportFirstSearch(ondrel.app());
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::messageReceived, &ondrel,
                         [&ondrel] { ondrel.showMainWindow(); });
    // Ended by the session, a service manager or a terminal: as Quit, the
    // recording saved first. A second request does not wait for that.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &ondrel, [&ondrel](int, int count) {
        if (count == 1)
            ondrel.quit();
        else
            QCoreApplication::quit();
    });
    return app.exec();
}
