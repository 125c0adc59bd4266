#include "index/IndexStore.h"
#include "settings/AppSettings.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {
class AppSettingsTest : public ::testing::Test {
protected:
    QString path() const { return dir.file(QStringLiteral("config%1/Ondrel/Ondrel.json").arg(generation)); }

    // Each file written is a new one: the preferences layer caches a file it
    // read until its size or time changes, which two quick writes may not do.
    void writeFile(const QByteArray& json)
    {
        ++generation;
        dir.write(QStringLiteral("config%1/Ondrel/Ondrel.json").arg(generation), json);
    }

    std::shared_ptr<PreferencesStore> store(const QVariantMap& arguments = {}) const
    {
        return std::make_shared<PreferencesStore>(path(), arguments);
    }

    // What the file holds now, read straight from disk.
    QJsonObject onDisk() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    TempDir dir;
    int generation = 0;
};

TEST_F(AppSettingsTest, EmptyStoreGivesTheDefaults)
{
    AppSettings settings(store());
    EXPECT_EQ(settings.indexedFolders(), AppSettings::defaultIndexedFolders());
    ASSERT_FALSE(settings.indexedFolders().isEmpty());
    EXPECT_EQ(settings.indexedFolders().last(), QStringLiteral("/usr/share/applications"));
    EXPECT_TRUE(settings.pinnedFolders().isEmpty());
    EXPECT_EQ(settings.fastModel(), QStringLiteral("claude-haiku-5-5"));
    EXPECT_EQ(settings.smartModel(), QStringLiteral("claude-opus-5"));
    EXPECT_TRUE(settings.aiSearchEnabled());
    EXPECT_TRUE(settings.aiRerankEnabled());
    EXPECT_TRUE(settings.liveAnswersEnabled());
    EXPECT_TRUE(settings.autoEnhance());
    EXPECT_EQ(settings.transcriptionLocale(), QStringLiteral("en_US"));
    EXPECT_FALSE(settings.onboardingComplete());
    EXPECT_EQ(settings.viewMode(), QStringLiteral("grid"));
    EXPECT_EQ(settings.thumbnailSize(), 128);
    EXPECT_EQ(settings.indexRoots(), settings.indexedFolders());
    EXPECT_EQ(settings.databasePath(), IndexStore::defaultPath());
    // The constructor writes nothing.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(AppSettingsTest, DefaultFoldersAreTheUserFoldersThenTheApplications)
{
    const QStringList folders = AppSettings::defaultIndexedFolders();
    const QString home = QDir::homePath();
    for (const QString& folder : folders.mid(0, folders.size() - 1)) {
        EXPECT_NE(folder, home) << "the whole home folder is never a default";
        EXPECT_FALSE(folder.endsWith(QLatin1Char('/')));
    }
    EXPECT_TRUE(folders.contains(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)));
}

struct ReadCase {
    const char* json;
    std::function<void(const AppSettings&)> check;
    const char* what;
};

