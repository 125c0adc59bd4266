// The identical pass over an indexed folder, and the keeper rule.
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
struct Pass {
    QList<DuplicateGroup> groups;
    QList<double> progress;
    int64_t count = 0;
};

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
    pass.groups = DuplicateScanner::identicalGroups(
        buckets, pass.count, [&](double p) { pass.progress.append(p); }, std::max<int64_t>(total, 1), store,
        options);
    return pass;
}

QStringList namesOf(const DuplicateGroup& group)
{
    QStringList names;
    for (const FileRecord& file : group.files)
        names.append(file.path.section(QLatin1Char('/'), -2));
    return names;
}

FileRecord dated(const QString& path, std::optional<QDateTime> created,
                 std::optional<QDateTime> modified = {})
{
    FileRecord r;
    r.path = path;
    r.name = path.section(QLatin1Char('/'), -1);
    r.created = std::move(created);
    r.modified = std::move(modified);
    return r;
}

const QDateTime kDay = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
} // namespace

TEST(IdenticalFilesTest, ThreeCopiesAndASameSizeDecoyGiveOneGroup)
{
    IndexedFolder folder;
    const QByteArray contents = noise(10000, 1);
    QByteArray decoy = contents;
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
    setModified(second, 1700000000);
    folder.index();
    ASSERT_EQ(identicalPass(folder.store()).groups.size(), 1);

    // Rewritten in place with the same size and time: the index keeps the row,
    // so the stored digest still speaks for it and the file is not read.
    folder.write(QStringLiteral("two.bin"), noise(8192, 5));
    setModified(second, 1700000000);
    folder.index();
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

    LogCapture log("ondrel.tidy");
    const Pass pass = identicalPass(folder.store());
    ASSERT_EQ(pass.groups.size(), 1);
    EXPECT_EQ(namesOf(pass.groups.first()),
              (QStringList{QStringLiteral("root/a.bin"), QStringLiteral("root/b.bin")}));
    EXPECT_FALSE(folder.record(QStringLiteral("closed.bin")).sha256.has_value());
    for (const char* name : {"closed.bin", "lonely-closed.bin"})
        EXPECT_TRUE(log.contains(folder.path(QString::fromLatin1(name)))) << log.captured().join('\n').toStdString();
    EXPECT_EQ(pass.count, 5);
}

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

