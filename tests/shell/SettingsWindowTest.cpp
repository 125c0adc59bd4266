// The settings window: its three tabs as a person uses them, over the real
// root model, with the folder chooser, the Claude service and the update
// feed served on loopback and keys kept in a private keyring.
#include "support/ShellFixture.h"

#include "../claude/KeyringSession.h"
#include "../update/LoopbackServer.h"
#include "claude/ClaudeClient.h"
#include "platform/SpeechDecoder.h"
#include "shell/AppCommands.h"
#include "shell/ClaudeSettingsModel.h"
#include "shell/GeneralSettingsModel.h"
#include "shell/MeetingSettingsModel.h"
#include "support/FakeFileChooserPortal.h"
#include "support/FakeMessagesServer.h"
#include "update/AppUpdater.h"

#include <QDir>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {
// The whole binary talks to a private session bus with a real Secret Service,
// set up before any test touches a bus (libsecret keeps the first it meets).
class PrivateKeyring : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (KeyringSession::daemonInstalled())
            session = KeyringSession::start(&whyNot);
        else
            whyNot = QStringLiteral("gnome-keyring-daemon is not installed (scripts/setup installs it)");
    }
    void TearDown() override { session.reset(); }

    static inline std::unique_ptr<KeyringSession> session;
    static inline QString whyNot;
};
[[maybe_unused]] ::testing::Environment* const keyring =
    ::testing::AddGlobalTestEnvironment(new PrivateKeyring);

class SettingsWindowTest : public ShellTest {
protected:
    explicit SettingsWindowTest(QVariantMap arguments = {}) : ShellTest(std::move(arguments)) {}

    QQuickWindow* openSettings()
    {
        QQuickWindow* window = ondrel->showSettings();
        if (window) {
            window->requestActivate();
            waitForActive(window);
            settle();
        }
        return window;
    }

    // Clicks the middle of an item of `window`.
    void click(QQuickWindow* window, const QString& name)
    {
        QQuickItem* item = find(window, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name.toStdString() << " cannot be clicked";
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }

    QQuickItem* showTab(QQuickWindow* window, const QString& title, const QString& page)
    {
        click(window, QStringLiteral("settingsTab.") + title);
        return find(window, page);
    }

    // A button drawn as a capsule, as every button beside it.
    static bool isCapsule(QQuickItem* button)
    {
        auto* frame = button ? button->property("background").value<QQuickItem*>() : nullptr;
        return frame && frame->height() > 0 && frame->property("radius").toReal() >= frame->height() / 2 - 0.5;
    }
    // Types plain ASCII text into the window's focused item, key by key.
    static void type(QQuickWindow* window, const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    template <typename T> T* modelOf(QQuickItem* tab)
    {
        return tab ? qvariant_cast<T*>(tab->property("model")) : nullptr;
    }
};

TEST_F(SettingsWindowTest, TheWindowResizesAndOpensOnTheTabAsked)
{
    QQuickWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->property("currentTab").toInt(), 0);
    // Resizable both ways, down to a floor that keeps the tabs usable.
    EXPECT_LE(window->minimumWidth(), 560);
    EXPECT_LE(window->minimumHeight(), 420);
    EXPECT_GT(window->maximumWidth(), 2000);
    EXPECT_GT(window->maximumHeight(), 2000);
    window->resize(900, 760);
    settle();
    EXPECT_EQ(window->width(), 900);
    EXPECT_EQ(window->height(), 760);

    for (const auto& [title, tab] : {std::pair{"Claude", 1}, {"Meetings", 2}, {"Nowhere", 2}, {"General", 0}}) {
        ondrel->commands().settingsTab(QString::fromLatin1(title));
        settle();
        EXPECT_EQ(window->property("currentTab").toInt(), tab) << title;
    }
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SettingsWindowTest, EveryTabLoadsAndShowsTheLibrary)
{
    seed({record(QStringLiteral("/seed/one.pdf"), FileKind::Document, 1200)});
    ASSERT_NE(openMainWindow(), nullptr);
    ASSERT_EQ(app().library().totalCount(), 1);

    QQuickWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(620, 520));
    ASSERT_NE(find(window, QStringLiteral("generalSettings")), nullptr);
    EXPECT_EQ(textOf(window, QStringLiteral("libraryStatus.value")), QStringLiteral("1 item \u00b7 1 KB"));
    EXPECT_EQ(textOf(window, QStringLiteral("indexStatus.value")), app().indexing().text());
    // No update controller under tests: no Updates section.
    EXPECT_FALSE(find(window, QStringLiteral("updateSettings"))->isVisible());

