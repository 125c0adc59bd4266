// The home dashboard and the first-run sheet loaded offscreen over a real
// root model with a seeded library: what they show, and what clicks, keys
// and the key check do. The key check talks to the loopback stand-in of the
// Messages API, and a key that passes lands in a real keyring on a private
// session bus.
#include "home/HomeScreen.h"
#include "home/HomeTexts.h"
#include "../claude/KeyringSession.h"
#include "home/Onboarding.h"
#include "search/LocalQueryParser.h"
#include "shell/OndrelApp.h"
#include "support/CaughtLinks.h"
#include "support/FakeMessagesServer.h"
#include "support/ScreenFixture.h"
#include "support/TestKeys.h"
#include "support/Waiting.h"
#include "views/ThumbnailPicture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {
// Types ASCII text into the window's focused item, key by key.
void typeText(QWindow* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// A private bus with a real Secret Service for the whole binary, started
// before anything reaches the session bus.
class KeyringEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (KeyringSession::daemonInstalled())
            session = KeyringSession::start(&whyNot);
    }
    void TearDown() override { session.reset(); }
    static inline std::unique_ptr<KeyringSession> session;
    static inline QString whyNot;
};
[[maybe_unused]] ::testing::Environment* const keyring = ::testing::AddGlobalTestEnvironment(new KeyringEnvironment);

QString collection()
{
    return KeyringEnvironment::session ? KeyringEnvironment::session->collection() : QStringLiteral("session");
}

APIKeyStore::Options keyOptions(const QString& account)
{
    APIKeyStore::Options options = testKeyOptions(QStringLiteral("hometests"));
    options.account = account;
    options.collection = collection();
    return options;
}

QObject* findObject(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findObject(child, name))
                return found;
    }
    for (QObject* child : root->children())
        if (QObject* found = findObject(child, name))
            return found;
    return nullptr;
}

QString textOf(QObject* root, const QString& name)
{
    QObject* object = findObject(root, name);
    return object ? object->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

// A single click in the middle of `item`: after the double-click interval,
// so that two clicks in a row never make a double click.
void click(QQuickWindow* window, QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20;
    // Laid out first: a row that has just changed places its buttons when it is polished.
    QTest::qWait(interval);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint(), interval);
}

class HomeScreenTest : public ::testing::TestWithParam<bool>, protected ScreenFixture {
protected:
    HomeScreenTest() : ScreenFixture(keyOptions(QStringLiteral("home-screen")), GetParam() ? "dark" : "light")
    {
        provide(app->homeScreen());
    }

    FileRecord file(const QString& name, FileKind kind, int64_t size, std::optional<QString> source = {})
    {
        return record(name, kind, size, 1, std::move(source));
    }

    void seed(const QList<FileRecord>& records)
    {
        for (const FileRecord& record : records)
            app->store().fileRows().upsert({record}, folder, 1);
        loadLibrary();
    }

    // The dashboard in a window of its own, laid out and shown.
    QQuickItem* showHome(int width = 1100)
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(width, 1400);
        QQuickItem* view =
            loader.loadInWindow(*window, QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Home/HomeView.qml")));
        loader.settle(100);
        return view;
    }

    std::unique_ptr<QQuickWindow> window;
};

