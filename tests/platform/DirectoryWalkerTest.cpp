#include "platform/DirectoryWalker.h"
#include "platform/NativePath.h"
#include "platform/UserError.h"
#include "support/ByteNames.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
struct Seen {
    FileType type;
    int depth;
};

QMap<QString, Seen> walkAll(const QString& root, WalkSummary* summary = nullptr,
                            DirectoryWalker::Options options = {})
{
    QMap<QString, Seen> seen;
    const WalkSummary result = DirectoryWalker::walk(root, options, [&](const WalkEntry& entry) {
        EXPECT_FALSE(seen.contains(entry.path)) << entry.path.toStdString();
        EXPECT_EQ(entry.path, root + QLatin1Char('/') + QDir(root).relativeFilePath(entry.path));
        EXPECT_TRUE(entry.path.endsWith(QLatin1Char('/') + entry.name));
        seen.insert(QDir(root).relativeFilePath(entry.path), Seen{entry.status.type, entry.depth});
        return WalkStep::Continue;
    });
    if (summary)
        *summary = result;
    return seen;
}

// Runs `work` on a thread whose file-system identity is an unprivileged
// user, so permissions apply even when the tests run as root.
template <typename Work> void asUnprivilegedUser(Work work)
{
    std::thread thread([&] {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
        work();
    });
    thread.join();
}
} // namespace

TEST(DirectoryWalker, ReportsEveryItemOnceWithoutFollowingLinks)
{
    TempDir dir;
    TempDir outside;
    outside.write(QStringLiteral("elsewhere.txt"), "x");
    dir.write(QStringLiteral("a.txt"), "a");
    dir.write(QStringLiteral("sub/b.txt"), "b");
    dir.write(QStringLiteral("sub/deeper/c.txt"), "c");
    dir.write(QStringLiteral(".hidden/d.txt"), "d");
    dir.write(QStringLiteral(".dotfile"), "e");
    QFile::link(outside.path(), dir.file(QStringLiteral("linked-folder")));
    QFile::link(dir.file(QStringLiteral("a.txt")), dir.file(QStringLiteral("link.txt")));
    // A loop of links and a link back up the tree.
    QFile::link(dir.file(QStringLiteral("loop-b")), dir.file(QStringLiteral("loop-a")));
    QFile::link(dir.file(QStringLiteral("loop-a")), dir.file(QStringLiteral("loop-b")));
    QFile::link(dir.path(), dir.file(QStringLiteral("sub/up")));
    ASSERT_EQ(::mkfifo(dir.file(QStringLiteral("pipe")).toUtf8().constData(), 0600), 0);

    WalkSummary summary;
    const QMap<QString, Seen> seen = walkAll(dir.path(), &summary);
    EXPECT_TRUE(summary.complete());
    EXPECT_EQ(seen.keys(), (QStringList{"a.txt", "link.txt", "linked-folder", "loop-a", "loop-b", "pipe",
                                        "sub", "sub/b.txt", "sub/deeper", "sub/deeper/c.txt", "sub/up"}));
    EXPECT_EQ(seen["a.txt"].type, FileType::Regular);
    EXPECT_EQ(seen["sub"].type, FileType::Directory);
    EXPECT_EQ(seen["linked-folder"].type, FileType::SymbolicLink);
    EXPECT_EQ(seen["loop-a"].type, FileType::SymbolicLink);
    EXPECT_EQ(seen["pipe"].type, FileType::Other);
    EXPECT_EQ(seen["a.txt"].depth, 1);
    EXPECT_EQ(seen["sub/deeper/c.txt"].depth, 3);

    DirectoryWalker::Options withHidden;
    withHidden.skipHidden = false;
    const QMap<QString, Seen> all = walkAll(dir.path(), nullptr, withHidden);
    EXPECT_TRUE(all.contains(QStringLiteral(".hidden/d.txt")));
    EXPECT_TRUE(all.contains(QStringLiteral(".dotfile")));
}

