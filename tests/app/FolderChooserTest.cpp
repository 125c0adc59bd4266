#include "app/FolderChooser.h"
#include "support/FakeFileChooserPortal.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
TEST(FolderChooserTest, ReadsOnlyLocalAddresses)
{
    EXPECT_EQ(FolderChooser::pathOfURI(QStringLiteral("file:///home/a/My%20Files/")),
              QStringLiteral("/home/a/My Files"));
    // Only file: URIs give a path; other schemes and text that is no URI give an empty string.
    EXPECT_EQ(FolderChooser::pathOfURI(QStringLiteral("sftp://host/home")), QString());
    EXPECT_EQ(FolderChooser::pathOfURI(QStringLiteral("not a uri")), QString());
}

TEST(FolderChooserTest, AsksThePortalForSeveralFolders)
{
    FakeFileChooserPortal portal;
    ASSERT_TRUE(portal.isRegistered()) << "the tests run on a private session bus (scripts/run-tests)";
    TempDir dir;
    const QString first = dir.mkdir(QStringLiteral("Projects"));
    const QString second = dir.mkdir(QStringLiteral("Notes and Letters"));
    // The portal answers with first twice; chosen is expected to hold it once.
    portal.pick(QStringList{first, second, first});

    FolderChooser chooser;
    QSignalSpy chosen(&chooser, &FolderChooser::chosen);
    QSignalSpy cancelled(&chooser, &FolderChooser::cancelled);
    chooser.choose(nullptr, QStringLiteral("Add Folders"));
    EXPECT_TRUE(chooser.busy());
    // Ignored while busy, so the portal records just one call.
    chooser.choose(); // ignored while the first is open
    ASSERT_TRUE(waitForSignal(chosen));
    EXPECT_FALSE(chooser.busy());
    EXPECT_EQ(chosen.first().first().toStringList(), (QStringList{first, second}));
    EXPECT_EQ(cancelled.count(), 0);

    ASSERT_EQ(portal.calls().size(), 1);
    const FakeFileChooserPortal::Call& call = portal.calls().first();
    EXPECT_EQ(call.title, QStringLiteral("Add Folders"));
    EXPECT_TRUE(call.options.value(QStringLiteral("directory")).toBool());
    EXPECT_TRUE(call.options.value(QStringLiteral("multiple")).toBool());

    // With nothing picked, the request ends in cancelled and chosen stays at one signal.
    portal.pick(std::nullopt);
    chooser.choose();
    ASSERT_TRUE(waitForSignal(cancelled));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_FALSE(chooser.busy());
}

TEST(FolderChooserTest, WithoutAChooserItEndsCancelledWhereNoDialogCanOpen)
{
    // Tests run a GUI application without widgets: the stand-in dialog cannot open.
    FolderChooser chooser;
    QSignalSpy cancelled(&chooser, &FolderChooser::cancelled);
    {
        FakeFileChooserPortal portal;
        ASSERT_TRUE(portal.isRegistered());
        portal.failCalls(true);
        chooser.choose();
        ASSERT_TRUE(waitForSignal(cancelled));
        EXPECT_EQ(portal.calls().size(), 1);
    }
    // The portal is gone once the block ends, so this request finds no portal at all and still
    // ends cancelled.
    chooser.choose();
    ASSERT_TRUE(waitForSignal(cancelled));
    EXPECT_EQ(cancelled.count(), 2);
    EXPECT_FALSE(chooser.busy());
}
} // namespace
