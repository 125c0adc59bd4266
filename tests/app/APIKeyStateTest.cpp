// The Claude key's state alone, over a key store with a keyring entry of its
// own and a key in an environment variable of its own.
#include "app/APIKeyState.h"
#include "support/TestEnvironment.h"
#include "support/TestKeys.h"
#include "support/Waiting.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kFromEnvironment = QStringLiteral("from ANTHROPIC_API_KEY");

class APIKeyStateTest : public ::testing::Test {
protected:
    APIKeyStateTest() : environmentKey("ONDREL_APIKEYSTATETESTS_NO_SUCH_KEY", "sk-ant-from-environment-5150") {}
    // The keyring's reads and writes run on Qt's pool with the store in hand:
    // they end before the store goes.
    ~APIKeyStateTest() override { QThreadPool::globalInstance()->waitForDone(); }

    ScopedEnvironment environmentKey;
    APIKeyStore keys{testKeyOptions(QStringLiteral("apikeystatetests"))};
    QStringList failures;
    int arrivals = 0;
    APIKeyState state{APIKeyState::Host{
        keys,
        [this](const QString& text) { failures.append(text); },
        [this] { ++arrivals; },
    }};
};

TEST_F(APIKeyStateTest, AStartThatDoesNotWaitReadsTheKeyAtOnceAndAnnouncesNothing)
{
    ASSERT_FALSE(state.hasKey());
    state.readNow();
    EXPECT_TRUE(state.hasKey());
    EXPECT_EQ(state.place(), kFromEnvironment);
    EXPECT_EQ(state.provider()(), QStringLiteral("sk-ant-from-environment-5150"));
    EXPECT_EQ(state.knownKey()(), QStringLiteral("sk-ant-from-environment-5150"));
    EXPECT_EQ(arrivals, 0);
}

TEST_F(APIKeyStateTest, TheStartUpsReadInTheBackgroundAnnouncesTheKeyItFinds)
{
    QSignalSpy hasKey(&state, &APIKeyState::hasKeyChanged);
    QSignalSpy place(&state, &APIKeyState::placeChanged);
    state.read();
    ASSERT_TRUE(waitUntil([&] { return arrivals > 0; }));
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(state.hasKey());
    EXPECT_EQ(state.place(), kFromEnvironment);
    EXPECT_EQ(hasKey.count(), 1);
    EXPECT_EQ(place.count(), 1);
}

TEST_F(APIKeyStateTest, AKeyGivenOrRemovedServesAtOnceAndTheKeyringFollows)
{
    state.readNow();
    QSignalSpy hasKey(&state, &APIKeyState::hasKeyChanged);

    state.set(std::nullopt);
    // Removed for the rest of the run, even with one in the environment.
    EXPECT_FALSE(state.hasKey());
    EXPECT_EQ(state.place(), QString());
    EXPECT_FALSE(state.provider()().has_value());
    EXPECT_EQ(hasKey.count(), 1);

    state.set(QStringLiteral("  sk-ant-given-here-8080 \n"));
    EXPECT_TRUE(state.hasKey());
    EXPECT_EQ(state.place(), QStringLiteral("saving in your keyring\u2026"));
    EXPECT_EQ(state.provider()(), QStringLiteral("sk-ant-given-here-8080"));
    EXPECT_EQ(hasKey.count(), 2);
    // Kept by the keyring, or named to the user and kept for this run.
    ASSERT_TRUE(waitUntil([&] { return state.place() != QStringLiteral("saving in your keyring\u2026"); }));
    if (failures.isEmpty())
        EXPECT_EQ(state.place(), QStringLiteral("saved in your keyring"));
    else
        EXPECT_EQ(state.place(), QStringLiteral("this run only, not saved"));
    EXPECT_TRUE(state.hasKey());
    for (const QString& failure : failures)
        EXPECT_FALSE(failure.contains(QStringLiteral("sk-ant-given"))) << qPrintable(failure);

    // The test's keyring entry goes again (the fixture waits for the keyring).
    state.set(std::nullopt);
    EXPECT_FALSE(state.hasKey());
}
} // namespace
