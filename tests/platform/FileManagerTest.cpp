#include "platform/FileManager.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Points the desktop's data folder (and so the home Trash) into a temporary folder.
class FileManagerTest : public ::testing::Test {
protected:
    FileManagerTest() : previous(qgetenv("XDG_DATA_HOME")), hadPrevious(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", dir.file(QStringLiteral("data")).toUtf8());
    }
    ~FileManagerTest() override
    {
        if (hadPrevious)
            qputenv("XDG_DATA_HOME", previous);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QString trash(const QString& relative) const { return dir.file(QStringLiteral("data/Trash/") + relative); }

    TempDir dir;
    QByteArray previous;
    bool hadPrevious;
};

TEST_F(FileManagerTest, MovesToTheHomeTrashWithItsInfo)
{
    // The data folder does not exist yet: the item must still reach the Trash,
    // not a folder under the working directory.
    const QString file = dir.write(QStringLiteral("docs/report.txt"), "hello");
    QString trashed;
    ASSERT_TRUE(FileManager::moveToTrash(file, &trashed));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(trashed, trash(QStringLiteral("files/report.txt")));
    QFile info(trash(QStringLiteral("info/report.txt.trashinfo")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path="));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("files/report.txt"))));

    // A second file of the same name gets a name of its own in the Trash.
    const QString again = dir.write(QStringLiteral("docs/report.txt"), "again");
    ASSERT_TRUE(FileManager::moveToTrash(again, &trashed));
    EXPECT_NE(trashed, trash(QStringLiteral("files/report.txt")));
    EXPECT_TRUE(QFile::exists(trashed));
}

TEST_F(FileManagerTest, AMissingFileIsNotMoved)
{
    EXPECT_FALSE(FileManager::moveToTrash(dir.file(QStringLiteral("gone.txt"))));
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("files/gone.txt"))));
}

TEST_F(FileManagerTest, AFileOnAnotherFileSystemGoesToThatFileSystemsTrash)
{
    struct stat tmp {};
    struct stat shm {};
    if (::stat(dir.path().toLocal8Bit().constData(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        tmp.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    QTemporaryDir other(QStringLiteral("/dev/shm/ondrel-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString file = other.filePath(QStringLiteral("far.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("far away");
    }
    QString trashed;
    ASSERT_TRUE(FileManager::moveToTrash(file, &trashed));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(trashed));
    // Not copied across into the home Trash: it stays on its own file system.
    EXPECT_FALSE(trashed.startsWith(dir.path()));
    QFile::remove(trashed);
    const QString topTrash = QStringLiteral("/dev/shm/.Trash-") + QString::number(getuid());
    QFile::remove(topTrash + QStringLiteral("/info/far.txt.trashinfo"));
}
} // namespace
