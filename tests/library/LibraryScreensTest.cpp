// The library screens loaded offscreen over a real root model: the browser
// as grid and table, the inspector pane and the Downloaded From screen, each
// without a QML warning.
#include "library/LibraryScreens.h"
#include "app/AppModel.h"
#include "support/QmlTestLoader.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"
#include "support/Waiting.h"
#include "views/Appearance.h"
#include "views/QmlSingleton.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <memory>

// The library module's types register from an object nothing else names.
static void keepLibraryTypes()
{
    ONDREL_KEEP_QML_TYPES(qml_register_types_Ondrel_Library);
}

namespace {
APIKeyStore& testKeys()
{
    static APIKeyStore keys([] {
        APIKeyStore::Options options;
        options.service = QStringLiteral("com.corvath.ondrel.libraryscreenstests");
        options.collection = QStringLiteral("session");
        options.environmentVariable = QStringLiteral("ONDREL_LIBRARYSCREENSTESTS_NO_SUCH_KEY");
        return options;
    }());
    return keys;
}

// An item of the visual tree under `root` by its object name (delegates have no QObject parent).
QQuickItem* findItem(QObject* root, const QString& name)
{
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

QUrl screen(const char* name)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Library/%1.qml").arg(QLatin1String(name)));
}

class LibraryScreensTest : public ::testing::Test {
protected:
    LibraryScreensTest()
        : dataHome("XDG_DATA_HOME", dir.file(QStringLiteral("data")).toUtf8()), appearance(nullptr, false),
          theme(appearance)
    {
        const QJsonObject preferences{
            {QStringLiteral("automaticallyChecksForUpdates"), false},
            {QStringLiteral("updateFeedURL"), QStringLiteral("http://127.0.0.1:9/feed.xml")},
            {QStringLiteral("OndrelDatabase"), dir.file(QStringLiteral("db/Library.sqlite"))}};
        defaults = std::make_shared<PreferencesStore>(
            dir.write(QStringLiteral("config/Ondrel.json"), QJsonDocument(preferences).toJson()));
        settings = std::make_unique<AppSettings>(defaults);
        app = std::make_unique<AppModel>(*settings, testKeys());
        keepLibraryTypes();
        SharedViews::install(loader.engine(), theme, nullptr);
        QmlSingleton::provide(loader.engine(), app->libraryScreens());
        folder = dir.mkdir(QStringLiteral("library"));
    }

    FileRecord file(const QString& name, FileKind kind, int64_t size, std::optional<QString> source = {})
    {
        FileRecord r;
        r.path = folder + QLatin1Char('/') + name;
        r.name = name;
        r.ext = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1).toLower() : QString();
        r.kind = kind;
        r.size = size;
        r.modified = QDateTime::currentDateTimeUtc().addDays(-int(size % 40));
        r.sourceID = std::move(source);
        return r;
    }

    TempDir dir;
    ScopedEnvironment dataHome;
    std::shared_ptr<PreferencesStore> defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppModel> app;
    Appearance appearance;
    Theme theme;
    QString folder;
    // Declared last: the engine goes before the models it shows.
    QmlTestLoader loader;
};