TEST_F(AppSettingsTest, ReadsEachPreferenceByItsTypeRule)
{
    const QStringList defaults = AppSettings::defaultIndexedFolders();
    const std::vector<ReadCase> cases = {
        {R"({"indexedFolders": []})", [](const AppSettings& s) { EXPECT_TRUE(s.indexedFolders().isEmpty()); },
         "an empty list stays empty"},
        {R"({"indexedFolders": ["/a", 3]})",
         [&](const AppSettings& s) { EXPECT_EQ(s.indexedFolders(), defaults); }, "a list with a number"},
        {R"({"indexedFolders": "/a"})", [&](const AppSettings& s) { EXPECT_EQ(s.indexedFolders(), defaults); },
         "a text is not a list"},
        {R"({"pinnedFolders": ["/one"]})",
         [](const AppSettings& s) { EXPECT_EQ(s.pinnedFolders(), QStringList{QStringLiteral("/one")}); },
         "a one-item list"},
        {R"({"pinnedFolders": {"a": 1}})", [](const AppSettings& s) { EXPECT_TRUE(s.pinnedFolders().isEmpty()); },
         "an object is not a list"},
        {R"({"fastModel": 5, "smartModel": 2.5})",
         [](const AppSettings& s) {
             EXPECT_EQ(s.fastModel(), QStringLiteral("5"));
             EXPECT_EQ(s.smartModel(), QStringLiteral("2.5"));
         },
         "a number reads as its text"},
        {R"({"fastModel": true, "viewMode": ["list"], "transcriptionLocale": null})",
         [](const AppSettings& s) {
             EXPECT_EQ(s.fastModel(), AppSettings::defaultFastModel);
             EXPECT_EQ(s.viewMode(), QStringLiteral("grid"));
             EXPECT_EQ(s.transcriptionLocale(), QStringLiteral("en_US"));
         },
         "values that are not text"},
        {R"({"viewMode": "tiles", "transcriptionLocale": "de_DE"})",
         [](const AppSettings& s) {
             EXPECT_EQ(s.viewMode(), QStringLiteral("tiles"));
             EXPECT_EQ(s.transcriptionLocale(), QStringLiteral("de_DE"));
         },
         "texts are not validated"},
        {R"({"aiSearchEnabled": "NO", "aiRerankEnabled": 0, "liveAnswersEnabled": false, "autoEnhance": null})",
         [](const AppSettings& s) {
             EXPECT_TRUE(s.aiSearchEnabled());
             EXPECT_TRUE(s.aiRerankEnabled());
             EXPECT_FALSE(s.liveAnswersEnabled());
             EXPECT_TRUE(s.autoEnhance());
         },
         "only a boolean counts for the switches"},
        {R"({"onboardingComplete": "YES"})", [](const AppSettings& s) { EXPECT_TRUE(s.onboardingComplete()); },
         "onboarding reads loosely: YES"},
        {R"({"onboardingComplete": 1})", [](const AppSettings& s) { EXPECT_TRUE(s.onboardingComplete()); },
         "onboarding reads loosely: 1"},
        {R"({"onboardingComplete": "no"})", [](const AppSettings& s) { EXPECT_FALSE(s.onboardingComplete()); },
         "onboarding reads loosely: no"},
        {R"({"thumbnailSize": 160})", [](const AppSettings& s) { EXPECT_EQ(s.thumbnailSize(), 160); },
         "an integer size"},
        {R"({"thumbnailSize": "160"})", [](const AppSettings& s) { EXPECT_EQ(s.thumbnailSize(), 128); },
         "a text size is not a number"},
        {R"({"thumbnailSize": 1e308})",
         [](const AppSettings& s) {
             EXPECT_EQ(s.thumbnailSize(), 1e308);
             EXPECT_EQ(s.usableThumbnailSize(), AppSettings::maximumThumbnailSize);
         },
         "a huge size is kept but drawn clamped"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.json);
        AppSettings settings(store());
        c.check(settings);
    }
}

TEST_F(AppSettingsTest, EveryAssignmentWritesAndOnlyChangesNotify)
{
    auto defaults = store();
    AppSettings settings(defaults);
    QSignalSpy viewMode(&settings, &AppSettings::viewModeChanged);
    settings.setViewMode(QStringLiteral("grid"));
    EXPECT_EQ(viewMode.count(), 0);
    EXPECT_EQ(onDisk().value(QStringLiteral("viewMode")).toString(), QStringLiteral("grid"));
    settings.setViewMode(QStringLiteral("list"));
    EXPECT_EQ(viewMode.count(), 1);
    EXPECT_EQ(onDisk().value(QStringLiteral("viewMode")).toString(), QStringLiteral("list"));

    QSignalSpy pinned(&settings, &AppSettings::pinnedFoldersChanged);
    settings.setPinnedFolders({});
    EXPECT_EQ(pinned.count(), 0);
    EXPECT_TRUE(onDisk().value(QStringLiteral("pinnedFolders")).isArray());
    settings.setPinnedFolders({QStringLiteral("/one")});
    EXPECT_EQ(pinned.count(), 1);

    // Canonically equal texts are the same value.
    QSignalSpy fast(&settings, &AppSettings::fastModelChanged);
    settings.setFastModel(QStringLiteral("caf\u00e9"));
    settings.setFastModel(QStringLiteral("cafe\u0301"));
    EXPECT_EQ(fast.count(), 1);

    QSignalSpy flag(&settings, &AppSettings::aiSearchEnabledChanged);
    settings.setAiSearchEnabled(true);
    EXPECT_EQ(flag.count(), 0);
    EXPECT_TRUE(onDisk().value(QStringLiteral("aiSearchEnabled")).isBool());

    // A NaN never equals the current value.
    QSignalSpy size(&settings, &AppSettings::thumbnailSizeChanged);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    settings.setThumbnailSize(nan);
    settings.setThumbnailSize(nan);
    EXPECT_EQ(size.count(), 2);
    EXPECT_EQ(settings.usableThumbnailSize(), 128);
    settings.setThumbnailSize(200);
    EXPECT_EQ(onDisk().value(QStringLiteral("thumbnailSize")).toDouble(), 200);
}