    // No square default buttons beside the capsules.
    for (const char* name : {"addFolder", "removeFolder", "rescanNow"})
        EXPECT_TRUE(isCapsule(find(window, QString::fromLatin1(name)))) << name;
    // Each Tab shows where the keys are.
    for (int tab = 1; tab <= 8; ++tab) {
        QTest::keyClick(window, Qt::Key_Tab);
        settle(20);
        QQuickItem* focused = window->activeFocusItem();
        EXPECT_TRUE(showsFocus(focused)) << "Tab " << tab << ": "
                                         << (focused ? focused->metaObject()->className() : "nothing") << " "
                                         << (focused ? focused->objectName().toStdString() : std::string());
    }

    EXPECT_NE(showTab(window, QStringLiteral("Claude"), QStringLiteral("claudeSettings")), nullptr);
    EXPECT_EQ(find(window, QStringLiteral("generalSettings")), nullptr);
    for (const char* name : {"saveKey", "removeKey"})
        EXPECT_TRUE(isCapsule(find(window, QString::fromLatin1(name)))) << name;
    EXPECT_NE(showTab(window, QStringLiteral("Meetings"), QStringLiteral("meetingSettings")), nullptr);
    EXPECT_NE(showTab(window, QStringLiteral("General"), QStringLiteral("generalSettings")), nullptr);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SettingsWindowTest, AddingAndRemovingFoldersMovesTheIndex)
{
    FakeFileChooserPortal portal;
    ASSERT_TRUE(portal.isRegistered()) << "the tests run on a session bus (scripts/run-tests)";
    const QString reports = dir.mkdir(QStringLiteral("Reports"));
    dir.write(QStringLiteral("Reports/budget.txt"), "the budget for next year");
    dir.write(QStringLiteral("Reports/2024/summary.txt"), "a summary");
    const QString letters = dir.mkdir(QStringLiteral("Letters"));
    dir.write(QStringLiteral("Letters/lease.txt"), "the lease");
    app().settings().setIndexedFolders({});

    QQuickWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    // Chosen twice, and a folder inside one chosen: each folder once.
    portal.pick(QStringList{reports, reports + QStringLiteral("/2024"), letters, reports});
    click(window, QStringLiteral("addFolder"));
    ASSERT_TRUE(waitFor([&] { return !app().settings().indexedFolders().isEmpty(); }));
    EXPECT_EQ(app().settings().indexedFolders(), (QStringList{reports, letters}));
    ASSERT_EQ(portal.calls().size(), 1);
    EXPECT_TRUE(portal.calls().first().options.value(QStringLiteral("multiple")).toBool());
    auto filesUnder = [&](const QString& root) {
        return app()
            .store()
            .db()
            .query(QStringLiteral("SELECT id FROM files WHERE root = ?"), {SQLValue::text(root)})
            .size();
    };
    ASSERT_TRUE(waitFor([&] { return filesUnder(reports) == 2 && filesUnder(letters) == 1; }));

    // The same folder again adds nothing but indexes again.
    QSignalSpy phases(&app().indexing(), &IndexingStatus::phaseChanged);
    portal.pick(QStringList{letters});
    click(window, QStringLiteral("addFolder"));
    ASSERT_TRUE(waitFor([&] { return portal.calls().size() == 2 && phases.count() > 0; }));
    EXPECT_EQ(app().settings().indexedFolders(), (QStringList{reports, letters}));

    // A cancelled chooser changes nothing.
    portal.pick(std::nullopt);
    click(window, QStringLiteral("addFolder"));
    ASSERT_TRUE(waitFor([&] { return portal.calls().size() == 3; }));
    settle();
    EXPECT_EQ(app().settings().indexedFolders(), (QStringList{reports, letters}));

    // Remove works on the selected row, and only then.
    EXPECT_FALSE(find(window, QStringLiteral("removeFolder"))->isEnabled());
    click(window, QStringLiteral("folderRow.0"));
    auto* general = modelOf<GeneralSettingsModel>(find(window, QStringLiteral("generalSettings")));
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->selection(), reports);
    const qint64 revision = app().indexing().revision();
    click(window, QStringLiteral("removeFolder"));
    EXPECT_EQ(app().settings().indexedFolders(), QStringList{letters});
    // Out of every listing at once, and out of the library once the sweep that follows is done.
    EXPECT_EQ(app().store().fileRows().count(FileFilter{}).files, 1);
    EXPECT_TRUE(waitFor([&] { return filesUnder(reports) == 0; }));
    EXPECT_EQ(filesUnder(letters), 1);
    EXPECT_GT(app().indexing().revision(), revision);
    EXPECT_EQ(general->selection(), reports);

    // A folder deleted after it was added still leaves the list cleanly.
    ASSERT_TRUE(QDir(letters).removeRecursively());
    click(window, QStringLiteral("rescanNow"));
    click(window, QStringLiteral("folderRow.0"));
    click(window, QStringLiteral("removeFolder"));
    EXPECT_TRUE(app().settings().indexedFolders().isEmpty());
    EXPECT_TRUE(waitFor([&] { return filesUnder(letters) == 0; }));
    EXPECT_NO_SHELL_WARNINGS();
}

