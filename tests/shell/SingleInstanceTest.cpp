#include "shell/SingleInstance.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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
    ASSERT_TRUE(waitForSignal(received));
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

TEST(SingleInstanceTest, ALockFileLeftBehindNeverKeepsALaunchOut)
{
    // A holder that ended without a word, its process number since taken by a
    // running program of the same name (this one): only a lock a live
    // instance still holds may keep a launch out.
    TempDir dir;
    QFile left(dir.file(QStringLiteral("Ondrel.lock")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
               QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
               QSysInfo::bootUniqueId() + '\n');
    left.close();
    SingleInstance launch(dir.path());
    EXPECT_TRUE(launch.isPrimary());
    // And the next launch still finds it taken.
    SingleInstance next(dir.path());
    EXPECT_FALSE(next.isPrimary());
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

namespace {
// The instance's default folders inside a test folder: no runtime folder,
// so the one in the temporary folder comes first.
class SingleInstanceDefaultFolderTest : public ::testing::Test {
protected:
    SingleInstanceDefaultFolderTest()
        : runtime("XDG_RUNTIME_DIR", QByteArray()), temporary("TMPDIR", QFile::encodeName(dir.mkdir("tmp"))),
          cache("XDG_CACHE_HOME", QFile::encodeName(dir.file("cache")))
    {}

    QString sharedFolder() const { return dir.file(QStringLiteral("tmp/ondrel-%1").arg(::geteuid())); }

    TempDir dir;
    ScopedEnvironment runtime;
    ScopedEnvironment temporary;
    ScopedEnvironment cache;
};
} // namespace

TEST_F(SingleInstanceDefaultFolderTest, UsesItsOwnPrivateFolderInTheTemporaryFolder)
{
    SingleInstance first;
    ASSERT_TRUE(first.isPrimary());
    EXPECT_EQ(QFileInfo(first.socketPath()).path(), sharedFolder());
    EXPECT_EQ(QFileInfo(sharedFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    SingleInstance second;
    EXPECT_FALSE(second.isPrimary());
}

TEST_F(SingleInstanceDefaultFolderTest, AFolderSomebodyElseMadeCannotKeepTheAppFromStarting)
{
    // Each way another user could prepare the folder, holding a lock in it
    // as if an instance ran.
    enum class Made { OpenToOthers, LinkToElsewhere, OwnedByAnotherUser };
    for (const Made made : {Made::OpenToOthers, Made::LinkToElsewhere, Made::OwnedByAnotherUser}) {
        SCOPED_TRACE(int(made));
        if (made == Made::OwnedByAnotherUser && ::geteuid() != 0)
            continue; // only root can give a folder away
        const QString folder = sharedFolder();
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QString lockFolder = folder;
        if (made == Made::LinkToElsewhere) {
            lockFolder = dir.mkdir(QStringLiteral("elsewhere"));
            ASSERT_EQ(::chmod(QFile::encodeName(lockFolder).constData(), 0700), 0);
            ASSERT_TRUE(QFile::link(lockFolder, folder));
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(
                ::chmod(QFile::encodeName(folder).constData(), made == Made::OpenToOthers ? 0777 : 0700), 0);
        }
        QLockFile planted(lockFolder + QStringLiteral("/Ondrel.lock"));
        planted.setStaleLockTime(0);
        ASSERT_TRUE(planted.tryLock(0));
        if (made == Made::OwnedByAnotherUser) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }

        {
            SingleInstance first;
            EXPECT_TRUE(first.isPrimary());
            EXPECT_FALSE(first.socketPath().startsWith(folder));
            EXPECT_FALSE(first.socketPath().startsWith(lockFolder));
            // Every launch passes the folder over for the same private one.
            QSignalSpy received(&first, &SingleInstance::messageReceived);
            SingleInstance second;
            EXPECT_FALSE(second.isPrimary());
            EXPECT_EQ(second.socketPath(), first.socketPath());
            EXPECT_TRUE(second.sendToPrimary("raise"));
            EXPECT_TRUE(waitForSignal(received));
        }
        planted.unlock();
    }
}
