// The Search screen in the main window, offscreen, driven by keys and clicks
// over a seeded library (no Claude key: the local search alone).
#include "support/HeldAnimations.h"
#include "support/ShellFixture.h"

#include "app/AppModel.h"
#include "search/LocalQueryParser.h"
#include "search/SearchModel.h"
#include "support/TestText.h"

#include <QPointer>
#include <QQmlComponent>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {
class SearchViewTest : public ShellTest {
protected:
    // Seeds two electricity PDFs and a picture, so "electricity" finds exactly two files, then
    // opens the main window on the search screen.
    QQuickWindow* openSearch()
    {
        seed({record(q("/seed/Documents/electricity-plan.pdf"), FileKind::Document),
              record(q("/seed/Documents/electricity-bill.pdf"), FileKind::Document),
              record(q("/seed/Pictures/holiday.png"), FileKind::Image)});
        QQuickWindow* window = openMainWindow();
        app().setSelectionID(q("search"));
        settle();
        return window;
    }

    // A missing item counts as hidden.
    bool shown(QQuickWindow* window, const char* name)
    {
        auto* item = find<QQuickItem>(window, q(name));
        return item && item->isVisible();
    }

    // Sends one key click per character without settling in between; key() settles after its
    // press.
    static void type(QQuickWindow* window, const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    // Each press is followed by settle() so that focus and selection changes land before the
    // checks.
    void key(QQuickWindow* window, Qt::Key key)
    {
        QTest::keyClick(window, key);
        settle();
    }
};
} // namespace

TEST_F(SearchViewTest, TypingShowsLocalResultsAndKeysDriveTheList)
{
    QQuickWindow* window = openSearch();
    ASSERT_NE(find<QQuickItem>(window, q("screen:search")), nullptr);
    // Before any text, the examples are shown in place of the results.
    EXPECT_TRUE(shown(window, "examples"));
    EXPECT_FALSE(shown(window, "resultList"));
    EXPECT_TRUE(find<QQuickItem>(window, q("searchField"))->hasActiveFocus());

    type(window, "electricity");
    EXPECT_EQ(app().search().text(), q("electricity"));
    // Local results arrive asynchronously, so the row count is polled until both electricity files
    // show.
    ASSERT_TRUE(waitFor([&] { return findAll(window, q("result:")).size() == 2; }));
    EXPECT_TRUE(shown(window, "resultList"));
    EXPECT_FALSE(shown(window, "examples"));
    EXPECT_FALSE(shown(window, "bestMatchesHeader"));
    EXPECT_FALSE(shown(window, "returnHint")); // no key

    // Return with one word and no key changes nothing.
    key(window, Qt::Key_Return);
    EXPECT_EQ(app().search().phase(), SearchModel::Phase::Done);

    // Space in the field is typed; in the list it asks for Quick Look.
    key(window, Qt::Key_Space);
    EXPECT_EQ(app().search().text(), q("electricity "));
    // The space went into the field, so no preview was asked for.
    EXPECT_EQ(app().previewURL(), std::nullopt);
    // The first Down moves the keys from the field into the list.
    key(window, Qt::Key_Down);
    EXPECT_TRUE(find<QQuickItem>(window, q("resultList"))->hasActiveFocus());
    key(window, Qt::Key_Down);
    ASSERT_TRUE(app().inspectedFile());
    const QString second = app().inspectedFile()->path;
    key(window, Qt::Key_Up);
    // Up returns to the other row, so the inspected file changes.
    EXPECT_NE(app().inspectedFile()->path, second);
    key(window, Qt::Key_Space);
    ASSERT_TRUE(app().previewURL());
    EXPECT_EQ(app().previewURL()->toLocalFile(), app().inspectedFile()->path);
    // The preview carries the URLs of both results, not just the inspected one.
    EXPECT_EQ(app().previewURLs().size(), 2);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SearchViewTest, TheScreenReadiesTheRequestRulesWhenItIsFirstShown)
{
    seed({record(q("/seed/Documents/electricity-plan.pdf"), FileKind::Document)});
    QQuickWindow* window = openMainWindow();
    settle();
    // Waits out any background work from startup so that an earlier warm-up is not counted.
    QThreadPool::globalInstance()->waitForDone();
    const int64_t before = LocalQueryParser::warmUps();
    app().setSelectionID(q("search"));
    settle();
    ASSERT_NE(find<QQuickItem>(window, q("screen:search")), nullptr);
    // The warm-up runs on the global pool, so that pool is drained before the count is read.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(LocalQueryParser::warmUps(), before + 1);
}

