#include "LoopbackServer.h"
#include "support/TempDir.h"
#include "update/AppUpdater.h"
#include "update/UpdateController.h"
#include "update/UpdateFeed.h"
#include "support/Waiting.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// Three items. The first carries its version and short version as enclosure attributes. The second
// has a version element and a link but no enclosure. The third has no version and is expected to
// be dropped, leaving two releases.
const char* const kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:ondrel="https://corvath.com/xml/ondrel">
  <channel>
    <title>Ondrel releases</title>
    <item>
      <title>Ondrel 1.4</title>
      <link>https://corvath.com/ondrel/1.4</link>
      <enclosure url="https://corvath.com/ondrel/Ondrel-1.4.AppImage" ondrel:version="140" ondrel:shortVersionString="1.4" length="10" type="application/octet-stream"/>
    </item>
    <item>
      <title>Ondrel 1.10</title>
      <link>https://corvath.com/ondrel/1.10</link>
      <ondrel:version>1.10</ondrel:version>
    </item>
    <item><title>No version here</title></item>
  </channel>
</rss>)";

// The download URL comes from the enclosure when there is one, and otherwise from the item's link,
// as the second release shows.
TEST(UpdateFeedTest, ReadsReleasesAndComparesVersions)
{
    const QList<UpdateRelease> releases = UpdateFeed::parse(kFeed);
    ASSERT_EQ(releases.size(), 2);
    EXPECT_EQ(releases[0].version, QStringLiteral("140"));
    EXPECT_EQ(releases[0].displayVersion, QStringLiteral("1.4"));
    EXPECT_EQ(releases[0].downloadURL, QUrl(QStringLiteral("https://corvath.com/ondrel/Ondrel-1.4.AppImage")));
    EXPECT_EQ(releases[1].version, QStringLiteral("1.10"));
    EXPECT_EQ(releases[1].downloadURL, QUrl(QStringLiteral("https://corvath.com/ondrel/1.10")));

    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Expected sign of the comparison. Parts compare as numbers ("1.10" after "1.9"), missing
    // parts equal zero ("1.2" equals "1.2.0"), a suffixed prerelease sorts before the plain
    // release, and "rc1" sorts after "beta".
    for (const Case& c : std::vector<Case>{{"1.10", "1.9", 1},    {"1.2", "1.2.0", 0},  {"1.2", "1.2.1", -1},
                                           {"2.0b1", "2.0", -1},   {"2.0b2", "2.0b1", 1}, {"0.1.0", "0.1.0", 0},
                                           {"10", "9.9.9", 1},     {"1.0rc1", "1.0beta", 1}})
        EXPECT_EQ(UpdateFeed::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order)
            << c.a << " vs " << c.b;
    // Against "1.9", both "140" and "1.10" are newer, and "140" is the newest. Against "200",
    // nothing is newer.
    EXPECT_EQ(UpdateFeed::newestAfter(UpdateFeed::parse(kFeed), QStringLiteral("1.9"))->version, QStringLiteral("140"));
    EXPECT_FALSE(UpdateFeed::newestAfter(releases, QStringLiteral("200")).has_value());
}

TEST(UpdateFeedTest, RejectsWhatIsNotAFeed)
{
    for (const char* bytes : {"this is not xml", "<html><body>hi</body></html>", "", "<rss><channel><item>"}) {
        EXPECT_THROW(UpdateFeed::parse(bytes), UpdateError) << bytes;
    }
    // Well-formed RSS with an empty channel is no error; it simply yields no releases.
    EXPECT_TRUE(UpdateFeed::parse("<rss><channel/></rss>").isEmpty());
}

class UpdaterTest : public ::testing::Test {
protected:
    // Routes must be added before `start`. The path "/missing" has no route, so requests to it get
    // the server's not-found reply.
    UpdaterTest()
    {
        server.server.Get("/feed.xml", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kFeed, "application/rss+xml");
        });
        server.server.Get("/junk", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{\"not\": \"xml\"}", "application/json");
        });
        server.start();
        defaults = std::make_shared<PreferencesStore>(dir.file(QStringLiteral("Ondrel.json")));
        defaults->setValue(QStringLiteral("automaticallyChecksForUpdates"), false);
    }

    void useFeed(const QString& path) { defaults->setValue(QStringLiteral("updateFeedURL"), server.url(path)); }

    TempDir dir;
    LoopbackServer server;
    std::shared_ptr<PreferencesStore> defaults;
};

// With the test-host variable set while the updater is built, it has no controller. The automatic
// setting then lives only in the wrapper: it changes and signals once, but the preferences keep
// false. checkForUpdates must simply return.
TEST_F(UpdaterTest, TestHostModeHasNoController)
{
    qputenv("XCTestConfigurationFilePath", "");
    AppUpdater updater(defaults, QStringLiteral("1.0"));
    qunsetenv("XCTestConfigurationFilePath");
    EXPECT_EQ(updater.controller(), nullptr);
    EXPECT_FALSE(updater.automaticallyChecks());
    EXPECT_FALSE(updater.canCheckForUpdates());
    QSignalSpy changed(&updater, &AppUpdater::automaticallyChecksChanged);
    updater.setAutomaticallyChecks(true);
    EXPECT_TRUE(updater.automaticallyChecks());
    EXPECT_EQ(changed.count(), 1);
    // Only the wrapper changed.
    EXPECT_FALSE(defaults->booleanObject(QStringLiteral("automaticallyChecksForUpdates")).value());
    updater.checkForUpdates();
}