// Started with "-OndrelIndexRoots": those folders stand in for the saved ones.
class SettingsWithFoldersGivenTest : public SettingsWindowTest {
protected:
    SettingsWithFoldersGivenTest()
        : SettingsWindowTest({{QStringLiteral("OndrelIndexRoots"),
                               QDir::homePath() + QStringLiteral("/Given/Photos:/srv/archive")}})
    {}
};

TEST_F(SettingsWindowTest, WithoutFoldersGivenAtLaunchTheSavedOnesAreWhatIsIndexed)
{
    app().settings().setIndexedFolders({QDir::homePath() + QStringLiteral("/Documents")});
    QQuickWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(find(window, QStringLiteral("launchFolders"))->isVisible());
    EXPECT_EQ(find(window, QStringLiteral("savedFolders"))->property("header").toString(),
              QStringLiteral("Folders Ondrel indexes"));
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SettingsWithFoldersGivenTest, TheFoldersGivenAtLaunchAreShownAsWhatIsIndexed)
{
    app().settings().setIndexedFolders({QDir::homePath() + QStringLiteral("/Documents")});
    QQuickWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    QQuickItem* given = find(window, QStringLiteral("launchFolders"));
    ASSERT_NE(given, nullptr);
    EXPECT_TRUE(given->isVisible());
    EXPECT_EQ(given->property("header").toString(), QStringLiteral("Folders Ondrel indexes"));
    EXPECT_TRUE(given->property("footer").toString().startsWith(QStringLiteral("Given at launch with -OndrelIndexRoots.")));
    EXPECT_EQ(textOf(window, QStringLiteral("launchFolder.0")), QStringLiteral("~/Given/Photos"));
    EXPECT_EQ(textOf(window, QStringLiteral("launchFolder.1")), QStringLiteral("/srv/archive"));
    EXPECT_EQ(find(window, QStringLiteral("launchFolder.2")), nullptr);
    // The saved list stays, named for what it is, and can still be edited.
    EXPECT_EQ(find(window, QStringLiteral("savedFolders"))->property("header").toString(),
              QStringLiteral("Saved folders"));
    click(window, QStringLiteral("folderRow.0"));
    EXPECT_TRUE(find(window, QStringLiteral("removeFolder"))->isEnabled());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SettingsWindowTest, TheKeyIsCheckedThenStoredTrimmedInTheKeyring)
{
    if (!PrivateKeyring::session)
        GTEST_SKIP() << "no private keyring: " << PrivateKeyring::whyNot.toStdString();
    FakeMessagesServer server;
    ClaudeClient::Options options;
    options.baseURL = server.baseURL();
    options.maxRetries = 0;
    ClaudeClient client([] { return std::optional<QString>(); }, options);

    QQuickWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    QQuickItem* tab = showTab(window, QStringLiteral("Claude"), QStringLiteral("claudeSettings"));
    auto* model = modelOf<ClaudeSettingsModel>(tab);
    ASSERT_NE(model, nullptr);
    model->setClient(&client);
    EXPECT_EQ(find(window, QStringLiteral("keyField"))->property("placeholderText").toString(),
              ClaudeSettingsModel::newKeyPrompt);
    EXPECT_FALSE(find(window, QStringLiteral("removeKey"))->isVisible());
    EXPECT_FALSE(find(window, QStringLiteral("saveKey"))->isEnabled());

    // Spaces alone keep the button off.
    click(window, QStringLiteral("keyField"));
    type(window, QStringLiteral("   "));
    EXPECT_FALSE(model->canSave());
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);

    // A rejected key: its text, the field kept, nothing stored.
    server.enqueue(
        FakeMessagesServer::Reply::error(401, "authentication_error", QStringLiteral("invalid x-api-key")));
    type(window, QStringLiteral("sk-ant-wrong"));
    click(window, QStringLiteral("saveKey"));
    ASSERT_TRUE(waitFor([&] { return model->status() == ClaudeSettingsModel::Status::Invalid; }));
    EXPECT_EQ(textOf(window, QStringLiteral("keyStatusText")),
              QStringLiteral("Claude rejected the API key. Check it in Settings."));
    EXPECT_EQ(model->key(), QStringLiteral("sk-ant-wrong"));
    EXPECT_FALSE(app().hasAPIKey());

    // A good key, typed with spaces around it.
    server.enqueue(FakeMessagesServer::Reply::json(200, R"({"data":[],"has_more":false})"));
    click(window, QStringLiteral("keyField"));
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    type(window, QStringLiteral("  sk-ant-good  "));
    const auto places = std::make_shared<QStringList>();
    QObject::connect(&app(), &AppModel::apiKeyPlaceChanged, model,
                     [places, app = &app()] { places->append(app->apiKeyPlace()); });
    click(window, QStringLiteral("saveKey"));
    ASSERT_TRUE(waitFor([&] { return model->status() == ClaudeSettingsModel::Status::Valid; }));
    // The keyring is written in the background (it may ask the user to
    // unlock it first): the window goes on meanwhile, the field says so.
    ASSERT_TRUE(waitFor([&] { return places->size() >= 2; }));
    EXPECT_EQ(*places, QStringList({QStringLiteral("saving in your keyring\u2026"), QStringLiteral("saved in your keyring")}));
    ASSERT_EQ(server.requestCount(), 2);
    const FakeMessagesServer::Request check = server.requests().last();
    EXPECT_EQ(check.method, QByteArray("GET"));
    EXPECT_EQ(check.target, QByteArray("/v1/models?limit=1"));
    EXPECT_EQ(check.header("x-api-key"), QByteArray("sk-ant-good"));
    settle();
    EXPECT_EQ(textOf(window, QStringLiteral("keyStatusText")), QStringLiteral("Connected"));
    EXPECT_TRUE(model->key().isEmpty());
    EXPECT_TRUE(find(window, QStringLiteral("keyField"))->property("text").toString().isEmpty());
    EXPECT_EQ(find(window, QStringLiteral("keyField"))->property("placeholderText").toString(),
              ClaudeSettingsModel::storedKeyPrompt);
    EXPECT_TRUE(app().hasAPIKey());
    EXPECT_TRUE(find(window, QStringLiteral("removeKey"))->isVisible());
    // It is in the keyring, as another store of the same item reads it.
    APIKeyStore::Options same;
    same.service = QStringLiteral("com.corvath.ondrel.shelltests");
    same.collection = QStringLiteral("session");
    same.environmentVariable = QStringLiteral("ONDREL_SHELLTESTS_NO_SUCH_KEY");
    EXPECT_EQ(APIKeyStore(same).key(), std::optional<QString>(QStringLiteral("sk-ant-good")));
    EXPECT_FALSE(anyFileContains(PrivateKeyring::session->home(), "sk-ant-good"));

    // A key of only a line break is sent as an empty key; the stored one stays.
    server.enqueue(FakeMessagesServer::Reply::error(401, "authentication_error",
                                                    QStringLiteral("x-api-key header is required")));
    model->setKey(QStringLiteral("\n"));
    EXPECT_TRUE(model->canSave());
    click(window, QStringLiteral("saveKey"));
    ASSERT_TRUE(waitFor([&] { return model->status() == ClaudeSettingsModel::Status::Invalid; }));
    EXPECT_EQ(server.requests().last().header("x-api-key"), QByteArray(""));
    EXPECT_TRUE(app().hasAPIKey());

    click(window, QStringLiteral("removeKey"));
    EXPECT_FALSE(app().hasAPIKey());
    EXPECT_EQ(model->status(), ClaudeSettingsModel::Status::Idle);
    EXPECT_FALSE(APIKeyStore(same).key().has_value());
    EXPECT_FALSE(find(window, QStringLiteral("removeKey"))->isVisible());

    // Coming back to the tab starts over.
    showTab(window, QStringLiteral("General"), QStringLiteral("generalSettings"));
    model = modelOf<ClaudeSettingsModel>(
        showTab(window, QStringLiteral("Claude"), QStringLiteral("claudeSettings")));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->status(), ClaudeSettingsModel::Status::Idle);
    EXPECT_TRUE(model->key().isEmpty());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SettingsWindowTest, AnUnknownModelIsListedUntilAListedOneIsChosen)
{
    app().settings().setFastModel(QStringLiteral("claude-haiku-4"));
    QQuickWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    showTab(window, QStringLiteral("Claude"), QStringLiteral("claudeSettings"));
    QQuickItem* fast = find(window, QStringLiteral("fastModel.menu"));
    QQuickItem* smart = find(window, QStringLiteral("smartModel.menu"));
    ASSERT_TRUE(fast && smart);
    EXPECT_EQ(fast->property("count").toInt(), 4);
    EXPECT_EQ(fast->property("currentText").toString(), QStringLiteral("claude-haiku-4"));
    EXPECT_EQ(smart->property("count").toInt(), 3);
    EXPECT_EQ(smart->property("currentText").toString(),
              QStringLiteral("Claude Opus 5 \u2014 Deepest reasoning"));

    // Choosing from the menu, as the keyboard does it.
    fast->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Home);
    settle();
    EXPECT_EQ(app().settings().fastModel(), QStringLiteral("claude-haiku-5-5"));
    EXPECT_EQ(fast->property("count").toInt(), 3);
    EXPECT_EQ(fast->property("currentText").toString(),
              QStringLiteral("Claude Haiku 5.5 \u2014 Fastest, lowest cost"));

    // Turning AI search off greys out ranking without changing it.
    click(window, QStringLiteral("aiSearch.switch"));
    EXPECT_FALSE(app().settings().aiSearchEnabled());
    EXPECT_FALSE(find(window, QStringLiteral("aiRerank"))->isEnabled());
    EXPECT_TRUE(app().settings().aiRerankEnabled());
    click(window, QStringLiteral("aiSearch.switch"));
    click(window, QStringLiteral("aiRerank.switch"));
    EXPECT_FALSE(app().settings().aiRerankEnabled());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SettingsWindowTest, TheMeetingsTabOffersTheInstalledLanguages)
{
    app().settings().setTranscriptionLocale(QStringLiteral("en_US"));
    QQuickWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    QQuickItem* tab = showTab(window, QStringLiteral("Meetings"), QStringLiteral("meetingSettings"));
    auto* model = modelOf<MeetingSettingsModel>(tab);
    ASSERT_NE(model, nullptr);
    QQuickItem* picker = find(window, QStringLiteral("transcriptionLanguage"));
    ASSERT_NE(picker, nullptr);
    if (SpeechModel::supportedLocales().isEmpty()) {
        EXPECT_EQ(app().settings().transcriptionLocale(), QStringLiteral("en_US"));
    } else {
        ASSERT_TRUE(waitFor([&] { return !model->locales().isEmpty(); }));
        settle();
        EXPECT_EQ(app().settings().transcriptionLocale(), QStringLiteral("en-US"));
    }
    EXPECT_EQ(picker->property("currentText").toString(), QStringLiteral("English (United States)"));

    click(window, QStringLiteral("liveAnswers.switch"));
    click(window, QStringLiteral("autoEnhance.switch"));
    EXPECT_FALSE(app().settings().liveAnswersEnabled());
    EXPECT_FALSE(app().settings().autoEnhance());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SettingsWindowTest, TheUpdatesSectionChecksTheFeed)
{
    LoopbackServer feed;
    feed.server.Get("/appcast.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            R"(<?xml version="1.0"?><rss version="2.0" xmlns:ondrel="https://corvath.com/xml/ondrel"><channel>
            <item><title>Ondrel 9.0</title><link>https://corvath.com/ondrel/9.0</link><ondrel:version>9.0</ondrel:version></item>
            </channel></rss>)",
            "application/rss+xml");
    });
    feed.start();
    auto defaults = std::make_shared<PreferencesStore>(dir.file(QStringLiteral("updates.json")));
    defaults->setValue(QStringLiteral("automaticallyChecksForUpdates"), false);
    defaults->setValue(QStringLiteral("updateFeedURL"), feed.url(QStringLiteral("/appcast.xml")));
    std::unique_ptr<AppUpdater> updater;
    {
        // Outside test-host mode the updater has its controller.
        ScopedEnvironment real("XCTestConfigurationFilePath", QByteArray());
        qunsetenv("XCTestConfigurationFilePath");
        updater = std::make_unique<AppUpdater>(defaults, QStringLiteral("1.0"));
    }
    ASSERT_NE(updater->controller(), nullptr);

    // The section as the General tab holds it, here over an updater of its own.
    ASSERT_NE(ondrel->showSettings(), nullptr);
    QQuickWindow window;
    window.resize(580, 240);
    QQmlComponent component(&ondrel->engine(), OndrelApp::shellURL(QStringLiteral("UpdateSettings.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{"updater", QVariant::fromValue<QObject*>(updater.get())}}));
    auto* section = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(section, nullptr) << component.errorString().toStdString();
    section->setParentItem(window.contentItem());
    section->setWidth(560);
    section->setHeight(section->implicitHeight());
    window.show();
    window.requestActivate();
    waitForActive(&window);
    settle();
    EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(find(&window, QStringLiteral("versionRow"))
                    ->property("label")
                    .toString()
                    .startsWith(QStringLiteral("Version ")));

    EXPECT_TRUE(isCapsule(find(&window, QStringLiteral("checkNow"))));
    // The switch's label stands level with its switch.
    {
        QQuickItem* track = find(&window, QStringLiteral("automaticUpdates.switch.track"));
        QQuickItem* row = find(&window, QStringLiteral("automaticUpdates"));
        ASSERT_NE(track, nullptr);
        ASSERT_NE(row, nullptr);
        QQuickItem* label = nullptr;
        for (QQuickItem* child : row->childItems())
            if (child->property("text").toString() == QLatin1String("Check for updates automatically"))
                label = child;
        ASSERT_NE(label, nullptr);
        const qreal trackMiddle = track->mapToScene(QPointF(0, track->height() / 2)).y();
        // Where the text is drawn: its first line's baseline, less the font's ascent.
        const QFontMetricsF metrics(label->property("font").value<QFont>());
        const qreal textTop = label->baselineOffset() - metrics.ascent();
        const qreal labelMiddle =
            label->mapToScene(QPointF(0, textTop + label->property("contentHeight").toReal() / 2)).y();
        EXPECT_NEAR(labelMiddle, trackMiddle, 1.5);
    }

    QSignalSpy finished(updater->controller(), &UpdateController::checkFinished);
    QSignalSpy can(updater.get(), &AppUpdater::canCheckForUpdatesChanged);
    click(&window, QStringLiteral("checkNow"));
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    settle();
    // Off while the check ran, on again after it.
    EXPECT_EQ(can.count(), 2);
    EXPECT_TRUE(find(&window, QStringLiteral("checkNow"))->isEnabled());
    EXPECT_EQ(updater->controller()->resultMessage(),
              QStringLiteral("Version 9.0 is ready to download. You have 1.0."));

    click(&window, QStringLiteral("automaticUpdates.switch"));
    EXPECT_TRUE(updater->automaticallyChecks());
    EXPECT_EQ(defaults->booleanObject(QStringLiteral("automaticallyChecksForUpdates")),
              std::optional<bool>(true));
    object.reset();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST(SettingsModelsTest, PathsAndLibraryLine)
{
    EXPECT_EQ(
        GeneralSettingsModel::displayPath(QStringLiteral("/home/ada/Documents"), QStringLiteral("/home/ada")),
        QStringLiteral("~/Documents"));
    EXPECT_EQ(GeneralSettingsModel::displayPath(QStringLiteral("/home/ada"), QStringLiteral("/home/ada")),
              QStringLiteral("~"));
    EXPECT_EQ(GeneralSettingsModel::displayPath(QStringLiteral("/home/adam/x"), QStringLiteral("/home/ada")),
              QStringLiteral("/home/adam/x"));
    EXPECT_EQ(GeneralSettingsModel::displayPath(QStringLiteral("/srv/x"), QStringLiteral("/home/ada")),
              QStringLiteral("/srv/x"));
    EXPECT_EQ(GeneralSettingsModel::libraryText(0, 0), QStringLiteral("0 items \u00b7 0 bytes"));
    EXPECT_EQ(GeneralSettingsModel::libraryText(1, 1200), QStringLiteral("1 item \u00b7 1 KB"));
    EXPECT_EQ(GeneralSettingsModel::libraryText(12345, 4'200'000),
              QStringLiteral("12,345 items \u00b7 4.2 MB"));
}

TEST(SettingsModelsTest, ModelRowsAddTheStoredIdOnlyWhenUnlisted)
{
    const QVariantList listed = ClaudeSettingsModel::pickerRows(QStringLiteral("claude-sonnet-5"));
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[1].toMap().value(QStringLiteral("text")).toString(),
              QStringLiteral("Claude Sonnet 5 \u2014 Balanced speed and depth"));
    for (const QString& unknown : {QStringLiteral("claude-haiku-4"), QString()}) {
        const QVariantList rows = ClaudeSettingsModel::pickerRows(unknown);
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[3].toMap().value(QStringLiteral("id")).toString(), unknown);
        EXPECT_EQ(rows[3].toMap().value(QStringLiteral("text")).toString(), unknown);
    }
}

TEST(SettingsModelsTest, LanguageNamesAndOrder)
{
    const QLocale english(QStringLiteral("en_US"));
    struct Case {
        const char* identifier;
        const char* current;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"en-US", "en_US", "English (United States)"},
                                           {"en_US", "en_US", "English (United States)"},
                                           {"de", "en_US", "German"},
                                           {"fr-FR", "fr_FR", "fran\u00e7ais (France)"},
                                           {"xx-YY", "en_US", "xx-YY"},
                                           {"C", "en_US", "C"},
                                           {"", "en_US", ""}})
        EXPECT_EQ(MeetingSettingsModel::displayName(QString::fromUtf8(c.identifier),
                                                    QLocale(QString::fromUtf8(c.current))),
                  QString::fromUtf8(c.name))
            << c.identifier;
    // By each language's name for itself, capitals before small letters.
    EXPECT_EQ(MeetingSettingsModel::sortedBySelfName(
                  {QStringLiteral("fr-FR"), QStringLiteral("en-US"), QStringLiteral("de-DE")}),
              (QStringList{QStringLiteral("en-US"), QStringLiteral("de-DE"), QStringLiteral("fr-FR")}));
    EXPECT_EQ(MeetingSettingsModel::selfName(QStringLiteral("xx-YY")), QString());
}

