// The Clean Up and Duplicates screens loaded offscreen over a real root
// model with a seeded library, each in its states, without a QML warning.
#include "tidy/TidyScreens.h"
#include "support/ScreenFixture.h"
#include "support/TestKeys.h"
#include "support/Waiting.h"
#include "views/Formatters.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
int countItems(QObject* root, const QString& prefix)
{
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return 0;
    int count = item->objectName().startsWith(prefix) ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        count += countItems(child, prefix);
    return count;
}

// The dates under the tiles of the first group shown.
QStringList tileDates(DuplicatesScreenModel& screen)
{
    QStringList dates;
    if (screen.groups()->rows().isEmpty())
        return dates;
    for (const QVariant& tile : screen.groups()->rows().first().value(QStringLiteral("files")).toList())
        dates.append(tile.toMap().value(QStringLiteral("date")).toString());
    return dates;
}

// Whether a scroll bar draws its handle while nothing moves it (a handle
// shown while the page was laid out fades in 0.65 s: look after that).
bool drawsItsHandle(QQuickItem* bar)
{
    auto* handle = bar ? bar->property("contentItem").value<QQuickItem*>() : nullptr;
    return bar && bar->isVisible() && handle && handle->opacity() > 0;
}

QUrl screen(const char* name)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Tidy/%1.qml").arg(QLatin1String(name)));
}

class TidyScreensTest : public ::testing::Test, protected ScreenFixture {
protected:
    TidyScreensTest() : ScreenFixture(testKeyOptions(QStringLiteral("tidyscreenstests")))
    {
        provide(app->tidyScreens());
    }

    // Loads a screen into a window, as lists make their rows only there.
    QObject* show(const char* name, int width, int height)
    {
        window.resize(width, height);
        return loader.loadInWindow(window, screen(name));
    }

    QQuickWindow window;
};

