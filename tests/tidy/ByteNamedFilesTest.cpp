// Files whose names are bytes that are no UTF-8, from the walk to the Trash.
#include "tidy/DuplicateScanner.h"

#include "IndexedFolder.h"
#include "index/FTSQuery.h"
#include "platform/FileManager.h"
#include "platform/NativePath.h"
#include "support/ByteNames.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
std::optional<FileRecord> recordAt(IndexStore& store, const QString& path)
{
    for (const FileRecord& file : store.fileRows().files(FileFilter(), FileSort::Name, 1000)) {
        if (file.path == path)
            return file;
    }
    return std::nullopt;
}
} // namespace

TEST(ByteNamedFilesTest, ANameThatIsNoTextIsRecordedFoundHashedAndTrashedByItsBytes)
{
    IndexedFolder folder;
    const QByteArray contents = noise(10000, 11);
    // Five identical files; one has a name, and a folder, that are no UTF-8.
    for (const QString& name : {QStringLiteral("a/ledger.pdf"), QStringLiteral("b/ledger copy.pdf"),
                                QStringLiteral("c/ledger (1).pdf"), QStringLiteral("d/ledger.pdf")})
        folder.write(name, contents);
    const QByteArray oddFolder = NativePath::toNative(folder.root()) + "/old\xFE";
    ASSERT_EQ(::mkdir(oddFolder.constData(), 0755), 0);
    const QString odd = ByteNames::write(NativePath::fromNative(oddFolder), "budget\xFF.pdf", contents);
    // A picture whose size the extraction helper reads by the real bytes.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const QString photo = ByteNames::write(NativePath::fromNative(oddFolder), "beach\xE9.png", png);
    folder.index();

    // Recorded under its own path, shown with U+FFFD.
    const std::optional<FileRecord> record = recordAt(folder.store(), odd);
    ASSERT_TRUE(record);
    EXPECT_EQ(NativePath::toNative(record->path), oddFolder + "/budget\xFF.pdf");
    EXPECT_EQ(record->name, QStringLiteral("budget\uFFFD.pdf"));
    EXPECT_EQ(record->size, contents.size());
    const std::optional<FileRecord> picturedRecord = recordAt(folder.store(), photo);
    ASSERT_TRUE(picturedRecord);
    EXPECT_EQ(picturedRecord->name, QStringLiteral("beach\uFFFD.png"));
    // Its pixel size is read with its text, by the extraction pass, not by the walk.
    EXPECT_EQ(picturedRecord->width, std::nullopt);
    EXPECT_EQ(picturedRecord->height, std::nullopt);

    // Found by a word of its name, and by its folder's.
    for (const QString& word : {QStringLiteral("budget"), QStringLiteral("old")}) {
        const QList<FileHit> hits =
            folder.store().fullText().searchFiles(*FTSQuery::allTerms({word}, false), FileFilter(), 20);
        EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const FileHit& hit) {
            return hit.file.path == odd;
        })) << word.toStdString();
    }

    // Hashed into its group: all five.
    int64_t count = 0;
    const QList<DuplicateGroup> groups = DuplicateScanner::identicalGroups(
        folder.store().duplicateFacts().sameSizeGroups(DuplicateScanner::minimumSize), count, [](double) {},
        5, folder.store());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().files.size(), 5);

    // Opened and revealed by an address that carries its bytes.
    EXPECT_TRUE(NativePath::fileUrl(odd).toEncoded().endsWith("/old%FE/budget%FF.pdf"));

    // Trashed by its real bytes.
    // The desktop's data folder (and so the home Trash) inside the test's folder.
    const ScopedEnvironment data("XDG_DATA_HOME", folder.dir().file(QStringLiteral("data")).toUtf8());
    QString trashed;
    ASSERT_TRUE(FileManager::moveToTrash(odd, &trashed));
    EXPECT_FALSE(ByteNames::exists(odd));
    EXPECT_TRUE(ByteNames::exists(trashed));
    EXPECT_TRUE(NativePath::toNative(trashed).endsWith("/Trash/files/budget\xFF.pdf"));
}
