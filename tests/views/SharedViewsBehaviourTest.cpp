/*
 * Drives the shared QML views in Behaviour.qml, in the light appearance, through clicks and
 * property reads: chips, empty states, headers, small indicators, red buttons and file views.
 * SetUp builds the theme and installs the shared views. Before the QML loads, it publishes a
 * fixtures map holding an image record in a temporary folder and a search hit carrying only that
 * file. Each test then finds items by object name and checks the counters the QML window keeps in
 * its own properties.
 */
#include "ViewFixtures.h"
#include "support/QmlTestLoader.h"
#include "support/QtPrinters.h"
#include "views/Appearance.h"
#include "views/FileItem.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QMetaProperty>
#include <QQmlProperty>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {
using namespace ViewFixtures;

// Performs a depth-first, pre-order search of the visual item tree and returns the first match, or
// null. It walks childItems rather than QObject children, so it follows the visual parent chain.
QQuickItem* descendant(QQuickItem* item, const std::function<bool(QQuickItem*)>& matches)
{
    for (QQuickItem* child : item->childItems()) {
        if (matches(child))
            return child;
        if (QQuickItem* found = descendant(child, matches))
            return found;
    }
    return nullptr;
}

class SharedViewsBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ONDREL_APPEARANCE", "light");
        appearance = std::make_unique<Appearance>(nullptr, false);
        theme = std::make_unique<Theme>(*appearance);
        SharedViews::install(loader.engine(), *theme, nullptr);
        // The record is a 2.1 MB image in the temporary folder. Its dimensions are filled in
        // afterwards, before it is copied into the hit and the QML items.
        missing = record(7, dir.file(QStringLiteral("Gone.png")), FileKind::Image, 2'100'000);
        missing.width = 4032;
        missing.height = 3024;
        FileHit hit;
        hit.file = missing;
        // The context property is set before the load. Both values are wrapped, as FileItem and
        // FileHitItem, so QML can read them.
        loader.engine().rootContext()->setContextProperty(
            QStringLiteral("fixtures"),
            QVariantMap{{QStringLiteral("missing"), QVariant::fromValue(FileItem(missing))},
                        {QStringLiteral("bareHit"), QVariant::fromValue(FileHitItem(hit))}});
        window = qobject_cast<QQuickWindow*>(
            loader.load(QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/views/qml/Behaviour.qml"))));
        ASSERT_NE(window, nullptr) << loader.warnings().join('\n').toStdString();
    }
    void TearDown() override { qunsetenv("ONDREL_APPEARANCE"); }

    QQuickItem* item(const char* name) const
    {
        auto* found = window->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Clicks at the centre, then settles 20 ms so that handlers have run before the caller checks
    // the counters.
    void click(QQuickItem* target)
    {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        loader.settle(20);
    }

    // Members are destroyed in reverse order, so dir, which holds the record's path, outlives the
    // rest.
    TempDir dir;
    FileRecord missing;
    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<Theme> theme;
    QmlTestLoader loader;
    QQuickWindow* window = nullptr;
};

TEST_F(SharedViewsBehaviourTest, ChipsRunOnlyTheirOwnActions)
{
    // Matching on the base class finds the remove button whatever its QML type.
    auto isButton = [](QQuickItem* child) { return child->inherits("QQuickAbstractButton"); };
    QQuickItem* remove = descendant(item("chipRemovable"), isButton);
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isVisible());
    // Accessibility is switched on before an interface is queried for the item.
    QAccessible::setActive(true);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(remove);
    ASSERT_NE(accessible, nullptr);
    // The remove button's accessible name joins the action to the chip's label.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Remove PDF"));
    click(remove);
    EXPECT_EQ(window->property("removed").toInt(), 1);
    EXPECT_EQ(window->property("suggested").toInt(), 0);
    // Clicking the chip's label is not removing it.
    QQuickItem* chip = item("chipRemovable");
    // A point 14 pixels from the left edge lies on the label. A click there must leave the removal
    // count at 1.
    QTest::mouseClick(window, Qt::LeftButton, {}, chip->mapToScene(QPointF(14, chip->height() / 2)).toPoint());
    EXPECT_EQ(window->property("removed").toInt(), 1);

    QQuickItem* plainRemove = descendant(item("chipPlain"), isButton);
    ASSERT_NE(plainRemove, nullptr);
    // A chip without a remove action still holds the button, but keeps it hidden.
    EXPECT_FALSE(plainRemove->isVisible());

    click(item("suggestion"));
    EXPECT_EQ(window->property("suggested").toInt(), 1);
    EXPECT_EQ(window->property("removed").toInt(), 1);
}