TEST_F(TidyScreensTest, CleanUpWithoutSuggestionsShowsAllTidy)
{
    QObject* root = show("CleanUpView", 900, 700);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle(200);
    QQuickItem* empty = findItem(root, QStringLiteral("cleanUpEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("message").toString(),
              QStringLiteral("No old installers, forgotten downloads or unused apps found."));
    EXPECT_GE(empty->height(), 320);
    // It fills the page, and there is nothing to scroll.
    loader.settle(800);
    EXPECT_FALSE(drawsItsHandle(findItem(root, QStringLiteral("cleanUpScrollBar"))));
    QQuickItem* scroller = findItem(root, QStringLiteral("cleanUpScroller"));
    EXPECT_LE(scroller->property("contentHeight").toDouble(), scroller->height());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(TidyScreensTest, ABigCategoryListsItsLargestThreeHundredButCountsThemAll)
{
    QList<FileRecord> records;
    for (int i = 0; i < 320; ++i)
        records.append(record(QStringLiteral("setup-%1.dmg").arg(i, 3, 10, QLatin1Char('0')),
                              FileKind::Archive, 10'000 + i, 30));
    FileRecord shot =
        record(QStringLiteral("Screenshot 2025-01-01 at 10.00.00.png"), FileKind::Image, 4000, 90);
    shot.isScreenshot = true;
    records.append(shot);
    // Names that must be drawn as they are.
    records.append(
        record(QStringLiteral("<b>bold</b>\n\u05e9\u05dc\u05d5\u05dd.pkg"), FileKind::Archive, 5, 30));
    app->store().fileRows().upsert(records, folder, 1);

    QObject* root = show("CleanUpView", 900, 700);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    auto* cleanUp = qvariant_cast<CleanUpScreenModel*>(root->property("cleanUp"));
    ASSERT_NE(cleanUp, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cleanUp->categories()->count() == 2; }));
    loader.settle();
    EXPECT_FALSE(findItem(root, QStringLiteral("cleanUpEmpty"))->isVisible());
    EXPECT_EQ(findItem(root, QStringLiteral("cleanUpCount:installers"))->property("text").toString(),
              QStringLiteral("321 items"));
    EXPECT_EQ(findItem(root, QStringLiteral("cleanUpCount:screenshots"))->property("text").toString(),
              QStringLiteral("1 item"));

    cleanUp->toggleExpanded(QStringLiteral("installers"));
    loader.settle();
    EXPECT_EQ(countItems(root, QStringLiteral("cleanUpRow:")), CleanUpScreenModel::listedFiles);
    EXPECT_EQ(findItem(root, QStringLiteral("cleanUpFooter:installers"))->property("text").toString(),
              CleanUpScreenModel::footer(321, app->cleanUp().categories().at(0).bytes()));
    EXPECT_TRUE(findItem(root, QStringLiteral("cleanUpTrash:installers"))->isEnabled());
    // Opening another category closes the first.
    cleanUp->toggleExpanded(QStringLiteral("screenshots"));
    loader.settle();
    EXPECT_EQ(countItems(root, QStringLiteral("cleanUpRow:")), 1);
    EXPECT_FALSE(findItem(root, QStringLiteral("cleanUpFiles:installers"))->isVisible());
    EXPECT_TRUE(findItem(root, QStringLiteral("cleanUpFiles:screenshots"))->isVisible());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(TidyScreensTest, DuplicatesBeforeAndAfterAScan)
{
    QObject* root = show("DuplicatesView", 1000, 700);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    EXPECT_TRUE(findItem(root, QStringLiteral("duplicatesFirstRun"))->isVisible());
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesMode"))->isVisible());
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesScan"))->property("text").toString(),
              QStringLiteral("Scan Library"));

    DuplicatesModel& model = app->duplicates();
    model.scan();
    // While it scans: the progress and its message, the button disabled, neither picker nor groups.
    EXPECT_TRUE(findItem(root, QStringLiteral("duplicatesProgress"))->isVisible());
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesScan"))->isEnabled());
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesFirstRun"))->isVisible());
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesMode"))->isVisible());
    ASSERT_TRUE(waitUntil([&] { return model.lastScan().has_value(); }));
    loader.settle();
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesScan"))->property("text").toString(),
              QStringLiteral("Scan Again"));
    EXPECT_TRUE(findItem(root, QStringLiteral("duplicatesNone"))->isVisible());

    // Groups as a scan would leave them: three identical, one similar pair.
    auto group = [&](DuplicateGroup::Kind kind, int first, int count, int64_t size) {
        DuplicateGroup g;
        g.kind = kind;
        for (int i = 0; i < count; ++i) {
            FileRecord f = record(QStringLiteral("copy %1 of a rather long file name.jpg").arg(first + i),
                                  FileKind::Image, size, i);
            f.id = first + i;
            g.files.append(f);
        }
        g.keeper = g.files.first();
        return g;
    };
    model.setIdentical({group(DuplicateGroup::Kind::Identical, 1, 3, 9000),
                        group(DuplicateGroup::Kind::Identical, 4, 2, 5000),
                        group(DuplicateGroup::Kind::Identical, 6, 12, 4096)});
    model.setSimilar({group(DuplicateGroup::Kind::Similar, 20, 2, 70'000)});
    // The list makes its cards at its next polish, which a loaded machine may
    // hold back past any fixed pause.
    ASSERT_TRUE(waitUntil([&] { return countItems(root, QStringLiteral("duplicateGroup:")) == 3; }))
        << countItems(root, QStringLiteral("duplicateGroup:"));
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesNone"))->isVisible());
    EXPECT_EQ(app->tidyScreens().duplicates()->modeLabels(), (QStringList{"Identical files (3)", "Similar photos (1)"}));
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesSelected"))->property("text").toString(),
              QStringLiteral("14 files selected"));
    EXPECT_EQ(findItem(root, QStringLiteral("duplicateBadge:1"))->property("text").toString(), QStringLiteral("Keep"));
    EXPECT_EQ(findItem(root, QStringLiteral("duplicateBadge:2"))->property("text").toString(), QStringLiteral("Trash"));

    model.setKeeper(QStringLiteral("identical:1,2,3"), 2);
    model.setSkipped(QStringLiteral("identical:4,5"), true);
    loader.settle();
    EXPECT_EQ(findItem(root, QStringLiteral("duplicateBadge:2"))->property("text").toString(), QStringLiteral("Keep"));
    EXPECT_EQ(findItem(root, QStringLiteral("duplicateBadge:1"))->property("text").toString(), QStringLiteral("Trash"));
    EXPECT_DOUBLE_EQ(findItem(root, QStringLiteral("duplicateGroup:identical:4,5"))->opacity(), 0.55);
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesSelected"))->property("text").toString(),
              QStringLiteral("13 files selected"));

    model.setMode(DuplicatesModel::Mode::Similar);
    ASSERT_TRUE(waitUntil([&] { return countItems(root, QStringLiteral("duplicateGroup:")) == 1; }))
        << countItems(root, QStringLiteral("duplicateGroup:"));
    EXPECT_EQ(findItem(root, QStringLiteral("duplicatesSelected"))->property("text").toString(),
              QStringLiteral("1 file selected"));
    EXPECT_NO_QML_WARNINGS(loader);
}
// A vertical turn of the mouse wheel at `point` of the window, down by
// `notches`, half a second after the last (views reckon wheel speeds from
// the events' times).
void turnWheel(QQuickWindow& window, const QPointF& point, int notches)
{
    static quint64 time = 1'000'000;
    time += 500;
    QWheelEvent wheel(point, window.mapToGlobal(point), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    wheel.setTimestamp(time);
    QGuiApplication::sendEvent(&window, &wheel);
}

QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Whether the tile of `fileID` asks for its help to be shown (its attached
// ToolTip, a child of the item it is attached to, says).
bool helpShown(QObject* root, int fileID)
{
    QQuickItem* area = findItem(root, QStringLiteral("duplicateTileArea:%1").arg(fileID));
    if (!area)
        return false;
    for (QObject* child : area->children()) {
        if (child->objectName() == QStringLiteral("helpTip"))
            return child->property("active").toBool();
    }
    return false;
}

// Whether a tile's help is drawn anywhere in the window.
bool helpDrawn(QObject* root)
{
    const QQuickItem* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return false;
    const QQuickItem* top = item->window() ? item->window()->contentItem() : item;
    std::function<bool(const QQuickItem*)> drawn = [&](const QQuickItem* at) {
        if (!at->isVisible())
            return false;
        if (at->property("text").toString() == QStringLiteral("Click to keep this copy") &&
            at->inherits("QQuickText"))
            return true;
        const QList<QQuickItem*> children = at->childItems();
        return std::any_of(children.begin(), children.end(), drawn);
    };
    return drawn(top);
}

TEST_F(TidyScreensTest, ARowOfManyPhotosScrollsByDragAndWheelCountsWhatItHidesAndChoosesOnlyOnAClick)
{
    // Groups of thirty similar photos, the first of each kept: more than
    // a row shows, and more groups than the page shows.
    QList<DuplicateGroup> groups;
    for (int g = 0; g < 4; ++g) {
        DuplicateGroup group;
        group.kind = DuplicateGroup::Kind::Similar;
        for (int i = 1; i <= 30; ++i) {
            FileRecord f = record(QStringLiteral("burst %1-%2.jpg").arg(g).arg(i), FileKind::Image, 9000, i);
            f.id = g * 100 + i;
            group.files.append(f);
        }
        group.keeper = group.files.first();
        groups.append(group);
    }
    DuplicatesModel& model = app->duplicates();
    model.scan();
    ASSERT_TRUE(waitUntil([&] { return model.lastScan().has_value(); }));
    model.setSimilar(groups);
    model.setMode(DuplicatesModel::Mode::Similar);
    const QString id = groups.first().id();

    QObject* root = show("DuplicatesView", 1000, 700);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    QQuickItem* row = findItem(root, QStringLiteral("duplicateRow:") + id);
    ASSERT_NE(row, nullptr);
    auto badge = [&](int fileID) {
        return findItem(root, QStringLiteral("duplicateBadge:%1").arg(fileID))->property("text").toString();
    };
    auto hidden = [&](const char* end) { return findItem(root, QLatin1String(end) + id); };
    auto contentX = [&] { return row->property("contentX").toReal(); };
    // Tiles are 132 wide, 12 apart.
    auto wholeInView = [&] { return int((row->width() + 12) / 144); };

    // The row says how many it hides, beneath the pictures, never over one.
    ASSERT_LT(wholeInView(), 30);
    EXPECT_TRUE(hidden("duplicateHiddenAfter:")->isVisible());
    EXPECT_EQ(hidden("duplicateHiddenAfter:")->property("text").toString(),
              DuplicatesScreenModel::hiddenTiles(30 - wholeInView()));
    EXPECT_FALSE(hidden("duplicateHiddenBefore:")->isVisible());
    const qreal picturesEnd = row->mapToScene(QPointF(0, 132)).y();
    EXPECT_GE(hidden("duplicateHiddenAfter:")->mapToScene(QPointF(0, 0)).y(), picturesEnd);

    // Resting on a tile shows its help.
    const QPoint start = centreOf(findItem(root, QStringLiteral("duplicateTile:2")));
    QTest::mouseMove(&window, start + QPoint(4, 4));
    QTest::mouseMove(&window, start, 16);
    EXPECT_TRUE(waitUntil([&] { return helpShown(root, 2) && helpDrawn(root); }));

    // Pressing on a tile marked Trash and dragging along the row, resting,
    // then letting go scrolls the row and keeps the tile marked Trash; its
    // help goes and stays away.
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 15; ++step)
        QTest::mouseMove(&window, start - QPoint(step * 10, 0), 16);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start - QPoint(150, 0), 400);
    ASSERT_TRUE(waitUntil([&] { return !row->property("moving").toBool(); }));
    loader.settle();
    EXPECT_GT(contentX(), 0);
    EXPECT_EQ(badge(2), QStringLiteral("Trash"));
    EXPECT_EQ(model.keeperID(groups.first()), 1);
    EXPECT_TRUE(hidden("duplicateHiddenBefore:")->isVisible());
    EXPECT_GE(hidden("duplicateHiddenBefore:")->mapToScene(QPointF(0, 0)).y(), picturesEnd);
    // The pointer rests on the tile it dragged.
    QTest::mouseMove(&window, start - QPoint(149, 0), 16);
    QQuickItem* dragged = findItem(root, QStringLiteral("duplicateTileArea:2"));
    ASSERT_TRUE(waitUntil([&] { return dragged->property("containsMouse").toBool(); }));
    EXPECT_FALSE(helpShown(root, 2));
    EXPECT_TRUE(waitUntil([&] { return !helpDrawn(root); }));

    // A click chooses: on a tile wholly in view wherever the drag left the row.
    const int chosen = int(contentX() / 144) + 3;
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      centreOf(findItem(root, QStringLiteral("duplicateTile:%1").arg(chosen))));
    loader.settle();
    EXPECT_EQ(badge(chosen), QStringLiteral("Keep"));
    EXPECT_EQ(badge(1), QStringLiteral("Trash"));
    EXPECT_EQ(model.keeperID(groups.first()), chosen);

    // The wheel scrolls the row by a tile a notch, and at the row's end
    // the page instead.
    const QPointF overRow = row->mapToScene(QPointF(row->width() / 2, 60));
    const qreal before = contentX();
    turnWheel(window, overRow, 1);
    loader.settle();
    EXPECT_NEAR(contentX(), before + 144, 0.5);
    auto* list = findItem(root, QStringLiteral("duplicateGroups"));
    const qreal pageBefore = list->property("contentY").toReal();
    row->setProperty("contentX", row->property("contentWidth").toReal() - row->width());
    loader.settle();
    EXPECT_FALSE(hidden("duplicateHiddenAfter:")->isVisible());
    turnWheel(window, row->mapToScene(QPointF(row->width() / 2, 60)), 1);
    EXPECT_TRUE(waitUntil([&] { return list->property("contentY").toReal() > pageBefore; }));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(TidyScreensTest, APhotoThatOnlyLooksAlikeStaysUnlessItsBadgeTicksItAndTheBarCountsOnlyWhatIsTicked)
{
    // 1 kept, 2 its copy, 3 only looks alike.
    DuplicateGroup group;
    group.kind = DuplicateGroup::Kind::Similar;
    for (int i = 1; i <= 3; ++i) {
        FileRecord f = record(QStringLiteral("glyph %1.png").arg(i), FileKind::Image, 1000 * i, i);
        f.id = i;
        group.files.append(f);
    }
    group.keeper = group.files.first();
    group.onlyAlike = {3};
    DuplicatesModel& model = app->duplicates();
    model.scan();
    ASSERT_TRUE(waitUntil([&] { return model.lastScan().has_value(); }));
    model.setSimilar({group});
    model.setMode(DuplicatesModel::Mode::Similar);
    const QString id = group.id();

    QObject* root = show("DuplicatesView", 1000, 700);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return countItems(root, QStringLiteral("duplicateGroup:")) == 1; }));
    loader.settle();
    auto text = [&](const QString& name) { return findItem(root, name)->property("text").toString(); };
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:1")), QStringLiteral("Keep"));
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:2")), QStringLiteral("Trash"));
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:3")), QStringLiteral("Looks alike"));
    EXPECT_EQ(text(QStringLiteral("duplicatesSelected")), QStringLiteral("1 file selected"));
    EXPECT_EQ(text(QStringLiteral("duplicatesFrees")), QStringLiteral("Frees ") + Formatters::fileSize(2000));
    EXPECT_EQ(text(QStringLiteral("duplicateGroupReclaimable:") + id), Formatters::fileSize(2000) + QStringLiteral(" reclaimable"));
    // Only the tile that stays can be ticked by hand.
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicateBadgeArea:2"))->isVisible());

    // Its badge ticks it, and again unticks it; the tile still keeps.
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(findItem(root, QStringLiteral("duplicateBadge:3"))));
    loader.settle();
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:3")), QStringLiteral("Trash"));
    EXPECT_EQ(text(QStringLiteral("duplicatesSelected")), QStringLiteral("2 files selected"));
    EXPECT_EQ(model.keeperID(group), 1);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(findItem(root, QStringLiteral("duplicateBadge:3"))));
    loader.settle();
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:3")), QStringLiteral("Looks alike"));
    EXPECT_EQ(text(QStringLiteral("duplicatesSelected")), QStringLiteral("1 file selected"));

    // The keys do as the badge does: Delete on its tile ticks it and unticks
    // it, and does nothing to a copy the check confirmed.
    QQuickItem* alike = findItem(root, QStringLiteral("duplicateTile:3"));
    alike->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Delete);
    loader.settle();
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:3")), QStringLiteral("Trash"));
    EXPECT_EQ(text(QStringLiteral("duplicatesSelected")), QStringLiteral("2 files selected"));
    // The tiles are made again with the change; the keys stay on its file.
    EXPECT_TRUE(findItem(root, QStringLiteral("duplicateTile:3"))->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_Delete);
    loader.settle();
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:3")), QStringLiteral("Looks alike"));
    findItem(root, QStringLiteral("duplicateTile:2"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Delete);
    loader.settle();
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:2")), QStringLiteral("Trash"));
    EXPECT_EQ(text(QStringLiteral("duplicatesSelected")), QStringLiteral("1 file selected"));
    EXPECT_EQ(model.keeperID(group), 1);

    // Kept, it vouches for no copy: the others stay too, unless ticked.
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(findItem(root, QStringLiteral("duplicateTile:3"))));
    loader.settle();
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:3")), QStringLiteral("Keep"));
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:1")), QStringLiteral("Looks alike"));
    EXPECT_EQ(text(QStringLiteral("duplicatesSelected")), QStringLiteral("0 files selected"));
    EXPECT_FALSE(findItem(root, QStringLiteral("duplicatesTrash"))->isEnabled());

    // Space keeps the tile that has the keys, and the keys stay on it.
    findItem(root, QStringLiteral("duplicateTile:2"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Space);
    loader.settle();
    EXPECT_EQ(text(QStringLiteral("duplicateBadge:2")), QStringLiteral("Keep"));
    EXPECT_TRUE(findItem(root, QStringLiteral("duplicateTile:2"))->hasActiveFocus());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(TidyScreensTest, APressThatWentPastTheDragDistanceChoosesNothingEvenWhenItComesBack)
{
    // A row of three that does not scroll; the first file kept.
    DuplicateGroup group;
    group.kind = DuplicateGroup::Kind::Similar;
    for (int i = 1; i <= 3; ++i) {
        FileRecord f = record(QStringLiteral("walk %1.jpg").arg(i), FileKind::Image, 9000, i);
        f.id = i;
        group.files.append(f);
    }
    group.keeper = group.files.first();
    DuplicatesModel& model = app->duplicates();
    model.scan();
    ASSERT_TRUE(waitUntil([&] { return model.lastScan().has_value(); }));
    model.setSimilar({group});
    model.setMode(DuplicatesModel::Mode::Similar);
    QObject* root = show("DuplicatesView", 1000, 700);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    ASSERT_FALSE(findItem(root, QStringLiteral("duplicateRow:") + group.id())->property("overflows").toBool());
    auto badge = [&](int fileID) {
        return findItem(root, QStringLiteral("duplicateBadge:%1").arg(fileID))->property("text").toString();
    };

    // Pressed on the middle tile, moved away in steps and back to where it
    // went down, then released.
    struct Case {
        const char* name;
        QPoint away;
    };
    const QPoint start = centreOf(findItem(root, QStringLiteral("duplicateTile:2")));
    for (const Case& c : {Case{"down", QPoint(0, 80)}, Case{"up", QPoint(0, -60)}, Case{"right", QPoint(120, 0)},
                          Case{"left", QPoint(-120, 0)}, Case{"just past the drag distance", QPoint(20, 0)}}) {
        QTest::mousePress(&window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&window, start + c.away * step / 10, 16);
        for (int step = 9; step >= 0; --step)
            QTest::mouseMove(&window, start + c.away * step / 10, 16);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, start, 16);
        loader.settle();
        EXPECT_EQ(badge(2), QStringLiteral("Trash")) << c.name;
        EXPECT_EQ(model.keeperID(group), 1) << c.name;
    }

    // A press that trembles within the drag distance is a click.
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    QTest::mouseMove(&window, start + QPoint(2, 1), 16);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(1, 0), 16);
    loader.settle();
    EXPECT_EQ(badge(2), QStringLiteral("Keep"));
    EXPECT_EQ(model.keeperID(group), 2);
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(TidyScreensTest, EachTileShowsItsOwnModificationDateAsScannedLast)
{
    DuplicatesModel& model = app->duplicates();
    DuplicatesScreenModel& screen = *app->tidyScreens().duplicates();
    auto copy = [&](int64_t id, const QDate& modified) {
        FileRecord f = record(QStringLiteral("copy %1.jpg").arg(id), FileKind::Image, 9000, 0);
        f.id = id;
        // Copies made together share their creation time.
        f.created = QDateTime(QDate(2021, 1, 1), QTime(9, 0), Qt::UTC);
        f.modified = QDateTime(modified, QTime(12, 0), Qt::UTC);
        return f;
    };
    auto group = [&](const QList<FileRecord>& files) {
        DuplicateGroup g;
        g.files = files;
        g.keeper = files.first();
        return g;
    };
    model.setIdentical({group({copy(1, QDate(2020, 3, 5)), copy(2, QDate(2020, 4, 7))})});
    EXPECT_EQ(tileDates(screen), (QStringList{QStringLiteral("Mar 5, 2020"), QStringLiteral("Apr 7, 2020")}));
    // A rescan finds the same files, one of them changed since.
    model.setIdentical({group({copy(1, QDate(2020, 3, 5)), copy(2, QDate(2020, 5, 9))})});
    EXPECT_EQ(tileDates(screen), (QStringList{QStringLiteral("Mar 5, 2020"), QStringLiteral("May 9, 2020")}));
}

TEST_F(TidyScreensTest, ATileDateMovesOnAtMidnight)
{
    DuplicatesModel& model = app->duplicates();
    DuplicatesScreenModel& screen = *app->tidyScreens().duplicates();
    const QDateTime morning(QDate(2026, 3, 10), QTime(9, 0));
    QDateTime now(QDate(2026, 3, 10), QTime(23, 59));
    screen.setClock([&] { return now; });
    DuplicateGroup g;
    for (int64_t id : {1, 2}) {
        FileRecord f = record(QStringLiteral("copy %1.jpg").arg(id), FileKind::Image, 9000, 0);
        f.id = id;
        f.modified = morning.toUTC();
        g.files.append(f);
    }
    g.keeper = g.files.first();
    model.setIdentical({g});
    EXPECT_EQ(tileDates(screen).first(), Theme::relativeDate(morning, now));
    EXPECT_TRUE(tileDates(screen).first().startsWith(QStringLiteral("Today")));
    now = now.addSecs(120);
    screen.setClock([&] { return now; });
    EXPECT_TRUE(tileDates(screen).first().startsWith(QStringLiteral("Yesterday")));
}
} // namespace
