// The windows this folder draws load offscreen without a QML warning.
#include "app/AppModel.h"
#include "app/Appearance.h"
#include "app/Symbols.h"
#include "app/Theme.h"
#include "support/QmlTestLoader.h"
#include "support/TempDir.h"

#include <QQmlContext>
#include <gtest/gtest.h>

namespace {
// The fixture builds the app model over a key store and a temp settings file. The key store is
// pointed at an environment variable the test does not set, so it finds no key from there.
class WindowsTest : public ::testing::Test {
protected:
    WindowsTest()
    {
        // Test-host mode: the window's start-up call starts nothing.
        qputenv("XCTestConfigurationFilePath", "");
        APIKeyStore::Options options;
        options.service = QStringLiteral("com.corvath.ondrel.apptests");
        options.collection = QStringLiteral("session");
        options.environmentVariable = QStringLiteral("ONDREL_APPTESTS_NO_SUCH_KEY");
        keys = std::make_unique<APIKeyStore>(options);
        settings = std::make_unique<AppSettings>(
            std::make_shared<PreferencesStore>(dir.file(QStringLiteral("Ondrel.json"))));
        model = std::make_unique<AppModel>(*settings, *keys);
        // The variable is removed straight after AppModel's constructor, so only that construction
        // sees it, and the later tests run with the environment as it was.
        qunsetenv("XCTestConfigurationFilePath");
        // The QML files look up the image provider as "symbol" and the context objects as "App"
        // and "Theme", so all three must be registered before any load. The engine takes ownership
        // of the provider.
        loader.engine().addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
        loader.engine().rootContext()->setContextProperty(QStringLiteral("App"), model.get());
        loader.engine().rootContext()->setContextProperty(QStringLiteral("Theme"), &theme);
    }

    // Loads the QML straight from the source tree through ONDREL_SOURCE_DIR, so the test checks
    // the files as they stand on disk.
    QUrl source(const char* name) const
    {
        return QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/src/app/") + QLatin1String(name));
    }

    TempDir dir;
    std::unique_ptr<APIKeyStore> keys;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppModel> model;
    // theme keeps a reference to appearance, so appearance must be declared first. Members are
    // destroyed in reverse order, so the loader and its windows go before the theme and appearance
    // they bind to.
    Appearance appearance{nullptr, false};
    Theme theme{appearance};
    QmlTestLoader loader;
};


TEST_F(WindowsTest, MainWindowShowsTheSelectionStatusAndToast)
{
    // A folder is pinned before the window loads, so the sidebar has a folder row that
    // setSelectionID below can select.
    settings->setPinnedFolders({QStringLiteral("/home/me/Projects")});
    QObject* window = loader.load(source("MainWindow.qml"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->property("title").toString(), QStringLiteral("Corvath Ondrel"));
    // Selection, toast and colour scheme are changed after loading, so that bindings reacting to
    // these changes run. settle() then processes pending events before warnings are checked.
    model->setSelectionID(QStringLiteral("folder:/home/me/Projects"));
    model->setToast(QStringLiteral("Hello"));
    appearance.applyColorScheme(1);
    loader.settle();
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(WindowsTest, UpdateWindowLoads)
{
    QObject* window = loader.load(source("UpdateWindow.qml"));
    ASSERT_NE(window, nullptr);
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
