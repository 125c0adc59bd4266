// The Clean Up and Duplicates screens in the main window, offscreen, driven
// by keys and clicks over real files that go to a Trash of the test's own.
#include "support/ShellFixture.h"

#include "app/AppModel.h"
#include "support/TestText.h"
#include "views/Formatters.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// Real files live under files/ in the test folder and the Trash under data/Trash/files through
// XDG_DATA_HOME; the constructor makes that folder so trashed() can list it before any move.
class TidyFlowTest : public ShellTest {
protected:
    TidyFlowTest() { QDir().mkpath(trashFolder()); }

    QString trashFolder() const { return dir.file(q("data/Trash/files")); }
    // Only files, sorted by name, so the result can be compared with a fixed QStringList.
    QStringList trashed() const { return QDir(trashFolder()).entryList(QDir::Files, QDir::Name); }

    // A real file of `size` bytes filled with `fill`, and its record, modified `daysOld` days ago.
    FileRecord make(const QString& relative, int64_t size, char fill, int daysOld, FileKind kind)
    {
        // Files of the same size and fill have the same bytes, which is how the duplicate groups
        // are made.
        const QString path = dir.write(q("files/") + relative, QByteArray(qsizetype(size), fill));
        FileRecord r = record(path, kind, size);
        // The date is set both in the record and on the file, since a move checks the file still
        // matches its record.
        r.modified = QDateTime::currentDateTimeUtc().addDays(-daysOld);
        // The file is what its record says: a move checks it is still the one listed.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(*r.modified, QFileDevice::FileModificationTime))
            ADD_FAILURE() << "could not date " << path.toStdString();
        return r;
    }

    // Searches the store's rows without a filter, up to 10,000 by name; -1 means the store no
    // longer has the path, which is how a forgotten file is detected.
    int64_t idOf(const QString& path)
    {
        for (const FileRecord& file : app().store().fileRows().files(FileFilter{}, FileSort::Name, 10'000)) {
            if (file.path == path)
                return file.id;
        }
        return -1;
    }

    bool shown(QQuickWindow* window, const QString& name)
    {
        auto* item = find<QQuickItem>(window, name);
        return item && item->isVisible();
    }

    // Scrolls the flickable holding `item` so that it is in view, as the wheel would.
    void scrollTo(QQuickItem* item)
    {
        // Only the nearest flickable ancestor is scrolled; with none, nothing moves.
        for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            auto* content = parent->property("contentItem").value<QQuickItem*>();
            const QPointF at = item->mapToItem(content, QPointF(0, 0));
            // Centres the item but never scrolls past the end: item at y 2000, flickable height
            // 600, contentHeight 2500 gives top 1700 and bottom 1900, so contentY is 1700.
            const qreal top = std::max<qreal>(0, at.y() - parent->height() / 2);
            const qreal bottom = std::max<qreal>(0, parent->property("contentHeight").toReal() - parent->height());
            parent->setProperty("contentY", std::min(top, bottom));
            settle();
            return;
        }
    }

    void click(QQuickWindow* window, const QString& name)
    {
        // Rows just added are placed at the next polish.
        settle();
        auto* item = find<QQuickItem>(window, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(item->isVisible()) << name.toStdString();
        // Clicks the centre of the item in scene coordinates; the ASSERTs above only return from
        // click.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        settle();
    }

    // The Trash lives in the test's own data folder.
    ScopedEnvironment dataHome{"XDG_DATA_HOME", dir.file(q("data")).toUtf8()};
};
} // namespace