TEST_F(SearchViewTest, ChipsShowTheReadingAndRemovingOneSearchesAgain)
{
    QQuickWindow* window = openSearch();
    type(window, "pdfs");
    // The local search must finish before the chips are read.
    ASSERT_TRUE(waitFor([&] { return !app().search().busy(); }));
    settle();
    EXPECT_TRUE(shown(window, "chipRow"));
    // findAll matches names by prefix, so this gathers every chip whatever it stands for.
    const QList<QObject*> chips = findAll(window, q("chip:"));
    ASSERT_FALSE(chips.isEmpty());
    EXPECT_EQ(findAll(window, q("result:")).size(), 2);

    // The remove button ends 11 points before the chip does. The chip
    // shrinks and fades away on a half-second spring before it goes.
    auto* chip = qobject_cast<QQuickItem*>(chips.first());
    // A QPointer turns null once the chip is destroyed, so the test can tell whether it is still
    // there partway through its animation.
    const QPointer<QQuickItem> leaving(chip);
    {
        HeldAnimations animations;
        QTest::mouseClick(window, Qt::LeftButton, {},
                          chip->mapToScene(QPointF(chip->width() - 17, chip->height() / 2)).toPoint());
        settle();
        // At 120 ms of the half-second spring the chip is partway gone: smaller and fainter, but
        // still there.
        animations.advanceBy(120);
        ASSERT_TRUE(leaving);
        EXPECT_LT(leaving->scale(), 1);
        EXPECT_GT(leaving->scale(), 0);
        EXPECT_LT(leaving->opacity(), 1);
        animations.advanceBy(1000);
    }
    // The chip goes once its animation ends, and the text is unchanged, so the new search runs on
    // the same words without that reading.
    ASSERT_TRUE(waitFor([&] { return findAll(window, q("chip:")).size() == chips.size() - 1; }));
    EXPECT_EQ(app().search().text(), q("pdfs"));
    ASSERT_TRUE(waitFor([&] { return !app().search().busy(); }));

    // Nothing matches: "No matches" with the hint for a missing key.
    app().search().setText(q("zebra quartz"));
    ASSERT_TRUE(waitFor([&] { return !app().search().busy(); }));
    settle();
    EXPECT_TRUE(shown(window, "noMatches"));
    EXPECT_TRUE(shown(window, "clearButton"));

    // Only blanks: the examples again, with the clear button still there.
    app().search().setText(q(" \t "));
    settle();
    EXPECT_TRUE(shown(window, "examples"));
    EXPECT_TRUE(shown(window, "clearButton"));
    EXPECT_FALSE(shown(window, "noMatches"));

    // An example fills the field and searches.
    auto* example = find<QQuickItem>(window, q("example:passport scan"));
    ASSERT_NE(example, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, example->mapToScene(QPointF(example->width() / 2, example->height() / 2)).toPoint());
    settle();
    EXPECT_EQ(app().search().text(), q("passport scan"));
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SearchViewTest, AChipThatComesGrowsInOnTheSpringAndTheOthersStay)
{
    QQuickWindow* window = openSearch();
    type(window, "pdfs");
    ASSERT_TRUE(waitFor([&] { return !app().search().busy(); }));
    // What the letters typed before showed has left.
    ASSERT_TRUE(waitFor([&] { return findAll(window, q("chip:")).size() == 1; }));
    const QList<QObject*> before = findAll(window, q("chip:"));
    // Held by QPointer to prove the chip outlives the next search as the same object.
    const QPointer<QObject> kept(before.first());
    HeldAnimations animations;
    // The first chip's own arrival is over.
    animations.advanceBy(1000);
    // Adding " images" brings a kind chip named chip:kind:image.
    type(window, " images");
    QQuickItem* images = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QObject* chip : findAll(window, q("chip:kind:image")))
            images = qobject_cast<QQuickItem*>(chip);
        return images != nullptr;
    }));
    settle();
    // At 100 ms the new chip is still growing and fading in; a second later it is at full size and
    // full opacity.
    animations.advanceBy(100);
    EXPECT_LT(images->scale(), 1);
    EXPECT_LT(images->opacity(), 1);
    animations.advanceBy(1000);
    EXPECT_EQ(images->scale(), 1);
    EXPECT_EQ(images->opacity(), 1);
    // The chip that stayed is the same item, not one made afresh.
    EXPECT_TRUE(kept);
    // Two chips: the kept one plus images.
    EXPECT_EQ(findAll(window, q("chip:")).size(), 2);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SearchViewTest, AResultOpensOnADoubleClickAndOffersTheFileMenu)
{
    QQuickWindow* window = openSearch();
    type(window, "electricity");
    ASSERT_TRUE(waitFor([&] { return findAll(window, q("result:")).size() == 2; }));
    settle();
    auto* row = qobject_cast<QQuickItem*>(findAll(window, q("result:")).first());
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    // A double click opens the file, which the fixture records in opened, and makes the row's file
    // the inspected one.
    QTest::mouseDClick(window, Qt::LeftButton, {}, centre);
    settle();
    ASSERT_EQ(opened.size(), 1);
    ASSERT_TRUE(app().inspectedFile());
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(app().inspectedFile()->path));

    // A right click at the same place opens the file menu, whose first entry is Quick Look.
    QTest::mouseClick(window, Qt::RightButton, {}, centre);
    settle();
    auto* menu = find<QObject>(window, q("resultMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool());
    auto* model = menu->property("model").value<QObject*>();
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->property("isEmpty").toBool());
    EXPECT_EQ(model->property("entries").toList().first().toMap().value(q("title")).toString(), q("Quick Look"));
    // Escape closes the menu before the shell warnings are checked.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SearchViewTest, ARowStaysThroughAChangedSearchThatStillFindsItsFile)
{
    QQuickWindow* window = openSearch();
    type(window, "plan");
    // Waits for the search to end and for exactly one row, the plan file.
    ASSERT_TRUE(waitFor([&] { return !app().search().busy() && findAll(window, q("result:")).size() == 1; }));
    settle();
    const QPointer<QQuickItem> kept = qobject_cast<QQuickItem*>(findAll(window, q("result:")).first());
    ASSERT_TRUE(kept);
    // The click selects the row, so the test can check that the selection survives the new search.
    QTest::mouseClick(window, Qt::LeftButton, {},
                      kept->mapToScene(QPointF(kept->width() / 2, kept->height() / 2)).toPoint());
    settle();

    // Another word finds one more file: its row comes, the plan's stays the same item, still selected.
    app().search().setText(q("electricity plan"));
    ASSERT_TRUE(waitFor([&] { return !app().search().busy() && findAll(window, q("result:")).size() == 2; }));
    settle();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(findAll(window, q("result:")).contains(kept.data()));
    // The row's first child carries its selected state.
    EXPECT_TRUE(kept->childItems().first()->property("isSelected").toBool());
    EXPECT_EQ(app().search().resultList()->count(), 2);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SearchViewTest, EightyLongNamesAndAFocusRequest)
{
    // Ninety matches with 300-letter names: the list stops at localLimit rows, and long names must
    // not raise QML warnings.
    QList<FileRecord> records;
    for (int i = 0; i < 90; ++i)
        records.append(record(q("/seed/Long/electricity-") + QString(300, QLatin1Char('x')) + QString::number(i) + q(".pdf"),
                              FileKind::Document));
    seed(records);
    QQuickWindow* window = openMainWindow();
    app().setSelectionID(q("search"));
    settle();
    app().search().setText(q("electricity"));
    ASSERT_TRUE(waitFor([&] { return findAll(window, q("result:")).size() == SearchModel::localLimit; }));
    // The list takes the focus first, so the request has to pull it back to the field.
    find<QQuickItem>(window, q("resultList"))->forceActiveFocus();
    app().setFocusSearchField(true);
    settle();
    // The request flag is cleared once the field holds the focus.
    EXPECT_FALSE(app().focusSearchField());
    EXPECT_TRUE(find<QQuickItem>(window, q("searchField"))->hasActiveFocus());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SearchViewTest, TheFlowLayoutWrapsBeforeAnItemThatWouldPassTheEdge)
{
    // FlowLayout places items left to right with the spacing between them and wraps before an item
    // that would pass its width. Its implicit size is the extent actually used.
    struct Case {
        QList<int> widths;
        int width; // 0: none given
        QSizeF size;
        QList<QPointF> places;
        bool repeated = false; // the items come from a Repeater, which takes no place
    };
    // With width 250, three 100-point items sit at 0 and 108, and the third would end at 316, so
    // it wraps to y 28 (20 high plus 8); the used width is 208. With no width they stay on one
    // row, 316 wide. An item wider than 250 sits alone on its row, and the width reports as 250.
    const QList<Case> cases = {
        {{100, 100, 100}, 250, {208, 48}, {{0, 0}, {108, 0}, {0, 28}}},
        {{100, 100, 100}, 0, {316, 20}, {{0, 0}, {108, 0}, {216, 0}}},
        {{300, 50}, 250, {250, 48}, {{0, 0}, {0, 28}}},
        {{}, 250, {0, 0}, {}},
        {{100, 100, 100}, 250, {208, 48}, {{0, 0}, {108, 0}, {0, 28}}, true},
        {{100, 100}, 210, {208, 20}, {{0, 0}, {108, 0}}, true},
        {{300}, 250, {250, 20}, {{0, 0}}, true},
    };
    openMainWindow();
    for (const Case& c : cases) {
        QString items;
        // Repeated items come from a Repeater, which is itself a child of the layout and is
        // filtered out below.
        if (c.repeated) {
            QStringList widths;
            for (const int w : c.widths)
                widths << QString::number(w);
            items = q("Repeater { model: [%1]\nItem { required property int modelData; implicitWidth: modelData; "
                      "implicitHeight: 20 } }\n")
                        .arg(widths.join(q(", ")));
        } else {
            for (const int w : c.widths)
                items += q("Item { implicitWidth: %1; implicitHeight: 20 }\n").arg(w);
        }
        // The layout is built from source text, and width is set only when the case gives one.
        const QString source = q("import QtQuick\nimport Ondrel.Search\nFlowLayout {\nspacing: 8\n%1%2}\n")
                                   .arg(c.width > 0 ? q("width: %1\n").arg(c.width) : QString(), items);
        QQmlComponent component(&ondrel->engine());
        component.setData(source.toUtf8(), QUrl(q("qrc:/flow-test.qml")));
        // unique_ptr destroys each layout before the next case is built.
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        auto* flow = qobject_cast<QQuickItem*>(object.get());
        EXPECT_EQ(QSizeF(flow->implicitWidth(), flow->implicitHeight()), c.size) << source.toStdString();
        QList<QQuickItem*> children;
        for (QQuickItem* child : flow->childItems())
            if (!child->inherits("QQuickRepeater"))
                children << child;
        ASSERT_EQ(children.size(), c.places.size());
        for (qsizetype i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i]->position(), c.places[i]) << i << " " << source.toStdString();
    }
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(SearchViewTest, TheEditMenuDropsDownWhileTheFieldHasTheKeys)
{
    QQuickWindow* window = openSearch();
    auto* field = find<QQuickItem>(window, q("searchField"));
    ASSERT_TRUE(field->hasActiveFocus());
    type(window, "lease");
    auto* menu = find<QObject>(window, q("editMenu"));
    ASSERT_NE(menu, nullptr);
    QQuickItem* title = nullptr;
    // The Edit title is looked for under the content item first, then across the whole window.
    for (QQuickItem* item : window->contentItem()->findChildren<QQuickItem*>())
        if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == q("Edit"))
            title = item;
    if (!title)
        for (QQuickItem* item : window->findChildren<QQuickItem*>())
            if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == q("Edit"))
                title = item;
    ASSERT_NE(title, nullptr);
    const QPoint centre = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
    // The pointer rests on the title, as a person's does.
    QTest::mouseMove(window, centre);
    settle();
    // Run twice, so the menu must open again after Escape has closed it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        settle(200);
        EXPECT_TRUE(menu->property("visible").toBool()) << "attempt " << attempt;
        // The field's own commands are offered while the menu is down.
        EXPECT_EQ(menu->property("target").value<QQuickItem*>(), field) << "attempt " << attempt;
        QTest::keyClick(window, Qt::Key_Escape);
        settle(200);
        EXPECT_FALSE(menu->property("visible").toBool());
        // After closing, the title is no longer highlighted.
        EXPECT_FALSE(title->property("highlighted").toBool()) << "attempt " << attempt;
        // The keys are back in the field.
        EXPECT_TRUE(field->hasActiveFocus()) << "attempt " << attempt;
    }
    EXPECT_NO_SHELL_WARNINGS();
}

