/*
 * Tests moving items into a freedesktop-style Trash, through FileManager::moveToTrash for a path
 * and through TrashCan::ofTopFolder and TrashCan::put for the Trash of a top folder. The fixture
 * points XDG_DATA_HOME into its own temporary folder and, when the test ends, puts back the
 * earlier value or unsets it. That places the home Trash under data/Trash in that folder. readInfo
 * finds the .trashinfo beside a trashed item and percent-decodes its Path line, so tests can
 * compare recorded paths byte for byte, even for names with arbitrary bytes.
 */
#include "platform/FileManager.h"
#include "platform/NativePath.h"
#include "platform/TrashCan.h"
#include "support/ByteNames.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Points the desktop's data folder (and so the home Trash) into a temporary folder.
class FileManagerTest : public ::testing::Test {
protected:
    // The old value and whether it was set at all are both captured before the change, since an
    // unset variable and an empty one are restored differently.
    FileManagerTest() : previous(qgetenv("XDG_DATA_HOME")), hadPrevious(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        // The data folder is only named here, not created, and the first test needs it to be
        // absent.
        qputenv("XDG_DATA_HOME", dir.file(QStringLiteral("data")).toUtf8());
    }
    ~FileManagerTest() override
    {
        if (hadPrevious)
            qputenv("XDG_DATA_HOME", previous);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // Builds a path under the home Trash: trash("files/a") is the temporary folder's
    // data/Trash/files/a.
    QString trash(const QString& relative) const { return dir.file(QStringLiteral("data/Trash/") + relative); }

    // Declared first, so it is constructed before previous and hadPrevious, and before the
    // constructor body reads its path.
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
    // Only that the second name differs and exists is checked here; the exact renaming rule is
    // tested with byte names below.
    EXPECT_NE(trashed, trash(QStringLiteral("files/report.txt")));
    EXPECT_TRUE(QFile::exists(trashed));
}

// The bytes of a ".trashinfo" (found by the trashed item's name), and the
// original path it names, unescaped.
struct TrashInfo {
    QList<QByteArray> lines;
    QByteArray path;
};
// Works on native bytes with plain POSIX calls, so names that are not text reach the file system
// unchanged. It reads at most 4096 bytes, and a failed open or read leaves lines and path empty.
TrashInfo readInfo(const QString& trashed)
{
    QByteArray native = NativePath::toNative(trashed);
    native.replace("/files/", "/info/");
    TrashInfo info;
    const int fd = ::open((native + ".trashinfo").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return info;
    QByteArray text(4096, '\0');
    const ssize_t n = ::read(fd, text.data(), std::size_t(text.size()));
    ::close(fd);
    text.truncate(n < 0 ? 0 : qsizetype(n));
    // Splitting keeps the empty piece after the final newline, which the line count in the tests
    // includes.
    info.lines = text.split('\n');
    for (const QByteArray& line : std::as_const(info.lines)) {
        // mid(5) drops the five characters of "Path=".
        if (line.startsWith("Path="))
            info.path = QByteArray::fromPercentEncoding(line.mid(5));
    }
    return info;
}

TEST_F(FileManagerTest, TheInfoNamesTheOriginalPathByItsExactBytes)
{
    // Each name tests the escaping: a newline, percent signs (some followed by hex digits), a
    // hash, a question mark, a lone high byte and a multibyte sequence.
    const QByteArray names[] = {
        "two\nlines.txt", "50%41 off.txt", "%25.txt", "notes #3.txt", "what?.txt", "budget\xFF.txt",
        "caf\xC3\xA9.txt",
    };
    const QString folder = dir.mkdir(QStringLiteral("docs"));
    for (const QByteArray& name : names) {
        const QString file = ByteNames::write(folder, name, "contents");
        QString trashed;
        // Failures print the name in hex, since it may hold a newline or bytes that would garble
        // the output.
        ASSERT_TRUE(FileManager::moveToTrash(file, &trashed)) << name.toHex().constData();
        EXPECT_FALSE(ByteNames::exists(file)) << name.toHex().constData();
        EXPECT_TRUE(ByteNames::exists(trashed)) << name.toHex().constData();
        // The trashed item keeps the exact bytes of its name under files/.
        EXPECT_TRUE(NativePath::toNative(trashed).endsWith("/files/" + name)) << name.toHex().constData();

        const TrashInfo info = readInfo(trashed);
        // One header, the path, the date, and the final newline's empty rest.
        ASSERT_EQ(info.lines.size(), 4) << name.toHex().constData();
        EXPECT_EQ(info.lines[0], "[Trash Info]");
        // After percent-decoding, the Path must equal the original full path. That only holds if
        // the newline inside the name was escaped rather than splitting the entry, which the line
        // count of 4 also confirms.
        EXPECT_EQ(info.path, NativePath::toNative(file)) << name.toHex().constData();
        // mid(13) skips the 13 characters of "DeletionDate=", leaving a date and time that must
        // parse as ISO.
        EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(info.lines[2].mid(13)), Qt::ISODate).isValid());
        EXPECT_TRUE(info.lines[2].startsWith("DeletionDate="));
    }
}

