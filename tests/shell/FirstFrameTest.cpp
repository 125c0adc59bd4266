// A launch outside test-host mode puts its main window on screen before it
// opens the library: the library file, the statistics, the indexing start,
// the update controller, a failure to open the library and what Home shows
// below the fold all come after the window's first frame. The entries of the
// closed menus come only when they are wanted.
#include "support/ShellFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>

#include <atomic>

namespace {
class FirstFrameTest : public ShellTest {
protected:
    FirstFrameTest() { qunsetenv("XCTestConfigurationFilePath"); }

    // An application over the library at `database`, indexing the folder "files";
    // its root model built unless `build` is false.
    std::unique_ptr<OndrelApp> makeApp(const QString& database, bool build = true)
    {
        root = dir.mkdir(QStringLiteral("files"));
        const QJsonObject preferences{
            {QStringLiteral("OndrelDatabase"), database},
            {QStringLiteral("OndrelIndexRoots"), root},
            {QStringLiteral("onboardingComplete"), true},
            {QStringLiteral("automaticallyChecksForUpdates"), false},
            {QStringLiteral("updateFeedURL"), QStringLiteral("http://127.0.0.1:9/feed.xml")}};
        const QString path =
            dir.write(QStringLiteral("launch/Ondrel.json"), QJsonDocument(preferences).toJson());
        OndrelApp::Options options;
        options.menuBarExtra = false;
        options.watchDesktopAppearance = false;
        options.quit = [] {};
        auto app = std::make_unique<OndrelApp>(std::make_shared<PreferencesStore>(path), *keys, options);
        if (build)
            app->app();
        return app;
    }

    // Launches `app` and waits for the rest of its start-up; false when it never came.
    bool launchAndFinish(OndrelApp& app)
    {
        QSignalSpy finished(&app, &OndrelApp::startUpFinished);
        // Counted on the render thread as each frame is swapped, and read when the start-up finishes.
        auto frames = std::make_shared<std::atomic_int>(0);
        QObject::connect(&app, &OndrelApp::startUpFinished, &app,
                         [this, frames] { framesBeforeFinish = frames->load(); });
        if (!app.launch())
            return false;
        window = app.mainWindows().value(0);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);

        // Launched, and nothing of the library yet.
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(app.app().isStartUpFinished());
        EXPECT_EQ(app.app().store().path(), QStringLiteral(":memory:"));
        EXPECT_FALSE(app.app().updater().canCheckForUpdates());
        EXPECT_TRUE(app.app().indexer().roots().isEmpty());
        EXPECT_FALSE(app.app().toast().has_value());
        EXPECT_EQ(menuEntries(), 0);
        return waitFor([&] { return !finished.isEmpty(); });
    }

    // The entries of one of the window's menus.
    int menuEntries(const QString& name = QStringLiteral("fileMenu")) const
    {
        QObject* menu = findObject(window, name);
        return menu ? menu->property("count").toInt() : -1;
    }

    // Test-host mode stays off for this test only; the fixture's own application is made already.
    ScopedEnvironment notTestHost{"XCTestConfigurationFilePath", QByteArray()};
    QString root;
    QQuickWindow* window = nullptr;
    int framesBeforeFinish = -1;
};