TEST(DirectoryWalker, ReadsStatusOfEachItem)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("sized.bin"), QByteArray(1234, 'x'));
    struct stat st;
    ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
    bool found = false;
    DirectoryWalker::walk(dir.path(), {}, [&](const WalkEntry& entry) {
        found = true;
        EXPECT_EQ(entry.status.size, 1234);
        EXPECT_EQ(entry.status.inode, st.st_ino);
        EXPECT_EQ(entry.status.modified.seconds, st.st_mtim.tv_sec);
        EXPECT_EQ(entry.status.changed.seconds, st.st_ctim.tv_sec);
        EXPECT_EQ(entry.status.modified.toDateTime().timeSpec(), Qt::UTC);
        return WalkStep::Continue;
    });
    EXPECT_TRUE(found);
}

TEST(DirectoryWalker, SkipsWhatTheVisitorPrunesAndWalksNamesThatAreNotUtf8)
{
    TempDir dir;
    dir.write(QStringLiteral("keep/a.txt"), "a");
    dir.write(QStringLiteral("node_modules/b.txt"), "b");
    const QString badFolder = NativePath::fromNative(NativePath::toNative(dir.path()) + "/old\xFF");
    ASSERT_EQ(::mkdir(NativePath::toNative(badFolder).constData(), 0755), 0);
    const QString badFile = ByteNames::write(badFolder, "caf\xE9.txt", "latin");
    QStringList seen;
    QString badFileSeen;
    const WalkSummary summary = DirectoryWalker::walk(dir.path(), {}, [&](const WalkEntry& entry) {
        seen.append(NativePath::displayed(entry.name));
        if (entry.name.endsWith(QLatin1String(".txt")) && NativePath::hasRawBytes(entry.name)) {
            badFileSeen = entry.path;
            EXPECT_EQ(entry.status.size, 5);
        }
        return entry.name == QLatin1String("node_modules") ? WalkStep::SkipDescendants : WalkStep::Continue;
    });
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"a.txt", "caf\uFFFD.txt", "keep", "node_modules", "old\uFFFD"}));
    // Its path leads back to the very bytes.
    EXPECT_EQ(badFileSeen, badFile);
    EXPECT_EQ(NativePath::toNative(badFileSeen), NativePath::toNative(dir.path()) + "/old\xFF/caf\xE9.txt");
    EXPECT_EQ(summary.skippedNames, 0);
    EXPECT_TRUE(summary.complete());
}

TEST(DirectoryWalker, MissingRootWalksEmptyAndUnreadableRootFails)
{
    TempDir dir;
    int visits = 0;
    const WalkSummary missing =
        DirectoryWalker::walk(dir.file(QStringLiteral("gone")), {}, [&](const WalkEntry&) {
            ++visits;
            return WalkStep::Continue;
        });
    EXPECT_TRUE(missing.rootMissing);
    EXPECT_TRUE(missing.complete());
    const WalkSummary file =
        DirectoryWalker::walk(dir.write(QStringLiteral("plain"), "x"), {}, [&](const WalkEntry&) {
            ++visits;
            return WalkStep::Continue;
        });
    EXPECT_TRUE(file.rootMissing);
    EXPECT_EQ(visits, 0);

    const QString locked = dir.mkdir(QStringLiteral("locked"));
    dir.write(QStringLiteral("locked/secret.txt"), "s");
    ASSERT_EQ(::chmod(dir.path().toUtf8().constData(), 0755), 0);
    ASSERT_EQ(::chmod(locked.toUtf8().constData(), 0000), 0);
    bool threw = false;
    asUnprivilegedUser([&] {
        try {
            DirectoryWalker::walk(locked, {}, [](const WalkEntry&) { return WalkStep::Continue; });
        } catch (const FileSystemError& error) {
            threw = error.errorDescription().contains(QStringLiteral("locked"));
        }
    });
    ::chmod(locked.toUtf8().constData(), 0755);
    EXPECT_TRUE(threw);
}