// Reached with Tab, the results show the focus ring; the arrows choose a
// row and bring it into sight, however far down the list it lies.
TEST_F(SearchViewTest, TheArrowsBringTheChosenResultIntoSight)
{
    QList<FileRecord> records;
    for (int i = 0; i < 30; ++i)
        records.append(record(q("/seed/Documents/electricity-%1.pdf").arg(i), FileKind::Document));
    seed(records);
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    // A fixed size gives the list a known height to scroll within.
    window->resize(1000, 640);
    app().setSelectionID(q("search"));
    settle();
    type(window, "electricity");
    ASSERT_TRUE(waitFor([&] { return findAll(window, q("result:")).size() == 30; }));
    settle();
    auto* list = find<QQuickItem>(window, q("resultList"));
    ASSERT_NE(list, nullptr);
    list->forceActiveFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(showsFocus(list));
    for (int step = 1; step <= 30; ++step) {
        key(window, Qt::Key_Down);
        ASSERT_TRUE(app().inspectedFile());
        // Rows are named by file id, so the row for the inspected file is found directly.
        auto* row = find<QQuickItem>(window, q("result:%1").arg(app().inspectedFile()->id));
        ASSERT_NE(row, nullptr);
        // After every step the row's rectangle, in list coordinates, must lie within the list,
        // allowing half a point for rounding.
        const QRectF at = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        EXPECT_GE(at.top(), -0.5) << step;
        EXPECT_LE(at.bottom(), list->height() + 0.5) << step;
    }
    EXPECT_NO_SHELL_WARNINGS();
}