TEST_F(FirstFrameTest, TheLibraryOpensAndLoadsAfterTheFirstFrame)
{
    const QString database = dir.file(QStringLiteral("data/Library.sqlite"));
    auto launched = makeApp(database);
    const QString early = dir.write(QStringLiteral("files/early.txt"), "written before launch");
    ASSERT_TRUE(launchAndFinish(*launched));
    EXPECT_GT(framesBeforeFinish, 0);

    AppModel& model = launched->app();
    EXPECT_TRUE(QFile::exists(database));
    EXPECT_EQ(model.store().path(), QFileInfo(database).absoluteFilePath());
    EXPECT_TRUE(model.updater().canCheckForUpdates());
    EXPECT_EQ(model.indexer().roots(), QStringList{root});
    EXPECT_FALSE(model.toast().has_value());
    ASSERT_TRUE(waitFor([&] { return model.library().loaded() && model.library().totalCount() == 1; }))
        << "the statistics never counted " << early.toStdString();
    model.indexer().stop();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(FirstFrameTest, TheClosedMenusGetTheirEntriesOnlyWhenWanted)
{
    auto launched = makeApp(dir.file(QStringLiteral("data/Library.sqlite")));
    ASSERT_TRUE(launchAndFinish(*launched));
    AppModel& model = launched->app();
    ASSERT_TRUE(waitFor([&] { return model.library().loaded(); }));
    settle(200);
    // Started and settled, and no menu was wanted.
    for (const char* name : {"fileMenu", "editMenu", "viewMenu", "libraryMenu", "helpMenu"})
        EXPECT_EQ(menuEntries(QLatin1String(name)), 0) << name;

    // The first menu that opens makes its own as it opens, and the others
    // theirs a moment after.
    QObject* help = findObject(window, QStringLiteral("helpMenu"));
    ASSERT_TRUE(help);
    QMetaObject::invokeMethod(help, "open");
    EXPECT_GT(menuEntries(QStringLiteral("helpMenu")), 0);
    EXPECT_TRUE(waitFor([&] { return menuEntries() == 8; }));
    for (const char* name : {"editMenu", "viewMenu", "libraryMenu"})
        EXPECT_GT(menuEntries(QLatin1String(name)), 0) << name;
    EXPECT_TRUE(help->property("visible").toBool());
    QMetaObject::invokeMethod(help, "close");
    model.indexer().stop();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(FirstFrameTest, TheFirstFrameShowsTheSidebarAndTheTopOfHomeAndTheRestComesAfter)
{
    auto launched = makeApp(dir.file(QStringLiteral("data/Library.sqlite")));
    ASSERT_TRUE(launched->launch());
    window = launched->mainWindows().value(0);
    ASSERT_TRUE(window);
    // Made for the first frame: the sidebar, and Home down to its cards.
    for (const char* name : {"sidebarList", "indexingFooter", "screen:home", "greeting", "subtitle"})
        EXPECT_TRUE(findObject(window, QLatin1String(name))) << name;
    // Below the fold: not yet.
    for (const char* name : {"recentsCard", "sourcesStrip"})
        EXPECT_FALSE(findObject(window, QLatin1String(name))) << name;

    EXPECT_TRUE(waitFor([&] {
        return findObject(window, QStringLiteral("recentsCard")) && findObject(window, QStringLiteral("sourcesStrip"));
    })) << "what is below the fold never came";
    EXPECT_TRUE(findObject(window, QStringLiteral("recentsEmpty")));
    // Another screen is made when it is first shown, with what the window gives it.
    launched->app().setSelectionID(QStringLiteral("ask"));
    EXPECT_TRUE(waitFor([&] { return findObject(window, QStringLiteral("screen:ask")) != nullptr; }));
    launched->app().indexer().stop();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(FirstFrameTest, TheMainWindowIsReadWhileTheRootModelIsBuilt)
{
    auto launched = makeApp(dir.file(QStringLiteral("data/Library.sqlite")), false);
    launched->readMainWindowAhead();
    // Read on the engine's own thread, for the model being built meanwhile.
    launched->app();
    ASSERT_TRUE(waitFor([&] { return launched->isMainWindowRead(); })) << "the main window was never read";
    // Home, which the window loads by its address, was read with it: made
    // from that address it is ready at once, with nothing left to read.
    {
        QQmlComponent home(&launched->engine(), OndrelApp::firstScreenURL(), QQmlComponent::Asynchronous);
        EXPECT_TRUE(home.isReady()) << home.errorString().toStdString();
    }
    QSignalSpy finished(launched.get(), &OndrelApp::startUpFinished);
    ASSERT_TRUE(launched->launch());
    window = launched->mainWindows().value(0);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    QObject* home = findObject(window, QStringLiteral("screen:home"));
    ASSERT_TRUE(home);
    // The screen the window shows is the one read ahead.
    ASSERT_TRUE(qmlContext(home));
    EXPECT_EQ(qmlContext(home)->baseUrl(), OndrelApp::firstScreenURL());
    // Read once: the window holds it now.
    EXPECT_FALSE(launched->isMainWindowRead());
    launched->readMainWindowAhead();
    EXPECT_FALSE(launched->isMainWindowRead());
    EXPECT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    launched->app().indexer().stop();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(FirstFrameTest, FinishingTheReadingAheadWaitsForItHere)
{
    auto launched = makeApp(dir.file(QStringLiteral("data/Library.sqlite")), false);
    // Nothing started: nothing to wait for.
    launched->finishReadingMainWindow();
    EXPECT_FALSE(launched->isMainWindowRead());
    launched->readMainWindowAhead();
    launched->app();
    // Read without turning the event loop: what the loading thread read is taken in here.
    launched->finishReadingMainWindow();
    EXPECT_TRUE(launched->isMainWindowRead());
    QSignalSpy finished(launched.get(), &OndrelApp::startUpFinished);
    ASSERT_TRUE(launched->launch());
    window = launched->mainWindows().value(0);
    ASSERT_TRUE(window);
    EXPECT_TRUE(findObject(window, QStringLiteral("screen:home")));
    EXPECT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    launched->app().indexer().stop();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(FirstFrameTest, ALibraryThatCannotBeOpenedIsToldAfterTheFirstFrame)
{
    auto launched = makeApp(dir.mkdir(QStringLiteral("a-folder")));
    ASSERT_TRUE(launchAndFinish(*launched));
    EXPECT_GT(framesBeforeFinish, 0);

    AppModel& model = launched->app();
    ASSERT_TRUE(model.toast().has_value());
    EXPECT_TRUE(model.toast()->startsWith(AppStartUp::databaseErrorPrefix)) << model.toast()->toStdString();
    settle();
    EXPECT_EQ(textOf(window, QStringLiteral("toastText")), *model.toast());
    // The window runs on a library in memory.
    EXPECT_EQ(model.store().path(), QStringLiteral(":memory:"));
    model.indexer().stop();
    EXPECT_NO_SHELL_WARNINGS();
}
} // namespace

// The window's small pictures go to atlases of a fixed, small size, not to
// one as large as the window, which a software driver clears whole before the
// first frame; a size the person gave stays, for both sides.
TEST_F(FirstFrameTest, TheWindowsPicturesGoToSmallAtlasesUnlessThePersonSaysOtherwise)
{
    const auto clear = [] {
        qunsetenv("QSG_ATLAS_WIDTH");
        qunsetenv("QSG_ATLAS_HEIGHT");
    };
    clear();
    std::unique_ptr<OndrelApp> app = makeApp(dir.path() + QStringLiteral("/library.sqlite"), false);
    EXPECT_EQ(qEnvironmentVariableIntValue("QSG_ATLAS_WIDTH"), 1024);
    EXPECT_EQ(qEnvironmentVariableIntValue("QSG_ATLAS_HEIGHT"), 512);

    clear();
    qputenv("QSG_ATLAS_HEIGHT", "4096");
    OndrelApp::chooseTextureAtlasSize();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH"));
    EXPECT_EQ(qgetenv("QSG_ATLAS_HEIGHT"), "4096");
    clear();
}
