/*
 * Tests RegularFile, which opens a path only when it names a regular file reached without symbolic
 * links, and then reads byte ranges from the open descriptor. openInside does the same for a
 * relative path under a folder, refusing links and ".." on the way. A read stops at the file's
 * current end, so growth or shrinking after the open is seen.
 */
#include "platform/RegularFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TEST(RegularFile, OpensOnlyRegularFilesWithoutFollowingLinks)
{
    TempDir dir;
    const QString file = dir.write(QStringLiteral("a.txt"), "hello");
    QFile::link(file, dir.file(QStringLiteral("link.txt")));
    ASSERT_EQ(::mkfifo(dir.file(QStringLiteral("pipe")).toUtf8().constData(), 0600), 0);
    dir.mkdir(QStringLiteral("folder"));

    const std::optional<RegularFile> opened = RegularFile::open(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size(), 5);
    // Offset 1 and length 3 of "hello" give "ell"; a limit of 1000 stops at the 5-byte end.
    EXPECT_EQ(*opened->read(1, 3), QByteArray("ell"));
    EXPECT_EQ(*opened->read(0, 1000), QByteArray("hello"));
    // The descriptor's own path reopens the very same file.
    QFile again(opened->procPath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("hello"));

    // A FIFO would block a reader forever; it is never opened.
    EXPECT_FALSE(RegularFile::open(dir.file(QStringLiteral("pipe"))));
    // A link is refused even when it leads to a regular file.
    EXPECT_FALSE(RegularFile::open(dir.file(QStringLiteral("link.txt"))));
    EXPECT_FALSE(RegularFile::open(dir.file(QStringLiteral("folder"))));
    EXPECT_FALSE(RegularFile::open(dir.file(QStringLiteral("missing"))));
    // /dev/null is a character device, not a regular file.
    EXPECT_FALSE(RegularFile::open(QStringLiteral("/dev/null")));
}

TEST(RegularFile, OpensInsideAFolderWithoutFollowingLinksOnTheWay)
{
    TempDir dir;
    dir.write(QStringLiteral("Doc.pages/QuickLook/Thumbnail.jpg"), "jpeg");
    dir.mkdir(QStringLiteral("Other.pages"));
    QFile::link(dir.file(QStringLiteral("Doc.pages/QuickLook")),
                dir.file(QStringLiteral("Other.pages/QuickLook")));
    QFile::link(dir.file(QStringLiteral("Doc.pages")), dir.file(QStringLiteral("Linked.pages")));

    const std::optional<RegularFile> inside = RegularFile::openInside(
        dir.file(QStringLiteral("Doc.pages")), QStringLiteral("QuickLook/Thumbnail.jpg"));
    ASSERT_TRUE(inside);
    EXPECT_EQ(*inside->read(0, 100), QByteArray("jpeg"));
    // Here the link is QuickLook in the middle of the path, and it is refused.
    EXPECT_FALSE(RegularFile::openInside(dir.file(QStringLiteral("Other.pages")),
                                         QStringLiteral("QuickLook/Thumbnail.jpg")));
    // Here the folder itself is a link, and it is refused too.
    EXPECT_FALSE(RegularFile::openInside(dir.file(QStringLiteral("Linked.pages")),
                                         QStringLiteral("QuickLook/Thumbnail.jpg")));
    // A ".." that leaves the folder and comes back into it is refused, though it would reach the
    // same file.
    EXPECT_FALSE(RegularFile::openInside(dir.file(QStringLiteral("Doc.pages")),
                                         QStringLiteral("../Doc.pages/QuickLook/Thumbnail.jpg")));
}

TEST(RegularFile, ReadsAFileThatGrowsWhileItIsRead)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("growing.txt"), QByteArray(10, 'a'));
    const std::optional<RegularFile> opened = RegularFile::open(path);
    ASSERT_TRUE(opened);
    QFile append(path);
    ASSERT_TRUE(append.open(QIODevice::Append));
    append.write(QByteArray(100000, 'b'));
    append.close();
    // Reads to the limit or the current end, whichever is first.
    EXPECT_EQ(opened->read(0, 50000)->size(), 50000);
    // 10 + 100000 = 100010 bytes, below the 1 << 20 = 1048576 limit, so the whole grown file is
    // returned.
    EXPECT_EQ(opened->read(0, 1 << 20)->size(), 100010);
    ASSERT_TRUE(QFile::resize(path, 3));
    // After truncation to 3 bytes, the same open descriptor reads only the first three.
    EXPECT_EQ(*opened->read(0, 1 << 20), QByteArray("aaa"));
}
