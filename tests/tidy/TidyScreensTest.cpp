// The Clean Up and Duplicates screens loaded offscreen over a real root
// model with a seeded library, each in its states, without a QML warning.
#include "tidy/TidyScreens.h"
#include "app/AppModel.h"
#include "support/TestKeys.h"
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
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

// The tidy module's types register from an object nothing else names.
static void keepTidyTypes()
{
    ONDREL_KEEP_QML_TYPES(qml_register_types_Ondrel_Tidy);
}

namespace {
APIKeyStore& testKeys()
{
    static APIKeyStore keys(testKeyOptions(QStringLiteral("tidyscreenstests")));
    return keys;
}

int countItems(QObject* root, const QString& prefix)
{
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return 0;
    int count = item->objectName().startsWith(prefix) ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        count += countItems(child, prefix);
    return count;
}

QUrl screen(const char* name)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Tidy/%1.qml").arg(QLatin1String(name)));
}

class TidyScreensTest : public ::testing::Test {
protected:
    TidyScreensTest()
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
        keepTidyTypes();
        SharedViews::install(loader.engine(), theme, nullptr);
        QmlSingleton::provide(loader.engine(), app->tidyScreens());
        folder = dir.mkdir(QStringLiteral("library"));
    }

    FileRecord file(const QString& name, FileKind kind, int64_t size, int daysOld)
    {
        FileRecord r;
        r.path = folder + QLatin1Char('/') + name;
        r.name = name;
        r.ext = name.section(QLatin1Char('.'), -1).toLower();
        r.kind = kind;
        r.size = size;
        r.modified = QDateTime::currentDateTimeUtc().addDays(-daysOld);
        return r;
    }

    // Loads a screen into a window, as lists make their rows only there.
    QObject* show(const char* name, int width, int height)
    {
        QObject* root = loader.load(screen(name), {{QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
        if (auto* item = qobject_cast<QQuickItem*>(root)) {
            window.resize(width, height);
            item->setParentItem(window.contentItem());
            window.show();
            loader.settle();
        }
        return root;
    }

    TempDir dir;
    ScopedEnvironment dataHome;
    std::shared_ptr<PreferencesStore> defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppModel> app;
    Appearance appearance;
    Theme theme;
    QString folder;
    QQuickWindow window;
    // Declared last: the engine goes before the models it shows.
    QmlTestLoader loader;
};

TEST_F(TidyScreensTest, CleanUpWithoutSuggestionsShowsAllTidy)
{
    QObject* root = show("CleanUpView", 900, 700);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle(200);
    QQuickItem* empty = findItem(root, QStringLiteral("cleanUpEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("message").toString(),
              QStringLiteral("No old installers, forgotten downloads or unused apps found."));
    EXPECT_GE(empty->height(), 320);
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(TidyScreensTest, ABigCategoryListsItsLargestThreeHundredButCountsThemAll)
{
    QList<FileRecord> records;
    for (int i = 0; i < 320; ++i)
        records.append(file(QStringLiteral("setup-%1.dmg").arg(i, 3, 10, QLatin1Char('0')), FileKind::Archive,
                            10'000 + i, 30));
    FileRecord shot = file(QStringLiteral("Screenshot 2025-01-01 at 10.00.00.png"), FileKind::Image, 4000, 90);
    shot.isScreenshot = true;
    records.append(shot);
    // Names that must be drawn as they are.
    records.append(file(QStringLiteral("<b>bold</b>\n\u05e9\u05dc\u05d5\u05dd.pkg"), FileKind::Archive, 5, 30));
    app->store().upsert(records, folder, 1);

    QObject* root = show("CleanUpView", 900, 700);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    auto* cleanUp = qvariant_cast<CleanUpScreenModel*>(root->property("cleanUp"));
    ASSERT_NE(cleanUp, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cleanUp->categories()->count() == 2; }));
    loader.settle();
    EXPECT_FALSE(findItem(root, QStringLiteral("cleanUpEmpty"))->isVisible());
    EXPECT_EQ(findItem(root, QStringLiteral("cleanUpCount:installers"))->property("text").toString(),
              QStringLiteral("321 items"));
    EXPECT_EQ(findItem(root, QStringLiteral("cleanUpCount:screenshots"))->property("text").toString(),
              QStringLiteral("1 item"));

    cleanUp->toggleExpanded(QStringLiteral("installers"));
    loader.settle();
    EXPECT_EQ(countItems(root, QStringLiteral("cleanUpRow:")), CleanUpScreenModel::listedFiles);
    EXPECT_EQ(findItem(root, QStringLiteral("cleanUpFooter:installers"))->property("text").toString(),
              CleanUpScreenModel::footer(321, app->library().cleanup().at(0).bytes()));
    EXPECT_TRUE(findItem(root, QStringLiteral("cleanUpTrash:installers"))->isEnabled());
    // Opening another category closes the first.
    cleanUp->toggleExpanded(QStringLiteral("screenshots"));
    loader.settle();
    EXPECT_EQ(countItems(root, QStringLiteral("cleanUpRow:")), 1);
    EXPECT_FALSE(findItem(root, QStringLiteral("cleanUpFiles:installers"))->isVisible());
    EXPECT_TRUE(findItem(root, QStringLiteral("cleanUpFiles:screenshots"))->isVisible());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(TidyScreensTest, DuplicatesBeforeAndAfterAScan)
{
    QObject* root = show("DuplicatesView", 1000, 700);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    EXPECT_TRUE(findItem(root, QStringLiteral("duplicatesFirstRun"))->isVisible());
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesMode"))->isVisible());
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesScan"))->property("text").toString(),
              QStringLiteral("Scan Library"));

    DuplicatesModel& model = app->duplicates();
    model.scan();
    // While it scans: the progress and its message, the button disabled, neither picker nor groups.
    EXPECT_TRUE(findItem(root, QStringLiteral("duplicatesProgress"))->isVisible());
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesScan"))->isEnabled());
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesFirstRun"))->isVisible());
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesMode"))->isVisible());
    ASSERT_TRUE(waitUntil([&] { return model.lastScan().has_value(); }));
    loader.settle();
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesScan"))->property("text").toString(),
              QStringLiteral("Scan Again"));
    EXPECT_TRUE(findItem(root, QStringLiteral("duplicatesNone"))->isVisible());

    // Groups as a scan would leave them: three identical, one similar pair.
    auto group = [&](DuplicateGroup::Kind kind, int first, int count, int64_t size) {
        DuplicateGroup g;
        g.kind = kind;
        for (int i = 0; i < count; ++i) {
            FileRecord f = file(QStringLiteral("copy %1 of a rather long file name.jpg").arg(first + i),
                                FileKind::Image, size, i);
            f.id = first + i;
            g.files.append(f);
        }
        g.keeper = g.files.first();
        return g;
    };
    model.setIdentical({group(DuplicateGroup::Kind::Identical, 1, 3, 9000),
                        group(DuplicateGroup::Kind::Identical, 4, 2, 5000),
                        group(DuplicateGroup::Kind::Identical, 6, 12, 4096)});
    model.setSimilar({group(DuplicateGroup::Kind::Similar, 20, 2, 70'000)});
    loader.settle();
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesNone"))->isVisible());
    EXPECT_EQ(countItems(root, QStringLiteral("duplicateGroup:")), 3);
    EXPECT_EQ(app->tidyScreens().duplicates()->modeLabels(), (QStringList{"Identical files (3)", "Similar photos (1)"}));
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesSelected"))->property("text").toString(),
              QStringLiteral("14 files selected"));
    EXPECT_EQ(findItem(root, QStringLiteral("duplicateBadge:1"))->property("text").toString(), QStringLiteral("Keep"));
    EXPECT_EQ(findItem(root, QStringLiteral("duplicateBadge:2"))->property("text").toString(), QStringLiteral("Trash"));

    model.setKeeper(QStringLiteral("identical:1,2,3"), 2);
    model.setSkipped(QStringLiteral("identical:4,5"), true);
    loader.settle();
    EXPECT_EQ(findItem(root, QStringLiteral("duplicateBadge:2"))->property("text").toString(), QStringLiteral("Keep"));
    EXPECT_EQ(findItem(root, QStringLiteral("duplicateBadge:1"))->property("text").toString(), QStringLiteral("Trash"));
    EXPECT_DOUBLE_EQ(findItem(root, QStringLiteral("duplicateGroup:identical:4,5"))->opacity(), 0.55);
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesSelected"))->property("text").toString(),
              QStringLiteral("13 files selected"));

    model.setMode(DuplicatesModel::Mode::Similar);
    loader.settle();
    EXPECT_EQ(countItems(root, QStringLiteral("duplicateGroup:")), 1);
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesSelected"))->property("text").toString(),
              QStringLiteral("1 file selected"));
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