TEST_F(SharedViewsBehaviourTest, EmptyStatesShowAButtonOnlyWithTitleAndAction)
{
    // hasButton needs both a title and an action; either one alone leaves it false.
    EXPECT_TRUE(item("emptyBoth")->property("hasButton").toBool());
    EXPECT_FALSE(item("emptyTitleOnly")->property("hasButton").toBool());
    EXPECT_FALSE(item("emptyActionOnly")->property("hasButton").toBool());
    QQuickItem* button = descendant(item("emptyBoth"), [](QQuickItem* child) { return child->inherits("QQuickButton"); });
    ASSERT_NE(button, nullptr);
    click(button);
    EXPECT_EQ(window->property("emptyActions").toInt(), 1);
}

TEST_F(SharedViewsBehaviourTest, HeadersWithoutSubtitleKeepNoEmptyLine)
{
    // Without a subtitle, a header is as tall as one line of its font, within 2 pixels.
    EXPECT_LT(item("sectionAlone")->height(), item("sectionWithSubtitle")->height());
    EXPECT_NEAR(item("sectionAlone")->height(), QFontMetricsF(Theme::sectionFont()).height(), 2);
    EXPECT_LT(item("pageAlone")->height(), item("pageWithSubtitle")->height());
    EXPECT_NEAR(item("pageAlone")->height(), QFontMetricsF(Theme::pageTitleFont()).height(), 2);
}

// Tools beside a page title (the library's, in a small window with the
// inspector open) leave it whole: where they would cut it short, they go
// under it.
TEST_F(SharedViewsBehaviourTest, APageTitleCrowdedByItsToolsHasThemUnderIt)
{
    // Going by the checks, pageBesideTools keeps its tools beside the title, while pageOverTools
    // must move them below it.
    for (const char* name : {"pageBesideTools", "pageOverTools"}) {
        SCOPED_TRACE(name);
        QQuickItem* header = item(name);
        ASSERT_NE(header, nullptr);
        const auto part = [&](const char* objectName) {
            return header->findChild<QQuickItem*>(QString::fromLatin1(objectName));
        };
        QQuickItem* title = part("pageTitle");
        QQuickItem* tools = part("pageHeaderTrailing");
        ASSERT_TRUE(title && tools);
        EXPECT_FALSE(title->property("truncated").toBool());
        // The title stays at the top of the header in both layouts.
        EXPECT_EQ(title->y(), 0);
        const QRectF titleBox = title->mapRectToItem(header, QRectF(0, 0, title->width(), title->height()));
        const QRectF toolsBox = tools->mapRectToItem(header, QRectF(0, 0, tools->width(), tools->height()));
        EXPECT_FALSE(titleBox.intersects(toolsBox));
        EXPECT_LE(toolsBox.bottom(), header->height());
        // Below means the tools start under the title's bottom edge. Beside means the two overlap
        // vertically.
        if (QLatin1String(name) == QLatin1String("pageOverTools"))
            EXPECT_GT(toolsBox.top(), titleBox.bottom());
        else
            EXPECT_LT(toolsBox.top(), titleBox.bottom());
    }
}

TEST_F(SharedViewsBehaviourTest, SmallViewsKeepTheirSizesAndRules)
{
    // The dot is fixed at 9 by 9, and a level indicator at 23 by 18.
    EXPECT_EQ(item("dot")->width(), 9);
    EXPECT_EQ(item("dot")->height(), 9);
    // The QML levels follow the LevelBars rules: a fifth lights one bar, just over a fifth lights
    // two, and NaN lights none.
    EXPECT_EQ(item("levelOneFifth")->property("lit").toInt(), 1);
    EXPECT_EQ(item("levelJustOver")->property("lit").toInt(), 2);
    EXPECT_EQ(item("levelNaN")->property("lit").toInt(), 0);
    EXPECT_EQ(item("levelOneFifth")->width(), 23);
    EXPECT_EQ(item("levelOneFifth")->height(), 18);

    // A shimmer item is recognised by the Shimmer_ prefix of its QML type's class name.
    auto shimmer = [](QQuickItem* child) { return QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("Shimmer_")); };
    EXPECT_EQ(descendant(item("shimmerOff"), shimmer), nullptr) << "inactive: nothing over the content";
    EXPECT_NE(descendant(item("shimmerOn"), shimmer), nullptr);
    // Where the scene graph has shaders, the band is drawn by the module's own, found and compiled.
    auto effect = [](QQuickItem* child) { return child->inherits("QQuickShaderEffect"); };
    // The software renderer has no shaders, so this part runs only under a hardware scene graph.
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        QQuickItem* band = descendant(item("shimmerOn"), effect);
        ASSERT_NE(band, nullptr) << loader.warnings().join('\n').toStdString();
        // Grabbing the window renders a frame, which gives the shader its compile before its
        // status is read.
        ASSERT_FALSE(window->grabWindow().isNull());
        const QMetaProperty status = band->metaObject()->property(band->metaObject()->indexOfProperty("status"));
        // The status is compared by its enum key, and the effect's log is printed when compilation
        // did not succeed.
        EXPECT_STREQ(status.enumerator().valueToKey(status.read(band).toInt()), "Compiled")
            << band->property("log").toString().toStdString();
    }
}