TEST_F(FileManagerTest, ANameAlreadyInTheTrashGetsOneOfItsOwn)
{
    // Three folders each hold a file of this one name, so the second and third clash with entries
    // already in files/.
    const QByteArray name = "odd\xFF name.txt";
    QStringList trashed;
    for (const QString& sub : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        const QString file = ByteNames::write(dir.mkdir(sub), name, sub.toUtf8());
        QString moved;
        ASSERT_TRUE(FileManager::moveToTrash(file, &moved));
        EXPECT_FALSE(trashed.contains(moved));
        trashed.append(moved);
        EXPECT_EQ(readInfo(moved).path, NativePath::toNative(file));
    }
    EXPECT_TRUE(NativePath::toNative(trashed[0]).endsWith("/files/" + name));
    // The second copy gets ".2" before the extension. The third is only checked for being distinct
    // from the others.
    EXPECT_TRUE(NativePath::toNative(trashed[1]).endsWith("/files/odd\xFF name.2.txt"));
}

TEST_F(FileManagerTest, ATopFolderUsesItsSharedTrashOnlyWhenSticky)
{
    // The uid names the per-user folders: .Trash/<uid> inside a shared Trash, and .Trash-<uid>
    // otherwise.
    const QByteArray uid = QByteArray::number(uint(::getuid()));
    struct Case {
        const char* label;
        // What ".Trash" is in the top folder: none, a folder (with these
        // permission bits) or a link to a sticky folder.
        enum { None, Folder, Link } shared;
        mode_t mode;
        QByteArray expected;
    };
    // Only a real folder with the sticky bit (01777) serves as the shared Trash. No folder, a
    // folder without the sticky bit, or a link to a sticky folder all lead to .Trash-<uid>.
    const Case cases[] = {
        {"no shared Trash", Case::None, 0, "/.Trash-" + uid},
        {"sticky shared Trash", Case::Folder, 01777, "/.Trash/" + uid},
        {"shared Trash without the sticky bit", Case::Folder, 0777, "/.Trash-" + uid},
        {"shared Trash that is a link", Case::Link, 0, "/.Trash-" + uid},
    };
    for (const Case& c : cases) {
        const TempDir top;
        const QByteArray topPath = NativePath::toNative(top.path());
        if (c.shared == Case::Folder) {
            // mkdir's mode is masked by the umask, so chmod sets the bits to exactly c.mode.
            ASSERT_EQ(::mkdir((topPath + "/.Trash").constData(), 0700), 0);
            ASSERT_EQ(::chmod((topPath + "/.Trash").constData(), c.mode), 0);
        } else if (c.shared == Case::Link) {
            ASSERT_EQ(::mkdir((topPath + "/elsewhere").constData(), 0700), 0);
            ASSERT_EQ(::chmod((topPath + "/elsewhere").constData(), 01777), 0);
            // A relative link to a sticky folder shows the link itself is turned down even though
            // its target would qualify.
            ASSERT_EQ(::symlink("elsewhere", (topPath + "/.Trash").constData()), 0);
        }
        const std::optional<TrashCan::Folder> folder = TrashCan::ofTopFolder(topPath);
        ASSERT_TRUE(folder) << c.label;
        EXPECT_EQ(folder->path, topPath + c.expected) << c.label;
        // A per-user Trash must be private to its owner, mode 0700. lstat reads the folder itself
        // rather than anything it might point to.
        if (c.expected.startsWith("/.Trash-")) {
            struct stat st {};
            ASSERT_EQ(::lstat(folder->path.constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << c.label;
        }

        // Its entries name the path below the top folder.
        const QString file = ByteNames::write(top.mkdir(QStringLiteral("sub")), "r\xFF%.txt", "x");
        const std::optional<QByteArray> moved = TrashCan::put(*folder, NativePath::toNative(file));
        ASSERT_TRUE(moved) << c.label;
        // In a top-folder Trash the Path is relative to the top folder: sub/ followed by the name
        // with its raw high byte and percent sign restored after decoding.
        EXPECT_EQ(readInfo(NativePath::fromNative(*moved)).path, "sub/r\xFF%.txt") << c.label;
        EXPECT_FALSE(ByteNames::exists(file));
    }
}

TEST_F(FileManagerTest, NoUsableTrashLeavesTheItemAndSaysWhy)
{
    const TempDir top;
    const QByteArray topPath = NativePath::toNative(top.path());
    // Its own Trash is taken by a file, and no shared one exists.
    const QByteArray own = topPath + "/.Trash-" + QByteArray::number(uint(::getuid()));
    // A plain file sits where .Trash-<uid> would be created, and no .Trash exists, so ofTopFolder
    // must fail and fill in a reason.
    ASSERT_EQ(::close(::open(own.constData(), O_WRONLY | O_CREAT, 0600)), 0);
    TrashCan::Failure failure;
    EXPECT_FALSE(TrashCan::ofTopFolder(topPath, &failure));
    EXPECT_FALSE(failure.description.isEmpty());

    // An info folder that cannot be written: nothing moves, nothing is left.
    const TrashCan::Folder broken{topPath + "/broken", {}};
    ASSERT_EQ(::mkdir(broken.path.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((broken.path + "/files").constData(), 0700), 0);
    ASSERT_EQ(::symlink("/nowhere", (broken.path + "/info").constData()), 0);
    const QString file = top.write(QStringLiteral("keep.txt"), "kept");
    EXPECT_FALSE(TrashCan::put(broken, NativePath::toNative(file), &failure));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QDir(top.file(QStringLiteral("broken/files"))).isEmpty());
}

TEST_F(FileManagerTest, AMissingFileIsNotMoved)
{
    // Called with only a path, moveToTrash returns false for a missing file and leaves no entry
    // behind.
    EXPECT_FALSE(FileManager::moveToTrash(dir.file(QStringLiteral("gone.txt"))));
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("files/gone.txt"))));
}

TEST_F(FileManagerTest, AFileOnAnotherFileSystemGoesToThatFileSystemsTrash)
{
    struct stat tmp {};
    struct stat shm {};
    // Skipped unless /dev/shm exists, is writable, and has a device number other than the
    // temporary folder's.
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
    // The trashed item and its info lie outside both temporary folders, so they are removed by
    // hand.
    QFile::remove(trashed);
    // The expected info path takes /dev/shm as that file system's top folder.
    const QString topTrash = QStringLiteral("/dev/shm/.Trash-") + QString::number(getuid());
    QFile::remove(topTrash + QStringLiteral("/info/far.txt.trashinfo"));
}
} // namespace
