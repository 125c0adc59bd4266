// The keeper rule: which copy of a group stays.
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
// A record with only a path, its last part as name, and the two optional dates that the keeper
// rule reads.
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

// One fixed UTC instant. The later case adds three days to it.
const QDateTime kDay = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
} // namespace

// The table pins down the names counted as copy-like. " (1)" needs its space. "copy" counts after
// a space, hyphen or underscore, in any case, with an optional " 2". "copy2", a leading "copy of",
// a bare "copy" and "archive copy.tar.gz" do not count.
TEST(KeeperRuleTest, CopyLikeNames)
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

// The cases are ordered by rule. A copy-like name loses first, then a file inside the given
// Downloads folder. Next the earlier date wins: creation, else modification, and undated last.
// Then the shorter path wins, then the first file listed.
TEST(KeeperRuleTest, KeeperRule)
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
    // "~/Downloads" is passed as it stands. The Downloads rule then decides nothing, and the
    // earlier file, tilde[0], stays.
    EXPECT_EQ(DuplicateScanner::chooseKeeper(tilde, QStringLiteral("~/Downloads")).path, tilde[0].path);
}


TEST(KeeperRuleTest, OfPicturesTheMostPixelsThenALosslessFileThenTheOlderThenTheLarger)
{
    // Height is three quarters of width, so 1600 wide means 1600 × 1200 = 1920000 pixels against
    // 480000 for 800 wide. ext is the text after the last dot.
    auto picture = [](const char* name, int width, int64_t size, std::optional<QDateTime> created) {
        FileRecord r = dated(QStringLiteral("/p/") + QString::fromLatin1(name), std::move(created));
        r.ext = r.name.section(QLatin1Char('.'), -1);
        r.width = width;
        r.height = width * 3 / 4;
        r.size = size;
        return r;
    };
    const auto earlier = std::optional<QDateTime>(kDay);
    const auto later = std::optional<QDateTime>(kDay.addDays(3));
    struct Case {
        const char* name;
        QList<FileRecord> among;
        QString keeper;
    };
    const QList<Case> cases{
        {"more pixels win over all else",
         {picture("a.png", 800, 900000, earlier), picture("b.jpg", 1600, 300000, later)},
         QStringLiteral("b.jpg")},
        {"a lossless original over a quality-40 JPEG that is older and as large",
         {picture("q40.jpg", 1600, 2000000, earlier), picture("original.png", 1600, 1500000, later)},
         QStringLiteral("original.png")},
        {"the older over a brightened copy that is larger",
         {picture("brighter.jpg", 1600, 900000, later), picture("photo.jpg", 1600, 700000, earlier)},
         QStringLiteral("photo.jpg")},
        {"an undated file loses to a dated one",
         {picture("undated.jpg", 1600, 900000, std::nullopt), picture("dated.jpg", 1600, 700000, later)},
         QStringLiteral("dated.jpg")},
        {"of one date, the larger",
         {picture("small.jpg", 1600, 500000, earlier), picture("large.jpg", 1600, 700000, earlier)},
         QStringLiteral("large.jpg")},
        {"fully equal: the first listed",
         {picture("first.jpg", 1600, 500000, earlier), picture("second.jpg", 1600, 500000, earlier)},
         QStringLiteral("first.jpg")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.among[DuplicateScanner::choosePictureKeeper(c.among)].name, c.keeper) << c.name;
}