// The running version is 1.2 and the feed's newest is "140", shown as 1.4. The second call is
// ignored, so only one check finishes. `canCheckForUpdates` changes twice: false on start and true
// on finish.
TEST_F(UpdaterTest, ACheckFindsTheNewerReleaseAndBlocksOtherChecksWhileItRuns)
{
    useFeed(QStringLiteral("/feed.xml"));
    AppUpdater updater(defaults, QStringLiteral("1.2"));
    ASSERT_NE(updater.controller(), nullptr);
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.automaticallyChecks());

    QSignalSpy can(&updater, &AppUpdater::canCheckForUpdatesChanged);
    QSignalSpy present(updater.controller(), &UpdateController::presentResult);
    QSignalSpy finished(updater.controller(), &UpdateController::checkFinished);
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates());
    updater.checkForUpdates(); // ignored while one runs
    ASSERT_TRUE(waitForSignal(finished));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_EQ(can.count(), 2);
    EXPECT_EQ(present.count(), 1);
    const auto& result = updater.controller()->lastResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, UpdateController::Outcome::UpdateAvailable);
    EXPECT_EQ(result->release->displayVersion, QStringLiteral("1.4"));
    EXPECT_EQ(updater.controller()->resultMessage(), QStringLiteral("Version 1.4 is ready to download. You have 1.2."));
    EXPECT_TRUE(updater.controller()->lastCheck().has_value());
}

TEST_F(UpdaterTest, UpToDateAndFailuresAreReported)
{
    useFeed(QStringLiteral("/feed.xml"));
    // The version 140.1 is newer than every release in the feed, so the check finds nothing newer.
    UpdateController current(defaults, QStringLiteral("140.1"), true);
    QSignalSpy finished(&current, &UpdateController::checkFinished);
    current.checkForUpdates();
    ASSERT_TRUE(waitForSignal(finished));
    EXPECT_EQ(current.lastResult()->outcome, UpdateController::Outcome::UpToDate);
    EXPECT_EQ(current.resultTitle(), QStringLiteral("Ondrel is up to date"));

    // A JSON body fails to parse, and a path with no route fails to fetch. Both end as Failed and
    // leave checks possible again.
    for (const QString& path : {QStringLiteral("/junk"), QStringLiteral("/missing")}) {
        useFeed(path);
        current.checkForUpdates();
        ASSERT_TRUE(waitForSignal(finished));
        EXPECT_EQ(current.lastResult()->outcome, UpdateController::Outcome::Failed) << path.toStdString();
        EXPECT_FALSE(current.resultMessage().isEmpty());
        EXPECT_TRUE(current.canCheckForUpdates());
    }

    // Plain HTTP to another machine is never fetched.
    defaults->setValue(QStringLiteral("updateFeedURL"), QStringLiteral("http://example.com/feed.xml"));
    // No wait is needed: the result is read right after the call, so the address is rejected
    // before any request is made.
    current.checkForUpdates();
    EXPECT_EQ(current.lastResult()->outcome, UpdateController::Outcome::Failed);
    EXPECT_EQ(current.resultMessage(), QStringLiteral("The update feed address must be an HTTPS address."));
}

TEST_F(UpdaterTest, AutomaticSettingIsForwardedOnEveryAssignmentAndSchedules)
{
    useFeed(QStringLiteral("/feed.xml"));
    AppUpdater updater(defaults, QStringLiteral("1.0"));
    UpdateController& controller = *updater.controller();
    EXPECT_FALSE(controller.nextScheduledCheck().has_value());
    QSignalSpy changed(&updater, &AppUpdater::automaticallyChecksChanged);
    updater.setAutomaticallyChecks(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(controller.automaticallyChecksForUpdates());
    EXPECT_TRUE(controller.nextScheduledCheck().has_value());

    // The same value again still reaches the framework.
    defaults->remove(QStringLiteral("automaticallyChecksForUpdates"));
    updater.setAutomaticallyChecks(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults->booleanObject(QStringLiteral("automaticallyChecksForUpdates")), std::optional<bool>(true));

    updater.setAutomaticallyChecks(false);
    EXPECT_FALSE(controller.nextScheduledCheck().has_value());

    // A scheduled check shows nothing unless there is something newer.
    QSignalSpy present(&controller, &UpdateController::presentResult);
    QSignalSpy finished(&controller, &UpdateController::checkFinished);
    // Version 1.0 is older than the feed's newest, so even a background check presents a result.
    controller.checkForUpdatesInBackground();
    ASSERT_TRUE(waitForSignal(finished));
    EXPECT_EQ(present.count(), 1);

    // Numbers from the preferences are clamped before the timer sees them.
    defaults->setValue(QStringLiteral("updateCheckInterval"), 1e300);
    EXPECT_EQ(controller.checkInterval(), UpdateController::maximumInterval);
    defaults->setValue(QStringLiteral("updateCheckInterval"), -1);
    EXPECT_EQ(controller.checkInterval(), UpdateController::minimumInterval);
    defaults->setValue(QStringLiteral("lastUpdateCheck"), 1e300);
    EXPECT_FALSE(controller.lastCheck().has_value());
}
} // namespace
