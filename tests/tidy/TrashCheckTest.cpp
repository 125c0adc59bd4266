// The check right before a Move to Trash.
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

// Builds one request with a keeper and four candidates, plus a second request whose keeper was
// never written. Only the byte-identical copy passes. The changed file, the hard link and the
// absent file stay in place, followed by the copy from the second request, which has no keeper to
// fall back on. So `copy` shows up in both `safe` and `leftInPlace`, once for each request it
// belongs to. The absent keeper's path is reported once.
TEST(TrashCheckTest, BeforeTheTrashOnlyTrueCopiesOfAnExistingKeeperPass)
{
    TempDir dir;
    // The changed file below uses another second argument, and the test relies on that to give
    // other bytes of the same 6000-byte size.
    const QByteArray contents = noise(6000, 50);
    // Records carry only path, name and size. No digest or time is filled in, so anything compared
    // beyond these has to come from the disk.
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
    // The path is only named here; `::link` then makes it a second name for the keeper's own file,
    // so trashing it would leave no separate copy behind.
    const FileRecord link = record(dir.file(QStringLiteral("link.bin")));
    ASSERT_EQ(::link(QFile::encodeName(keeper.path).constData(), QFile::encodeName(link.path).constData()), 0);
    // Nothing is ever written at this path, so the file is absent when checked.
    const FileRecord gone = record(dir.file(QStringLiteral("gone.bin")));

    DuplicateScanner::TrashRequest request;
    request.keeper = keeper;
    request.files = {copy, changed, link, gone};
    // The copy is valid in the first request but must not pass here, because this request's keeper
    // does not exist.
    DuplicateScanner::TrashRequest orphaned;
    orphaned.keeper = gone;
    orphaned.files = {copy};
    const DuplicateScanner::TrashCheck check = DuplicateScanner::checkBeforeTrash({request, orphaned});
    EXPECT_EQ(check.safe, (QList<FileRecord>{copy}));
    EXPECT_EQ(check.leftInPlace, (QList<FileRecord>{changed, link, gone, copy}));
    EXPECT_EQ(check.missingKeepers, (QStringList{gone.path}));
}

// The record of a file written in `dir` as `name`.
static FileRecord written(const TempDir& dir, const QString& name, const QByteArray& contents)
{
    // Unlike the other helpers, the name is the one given rather than taken from the path, and the
    // size follows the contents.
    FileRecord r;
    r.path = dir.write(name, contents);
    r.name = name;
    r.size = contents.size();
    return r;
}

// The keeper is rewritten after the check with one byte changed and its time put back to the same
// second. A status-only comparison then sees no change, so `stillAsChecked` must read the contents
// to answer false. The untouched group must still answer true, which shows that the answer is not
// simply always false under this reader.
TEST(TrashCheckTest, WhereTimesCannotTellARewriteTheMoveComparesTheKeepersContents)
{
    // The disk as a FAT file system or ext2 shows it: a keeper rewritten
    // within the second of the check keeps every time it had.
    const DuplicateScanner::StatusReader coarse = &coarseStatus;
    TempDir dir;
    // Pins the recorded time and the time on disk to the same whole second, so each record matches
    // its file when checked.
    auto record = [&](const QString& name, const QByteArray& contents) {
        FileRecord r = written(dir, name, contents);
        r.modified = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        setModified(r.path, 1700000000);
        return r;
    };
    const QByteArray contents = noise(6000, 53);
    // The same scenario runs for both kinds; SCOPED_TRACE labels any failure with the kind's
    // number.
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

        // XOR with 0x55 changes the first byte and keeps the length; for example a byte 0x00
        // becomes 0x55.
        QByteArray other = contents;
        other[0] = char(other[0] ^ 0x55);
        QFile keeper(rewritten.keeper.path);
        // ReadWrite without Truncate overwrites in place, so the file keeps its 6000 bytes.
        ASSERT_TRUE(keeper.open(QIODevice::ReadWrite));
        ASSERT_EQ(keeper.write(other), other.size());
        keeper.close();
        // Restores the time written before the check, so only the contents tell that the keeper
        // was rewritten.
        setModified(rewritten.keeper.path, 1700000000);

        EXPECT_FALSE(check.stillAsChecked(rewritten.files[0]));
        EXPECT_TRUE(check.stillAsChecked(untouched.files[0]));
    }
}

// Four groups pass the check, and then three are altered: a keeper removed, a copy replaced by a
// new file with the same bytes, and a copy overwritten with its time changed. `stillAsChecked` is
// asked about each file afterwards, so it must compare the disk against what the check recorded,
// not against the records alone.
TEST(TrashCheckTest, AMoveAsksWhetherTheFileAndItsKeeperAreStillTheFilesChecked)
{
    TempDir dir;
    auto record = [&](const QString& name, const QByteArray& contents) {
        FileRecord r;
        r.path = dir.write(name, contents);
        r.name = name;
        r.size = contents.size();
        return r;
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
    // The new file has the same name and bytes, yet the expectation below is false.
    dir.write(QStringLiteral("copy replaced copy.bin"), contents);
    QFile written(requests[3].files[0].path);
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    // Overwrites only the first byte, because ReadWrite does not truncate; the size stays the
    // same.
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

// Each case writes a keeper and a copy whose records hold the digest and time the scan would have
// seen. The keeper is then optionally rewritten before the check. Only unchanged keepers let their
// copy pass, for both kinds.
TEST(TrashCheckTest, AGroupWhoseKeeperIsNoLongerWhatTheScanSawMovesNothing)
{
    TempDir dir;
    const QByteArray contents = noise(6000, 53);
    const QString digest = SHA256::hex(QCryptographicHash::hash(contents, QCryptographicHash::Sha256));
    auto record = [&](const QString& name, const QByteArray& bytes) {
        FileRecord r;
        r.path = dir.write(name, bytes);
        r.name = name;
        // Both records claim 6000 bytes whatever the keeper later holds.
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
    // Numbers the cases so each one writes its own pair of files.
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QString::number(++n);
        DuplicateScanner::TrashRequest request;
        request.kind = c.kind;
        request.keeper = record(name + QStringLiteral(".bin"), contents);
        request.files = {record(name + QStringLiteral(" small.bin"), contents)};
        // isNull, not isEmpty: `{}` is a null array and leaves the keeper alone, while
        // `QByteArray("")` is non-null, so the keeper is truncated to zero bytes.
        if (!c.keeperNow.isNull()) {
            QFile keeper(request.keeper.path);
            ASSERT_TRUE(keeper.open(QIODevice::WriteOnly | QIODevice::Truncate));
            keeper.write(c.keeperNow);
            keeper.close();
            // Moves the time off the scanned one as well, so both size or bytes and time differ.
            setModified(request.keeper.path, 1600000000);
        }
        const DuplicateScanner::TrashCheck check = DuplicateScanner::checkBeforeTrash({request});
        // With one file per request, that file lands either in `safe` or in `leftInPlace`, never
        // both.
        EXPECT_EQ(check.safe.size(), c.moves ? 1 : 0) << c.what;
        EXPECT_EQ(check.leftInPlace.size(), c.moves ? 0 : 1) << c.what;
    }
}