TEST_F(AppSettingsTest, TypesSurviveARelaunch)
{
    {
        AppSettings settings(store());
        settings.setPinnedFolders({QStringLiteral("/one")});
        settings.setIndexedFolders({});
        settings.setOnboardingComplete(true);
        settings.setAiRerankEnabled(false);
        settings.setThumbnailSize(96);
        settings.setFastModel(QStringLiteral("model-x"));
    }
    AppSettings again(store());
    EXPECT_EQ(again.pinnedFolders(), QStringList{QStringLiteral("/one")});
    EXPECT_TRUE(again.indexedFolders().isEmpty());
    EXPECT_TRUE(again.onboardingComplete());
    EXPECT_FALSE(again.aiRerankEnabled());
    EXPECT_EQ(again.thumbnailSize(), 96);
    EXPECT_EQ(again.fastModel(), QStringLiteral("model-x"));
}

TEST_F(AppSettingsTest, IndexRootsOverride)
{
    struct Case {
        const char* json;
        QStringList roots;
    };
    const QStringList folders{QStringLiteral("/f")};
    const std::vector<Case> cases = {
        {R"({"indexedFolders": ["/f"], "OndrelIndexRoots": "/a:/b"})", {QStringLiteral("/a"), QStringLiteral("/b")}},
        {R"({"indexedFolders": ["/f"], "OndrelIndexRoots": "/b::/a:"})", {QStringLiteral("/b"), QStringLiteral("/a")}},
        {R"({"indexedFolders": ["/f"], "OndrelIndexRoots": ":"})", {}},
        {R"({"indexedFolders": ["/f"], "OndrelIndexRoots": "::"})", {}},
        {R"({"indexedFolders": ["/f"], "OndrelIndexRoots": ""})", folders},
        {R"({"indexedFolders": ["/f"], "OndrelIndexRoots": ["/a"]})", folders},
        {R"({"indexedFolders": ["/f"]})", folders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        writeFile(c.json);
        AppSettings settings(store());
        EXPECT_EQ(settings.indexRoots(), c.roots);
    }
}

TEST_F(AppSettingsTest, AFolderGivenByARelativePathOrWrittenTwiceIsListedOnceAndAbsolute)
{
    // Started from the folder's parent, as "-OndrelIndexRoots tree" is.
    const QString parent = QFileInfo(dir.mkdir(QStringLiteral("parent"))).canonicalFilePath();
    const QString tree = QFileInfo(dir.mkdir(QStringLiteral("parent/tree"))).canonicalFilePath();
    const QString inner = QFileInfo(dir.mkdir(QStringLiteral("parent/tree/inner"))).canonicalFilePath();
    ASSERT_TRUE(QFile::link(tree, parent + QStringLiteral("/link")));
    struct WorkingFolder {
        QString before = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(before); }
    } working;
    ASSERT_TRUE(QDir::setCurrent(parent));
    struct Case {
        QString json;
        QStringList roots;
        std::optional<QStringList> folders;
    };
    const auto override = [](const QString& roots, const QString& indexed = QStringLiteral("[]")) {
        return QStringLiteral(R"({"indexedFolders": %1, "OndrelIndexRoots": "%2"})").arg(indexed, roots);
    };
    const std::vector<Case> cases = {
        {override(QStringLiteral("tree")), {tree}, QStringList{tree}},
        {override(QStringLiteral("tree:./tree/:") + tree + QStringLiteral("//:link:../parent/tree")), {tree},
         QStringList{tree}},
        {override(QStringLiteral("tree:tree/inner")), {tree, inner}, QStringList{tree, inner}},
        {override(QStringLiteral("tree"), QStringLiteral("[\"") + tree + QStringLiteral("/\"]")), {tree},
         QStringList{tree}},
        {QStringLiteral(R"({"indexedFolders": ["tree", "./tree"]})"), {tree}, QStringList{tree}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        writeFile(c.json.toUtf8());
        AppSettings settings(store());
        EXPECT_EQ(settings.indexRoots(), c.roots);
        EXPECT_EQ(settings.libraryFolders(), c.folders);
    }
}

TEST_F(AppSettingsTest, TheLibraryKeepsTheListedFoldersAndTheRootsOfTheRun)
{
    struct Case {
        const char* json;
        std::optional<QStringList> folders;
    };
    const std::vector<Case> cases = {
        {R"({"indexedFolders": ["/f", "/g"]})", QStringList{"/f", "/g"}},
        {R"({"indexedFolders": []})", QStringList{}},
        {R"({"indexedFolders": ["/f"], "OndrelIndexRoots": "/a:/f"})", QStringList{"/f", "/a"}},
        {R"({"indexedFolders": ["/f"], "OndrelIndexRoots": ":"})", QStringList{"/f"}},
        // The defaults are nobody's choice; nor is a list of something else.
        {R"({})", std::nullopt},
        {R"({"OndrelIndexRoots": "/a"})", std::nullopt},
        {R"({"indexedFolders": "/f"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        writeFile(c.json);
        AppSettings settings(store());
        EXPECT_EQ(settings.libraryFolders(), c.folders);
    }
    // Chosen in this run: from then on.
    writeFile("{}");
    AppSettings settings(store());
    settings.setIndexedFolders({QStringLiteral("/f")});
    EXPECT_EQ(settings.libraryFolders(), QStringList{QStringLiteral("/f")});
}

TEST_F(AppSettingsTest, DatabaseOverride)
{
    writeFile(R"({"OndrelDatabase": ""})");
    EXPECT_EQ(AppSettings(store()).databasePath(), IndexStore::defaultPath());
    writeFile(R"({"OndrelDatabase": "/tmp/x/lib.sqlite"})");
    EXPECT_EQ(AppSettings(store()).databasePath(), QStringLiteral("/tmp/x/lib.sqlite"));
    writeFile(R"({"OndrelDatabase": "rel/lib.sqlite"})");
    EXPECT_EQ(AppSettings(store()).databasePath(), QDir::current().absoluteFilePath(QStringLiteral("rel/lib.sqlite")));
}

TEST_F(AppSettingsTest, TheClaudeAddressIsTakenOnlyWhereTheKeyTravelsSafely)
{
    struct Case {
        const char* url;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"https://api.anthropic.com", true},
        {"https://proxy.example.org:8443/claude", true},
        {"HTTPS://Example.ORG", true},
        {"http://127.0.0.1:8765", true},
        {"http://localhost:9", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:8080/", true},
        {"http://example.org", false},
        {"http://10.0.0.5:8080", false},
        {"http://127.0.0.1.example.org", false},
        {"http://localhost.example.org", false},
        {"http://localhost@example.org", false},
        {"https://user:secret@example.org", false},
        {"https://example.org/?next=http://x", false},
        {"https://example.org/#x", false},
        {"https://", false},
        {"ftp://127.0.0.1", false},
        {"file:///tmp/socket", false},
        {"127.0.0.1:8080", false},
        {" https://example.org", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(AppSettings::isSafeClaudeBaseURL(QString::fromLatin1(c.url)), c.safe);
    }

    // From the launch arguments, over whatever the file holds; a refused one leaves the service's own.
    writeFile(R"({"OndrelClaudeBaseURL": "http://127.0.0.1:1/"})");
    EXPECT_EQ(AppSettings(store()).claudeBaseURL(), QByteArray("http://127.0.0.1:1"));
    const auto launched = [&](const char* url) {
        return AppSettings(store(PreferencesStore::argumentDomain(
                               {QStringLiteral("ondrel"), QStringLiteral("-OndrelClaudeBaseURL"),
                                QString::fromLatin1(url)})))
            .claudeBaseURL();
    };
    EXPECT_EQ(launched("http://localhost:8765"), QByteArray("http://localhost:8765"));
    EXPECT_EQ(launched("http://example.org"), std::nullopt);
    writeFile(R"({})");
    EXPECT_EQ(AppSettings(store()).claudeBaseURL(), std::nullopt);
}

TEST_F(AppSettingsTest, LaunchArgumentsOverrideWithoutWriting)
{
    const QVariantMap arguments = PreferencesStore::argumentDomain(
        {QStringLiteral("ondrel"), QStringLiteral("-OndrelIndexRoots"), QStringLiteral("/a:/b"),
         QStringLiteral("--verbose"), QStringLiteral("-thumbnailSize"), QStringLiteral("160"),
         QStringLiteral("-onboardingComplete"), QStringLiteral("true"), QStringLiteral("-viewMode"),
         QStringLiteral("list"), QStringLiteral("-dangling")});
    EXPECT_EQ(arguments.value(QStringLiteral("OndrelIndexRoots")).toString(), QStringLiteral("/a:/b"));
    EXPECT_EQ(arguments.value(QStringLiteral("thumbnailSize")).toDouble(), 160);
    EXPECT_EQ(arguments.value(QStringLiteral("onboardingComplete")).typeId(), QMetaType::Bool);
    EXPECT_FALSE(arguments.contains(QStringLiteral("dangling")));
    EXPECT_FALSE(arguments.contains(QStringLiteral("-verbose")));

    writeFile(R"({"viewMode": "grid", "OndrelIndexRoots": "/file"})");
    auto defaults = store(arguments);
    AppSettings settings(defaults);
    EXPECT_EQ(settings.indexRoots(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    EXPECT_EQ(settings.thumbnailSize(), 160);
    EXPECT_TRUE(settings.onboardingComplete());
    EXPECT_EQ(settings.viewMode(), QStringLiteral("list"));
    settings.setThumbnailSize(100);
    EXPECT_EQ(onDisk().value(QStringLiteral("OndrelIndexRoots")).toString(), QStringLiteral("/file"));
    EXPECT_FALSE(onDisk().contains(QStringLiteral("onboardingComplete")));
}

TEST_F(AppSettingsTest, CorruptFileIsKeptAsideAndDefaultsApply)
{
    const QByteArray corrupt = "{\"viewMode\": \"list\", oops";
    writeFile(corrupt);
    AppSettings settings(store());
    EXPECT_EQ(settings.viewMode(), QStringLiteral("grid"));
    QFile aside(path() + QStringLiteral(".corrupt"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), corrupt);
    settings.setViewMode(QStringLiteral("list"));
    EXPECT_EQ(onDisk().value(QStringLiteral("viewMode")).toString(), QStringLiteral("list"));

    writeFile("[1, 2, 3]");
    EXPECT_EQ(AppSettings(store()).viewMode(), QStringLiteral("grid"));
}

TEST_F(AppSettingsTest, UnwritableFolderKeepsValuesInTheProcess)
{
    // A regular file where the folder should be: no write can succeed, even as root.
    dir.write(QStringLiteral("blocked"), "not a folder");
    auto defaults = std::make_shared<PreferencesStore>(dir.file(QStringLiteral("blocked/Ondrel/Ondrel.json")));
    AppSettings settings(defaults);
    settings.setViewMode(QStringLiteral("list"));
    EXPECT_EQ(settings.viewMode(), QStringLiteral("list"));
    EXPECT_NE(defaults->status(), QSettings::NoError);
}

TEST_F(AppSettingsTest, ThumbnailSizeIsClampedWhereItIsUsed)
{
    EXPECT_EQ(AppSettings::usableThumbnailSize(std::numeric_limits<double>::quiet_NaN()), 128);
    EXPECT_EQ(AppSettings::usableThumbnailSize(std::numeric_limits<double>::infinity()), 128);
    EXPECT_EQ(AppSettings::usableThumbnailSize(1e300), AppSettings::maximumThumbnailSize);
    EXPECT_EQ(AppSettings::usableThumbnailSize(-5), AppSettings::minimumThumbnailSize);
    EXPECT_EQ(AppSettings::usableThumbnailSize(160), 160);
}
} // namespace