TEST_F(LibraryScreensTest, TheBrowserShowsItsFilesAsGridAndTable)
{
    QList<FileRecord> records;
    for (int i = 0; i < 40; ++i)
        records.append(file(QStringLiteral("note %1 <b>bold</b> \u05e9\u05dc\u05d5\u05dd.txt").arg(i),
                            FileKind::Document, 1000 + i,
                            i % 2 ? std::optional<QString>("gmail") : std::nullopt));
    records.append(file(QStringLiteral("README"), FileKind::Document, 10));
    app->store().upsert(records, folder, 1);

    LibraryBrowserModel* browser = app->libraryScreens().browser(QStringLiteral("kind:document"));
    settings->setViewMode(QStringLiteral("grid"));
    QObject* root =
        loader.load(screen("LibraryBrowserView"),
                    {{QStringLiteral("browser"), QVariant::fromValue(static_cast<QObject*>(browser))},
                     {QStringLiteral("title"), QStringLiteral("Documents")},
                     {QStringLiteral("symbol"), QStringLiteral("doc.text.fill")},
                     {QStringLiteral("width"), 900},
                     {QStringLiteral("height"), 700}});
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return browser->rowCount() == 41; }));
    loader.settle();
    auto* grid = findItem(root, QStringLiteral("libraryGrid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->property("count").toInt(), 41);
    EXPECT_EQ(browser->summary(), QStringLiteral("41 items \u00b7 41 KB"));

    browser->click(0, 0);
    EXPECT_EQ(app->inspectedFile()->id, browser->files().at(0).id);
    settings->setViewMode(QStringLiteral("list"));
    loader.settle();
    auto* table = findItem(root, QStringLiteral("libraryTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->property("count").toInt(), 41);
    EXPECT_TRUE(browser->isSelected(0));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(LibraryScreensTest, AnEmptyDestinationShowsItsEmptyState)
{
    LibraryBrowserModel* browser = app->libraryScreens().browser(QStringLiteral("screenshots"));
    QObject* root =
        loader.load(screen("LibraryBrowserView"),
                    {{QStringLiteral("browser"), QVariant::fromValue(static_cast<QObject*>(browser))},
                     {QStringLiteral("title"), QStringLiteral("Screenshots")},
                     {QStringLiteral("width"), 800},
                     {QStringLiteral("height"), 600}});
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !browser->loading(); }));
    loader.settle();
    auto* empty = findItem(root, QStringLiteral("browserEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("message").toString(), QStringLiteral("No files match screenshots."));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(LibraryScreensTest, TheInspectorShowsAFileOrItsEmptyState)
{
    QObject* root = loader.load(screen("InspectorView"),
                                {{QStringLiteral("width"), 300}, {QStringLiteral("height"), 800}});
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    auto* empty = findItem(root, QStringLiteral("inspectorEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());

    FileRecord pdf =
        file(QStringLiteral("Lease.pdf"), FileKind::Document, 4000, QStringLiteral("web:example.org"));
    pdf.id = 5;
    pdf.pages = 12;
    pdf.sourceURL = QStringLiteral("https://example.org/Lease.pdf");
    pdf.textExcerpt = QStringLiteral("The lease ends on 31 May.");
    app->setInspectedFile(pdf);
    loader.settle();
    EXPECT_FALSE(empty->isVisible());
    for (const char* part : {"inspectorContent", "inspectorSource", "inspectorText"}) {
        auto* item = findItem(root, QLatin1String(part));
        ASSERT_NE(item, nullptr) << part;
        EXPECT_TRUE(item->isVisible()) << part;
    }
    EXPECT_FALSE(findItem(root, QStringLiteral("inspectorCamera"))->isVisible());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(LibraryScreensTest, DownloadedFromShowsATilePerSourceAndASourcesFiles)
{
    app->store().upsert(
        {file(QStringLiteral("a.pdf"), FileKind::Document, 100, QStringLiteral("gmail")),
         file(QStringLiteral("b.zip"), FileKind::Archive, 200, QStringLiteral("gmail")),
         file(QStringLiteral("c.png"), FileKind::Image, 300,
              QStringLiteral("web:") + QString(240, QLatin1Char('h')) + QStringLiteral(".example"))},
        folder, 1);
    QSignalSpy loaded(&app->library(), &LibraryModel::loadFinished);
    app->library().load();
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }));

    QObject* root =
        loader.load(screen("SourcesView"), {{QStringLiteral("width"), 900}, {QStringLiteral("height"), 700}});
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    auto* gmail = findItem(root, QStringLiteral("sourceTile:gmail"));
    ASSERT_NE(gmail, nullptr);
    EXPECT_EQ(gmail->property("countLine").toString(), QStringLiteral("2 files \u00b7 300 bytes"));
    EXPECT_EQ(app->libraryScreens().sourceTiles().size(), 2);

    app->setSelectedSource(QStringLiteral("gmail"));
    ASSERT_TRUE(waitUntil([&] { return app->libraryScreens().sourceFiles()->rowCount() == 2; }));
    loader.settle();
    EXPECT_TRUE(findItem(root, QStringLiteral("sourceFiles"))->isVisible());
    EXPECT_EQ(findItem(root, QStringLiteral("sourceCountLine"))->property("text").toString(),
              QStringLiteral("2 files \u00b7 300 bytes"));
    app->libraryScreens().selectSourceFile(1);
    EXPECT_EQ(app->inspectedFile()->name, QStringLiteral("a.pdf"));
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
