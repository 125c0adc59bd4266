#include "shell/SingleInstance.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {
TEST(SingleInstanceTest, ASecondInstanceHandsItsRequestToTheFirst)
{
    TempDir dir;
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.isPrimary());
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    {
        SingleInstance second(dir.path());
        EXPECT_FALSE(second.isPrimary());
        EXPECT_TRUE(second.sendToPrimary("raise"));
    }
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.first().first().toByteArray(), QByteArray("raise"));
}

TEST(SingleInstanceTest, TheLockIsFreedWhenTheFirstEnds)
{
    TempDir dir;
    {
        SingleInstance first(dir.path());
        ASSERT_TRUE(first.isPrimary());
    }
    SingleInstance next(dir.path());
    EXPECT_TRUE(next.isPrimary());
}

TEST(SingleInstanceTest, NobodyAnsweringIsReported)
{
    TempDir dir;
    auto first = std::make_unique<SingleInstance>(dir.path());
    SingleInstance second(dir.path());
    ASSERT_FALSE(second.isPrimary());
    first.reset();
    EXPECT_FALSE(second.sendToPrimary("raise", 200));
}
} // namespace
