/*
 * Checks RootMount's rules against mount and file-system tables written as files in a temporary
 * folder, so no real mounting is needed. Each case pairs a folder, the mount point it was last
 * read on (or none) and a mount table, and expects isUnmounted to give a set answer; the same
 * fstab is written for every case. Then fellThrough is checked against a table with only the root
 * mounted, and mountPointOf against one with the root and the disk mounted.
 */
#include "index/RootMount.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// The rule over tables written here: what the system's would say of folders
// made here, mounted or not. Mounting for real is IndexerTest's.
TEST(RootMount, AFolderIsUnmountedWhenTheFileSystemItWasReadOnIsMountedThereNoMore)
{
    TempDir dir;
    // As the system names them: links followed.
    const auto folder = [&](const char* path) {
        // The folder is made before its canonical path is taken, so the path exists and has its
        // links resolved, matching the form the mount table gives.
        return QFileInfo(dir.mkdir(QString::fromUtf8(path))).canonicalFilePath();
    };
    const QString disk = folder("media/disk");
    const QString photos = folder("media/disk/Photos");
    const QString share = folder("net/share");
    const QString spaced = folder("media/my disk");
    const QString plain = folder("home/notes");
    // Paths built on top but never made, such as "nowhere" and "media/stick", stand for folders
    // that are absent from disk.
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    // A line of the mount table: the mount point is its fifth field, a space written "\040".
    const auto mountLine = [](const QString& point) {
        QString escaped = point;
        escaped.replace(QLatin1Char(' '), QStringLiteral("\\040"));
        // The fields follow the Linux mountinfo layout: mount ID, parent ID, major:minor, root,
        // mount point, options, optional fields ended by "-", then type, source and super options.
        return QStringLiteral("36 35 98:0 / %1 rw,noatime shared:1 - ext4 /dev/sdb1 rw\n").arg(escaped).toUtf8();
    };
    const QByteArray rootOnly = mountLine(QStringLiteral("/"));
    // Only disk and the spaced folder are named here; share and plain are not, which is what the
    // "named in the table" cases turn on.
    const QByteArray fstab = "# static file system information\n"
                             "UUID=1234 / ext4 defaults 0 1\n" +
                             QStringLiteral("/dev/sdb1 %1 ext4 noauto,user 0 0\n").arg(disk).toUtf8() +
                             QStringLiteral("server:/x %1 nfs defaults 0 0\n")
                                 .arg(QString(spaced).replace(QLatin1Char(' '), QStringLiteral("\\040")))
                                 .toUtf8();
    struct Case {
        const char* what;
        QString folder;
        // No value means the folder was never read on any file system.
        std::optional<QString> readOn;
        QByteArray mounts;
        bool unmounted;
    };
    const std::vector<Case> cases = {
        {"a disk mounted on it", disk, disk, rootOnly + mountLine(disk), false},
        {"its disk gone from it", disk, disk, rootOnly, true},
        {"a folder of its disk, the disk gone", photos, disk, rootOnly, true},
        {"a folder of its disk, the disk there", photos, disk, rootOnly + mountLine(disk), false},
        {"a share gone, never named in the table", share, share, rootOnly, true},
        {"another disk mounted there since", disk, disk, rootOnly + mountLine(disk), false},
        {"a disk mounted on a folder read before it had one", plain, QStringLiteral("/"),
         rootOnly + mountLine(plain), false},
        {"read on the disk that holds everything, now another", plain, QStringLiteral("/"), rootOnly, false},
        {"never read, named in the table, nothing on it", disk, std::nullopt, rootOnly, true},
        {"never read, named in the table with a space, nothing on it", spaced, std::nullopt, rootOnly, true},
        {"never read, named in the table, mounted", spaced, std::nullopt, rootOnly + mountLine(spaced), false},
        {"never read, not named", share, std::nullopt, rootOnly, false},
        {"not there at all", top + QStringLiteral("/nowhere"), disk, rootOnly, false},
        {"no mount table to read", disk, disk, QByteArray(), false},
        {"not there, its disk mounted nowhere now", top + QStringLiteral("/media/stick/Photos"),
         top + QStringLiteral("/media/stick"), rootOnly, true},
        {"not there, its disk still mounted", top + QStringLiteral("/media/stick/Photos"),
         top + QStringLiteral("/media/stick"), rootOnly + mountLine(top + QStringLiteral("/media/stick")), false},
        {"not there, read on the disk that holds everything", top + QStringLiteral("/nowhere"), QStringLiteral("/"),
         rootOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RootMount::Tables tables;
        // An empty mounts value points at a file never written, so the "no mount table to read"
        // case reads a missing file and expects false.
        tables.mounts = c.mounts.isEmpty() ? dir.file(QStringLiteral("no-such-table"))
                                           : dir.write(QStringLiteral("mountinfo"), c.mounts);
        tables.fileSystems = dir.write(QStringLiteral("fstab"), fstab);
        EXPECT_EQ(RootMount::isUnmounted(c.folder, c.readOn, tables), c.unmounted);
    }
    // Of those, only a folder there now on a file system outside the one it
    // was read on has fallen through: it may hold files of its own.
    RootMount::Tables gone;
    // Each write reuses the file name "mountinfo", replacing the table the last case left.
    gone.mounts = dir.write(QStringLiteral("mountinfo"), rootOnly);
    gone.fileSystems = dir.write(QStringLiteral("fstab"), fstab);
    // Photos exists on the root's file system while it was read on the disk, which is no longer
    // mounted.
    EXPECT_TRUE(RootMount::fellThrough(photos, disk, gone));
    EXPECT_FALSE(RootMount::fellThrough(disk, std::nullopt, gone));
    // A folder absent from disk has not fallen through, even though its disk is gone.
    EXPECT_FALSE(RootMount::fellThrough(top + QStringLiteral("/media/stick/Photos"), top + QStringLiteral("/media/stick"), gone));
    EXPECT_FALSE(RootMount::fellThrough(plain, QStringLiteral("/"), gone));

    // Where a folder is read on: the deepest mount point above it.
    RootMount::Tables tables;
    // Only mounts is set here; mountPointOf is expected to need no fstab.
    tables.mounts = dir.write(QStringLiteral("mountinfo"), rootOnly + mountLine(disk));
    EXPECT_EQ(RootMount::mountPointOf(photos, tables), disk);
    EXPECT_EQ(RootMount::mountPointOf(plain, tables), QStringLiteral("/"));
    // A path that does not exist has no mount point, rather than the root's.
    EXPECT_EQ(RootMount::mountPointOf(top + QStringLiteral("/nowhere"), tables), std::nullopt);
}