TEST(IdenticalFilesTest, CopyLikeNames)
{
    struct Case {
        const char* name;
        bool copyLike;
    };
    const Case cases[] = {
        {"photo (1).jpg", true},
        {"notes copy.txt", true},
        {"notes copy 2.txt", true},
        {"notes-copy.txt", true},
        {"notes_copy.txt", true},
        {"Notes COPY.txt", true},
        {"report copy.pdf", true},
        {"photo(1).jpg", false},
        {"copy of notes.txt", false},
        {"notes copy2.txt", false},
        {"archive copy.tar.gz", false},
        {"notes.txt", false},
        {"copy", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DuplicateScanner::isCopyLikeName(QString::fromUtf8(c.name)), c.copyLike) << c.name;
}

TEST(IdenticalFilesTest, KeeperRule)
{
    const QString downloads = QStringLiteral("/home/me/Downloads");
    const auto earlier = std::optional<QDateTime>(kDay);
    const auto later = std::optional<QDateTime>(kDay.addDays(3));
    struct Case {
        const char* what;
        QList<FileRecord> files;
        QString keeper;
    };
    const QList<Case> cases{
        {"a copy-like name loses before the Downloads folder counts",
         {dated(QStringLiteral("/home/me/Documents/report copy.pdf"), earlier),
          dated(QStringLiteral("/home/me/Downloads/report.pdf"), later)},
         QStringLiteral("/home/me/Downloads/report.pdf")},
        {"the Downloads folder loses",
         {dated(QStringLiteral("/home/me/Downloads/a.pdf"), earlier),
          dated(QStringLiteral("/home/me/x/a.pdf"), later)},
         QStringLiteral("/home/me/x/a.pdf")},
        {"a folder only named like Downloads does not",
         {dated(QStringLiteral("/home/me/Downloads2/a.pdf"), earlier),
          dated(QStringLiteral("/home/me/x/a.pdf"), later)},
         QStringLiteral("/home/me/Downloads2/a.pdf")},
        {"the earlier creation date wins",
         {dated(QStringLiteral("/b/a.pdf"), later),
          dated(QStringLiteral("/b/much/longer/path/a.pdf"), earlier)},
         QStringLiteral("/b/much/longer/path/a.pdf")},
        {"without a creation date the modification date counts",
         {dated(QStringLiteral("/b/a.pdf"), later),
          dated(QStringLiteral("/b/longer/a.pdf"), std::nullopt, earlier)},
         QStringLiteral("/b/longer/a.pdf")},
        {"an undated file loses to any dated one",
         {dated(QStringLiteral("/b/a.pdf"), std::nullopt),
          dated(QStringLiteral("/b/longer/a.pdf"), std::nullopt, later)},
         QStringLiteral("/b/longer/a.pdf")},
        {"equal dates: the shorter path",
         {dated(QStringLiteral("/b/longer/a.pdf"), earlier), dated(QStringLiteral("/b/a.pdf"), earlier)},
         QStringLiteral("/b/a.pdf")},
        {"equal paths in length: the first",
         {dated(QStringLiteral("/b/x.pdf"), earlier), dated(QStringLiteral("/b/y.pdf"), earlier)},
         QStringLiteral("/b/x.pdf")},
        {"length counts characters as a person sees them",
         {dated(QStringLiteral("/d/abcd.txt"), earlier),
          dated(QStringLiteral("/d/e\u0301e\u0301.txt"), earlier)},
         QStringLiteral("/d/e\u0301e\u0301.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DuplicateScanner::chooseKeeper(c.files, downloads).path, c.keeper) << c.what;
    // Where the system names no Downloads folder, the test never decides.
    const QList<FileRecord> tilde{dated(QStringLiteral("/home/me/Downloads/a.pdf"), earlier),
                                  dated(QStringLiteral("/z/a.pdf"), later)};
    EXPECT_EQ(DuplicateScanner::chooseKeeper(tilde, QStringLiteral("~/Downloads")).path, tilde[0].path);
}

TEST(IdenticalFilesTest, BeforeTheTrashOnlyTrueCopiesOfAnExistingKeeperPass)
{
    TempDir dir;
    const QByteArray contents = noise(6000, 50);
    auto record = [&](const QString& path) {
        FileRecord r;
        r.path = path;
        r.name = path.section(QLatin1Char('/'), -1);
        r.size = 6000;
        return r;
    };
    const FileRecord keeper = record(dir.write(QStringLiteral("keep.bin"), contents));
    const FileRecord copy = record(dir.write(QStringLiteral("copy.bin"), contents));
    const FileRecord changed = record(dir.write(QStringLiteral("changed.bin"), noise(6000, 51)));
    const FileRecord link = record(dir.file(QStringLiteral("link.bin")));
    ASSERT_EQ(::link(QFile::encodeName(keeper.path).constData(), QFile::encodeName(link.path).constData()), 0);
    const FileRecord gone = record(dir.file(QStringLiteral("gone.bin")));

    DuplicateScanner::TrashRequest request;
    request.keeper = keeper;
    request.files = {copy, changed, link, gone};
    DuplicateScanner::TrashRequest orphaned;
    orphaned.keeper = gone;
    orphaned.files = {copy};
    const DuplicateScanner::TrashCheck check = DuplicateScanner::checkBeforeTrash({request, orphaned});
    EXPECT_EQ(check.safe, (QList<FileRecord>{copy}));
    EXPECT_EQ(check.leftInPlace, (QList<FileRecord>{changed, link, gone, copy}));
    EXPECT_EQ(check.missingKeepers, (QStringList{gone.path}));
}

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

// The record of a file written in `dir` as `name`.
static FileRecord written(const TempDir& dir, const QString& name, const QByteArray& contents)
{
    FileRecord r;
    r.path = dir.write(name, contents);
    r.name = name;
    r.size = contents.size();
    return r;
}

TEST(IdenticalFilesTest, WhereTimesCannotTellARewriteTheMoveComparesTheKeepersContents)
{
    // The disk as a FAT file system or ext2 shows it: no birth time, times
    // in whole seconds, and no change time of its own (the modification
    // time stands for it), so a keeper rewritten within the second of the
    // check keeps every time it had.
    const DuplicateScanner::StatusReader coarse = [](const QString& path) {
        std::optional<FileStatus> status = FileStatus::of(path);
        if (status) {
            status->born.reset();
            status->modified.nanoseconds = 0;
            status->changed = status->modified;
        }
        return status;
    };
    TempDir dir;
    auto record = [&](const QString& name, const QByteArray& contents) {
        FileRecord r = written(dir, name, contents);
        r.modified = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        setModified(r.path, 1700000000);
        return r;
    };
    const QByteArray contents = noise(6000, 53);
    for (const DuplicateGroup::Kind kind : {DuplicateGroup::Kind::Identical, DuplicateGroup::Kind::Similar}) {
        SCOPED_TRACE(int(kind));
        DuplicateScanner::TrashRequest rewritten{kind,
                                                 record(QStringLiteral("keeper.bin"), contents),
                                                 {record(QStringLiteral("copy.bin"), contents)}};
        DuplicateScanner::TrashRequest untouched{kind,
                                                 record(QStringLiteral("kept.bin"), contents),
                                                 {record(QStringLiteral("kept copy.bin"), contents)}};
        const DuplicateScanner::TrashCheck check =
            DuplicateScanner::checkBeforeTrash({rewritten, untouched}, {}, coarse);
        ASSERT_EQ(check.safe.size(), 2);

        QByteArray other = contents;
        other[0] = char(other[0] ^ 0x55);
        QFile keeper(rewritten.keeper.path);
        ASSERT_TRUE(keeper.open(QIODevice::ReadWrite));
        ASSERT_EQ(keeper.write(other), other.size());
        keeper.close();
        setModified(rewritten.keeper.path, 1700000000);

        EXPECT_FALSE(check.stillAsChecked(rewritten.files[0]));
        EXPECT_TRUE(check.stillAsChecked(untouched.files[0]));
    }
}

TEST(IdenticalFilesTest, AMoveAsksWhetherTheFileAndItsKeeperAreStillTheFilesChecked)
{
    TempDir dir;
    auto record = [&](const QString& name, const QByteArray& contents) {
        return written(dir, name, contents);
    };
    const QByteArray contents = noise(6000, 52);
    // Four groups, each a keeper and one copy.
    QList<DuplicateScanner::TrashRequest> requests;
    for (const char* name : {"same", "keeper gone", "copy replaced", "copy written"}) {
        DuplicateScanner::TrashRequest request;
        request.keeper = record(QString::fromLatin1(name) + QStringLiteral(".bin"), contents);
        request.files = {record(QString::fromLatin1(name) + QStringLiteral(" copy.bin"), contents)};
        requests.append(request);
    }
    const DuplicateScanner::TrashCheck check = DuplicateScanner::checkBeforeTrash(requests);
    ASSERT_EQ(check.safe.size(), 4);

    ASSERT_TRUE(QFile::remove(requests[1].keeper.path));
    // Another file of the same contents under the name is not the file checked.
    ASSERT_TRUE(QFile::remove(requests[2].files[0].path));
    dir.write(QStringLiteral("copy replaced copy.bin"), contents);
    QFile written(requests[3].files[0].path);
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    written.write("x");
    written.close();
    setModified(requests[3].files[0].path, 1600000000);

    EXPECT_TRUE(check.stillAsChecked(requests[0].files[0]));
    EXPECT_FALSE(check.stillAsChecked(requests[1].files[0]));
    EXPECT_FALSE(check.stillAsChecked(requests[2].files[0]));
    EXPECT_FALSE(check.stillAsChecked(requests[3].files[0]));
    // Nor is a keeper ever one to move.
    EXPECT_FALSE(check.stillAsChecked(requests[0].keeper));
}

TEST(IdenticalFilesTest, AGroupWhoseKeeperIsNoLongerWhatTheScanSawMovesNothing)
{
    TempDir dir;
    const QByteArray contents = noise(6000, 53);
    const QString digest = SHA256::hex(QCryptographicHash::hash(contents, QCryptographicHash::Sha256));
    auto record = [&](const QString& name, const QByteArray& bytes) {
        FileRecord r;
        r.path = dir.write(name, bytes);
        r.name = name;
        r.size = 6000;
        r.sha256 = digest;
        r.modified = QFileInfo(r.path).lastModified().toUTC();
        return r;
    };
    struct Case {
        const char* what;
        DuplicateGroup::Kind kind;
        QByteArray keeperNow; // empty: as scanned
        bool moves;
    };
    const Case cases[] = {
        {"identical, unchanged", DuplicateGroup::Kind::Identical, {}, true},
        {"identical, keeper rewritten", DuplicateGroup::Kind::Identical, noise(6000, 54), false},
        {"identical, keeper emptied", DuplicateGroup::Kind::Identical, QByteArray(""), false},
        {"similar, unchanged", DuplicateGroup::Kind::Similar, {}, true},
        {"similar, keeper replaced", DuplicateGroup::Kind::Similar, noise(5000, 55), false},
        {"similar, keeper emptied", DuplicateGroup::Kind::Similar, QByteArray(""), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QString::number(++n);
        DuplicateScanner::TrashRequest request;
        request.kind = c.kind;
        request.keeper = record(name + QStringLiteral(".bin"), contents);
        request.files = {record(name + QStringLiteral(" small.bin"), contents)};
        if (!c.keeperNow.isNull()) {
            QFile keeper(request.keeper.path);
            ASSERT_TRUE(keeper.open(QIODevice::WriteOnly | QIODevice::Truncate));
            keeper.write(c.keeperNow);
            keeper.close();
            setModified(request.keeper.path, 1600000000);
        }
        const DuplicateScanner::TrashCheck check = DuplicateScanner::checkBeforeTrash({request});
        EXPECT_EQ(check.safe.size(), c.moves ? 1 : 0) << c.what;
        EXPECT_EQ(check.leftInPlace.size(), c.moves ? 0 : 1) << c.what;
    }
}
