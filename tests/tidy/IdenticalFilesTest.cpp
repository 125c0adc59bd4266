// The identical pass over an indexed folder.
#include "tidy/DuplicateScanner.h"

#include "IndexedFolder.h"
#include "platform/SHA256.h"
#include "platform/Unprivileged.h"
#include "support/LogCapture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The outcome of one identical pass: the groups returned, every fraction sent to the progress
// callback in the order it came, and the counter handed to identicalGroups, which the tests read
// back after the call.
struct Pass {
    QList<DuplicateGroup> groups;
    QList<double> progress;
    int64_t count = 0;
};

// Builds the pass as the app would. The buckets are the store's same-size groups at or above
// DuplicateScanner::minimumSize, and the total is the number of files across them. The total is
// floored at 1, so a folder with no buckets still passes a positive total.
Pass identicalPass(IndexStore& store, int threads = 3)
{
    Pass pass;
    const QList<QList<FileRecord>> buckets =
        store.duplicateFacts().sameSizeGroups(DuplicateScanner::minimumSize);
    int64_t total = 0;
    for (const QList<FileRecord>& bucket : buckets)
        total += bucket.size();
    DuplicateScanner::Options options;
    options.threads = threads;
    // The callback captures the local pass by reference, so every fraction reported lands in the
    // Pass that is returned.
    pass.groups = DuplicateScanner::identicalGroups(
        buckets, pass.count, [&](double p) { pass.progress.append(p); }, std::max<int64_t>(total, 1), store,
        options);
    return pass;
}

// Keeps the last two parts of each path, so "<tmp>/root/a/report.pdf" gives "a/report.pdf" and a
// file directly in the indexed folder gives "root/keep.bin".
QStringList namesOf(const DuplicateGroup& group)
{
    QStringList names;
    for (const FileRecord& file : group.files)
        names.append(file.path.section(QLatin1Char('/'), -2));
    return names;
}

} // namespace

// Three 10000-byte copies share their size with a decoy that differs in one bit of its last byte,
// so only digests can tell them apart. The 4095-byte pair is identical but too small to compare,
// and alone.bin has a size of its own. One thread and four must both give a single group with the
// copies in path order, a/report.pdf as keeper, and 2 × 10000 = 20000 wasted bytes.
TEST(IdenticalFilesTest, ThreeCopiesAndASameSizeDecoyGiveOneGroup)
{
    IndexedFolder folder;
    const QByteArray contents = noise(10000, 1);
    QByteArray decoy = contents;
    // XOR with 1 flips the lowest bit, so the decoy keeps the size and every byte but the last.
    decoy[decoy.size() - 1] = char(decoy.back() ^ 1);
    folder.write(QStringLiteral("a/report.pdf"), contents);
    folder.write(QStringLiteral("b/report copy.pdf"), contents);
    folder.write(QStringLiteral("c/report (1).pdf"), contents);
    folder.write(QStringLiteral("d/decoy.pdf"), decoy);
    // Identical, but under the size worth comparing.
    folder.write(QStringLiteral("small/one.txt"), noise(4095, 2));
    folder.write(QStringLiteral("small/two.txt"), noise(4095, 2));
    folder.write(QStringLiteral("alone.bin"), noise(6000, 3));
    folder.index();

    for (int threads : {1, 4}) {
        const Pass pass = identicalPass(folder.store(), threads);
        ASSERT_EQ(pass.groups.size(), 1) << threads << " threads";
        const DuplicateGroup& group = pass.groups.first();
        EXPECT_EQ(group.kind, DuplicateGroup::Kind::Identical);
        EXPECT_EQ(namesOf(group),
                  (QStringList{QStringLiteral("a/report.pdf"), QStringLiteral("b/report copy.pdf"),
                               QStringLiteral("c/report (1).pdf")}));
        EXPECT_EQ(group.keeper.path, folder.path(QStringLiteral("a/report.pdf")));
        EXPECT_EQ(group.wastedBytes(), 20000);
        EXPECT_EQ(pass.count, 4); // the small files were never counted
    }
    // Every digest made was kept, the decoy's too.
    EXPECT_EQ(folder.record(QStringLiteral("a/report.pdf")).sha256,
              DuplicateScanner::sha256(folder.path(QStringLiteral("a/report.pdf"))));
    // The decoy gets a digest even though it ends in no group, because it was hashed to be told
    // apart. Files that were never compared get none.
    EXPECT_TRUE(folder.record(QStringLiteral("d/decoy.pdf")).sha256.has_value());
    EXPECT_FALSE(folder.record(QStringLiteral("small/one.txt")).sha256.has_value());
    EXPECT_FALSE(folder.record(QStringLiteral("alone.bin")).sha256.has_value());
}