TEST_P(HomeScreenTest, TheDashboardShowsTheSeededLibrary)
{
    seed({file("a.png", FileKind::Image, 2000), file("b.png", FileKind::Image, 3000),
          file("song.mp3", FileKind::Audio, 5'000'000, QStringLiteral("web:example.org")),
          file("report.pdf", FileKind::Document, 1000, QStringLiteral("gmail")),
          file("notes.txt", FileKind::Document, 500, QStringLiteral("gmail")),
          file("thing.bin", FileKind::Other, 100)});
    QQuickItem* view = showHome();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "subtitle"), QStringLiteral("6 items \u00b7 5 MB across your computer"));
    EXPECT_TRUE(textOf(view, "greeting").startsWith(QStringLiteral("Good "))) << textOf(view, "greeting").toStdString();
    QObject* images = findObject(view, "tile:image");
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(textOf(images, "countLine"), QStringLiteral("2 items"));
    EXPECT_EQ(textOf(images, "sizeLine"), QStringLiteral("5 KB"));
    EXPECT_EQ(textOf(findObject(view, "tile:audio"), "countLine"), QStringLiteral("1 item"));
    EXPECT_EQ(textOf(findObject(view, "tile:video"), "countLine"), QStringLiteral("No files yet"));
    EXPECT_EQ(textOf(findObject(view, "tile:video"), "sizeLine"), QStringLiteral("\u2014"));
    EXPECT_EQ(findObject(view, "tile:other"), nullptr);
    // The storage bar has a segment for other files, which have no tile.
    EXPECT_NE(findObject(view, "segment:other"), nullptr);
    EXPECT_EQ(app->homeScreen().sources().size(), 2);
    EXPECT_TRUE(findObject(view, "sourcesStrip")->property("visible").toBool());
    EXPECT_NE(findObject(view, "source:gmail"), nullptr);
    EXPECT_EQ(app->homeScreen().sources().at(0).toMap().value("countLine"), QStringLiteral("2 files"));
    EXPECT_EQ(app->homeScreen().sources().at(1).toMap().value("title"), QStringLiteral("example.org"));
    EXPECT_TRUE(textOf(findObject(view, "recent0"), "recentDate").startsWith(QStringLiteral("Yesterday, ")))
        << textOf(findObject(view, "recent0"), "recentDate").toStdString();
    EXPECT_EQ(textOf(findObject(view, "insight:duplicates"), "value"), QStringLiteral("Scan"));
    EXPECT_EQ(textOf(findObject(view, "insight:meetings"), "value"), QStringLiteral("Record"));

    // A source tile opens its files on the Downloaded From screen.
    click(window.get(), qobject_cast<QQuickItem*>(findObject(view, "source:gmail")));
    EXPECT_EQ(app->selectionID(), QStringLiteral("sources"));
    EXPECT_EQ(app->selectedSourceText(), QStringLiteral("gmail"));
    click(window.get(), qobject_cast<QQuickItem*>(findObject(view, "tile:image")));
    EXPECT_EQ(app->selectionID(), QStringLiteral("kind:image"));
    click(window.get(), qobject_cast<QQuickItem*>(findObject(view, "recentsSeeAll")));
    EXPECT_EQ(app->selectionID(), QStringLiteral("recents"));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(HomeScreenTest, AnEmptyLibraryEndsWithTheRecentsCard)
{
    loadLibrary();
    QQuickItem* view = showHome();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "subtitle"), QStringLiteral("Your files, beautifully organised."));
    EXPECT_FALSE(findObject(view, "sourcesStrip")->property("visible").toBool());
    EXPECT_EQ(textOf(view, "recentsEmpty"), QStringLiteral("No recent files yet."));
    EXPECT_EQ(textOf(findObject(view, "insight:cleanup"), "value"), QStringLiteral("All tidy"));
    EXPECT_TRUE(app->homeScreen().segments().isEmpty());
    // The Clean Up card opens its screen even with nothing to suggest.
    click(window.get(), qobject_cast<QQuickItem*>(findObject(view, "insight:cleanup")));
    EXPECT_EQ(app->selectionID(), QStringLiteral("cleanup"));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(HomeScreenTest, TheSearchFieldHandsItsRequestToTheSearchScreen)
{
    loadLibrary();
    QQuickItem* view = showHome();
    ASSERT_NE(view, nullptr);
    auto* field = qobject_cast<QQuickItem*>(findObject(view, "homeSearchField"));
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    window->requestActivate();
    // Only spaces: nothing happens and they stay, with the return button shown.
    typeText(window.get(), QStringLiteral("   "));
    QTest::keyClick(window.get(), Qt::Key_Return);
    loader.settle();
    EXPECT_EQ(app->selectionID(), QStringLiteral("home"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("   "));
    EXPECT_TRUE(findObject(view, "homeSearchReturn")->property("visible").toBool());
    typeText(window.get(), QStringLiteral("invoices from gmail  "));
    QTest::keyClick(window.get(), Qt::Key_Return);
    loader.settle();
    EXPECT_EQ(app->selectionID(), QStringLiteral("search"));
    EXPECT_EQ(app->search().text(), QStringLiteral("invoices from gmail"));
    EXPECT_EQ(field->property("text").toString(), QString());
    // The return button submits as Return does.
    app->setSelectionID(QStringLiteral("home"));
    typeText(window.get(), QStringLiteral("videos"));
    click(window.get(), qobject_cast<QQuickItem*>(findObject(view, "homeSearchReturn")));
    EXPECT_EQ(app->selectionID(), QStringLiteral("search"));
    EXPECT_EQ(app->search().text(), QStringLiteral("videos"));
    EXPECT_EQ(field->property("text").toString(), QString());
    // The same request again still shows the Search screen.
    app->setSelectionID(QStringLiteral("home"));
    ASSERT_TRUE(app->homeScreen().submitSearch(QStringLiteral("invoices from gmail")));
    app->setSelectionID(QStringLiteral("home"));
    ASSERT_TRUE(app->homeScreen().submitSearch(QStringLiteral(" invoices from gmail")));
    EXPECT_EQ(app->selectionID(), QStringLiteral("search"));
    EXPECT_EQ(app->search().text(), QStringLiteral("invoices from gmail"));
    // A chip submits its own text.
    app->setSelectionID(QStringLiteral("home"));
    click(window.get(), qobject_cast<QQuickItem*>(findObject(view, "homeSuggestion4")));
    EXPECT_EQ(app->selectionID(), QStringLiteral("search"));
    EXPECT_EQ(app->search().text(), QStringLiteral("videos over 1 gb"));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(HomeScreenTest, TheFieldTakingTheKeysReadiesTheRequestRulesOnce)
{
    loadLibrary();
    QQuickItem* view = showHome();
    ASSERT_NE(view, nullptr);
    auto* field = qobject_cast<QQuickItem*>(findObject(view, "homeSearchField"));
    ASSERT_NE(field, nullptr);
    QThreadPool::globalInstance()->waitForDone();
    const int64_t before = LocalQueryParser::warmUps();
    field->forceActiveFocus();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(LocalQueryParser::warmUps(), before + 1);
    // Taking the keys again asks nothing more of them.
    view->forceActiveFocus();
    field->forceActiveFocus();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(LocalQueryParser::warmUps(), before + 1);
    EXPECT_NO_QML_WARNINGS(loader);
}

// At the main window's default size, with the inspector beside it and
// without: every suggestion shows whole, and so does the Meetings card's line.
TEST_P(HomeScreenTest, NoTextIsCutAtTheDefaultWindowSize)
{
    // The detail area of a 1320-point window beside the 236-point sidebar,
    // and beside the 300-point inspector as well.
    for (const int width : {1083, 782}) {
        SCOPED_TRACE(width);
        QQuickItem* view = showHome(width);
        ASSERT_NE(view, nullptr);
        auto* hero = qobject_cast<QQuickItem*>(findObject(view, "heroSearch"));
        ASSERT_NE(hero, nullptr);
        for (int i = 0; i < 5; ++i) {
            auto* chip = qobject_cast<QQuickItem*>(findObject(view, QStringLiteral("homeSuggestion%1").arg(i)));
            ASSERT_NE(chip, nullptr);
            const QRectF place = chip->mapRectToItem(hero, QRectF(0, 0, chip->width(), chip->height()));
            EXPECT_GE(place.left(), 0) << i;
            EXPECT_LE(place.right(), hero->width() + 0.5) << i;
            EXPECT_GE(chip->width(), chip->implicitWidth()) << i;
        }
        auto* detail = qobject_cast<QQuickItem*>(findObject(findObject(view, "insight:meetings"), "detail"));
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->property("text").toString(), QStringLiteral("Transcribed on your computer, written up by Claude"));
        EXPECT_FALSE(detail->property("truncated").toBool());
    }
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(HomeScreenTest, AClickOnARecentFilePreviewsItAndADoubleClickOpensIt)
{
    seed({file("a.png", FileKind::Image, 2000), file("notes.txt", FileKind::Document, 500)});
    QQuickItem* view = showHome();
    ASSERT_NE(view, nullptr);
    CaughtLinks links;
    auto* first = qobject_cast<QQuickItem*>(findObject(view, "recent0"));
    click(window.get(), first);
    ASSERT_TRUE(waitUntil([&] { return app->previewURL().has_value(); }));
    const QUrl previewed = *app->previewURL();
    EXPECT_EQ(previewed, QUrl::fromLocalFile(app->library().recents().at(0).path));
    EXPECT_EQ(app->previewURLs().size(), 2);
    EXPECT_TRUE(links.urls.isEmpty());

    app->setPreviewURL(std::nullopt);
    auto* second = qobject_cast<QQuickItem*>(findObject(view, "recent1"));
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    const QPoint centre = second->mapToScene(QPointF(second->width() / 2, second->height() / 2)).toPoint();
    QTest::mouseDClick(window.get(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] { return !links.urls.isEmpty(); }));
    EXPECT_EQ(links.urls, QList<QUrl>({QUrl::fromLocalFile(app->library().recents().at(1).path)}));
    // The double click only opens: no preview follows it.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    EXPECT_FALSE(app->previewURL().has_value());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(HomeScreenTest, ARecentFileOutOfSightIsDrawnOnlyOnceTheStripBringsItIntoSight)
{
    QList<FileRecord> files;
    for (int i = 0; i < 24; ++i)
        files.append(file(QStringLiteral("picture-%1.png").arg(i), FileKind::Image, 2000 + i));
    seed(files);
    QQuickItem* view = showHome(1083);
    ASSERT_NE(view, nullptr);
    auto* strip = qobject_cast<QQuickItem*>(findObject(view, "recentsStrip"));
    ASSERT_NE(strip, nullptr);
    const auto held = [&](int index) {
        QObject* tile = findObject(view, QStringLiteral("recent%1").arg(index));
        auto* picture = tile ? tile->findChild<ThumbnailPicture*>() : nullptr;
        EXPECT_NE(picture, nullptr) << index;
        return picture && picture->held();
    };
    EXPECT_FALSE(held(0));
    EXPECT_FALSE(held(3));
    EXPECT_TRUE(held(23));

    // Scrolled to the end: the last ones come into sight and are drawn.
    strip->setProperty("contentX", strip->property("contentWidth").toReal() - strip->width());
    loader.settle();
    EXPECT_FALSE(held(23));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(HomeScreenTest, ATileStaysUnderThePointerWhileItsFiguresChange)
{
    seed({file("a.png", FileKind::Image, 2000), file("b.png", FileKind::Image, 3000)});
    QQuickItem* view = showHome();
    ASSERT_NE(view, nullptr);
    QPointer<QObject> images = findObject(view, "tile:image");
    ASSERT_NE(images, nullptr);
    auto* tile = qobject_cast<QQuickItem*>(images.data());
    // From outside the tile onto it: a move to where the pointer already is would not be delivered.
    QTest::mouseMove(window.get(), QPoint(1, 1));
    QTest::mouseMove(window.get(), tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return images->property("hovered").toBool(); }));
    const QList<QObject*> before = {findObject(view, "tile:video"), findObject(view, "tile:document")};

    // The library grows as it is indexed: the same tiles show the new figures.
    seed({file("c.png", FileKind::Image, 4000), file("d.txt", FileKind::Document, 100)});
    loader.settle(100);
    EXPECT_EQ(findObject(view, "tile:image"), images.data());
    EXPECT_EQ(QList<QObject*>({findObject(view, "tile:video"), findObject(view, "tile:document")}), before);
    ASSERT_FALSE(images.isNull());
    EXPECT_EQ(textOf(images, "countLine"), QStringLiteral("3 items"));
    EXPECT_EQ(textOf(images, "sizeLine"), QStringLiteral("9 KB"));
    EXPECT_EQ(textOf(findObject(view, "tile:document"), "countLine"), QStringLiteral("1 item"));
    EXPECT_TRUE(images->property("hovered").toBool());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(HomeScreenTest, RecentFilesBelowTheFoldAreDrawnOnlyOnceScrolledIntoSight)
{
    QList<FileRecord> files;
    for (int i = 0; i < 6; ++i)
        files.append(file(QStringLiteral("picture-%1.png").arg(i), FileKind::Image, 2000 + i));
    seed(files);
    window = std::make_unique<QQuickWindow>();
    window->resize(1100, 640);
    QQuickItem* view = loader.loadInWindow(*window, QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Home/HomeView.qml")));
    ASSERT_NE(view, nullptr);
    loader.settle(100);
    auto* card = qobject_cast<QQuickItem*>(findObject(view, "recentsCard"));
    ASSERT_NE(card, nullptr);
    ASSERT_GT(card->mapToItem(view, QPointF(0, 0)).y(), view->height()) << "the card is meant to start below the fold";
    const auto drawn = [&](int index) {
        auto* tile = qobject_cast<QQuickItem*>(findObject(view, QStringLiteral("recent%1").arg(index)));
        auto* picture = tile ? tile->findChild<ThumbnailPicture*>() : nullptr;
        EXPECT_NE(picture, nullptr) << index;
        return picture && tile->isVisible() && !picture->held();
    };
    EXPECT_FALSE(card->property("inSight").toBool());
    EXPECT_FALSE(drawn(0));
    EXPECT_FALSE(drawn(5));

    // Scrolled down to it: the files in sight are drawn.
    view->setProperty("contentY", view->property("contentHeight").toReal() - view->height());
    loader.settle();
    EXPECT_TRUE(card->property("inSight").toBool());
    EXPECT_TRUE(drawn(0));

    // And back up: out of sight again.
    view->setProperty("contentY", 0);
    loader.settle();
    EXPECT_FALSE(drawn(0));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(HomeScreenTest, TheDuplicatesCardScansOnlyBeforeTheFirstScan)
{
    seed({file("a.png", FileKind::Image, 2000)});
    QQuickItem* view = showHome();
    ASSERT_NE(view, nullptr);
    auto* card = qobject_cast<QQuickItem*>(findObject(view, "insight:duplicates"));
    click(window.get(), card);
    EXPECT_EQ(app->selectionID(), QStringLiteral("duplicates"));
    ASSERT_TRUE(waitUntil([&] { return app->duplicates().lastScan().has_value(); }));
    loader.settle();
    EXPECT_EQ(textOf(card, "value"), QStringLiteral("0 bytes"));
    EXPECT_EQ(textOf(card, "detail"), QStringLiteral("taken up by copies"));
    const QDateTime scanned = *app->duplicates().lastScan();
    app->setSelectionID(QStringLiteral("home"));
    click(window.get(), card);
    loader.settle(100);
    EXPECT_EQ(app->selectionID(), QStringLiteral("duplicates"));
    EXPECT_EQ(app->duplicates().phase().state, DuplicatesModel::Phase::State::Done);
    EXPECT_EQ(*app->duplicates().lastScan(), scanned);
    EXPECT_NO_QML_WARNINGS(loader);
}

INSTANTIATE_TEST_SUITE_P(Appearances, HomeScreenTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

// The first-run sheet over its own state, with the key check against the loopback API.
class OnboardingViewTest : public ::testing::Test {
protected:
    OnboardingViewTest() : appearance(nullptr, false), theme(appearance)
    {
        if (!KeyringEnvironment::session)
            return;
        defaults = std::make_shared<PreferencesStore>(dir.file(QStringLiteral("config/Ondrel.json")));
        settings = std::make_unique<AppSettings>(defaults);
        settings->setIndexedFolders({dir.mkdir(QStringLiteral("Documents"))});
        keys = std::make_unique<APIKeyStore>(keyOptions(QStringLiteral("onboarding")));
        ClaudeClient::Options options;
        options.baseURL = server.baseURL();
        claude = std::make_unique<ClaudeClient>([] { return std::optional<QString>(); }, options);
        onboarding = std::make_unique<Onboarding>(Onboarding::Host{
            *settings,
            [this](const QString& key, const CancellationToken& token) { claude->validateKey(key, token); },
            [this](const QString& key) { keys->setKey(key); },
            [this] { ++closed; },
            [this] { ++indexingStarts; },
            &APIKeyStore::keyringRuns,
        });
        SharedViews::install(loader.engine(), theme, nullptr);
    }

    void SetUp() override
    {
        if (!KeyringSession::daemonInstalled())
            GTEST_SKIP() << "gnome-keyring-daemon is not installed (scripts/setup installs it)";
        ASSERT_TRUE(KeyringEnvironment::session) << KeyringEnvironment::whyNot.toStdString();
    }

    QQuickItem* showSheet()
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(640, 520);
        QQuickItem* view =
            loader.loadInWindow(*window, QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Home/OnboardingView.qml")),
                                {{QStringLiteral("onboarding"), QVariant::fromValue(onboarding.get())}});
        if (!view)
            return nullptr;
        window->requestActivate();
        view->forceActiveFocus();
        loader.settle(100);
        return view;
    }

    // What a fresh store reads from the keyring.
    std::optional<QString> storedKey() { return APIKeyStore(keyOptions(QStringLiteral("onboarding"))).key(); }

    TempDir dir;
    FakeMessagesServer server;
    Appearance appearance;
    Theme theme;
    std::shared_ptr<PreferencesStore> defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<APIKeyStore> keys;
    std::unique_ptr<ClaudeClient> claude;
    std::unique_ptr<Onboarding> onboarding;
    int closed = 0;
    int indexingStarts = 0;
    QmlTestLoader loader;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(OnboardingViewTest, ARejectedKeyIsShownAndATrimmedGoodOneIsStored)
{
    keys->setKey(std::nullopt);
    QQuickItem* view = showSheet();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "onboardingNext"), QStringLiteral("Continue"));
    // The welcome promises only the sources this computer records.
    const QList<QObject*> texts = view->findChildren<QObject*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](QObject* text) {
        return text->property("text").toString() == HomeTexts::downloadSourcesPromise();
    }));
    EXPECT_FALSE(findObject(view, "onboardingBack")->property("visible").toBool());
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(onboarding->step(), 1);
    EXPECT_EQ(onboarding->folders(), QStringList({settings->indexedFolders().first()}));
    click(window.get(), qobject_cast<QQuickItem*>(findObject(view, "onboardingBack")));
    EXPECT_EQ(onboarding->step(), 0);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_EQ(onboarding->step(), 2);
    loader.settle(600);
    EXPECT_EQ(textOf(view, "onboardingNext"), QStringLiteral("Skip for Now"));

    server.enqueue(FakeMessagesServer::Reply::error(401, "authentication_error", QStringLiteral("invalid x-api-key")));
    auto* field = qobject_cast<QQuickItem*>(findObject(view, "onboardingKeyField"));
    click(window.get(), field);
    typeText(window.get(), QStringLiteral("sk-ant-wrong"));
    EXPECT_EQ(textOf(view, "onboardingNext"), QStringLiteral("Finish"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !onboarding->checking(); }));
    loader.settle();
    EXPECT_EQ(textOf(view, "onboardingKeyError"), QStringLiteral("Claude rejected the API key. Check it in Settings."));
    EXPECT_EQ(onboarding->step(), 2);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(settings->onboardingComplete());
    EXPECT_EQ(storedKey(), std::nullopt);

    // Pasted with spaces and a line end around it.
    server.enqueue(FakeMessagesServer::Reply::json(200, R"({"data":[],"has_more":false})"));
    onboarding->setKey(QStringLiteral("  sk-ant-good \n"));
    click(window.get(), qobject_cast<QQuickItem*>(findObject(view, "onboardingNext")));
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(storedKey(), QStringLiteral("sk-ant-good"));
    EXPECT_TRUE(settings->onboardingComplete());
    EXPECT_EQ(indexingStarts, 1);
    const QList<FakeMessagesServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).target, QByteArray("/v1/models?limit=1"));
    EXPECT_EQ(requests.at(1).header("x-api-key"), QByteArray("sk-ant-good"));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(OnboardingViewTest, AKeyOfOnlyALineEndSkipsWithoutCheckingOrTouchingTheStoredKey)
{
    keys->setKey(QStringLiteral("sk-ant-kept"));
    QQuickItem* view = showSheet();
    ASSERT_NE(view, nullptr);
    onboarding->advance();
    onboarding->advance();
    // The console link goes to the desktop.
    {
        CaughtLinks links({QStringLiteral("https")});
        click(window.get(), qobject_cast<QQuickItem*>(findObject(view, "onboardingConsoleLink")));
        EXPECT_EQ(links.urls,
                  QList<QUrl>({QUrl(QStringLiteral("https://console.anthropic.com/settings/keys"))}));
    }
    onboarding->setKey(QStringLiteral("\n"));
    loader.settle();
    EXPECT_EQ(textOf(view, "onboardingNext"), QStringLiteral("Finish"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(indexingStarts, 1);
    EXPECT_TRUE(settings->onboardingComplete());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(storedKey(), QStringLiteral("sk-ant-kept"));
    keys->setKey(std::nullopt);
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(OnboardingViewTest, FoldersChosenTwiceOrInsideAListedOneAreAddedOnce)
{
    const QString documents = settings->indexedFolders().first();
    const QString notes = dir.mkdir(QStringLiteral("Notes"));
    QQuickItem* view = showSheet();
    ASSERT_NE(view, nullptr);
    onboarding->advance();
    onboarding->addFolders({notes, notes + "/", documents + "/inner", documents});
    onboarding->addFolders({notes});
    EXPECT_EQ(settings->indexedFolders(), QStringList({documents, notes}));
    loader.settle();
    EXPECT_EQ(findObject(view, "onboardingFolderList")->property("count").toInt(), 2);
    // An empty preference shows an empty card.
    settings->setIndexedFolders({});
    loader.settle();
    EXPECT_EQ(findObject(view, "onboardingFolderList")->property("count").toInt(), 0);
    EXPECT_NO_QML_WARNINGS(loader);
}

// The key step says where a pasted key goes: the keyring where one runs
// (the test's private one), else this run only, as Settings says after a save.
TEST_F(OnboardingViewTest, TheKeyStepSaysWhereTheKeyWillBeKept)
{
    const auto keyPlace = [&](QQuickItem* view) { return findObject(view, "onboardingKeyPlace")->property("text").toString(); };
    QQuickItem* view = showSheet();
    ASSERT_NE(view, nullptr);
    onboarding->advance();
    onboarding->advance();
    ASSERT_TRUE(waitUntil([&] { return keyPlace(view) != QStringLiteral("Paste it here."); }));
    EXPECT_EQ(keyPlace(view), QStringLiteral("Paste it here. It's stored in your keyring."));

    onboarding = std::make_unique<Onboarding>(Onboarding::Host{
        *settings, [](const QString&, const CancellationToken&) {}, [](const QString&) {}, [] {}, [] {},
        [] { return false; }});
    view = showSheet();
    ASSERT_NE(view, nullptr);
    onboarding->advance();
    onboarding->advance();
    ASSERT_TRUE(waitUntil([&] { return keyPlace(view) != QStringLiteral("Paste it here."); }));
    EXPECT_EQ(keyPlace(view),
              QStringLiteral("Paste it here. No keyring is running, so it's kept for this run only, not saved."));
    EXPECT_NO_QML_WARNINGS(loader);
}

// A person's first start on a fresh account: no preferences at all, the
// standard folders holding a few files. The sheet is driven by its keys to
// the end without a key, and the dashboard then shows the indexed files,
// with no restart. A folder added in the sheet and deleted before the end is
// simply not indexed.
TEST(FirstRunTest, TheSheetLeadsToAnIndexedDashboard)
{
    if (!KeyringEnvironment::session)
        GTEST_SKIP() << "no test keyring: " << KeyringEnvironment::whyNot.toStdString();
    TempDir dir;
    const QString home = dir.mkdir(QStringLiteral("home"));
    ScopedEnvironment homeVariable("HOME", home.toUtf8());
    ScopedEnvironment config("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    ScopedEnvironment data("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    ScopedEnvironment appearanceOverride("ONDREL_APPEARANCE", "light");
    for (int i = 0; i < 3; ++i)
        dir.write(QStringLiteral("home/Documents/note %1.txt").arg(i), "Lease ends in May.\n");
    dir.write(QStringLiteral("home/Pictures/a.png"), QByteArray(2000, 'x'));
    dir.write(QStringLiteral("home/Pictures/b.png"), QByteArray(3000, 'y'));
    const QString extra = dir.mkdir(QStringLiteral("home/Extra"));
    dir.write(QStringLiteral("home/Extra/gone.txt"), "never indexed\n");

    QmlTestLoader warningsCollector;
    APIKeyStore keys(keyOptions(QStringLiteral("first-run")));
    OndrelApp::Options options;
    options.menuBarExtra = false;
    options.watchDesktopAppearance = false;
    options.quit = [] {};
    options.openURL = [](const QUrl&) {};
    // The update check is the one thing a first start would do on its own.
    auto defaults = std::make_shared<PreferencesStore>(
        PreferencesStore::defaultPath(),
        QVariantMap{{QStringLiteral("automaticallyChecksForUpdates"), false},
                    {QStringLiteral("updateFeedURL"), QStringLiteral("http://127.0.0.1:9/feed.xml")}});
    auto ondrel = std::make_unique<OndrelApp>(defaults, keys, options);
    AppModel& app = ondrel->app();
    EXPECT_TRUE(app.showOnboarding());
    ASSERT_TRUE(ondrel->launch());
    QQuickWindow* window = ondrel->mainWindows().value(0);
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive() && app.isStartUpFinished(); }));
    QObject* sheet = findObject(window, QStringLiteral("onboarding"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
    // Nothing is indexed before the sheet ends.
    EXPECT_TRUE(app.indexer().roots().isEmpty());
    EXPECT_FALSE(app.indexing().busy());
    QObject* view = findObject(window, QStringLiteral("onboardingView"));
    ASSERT_NE(view, nullptr);
    auto* onboarding = view->property("onboarding").value<Onboarding*>();
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(onboarding->folders().contains(QStringLiteral("~/Documents")));

    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(onboarding->step(), 2);
    onboarding->addFolders({extra, extra, home + "/Documents"});
    EXPECT_EQ(app.settings().indexedFolders().count(extra), 1);
    ASSERT_TRUE(QDir(extra).removeRecursively());
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(app.showOnboarding());
    EXPECT_TRUE(app.settings().onboardingComplete());
    EXPECT_FALSE(keys.key().has_value());

    auto progress = [&] { return std::tuple(app.indexing().revision(), app.library().totalCount()); };
    ASSERT_TRUE(waitUntil([&] { return app.library().totalCount() >= 5 && !app.indexing().busy(); }, progress));
    ASSERT_TRUE(waitUntil([&] { return textOf(window, QStringLiteral("subtitle")).endsWith("across your computer"); },
                          progress));
    const int64_t count = app.library().totalCount();
    EXPECT_EQ(textOf(window, QStringLiteral("subtitle")).section(' ', 0, 0), QString::number(count));
    EXPECT_EQ(textOf(findObject(window, QStringLiteral("tile:image")), QStringLiteral("countLine")),
              QStringLiteral("2 items"));
    EXPECT_EQ(textOf(findObject(window, QStringLiteral("tile:document")), QStringLiteral("countLine")),
              QStringLiteral("3 items"));
    EXPECT_EQ(app.library().recents().size(), 5);
    for (const FileRecord& file : app.library().recents())
        EXPECT_FALSE(file.path.startsWith(extra)) << file.path.toStdString();
    // The preference was written: a second start would not show the sheet.
    EXPECT_TRUE(PreferencesStore(PreferencesStore::defaultPath()).boolean(QStringLiteral("onboardingComplete")));
    ondrel.reset();
    QStringList warnings = warningsCollector.warnings();
    warnings.removeAll(QStringLiteral("This plugin does not support raise()"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
} // namespace