// The red of "Move to Trash", "Record Meeting" and "Stop" as the buttons
// draw it: their label reads on it, at rest and held down.
TEST_F(SharedViewsBehaviourTest, LabelsOnRedButtonsRead)
{
    // Finds the label by its text, Move to Trash, which both buttons share.
    const auto labelOf = [](QQuickItem* button) {
        QQuickItem* label = descendant(button, [](QQuickItem* child) {
            return child->inherits("QQuickText") && child->property("text").toString() == QLatin1String("Move to Trash");
        });
        EXPECT_NE(label, nullptr);
        return label ? label->property("color").value<QColor>() : QColor();
    };
    const auto fillOf = [](QQuickItem* button) {
        auto* background = button->property("background").value<QQuickItem*>();
        EXPECT_NE(background, nullptr);
        return background ? background->property("color").value<QColor>() : QColor();
    };
    QObject* confirmation = window->findChild<QObject*>(QStringLiteral("redConfirmation"));
    ASSERT_NE(confirmation, nullptr);
    // The confirmation is opened so that its button exists in the scene and can be measured at
    // rest.
    QMetaObject::invokeMethod(confirmation, "open");
    loader.settle(100);
    QQuickItem* confirm = window->findChild<QQuickItem*>(QStringLiteral("confirmTrash"));
    ASSERT_NE(confirm, nullptr);
    for (QQuickItem* button : {item("redGlassButton"), confirm}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QColor fill = fillOf(button);
        // Both red buttons use the light face of the fill built from the recording colour.
        EXPECT_EQ(fill, Theme::buttonFill(Theme::recording()).light);
        EXPECT_GE(Theme::contrast(labelOf(button), fill), 4.5);
        // When pressed, the fill darkens by Theme::pressedDarker, and the label must still reach a
        // contrast of 4.5.
        EXPECT_GE(Theme::contrast(labelOf(button), fill.darker(Theme::pressedDarker)), 4.5);
    }
    // The popup is closed and settled before the fixture is torn down.
    QMetaObject::invokeMethod(confirmation, "close");
    loader.settle(100);
}

TEST_F(SharedViewsBehaviourTest, FileViewsShowTheKindIconAndOfferTheFile)
{
    QQuickItem* thumbnail = item("thumbnailMissing");
    loader.settle(100);
    // Even after a settle the thumbnail is not ready, so the kind icon must show in its place.
    EXPECT_FALSE(thumbnail->property("ready").toBool());
    // The icon is the first descendant that has a kind property.
    QQuickItem* icon = descendant(thumbnail, [](QQuickItem* child) { return child->property("kind").isValid(); });
    ASSERT_NE(icon, nullptr);
    EXPECT_DOUBLE_EQ(icon->property("size").toDouble(), 53.76);
    EXPECT_TRUE(icon->isVisible());

    QQuickItem* tile = item("tile");
    EXPECT_EQ(tile->width(), 64 + 16);
    // The drag data is read through the attached Drag property, in the tile's own QML context. A
    // text/uri-list entry ends in CRLF, hence the appended carriage return and line feed.
    const QVariantMap offered = QQmlProperty::read(tile, QStringLiteral("Drag.mimeData"), qmlContext(tile)).toMap();
    EXPECT_EQ(offered.value(QStringLiteral("text/uri-list")).toString(),
              QString::fromLatin1(QUrl::fromLocalFile(missing.path).toEncoded()) + QStringLiteral("\r\n"));

    // A result without reason or snippet shows the name line and the subtitle alone.
    QQuickItem* row = item("row");
    // A row with no reason or snippet is expected to be 52 + 24 pixels tall, within 1 pixel.
    EXPECT_NEAR(row->height(), 52 + 24, 1);
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