TEST(DirectoryWalker, GoesOnPastUnreadableFoldersAndSaysItIsIncomplete)
{
    TempDir dir;
    dir.write(QStringLiteral("open/a.txt"), "a");
    dir.write(QStringLiteral("closed/b.txt"), "b");
    dir.write(QStringLiteral("listable/c.txt"), "c");
    dir.write(QStringLiteral("z.txt"), "z");
    ASSERT_EQ(::chmod(dir.path().toUtf8().constData(), 0755), 0);
    ::chmod(dir.file(QStringLiteral("open")).toUtf8().constData(), 0755);
    ::chmod(dir.file(QStringLiteral("closed")).toUtf8().constData(), 0000);
    // Readable but not searchable: names can be listed, items not looked at.
    ::chmod(dir.file(QStringLiteral("listable")).toUtf8().constData(), 0444);

    WalkSummary summary;
    QMap<QString, Seen> seen;
    asUnprivilegedUser([&] { seen = walkAll(dir.path(), &summary); });
    ::chmod(dir.file(QStringLiteral("closed")).toUtf8().constData(), 0755);
    ::chmod(dir.file(QStringLiteral("listable")).toUtf8().constData(), 0755);

    EXPECT_TRUE(seen.contains(QStringLiteral("open/a.txt")));
    EXPECT_TRUE(seen.contains(QStringLiteral("z.txt")));
    EXPECT_FALSE(seen.contains(QStringLiteral("closed/b.txt")));
    EXPECT_FALSE(summary.complete());
    EXPECT_TRUE(summary.unreadPaths.contains(dir.file(QStringLiteral("closed"))));
    EXPECT_TRUE(summary.unreadPaths.contains(dir.file(QStringLiteral("listable/c.txt"))));
}

