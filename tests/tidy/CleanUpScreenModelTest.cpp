// The Clean Up screen's Move to Trash over a real root model: only the files
// that were listed go.
#include "tidy/CleanUpScreenModel.h"

#include "IndexedFolder.h"
#include "support/ScreenFixture.h"
#include "support/TestKeys.h"
#include "support/TestRecords.h"
#include "support/Waiting.h"
#include "tidy/TidyScreens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
class CleanUpScreenModelTest : public ::testing::Test, protected ScreenFixture {
protected:
    CleanUpScreenModelTest() : ScreenFixture(testKeyOptions(QStringLiteral("cleanupscreentests"))) {}

    // A disk image of `size` bytes last changed a month ago, listed as the scanner lists it.
    FileRecord installer(const QString& name, qsizetype size)
    {
        FileRecord r = recordAt(dir.write(QStringLiteral("library/") + name, noise(size, quint32(size))),
                                FileKind::Archive, size);
        const double monthAgo = double(QDateTime::currentSecsSinceEpoch() - 30 * 86400);
        setModified(r.path, monthAgo);
        r.modified = QDateTime::fromSecsSinceEpoch(qint64(monthAgo), Qt::UTC);
        return r;
    }
    QStringList trashed() const
    {
        return QDir(dir.file(QStringLiteral("data/Trash/files")))
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};
} // namespace

TEST_F(CleanUpScreenModelTest, OnlyTheFilesListedGoToTheTrash)
{
    const QList<FileRecord> files{installer(QStringLiteral("same.dmg"), 5000),
                                  installer(QStringLiteral("folder.dmg"), 5001),
                                  installer(QStringLiteral("other.dmg"), 5002),
                                  installer(QStringLiteral("touched.dmg"), 5003),
                                  installer(QStringLiteral("gone.dmg"), 5004)};
    app->store().fileRows().upsert(files, folder, 1);
    const std::unique_ptr<CleanUpScreenModel> cleanUp(app->tidyScreens().cleanUp());
    ASSERT_TRUE(waitUntil([&] {
        return app->cleanUp().categories().size() == 1 && app->cleanUp().categories().first().files.size() == 5;
    }));
    cleanUp->toggleExpanded(QStringLiteral("installers"));
    ASSERT_TRUE(cleanUp->confirmTrash());
    ASSERT_EQ(cleanUp->pending().size(), 5);

    // Between the listing and the confirmation: a folder saved under one
    // name, another file under the next, one rewritten in place, one deleted.
    const QString path = folder + QStringLiteral("/");
    ASSERT_TRUE(QFile::remove(path + QStringLiteral("folder.dmg")));
    ASSERT_TRUE(QDir().mkdir(path + QStringLiteral("folder.dmg")));
    dir.write(QStringLiteral("library/other.dmg"), noise(9000, 1));
    QFile touched(path + QStringLiteral("touched.dmg"));
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    touched.write("x");
    touched.close();
    ASSERT_TRUE(QFile::remove(path + QStringLiteral("gone.dmg")));

    cleanUp->trashPending();
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("same.dmg")});
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("folder.dmg")).isDir());
    EXPECT_EQ(QFileInfo(path + QStringLiteral("other.dmg")).size(), 9000);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("touched.dmg")));
    EXPECT_EQ(app->toastText(), AppFileActions::trashToast(1, 5000) + QStringLiteral(" \u00b7 1 already gone \u00b7 3 left in place"));
    // The gone file left the library; the ones left in place are still in it.
    QStringList listed;
    for (const FileRecord& file : app->store().fileRows().files(FileFilter{}, FileSort::Name, 100))
        listed.append(file.name);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("folder.dmg"), QStringLiteral("other.dmg"),
                                   QStringLiteral("touched.dmg")}));
}

TEST_F(CleanUpScreenModelTest, AFileReplacedByOneOfTheSameSizeAndTimeStays)
{
    const FileRecord kept = installer(QStringLiteral("kept.dmg"), 5000);
    const FileRecord replaced = installer(QStringLiteral("replaced.dmg"), 5001);
    app->store().fileRows().upsert({kept, replaced}, folder, 1);
    const std::unique_ptr<CleanUpScreenModel> cleanUp(app->tidyScreens().cleanUp());
    ASSERT_TRUE(waitUntil([&] {
        return app->cleanUp().categories().size() == 1 && app->cleanUp().categories().first().files.size() == 2;
    }));
    cleanUp->toggleExpanded(QStringLiteral("installers"));
    ASSERT_TRUE(cleanUp->confirmTrash());

    // After the listing, another file of the same size takes the name, its
    // modification time put back to the listed file's (as `touch -r` does).
    const QString other = dir.write(QStringLiteral("elsewhere/replaced.dmg"), noise(5001, 2));
    setModified(other, double(replaced.modified->toSecsSinceEpoch()));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(replaced.path).constData()), 0);

    cleanUp->trashPending();
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("kept.dmg")});
    EXPECT_TRUE(QFileInfo::exists(replaced.path));
    EXPECT_EQ(app->toastText(), AppFileActions::trashToast(1, 5000) + QStringLiteral(" \u00b7 1 left in place"));
}

TEST_F(CleanUpScreenModelTest, AFileChangedWithItsTimePutBackStaysAndAFileListedUnderTwoNamesGoesWhole)
{
    const FileRecord same = installer(QStringLiteral("same.dmg"), 5000);
    const FileRecord rewritten = installer(QStringLiteral("rewritten.dmg"), 5001);
    const FileRecord writtenAgain = installer(QStringLiteral("written again.dmg"), 5002);
    const FileRecord linked = installer(QStringLiteral("linked.dmg"), 5003);
    FileRecord link = linked;
    link.path = folder + QStringLiteral("/link.dmg");
    link.name = QStringLiteral("link.dmg");
    ASSERT_EQ(::link(QFile::encodeName(linked.path).constData(), QFile::encodeName(link.path).constData()), 0);
    app->store().fileRows().upsert({same, rewritten, writtenAgain, linked, link}, folder, 1);
    const std::unique_ptr<CleanUpScreenModel> cleanUp(app->tidyScreens().cleanUp());
    ASSERT_TRUE(waitUntil([&] {
        return app->cleanUp().categories().size() == 1 && app->cleanUp().categories().first().files.size() == 5;
    }));
    cleanUp->toggleExpanded(QStringLiteral("installers"));
    ASSERT_TRUE(cleanUp->confirmTrash());
    ASSERT_EQ(cleanUp->pending().size(), 5);

    // After the listing, each of two files gets other contents of its size
    // and its modification time back: one written over in place, one
    // deleted and written again under its name (which may be handed the
    // old inode number).
    rewriteInPlace(rewritten.path, noise(100, 3));
    writeAgain(writtenAgain.path, noise(5002, 4));

    cleanUp->trashPending();
    EXPECT_EQ(trashed(), (QStringList{QStringLiteral("link.dmg"), QStringLiteral("linked.dmg"),
                                      QStringLiteral("same.dmg")}));
    EXPECT_TRUE(QFileInfo::exists(rewritten.path));
    EXPECT_TRUE(QFileInfo::exists(writtenAgain.path));
    EXPECT_EQ(app->toastText(), AppFileActions::trashToast(3, 5000 + 5003) + QStringLiteral(" \u00b7 2 left in place"));
}