TEST_F(SettingsWindowTest, StoredLanguagesAreReplacedOnlyByASupportedEquivalent)
{
    TempDir models;
    models.write(QStringLiteral("en-us/en-us/mdef"), "m");
    models.write(QStringLiteral("en-us/en-us.lm.bin"), "l");
    models.write(QStringLiteral("en-us/cmudict-en-us.dict"), "d");
    TempDir none;
    struct Case {
        QString stored;
        const TempDir* folder;
        QString after;
        int row;
        QStringList locales;
    };
    const QStringList english{QStringLiteral("en-US")};
    for (const Case& c :
         std::vector<Case>{{QStringLiteral("en_US.UTF-8"), &models, QStringLiteral("en-US"), 0, english},
                           {QStringLiteral("C"), &models, QStringLiteral("en-US"), 0, english},
                           {QStringLiteral("en-US"), &models, QStringLiteral("en-US"), 0, english},
                           {QStringLiteral("de_DE"), &models, QStringLiteral("de_DE"), -1, english},
                           {QStringLiteral("tlh-XX"), &models, QStringLiteral("tlh-XX"), -1, english},
                           {QStringLiteral("en_US"), &none, QStringLiteral("en_US"), 0, {}}}) {
        app().settings().setTranscriptionLocale(c.stored);
        MeetingSettingsModel model;
        model.setSpeechModelFolder(c.folder->path());
        model.setApp(&app());
        // Before the languages arrive: the stored one alone, by name.
        ASSERT_EQ(model.rows().size(), 1);
        EXPECT_EQ(model.rows().first().toMap().value(QStringLiteral("id")).toString(), c.stored);
        QSignalSpy loaded(&model, &MeetingSettingsModel::localesLoaded);
        model.loadLocales();
        ASSERT_TRUE(waitForSignal(loaded));
        EXPECT_EQ(model.locales(), c.locales) << c.stored.toStdString();
        EXPECT_EQ(app().settings().transcriptionLocale(), c.after) << c.stored.toStdString();
        EXPECT_EQ(model.selectedRow(), c.row) << c.stored.toStdString();
    }
}
} // namespace