TEST(DirectoryWalker, ItemsDeletedDuringTheWalkAreSimplyGone)
{
    TempDir dir;
    for (int i = 0; i < 20; ++i)
        dir.write(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x");
    dir.write(QStringLiteral("sub/inner.txt"), "y");
    int visits = 0;
    const WalkSummary summary = DirectoryWalker::walk(dir.path(), {}, [&](const WalkEntry&) {
        // The first visit removes everything else: listed, but gone when looked at.
        if (visits++ == 0) {
            for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
                QFile::remove(dir.file(name));
            QDir(dir.file(QStringLiteral("sub"))).removeRecursively();
        }
        return WalkStep::Continue;
    });
    EXPECT_TRUE(summary.complete());
    EXPECT_LE(visits, 2);
}

// Told to, the walk takes each item's type from the folder's listing and
// leaves its status unread, for the visitor to read elsewhere; it enters
// folders all the same and follows no link.
TEST(DirectoryWalker, TypesFromTheListingLeaveTheStatusUnread)
{
    TempDir dir;
    TempDir outside;
    outside.write(QStringLiteral("elsewhere.txt"), "x");
    dir.write(QStringLiteral("a.txt"), "abc");
    dir.write(QStringLiteral("sub/deeper/c.txt"), "c");
    QFile::link(outside.path(), dir.file(QStringLiteral("linked-folder")));
    ASSERT_EQ(::mkfifo(dir.file(QStringLiteral("pipe")).toUtf8().constData(), 0600), 0);
    DirectoryWalker::Options options;
    options.typesFromListing = true;
    QMap<QString, FileStatus> statuses;
    QMap<QString, bool> read;
    const WalkSummary summary = DirectoryWalker::walk(dir.path(), options, [&](const WalkEntry& entry) {
        const QString relative = QDir(dir.path()).relativeFilePath(entry.path);
        statuses.insert(relative, entry.status);
        read.insert(relative, entry.statusRead);
        return WalkStep::Continue;
    });
    EXPECT_TRUE(summary.complete());
    EXPECT_EQ(statuses.keys(),
              (QStringList{"a.txt", "linked-folder", "pipe", "sub", "sub/deeper", "sub/deeper/c.txt"}));
    // What the file system says, unless it keeps no types in its listings.
    if (!read["a.txt"]) {
        EXPECT_EQ(statuses["a.txt"].type, FileType::Regular);
        EXPECT_EQ(statuses["a.txt"].size, 0);
        EXPECT_EQ(statuses["a.txt"].inode, 0u);
        EXPECT_EQ(statuses["sub"].type, FileType::Directory);
        EXPECT_EQ(statuses["linked-folder"].type, FileType::SymbolicLink);
        EXPECT_EQ(statuses["pipe"].type, FileType::Other);
        EXPECT_FALSE(read["sub/deeper/c.txt"]);
    } else {
        EXPECT_EQ(statuses["a.txt"].size, 3);
    }

    // Without the option every item's status is read.
    const WalkSummary plain = DirectoryWalker::walk(dir.path(), {}, [&](const WalkEntry& entry) {
        EXPECT_TRUE(entry.statusRead) << entry.path.toStdString();
        if (entry.name == QLatin1String("a.txt")) {
            EXPECT_EQ(entry.status.size, 3);
        }
        return WalkStep::Continue;
    });
    EXPECT_TRUE(plain.complete());
}

// A folder whose names fill the system's listing several times over.
TEST(DirectoryWalker, ListsEveryNameOfALargeFolder)
{
    TempDir dir;
    const QString longPart(120, QLatin1Char('n'));
    for (int i = 0; i < 1500; ++i)
        dir.write(QStringLiteral("big/%1-%2").arg(longPart).arg(i), "x");
    dir.write(QStringLiteral("big/.hidden"), "h");
    dir.write(QStringLiteral("after/last.txt"), "z");
    WalkSummary summary;
    const QMap<QString, Seen> seen = walkAll(dir.path(), &summary);
    EXPECT_TRUE(summary.complete());
    EXPECT_EQ(seen.size(), 1500 + 3);
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(seen.contains(QStringLiteral("big/%1-%2").arg(longPart).arg(i))) << i;
    EXPECT_TRUE(seen.contains(QStringLiteral("after/last.txt")));
}

TEST(DirectoryWalker, WalksDeepTreesWithFewDescriptors)
{
    TempDir dir;
    QString relative;
    for (int depth = 0; depth < 300; ++depth)
        relative += QStringLiteral("d/");
    dir.write(relative + QStringLiteral("bottom.txt"), "deep");
    dir.write(QStringLiteral("d/d/side.txt"), "side");
    DirectoryWalker::Options options;
    options.maxOpenFolders = 4;
    WalkSummary summary;
    const QMap<QString, Seen> seen = walkAll(dir.path(), &summary, options);
    EXPECT_TRUE(summary.complete());
    EXPECT_TRUE(seen.contains(relative + QStringLiteral("bottom.txt")));
    EXPECT_EQ(seen[relative + QStringLiteral("bottom.txt")].depth, 301);
    EXPECT_TRUE(seen.contains(QStringLiteral("d/d/side.txt")));
    EXPECT_EQ(seen.size(), 302);
}

TEST(DirectoryWalker, AFolderMovedAwayMidWalkMakesTheWalkIncomplete)
{
    TempDir dir;
    dir.write(QStringLiteral("a/b/c/d/e/file.txt"), "x");
    dir.write(QStringLiteral("a/b/z.txt"), "z");
    DirectoryWalker::Options options;
    options.maxOpenFolders = 2;
    const WalkSummary summary = DirectoryWalker::walk(dir.path(), options, [&](const WalkEntry& entry) {
        if (entry.name == QLatin1String("file.txt"))
            QDir().rename(dir.file(QStringLiteral("a/b/c")), dir.file(QStringLiteral("moved-c")));
        return WalkStep::Continue;
    });
    EXPECT_FALSE(summary.complete());
    EXPECT_TRUE(summary.unreadPaths.contains(dir.file(QStringLiteral("a/b"))));
}

TEST(DirectoryWalker, StopsWhenCancelledAndPassesVisitorErrorsOn)
{
    TempDir dir;
    for (int i = 0; i < 10; ++i)
        dir.write(QStringLiteral("f%1").arg(i), "x");
    CancellationToken token;
    DirectoryWalker::Options options;
    options.token = &token;
    int visits = 0;
    const WalkSummary summary = DirectoryWalker::walk(dir.path(), options, [&](const WalkEntry&) {
        if (++visits == 3)
            token.cancel();
        return WalkStep::Continue;
    });
    EXPECT_EQ(visits, 3);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_FALSE(summary.complete());

    EXPECT_THROW(
        DirectoryWalker::walk(dir.path(), {},
                              [](const WalkEntry&) -> WalkStep { throw UserError(QStringLiteral("full")); }),
        UserError);
}