TEST(IdenticalFilesTest, AStoredDigestIsTrustedUntilTheIndexSeesTheFileChange)
{
    IndexedFolder folder;
    const QByteArray contents = noise(8192, 4);
    folder.write(QStringLiteral("one.bin"), contents);
    const QString second = folder.write(QStringLiteral("two.bin"), contents);
    // Pins the modification time to a whole second, so the same value can be set again after the
    // rewrite below.
    setModified(second, 1700000000);
    folder.index();
    ASSERT_EQ(identicalPass(folder.store()).groups.size(), 1);

    // Rewritten in place with the same size and time: the index keeps the row,
    // so the stored digest still speaks for it and the file is not read.
    folder.write(QStringLiteral("two.bin"), noise(8192, 5));
    setModified(second, 1700000000);
    folder.index();
    // The contents now differ, yet the group survives: the pass used the kept digest and did not
    // read two.bin.
    ASSERT_EQ(identicalPass(folder.store()).groups.size(), 1);

    // Once the index sees the change, the digest is gone and the file is read again.
    setModified(second, 1700000100);
    folder.index();
    EXPECT_FALSE(folder.record(QStringLiteral("two.bin")).sha256.has_value());
    EXPECT_TRUE(identicalPass(folder.store()).groups.isEmpty());
}

TEST(IdenticalFilesTest, AFifoOrADeviceLinkAtAnIndexedPathIsSkippedWithoutBlocking)
{
    IndexedFolder folder;
    const QByteArray contents = noise(5000, 6);
    for (const char* name : {"keep.bin", "pipe.bin", "zero.bin", "copy.bin"})
        folder.write(QString::fromLatin1(name), contents);
    folder.index();
    // Swapped after the scan: the rows still say regular files of 5000 bytes.
    const QString pipe = folder.path(QStringLiteral("pipe.bin"));
    ASSERT_TRUE(QFile::remove(pipe));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString zero = folder.path(QStringLiteral("zero.bin"));
    ASSERT_TRUE(QFile::remove(zero));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));

    const Pass pass = identicalPass(folder.store());
    ASSERT_EQ(pass.groups.size(), 1);
    EXPECT_EQ(namesOf(pass.groups.first()),
              (QStringList{QStringLiteral("root/copy.bin"), QStringLiteral("root/keep.bin")}));
    EXPECT_FALSE(folder.record(QStringLiteral("pipe.bin")).sha256.has_value());
    EXPECT_FALSE(folder.record(QStringLiteral("zero.bin")).sha256.has_value());
}

TEST(IdenticalFilesTest, AnUnreadableFileIsLeftOutAndTheOthersAreStillCompared)
{
    // A privileged process can read a file whose permission bits are all cleared, so the test
    // returns without checking anything there.
    if (!runsUnprivileged())
        return;
    IndexedFolder folder;
    const QByteArray contents = noise(5000, 7);
    folder.write(QStringLiteral("a.bin"), contents);
    folder.write(QStringLiteral("b.bin"), contents);
    folder.write(QStringLiteral("closed.bin"), contents);
    // A bucket left with one readable copy gives no group.
    folder.write(QStringLiteral("lonely.bin"), noise(7000, 8));
    folder.write(QStringLiteral("lonely-closed.bin"), noise(7000, 8));
    folder.index();
    for (const char* name : {"closed.bin", "lonely-closed.bin"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path(QString::fromLatin1(name))).constData(), 0), 0);

    // Collects the messages of the "ondrel.tidy" category, so the test can require that each
    // unreadable path is named in them.
    LogCapture log("ondrel.tidy");
    const Pass pass = identicalPass(folder.store());
    ASSERT_EQ(pass.groups.size(), 1);
    EXPECT_EQ(namesOf(pass.groups.first()),
              (QStringList{QStringLiteral("root/a.bin"), QStringLiteral("root/b.bin")}));
    EXPECT_FALSE(folder.record(QStringLiteral("closed.bin")).sha256.has_value());
    for (const char* name : {"closed.bin", "lonely-closed.bin"})
        EXPECT_TRUE(log.contains(folder.path(QString::fromLatin1(name)))) << log.captured().join('\n').toStdString();
    // Five: every file in both buckets is counted, the two unreadable ones included.
    EXPECT_EQ(pass.count, 5);
}