TEST_F(TidyFlowTest, CleanUpMovesTheTickedFilesListedOrNotAndForgetsVanishedOnes)
{
    // 305 installers of 1000 to 1304 bytes, 30 days old, plus one 90-day-old screenshot.
    QList<FileRecord> records;
    for (int i = 0; i < 305; ++i)
        records.append(make(q("Installers/setup-%1.dmg").arg(i, 3, 10, QLatin1Char('0')), 1000 + i, 'i', 30,
                            FileKind::Archive));
    FileRecord shot = make(q("Screenshot old.png"), 4000, 's', 90, FileKind::Image);
    shot.isScreenshot = true;
    records.append(shot);
    seed(records);
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    // Ctrl+Shift+K opens Clean Up.
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    ASSERT_NE(find<QQuickItem>(window, q("screen:cleanup")), nullptr);
    ASSERT_TRUE(waitFor([&] { return shown(window, q("cleanUpCategory:installers")); }));
    EXPECT_EQ(textOf(window, q("cleanUpCount:installers")), q("305 items"));
    EXPECT_EQ(textOf(window, q("cleanUpCount:screenshots")), q("1 item"));

    click(window, q("cleanUpHeader:installers"));
    EXPECT_TRUE(find<QQuickItem>(window, q("cleanUpCategory:installers"))->property("expanded").toBool());
    // Only 300 rows are listed for 305 items, yet the footer counts all 305: 305 × 1000 + 46,360 =
    // 351,360 bytes.
    ASSERT_TRUE(waitFor([&] { return findAll(window, q("cleanUpRow:")).size() == 300; }));
    int64_t total = 0;
    for (int i = 0; i < 305; ++i)
        total += 1000 + i;
    EXPECT_EQ(textOf(window, q("cleanUpFooter:installers")), q("305 items selected \u00b7 ") + Formatters::fileSize(total));

    // The largest stays; two of the unlisted smallest vanish before the move.
    const QString largest = records.at(304).path;
    // Unticking the 1304-byte largest file leaves 304 ticked and 350,056 bytes.
    click(window, q("cleanUpTick:%1").arg(idOf(largest)));
    EXPECT_EQ(textOf(window, q("cleanUpFooter:installers")),
              q("304 items selected \u00b7 ") + Formatters::fileSize(total - 1304));
    // The 1000- and 1001-byte files are removed from disk while still ticked.
    ASSERT_TRUE(QFile::remove(records.at(0).path));
    ASSERT_TRUE(QFile::remove(records.at(1).path));

    // The Trash button sits below the rows, so it is scrolled into view before the click.
    scrollTo(find<QQuickItem>(window, q("cleanUpTrash:installers")));
    click(window, q("cleanUpTrash:installers"));
    ASSERT_TRUE(shown(window, q("trashConfirmationTitle")));
    EXPECT_EQ(textOf(window, q("trashConfirmationTitle")), q("Move 304 items to the Trash?"));
    EXPECT_EQ(textOf(window, q("trashConfirmationMessage")),
              Formatters::fileSize(total - 1304) + q(" will be freed when you empty the Trash."));
    QTest::keyClick(window, Qt::Key_Return);
    settle();

    // 304 ticked less 2 gone gives 302 moved and 350,056 − 2001 = 348,055 bytes; the vanished
    // files' records are dropped from the store.
    EXPECT_EQ(trashed().size(), 302);
    EXPECT_TRUE(QFile::exists(largest));
    EXPECT_EQ(idOf(records.at(0).path), -1);
    EXPECT_EQ(app().toastText(), q("Moved 302 files to the Trash \u00b7 ") + Formatters::fileSize(total - 1304 - 1000 - 1001) +
                                     q(" comes back when the Trash is emptied \u00b7 2 already gone"));
    // Recomputed: only the unticked file is left, still unticked.
    ASSERT_TRUE(waitFor([&] { return textOf(window, q("cleanUpCount:installers")) == q("1 item"); }));
    EXPECT_EQ(textOf(window, q("cleanUpCount:screenshots")), q("1 item"));
    // The one file left stays unticked, so nothing is selected and the Trash button is disabled.
    EXPECT_EQ(textOf(window, q("cleanUpFooter:installers")), q("0 items selected \u00b7 0 bytes"));
    EXPECT_FALSE(find<QQuickItem>(window, q("cleanUpTrash:installers"))->isEnabled());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(TidyFlowTest, DuplicatesKeepSkipAndMoveWithTheGuards)
{
    // Three groups: the report pair (5000 bytes, the copy one day newer), the x trio (6000) and
    // the y pair (7000).
    seed({make(q("Duplicates/report.bin"), 5000, 'a', 3, FileKind::Other),
          make(q("Duplicates/report copy.bin"), 5000, 'a', 2, FileKind::Other),
          make(q("Duplicates/x1.bin"), 6000, 'b', 3, FileKind::Other),
          make(q("Duplicates/x2.bin"), 6000, 'b', 3, FileKind::Other),
          make(q("Duplicates/x3.bin"), 6000, 'b', 3, FileKind::Other),
          make(q("Duplicates/y.bin"), 7000, 'c', 3, FileKind::Other),
          make(q("Duplicates/y copy.bin"), 7000, 'c', 3, FileKind::Other)});
    const QString folder = dir.file(q("files/Duplicates/"));
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    // Ctrl+Shift+D opens Duplicates, first with its first-run view and a Scan Library button.
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    ASSERT_TRUE(shown(window, q("duplicatesFirstRun")));
    EXPECT_EQ(textOf(window, q("duplicatesScan")), q("Scan Library"));

    click(window, q("duplicatesScan"));
    ASSERT_TRUE(waitUntil([&] { return app().duplicates().lastScan().has_value(); }));
    settle();
    EXPECT_EQ(textOf(window, q("duplicatesScan")), q("Scan Again"));
    ASSERT_EQ(findAll(window, q("duplicateGroup:")).size(), 3);
    // One file of each group is kept: 1 + 2 + 1 = 4 selected.
    EXPECT_EQ(textOf(window, q("duplicatesSelected")), q("4 files selected"));

    // Keep the third x, leave the y pair alone.
    const QString xGroup = app().duplicates().identical().at(0).id();
    const QString yGroup = app().duplicates().identical().at(1).id();
    const int64_t x1 = idOf(folder + q("x1.bin")), x3 = idOf(folder + q("x3.bin"));
    EXPECT_EQ(textOf(window, q("duplicateBadge:%1").arg(x1)), q("Keep"));
    // Clicking x3's tile moves Keep from x1 to x3, and x1 becomes one to trash.
    click(window, q("duplicateTile:%1").arg(x3));
    EXPECT_EQ(textOf(window, q("duplicateBadge:%1").arg(x3)), q("Keep"));
    EXPECT_EQ(textOf(window, q("duplicateBadge:%1").arg(x1)), q("Trash"));
    click(window, q("duplicateInclude:") + yGroup);
    EXPECT_TRUE(app().duplicates().skipped().contains(yGroup));
    // Skipping the y pair leaves the report copy and two x files: 5000 + 6000 + 6000 = 17,000
    // bytes, shown as 17 KB.
    EXPECT_EQ(textOf(window, q("duplicatesSelected")), q("3 files selected"));
    EXPECT_EQ(textOf(window, q("duplicatesFrees")), q("Frees 17 KB"));

    // Meanwhile the report's kept copy goes and x1 is rewritten.
    ASSERT_TRUE(QFile::remove(folder + q("report.bin")));
    dir.write(q("files/Duplicates/x1.bin"), QByteArray(6000, 'z'));

    click(window, q("duplicatesTrash"));
    EXPECT_EQ(textOf(window, q("trashConfirmationTitle")), q("Move 3 files to the Trash?"));
    click(window, q("confirmTrash"));
    ASSERT_TRUE(waitUntil([&] { return !app().duplicates().trashing() && findAll(window, q("duplicateGroup:")).size() == 1; }));
    settle();

    // Only x2 goes; the report copy and x1 stay, counted as 2 left in place, and only the skipped
    // y group remains listed.
    EXPECT_EQ(trashed(), QStringList{q("x2.bin")});
    for (const char* name : {"report copy.bin", "x1.bin", "x3.bin", "y.bin", "y copy.bin"})
        EXPECT_TRUE(QFile::exists(folder + q(name))) << name;
    EXPECT_EQ(app().duplicates().identical().at(0).id(), yGroup);
    EXPECT_EQ(app().toastText(), q("Moved 1 file to the Trash \u00b7 6 KB comes back when the Trash is emptied \u00b7 2 left in place"));
    EXPECT_NE(xGroup, yGroup);

    // Segment 1 shows its empty state, and returning to segment 0 still shows the y group.
    click(window, q("segment:1"));
    EXPECT_TRUE(shown(window, q("duplicatesNone")));
    click(window, q("segment:0"));
    EXPECT_TRUE(shown(window, q("duplicateGroup:") + yGroup));
    EXPECT_NO_SHELL_WARNINGS();
}