// The files fall into four size buckets: 2 + 2 + 3 + 38 = 45. Wasted bytes are 2 × 4500 = 9000 for
// the triple, then 6000 and 5000 for the pairs. The 38 files of 4100 bytes differ, so their bucket
// adds only to the count. Progress comes at files 20 and 40 only, and none at 45.
TEST(IdenticalFilesTest, GroupsComeLargestWasteFirstAndProgressEveryTwentiethFile)
{
    IndexedFolder folder;
    // 45 files in buckets: pairs of 5000 and 6000 bytes, a triple of 4500, and unique same-size files.
    folder.write(QStringLiteral("p/a1.bin"), noise(5000, 10));
    folder.write(QStringLiteral("p/a2.bin"), noise(5000, 10));
    folder.write(QStringLiteral("q/b1.bin"), noise(6000, 11));
    folder.write(QStringLiteral("q/b2.bin"), noise(6000, 11));
    for (int i = 0; i < 3; ++i)
        folder.write(QStringLiteral("r/c%1.bin").arg(i), noise(4500, 12));
    for (int i = 0; i < 38; ++i)
        folder.write(QStringLiteral("s/u%1.bin").arg(i, 2, 10, QLatin1Char('0')),
                     noise(4100, 100 + quint32(i)));
    folder.index();

    const Pass pass = identicalPass(folder.store());
    ASSERT_EQ(pass.groups.size(), 3);
    EXPECT_EQ(pass.groups[0].wastedBytes(), 9000); // the triple of 4500
    EXPECT_EQ(pass.groups[1].wastedBytes(), 6000);
    EXPECT_EQ(pass.groups[2].wastedBytes(), 5000);
    EXPECT_EQ(pass.count, 45);
    EXPECT_EQ(pass.progress, (QList<double>{20.0 / 45.0, 40.0 / 45.0}));
}

// ::link gives one file a second name on the same inode. A file and its link alone make no group.
// A file, its link and a true copy make one group of two files wasting 7000 bytes once, with
// kept.bin as keeper. The first run makes the digests and the second run reads them back.
TEST(IdenticalFilesTest, NamesOfOneFileAreOneFile)
{
    IndexedFolder folder;
    auto link = [&](const QString& from, const QString& to) {
        ASSERT_EQ(::link(QFile::encodeName(folder.path(from)).constData(), QFile::encodeName(folder.path(to)).constData()),
                  0);
    };
    // A file and its second name only.
    folder.write(QStringLiteral("alone.bin"), noise(6000, 60));
    link(QStringLiteral("alone.bin"), QStringLiteral("alone link.bin"));
    // A file with a second name, and a real copy.
    folder.write(QStringLiteral("kept.bin"), noise(7000, 61));
    link(QStringLiteral("kept.bin"), QStringLiteral("kept link.bin"));
    folder.write(QStringLiteral("kept copy.bin"), noise(7000, 61));
    folder.index();

    for (int run = 0; run < 2; ++run) { // digests made, then digests stored
        const Pass pass = identicalPass(folder.store());
        ASSERT_EQ(pass.groups.size(), 1) << "run " << run;
        const DuplicateGroup& group = pass.groups.first();
        EXPECT_EQ(namesOf(group), (QStringList{QStringLiteral("root/kept copy.bin"), QStringLiteral("root/kept.bin")}))
            << "run " << run;
        EXPECT_EQ(group.keeper.path, folder.path(QStringLiteral("kept.bin")));
        EXPECT_EQ(group.wastedBytes(), 7000);
    }
}
