// What a window does with the keys before its items see them: Return and
// Enter press the focused button as Space does, a control reached with Tab
// inside scrolled views is scrolled into sight, and a list's focus ring shows
// after the keys, not after a click.
#include "support/QmlTestLoader.h"
#include "views/Appearance.h"
#include "views/KeepFocusInSight.h"
#include "views/ReturnPressesButtons.h"
#include "views/SharedViews.h"
#include "views/Theme.h"
#include "views/WindowInput.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {
class WindowKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ONDREL_APPEARANCE", "light");
        appearance = std::make_unique<Appearance>(nullptr, false);
        theme = std::make_unique<Theme>(*appearance);
        SharedViews::install(loader.engine(), *theme, nullptr);
        window = qobject_cast<QQuickWindow*>(
            loader.load(QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/views/qml/WindowKeys.qml"))));
        ASSERT_NE(window, nullptr) << loader.warnings().join('\n').toStdString();
        new ReturnPressesButtons(window);
        new KeepFocusInSight(window);
        window->requestActivate();
        loader.settle();
    }
    void TearDown() override { qunsetenv("ONDREL_APPEARANCE"); }

    // Through the visual children: a repeater's items have no object parent to find them by.
    QQuickItem* item(const QString& name) const
    {
        QList<QQuickItem*> below{window->contentItem()};
        while (!below.isEmpty()) {
            QQuickItem* next = below.takeFirst();
            if (next->objectName() == name)
                return next;
            below += next->childItems();
        }
        ADD_FAILURE() << "no " << name.toStdString();
        return nullptr;
    }
    int count(const char* name) const { return window->property(name).toInt(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
        loader.settle(20);
    }
    // Whether `inner` lies whole within `view`.
    static bool within(QQuickItem* inner, QQuickItem* view)
    {
        const QRectF at = inner->mapRectToItem(view, QRectF(0, 0, inner->width(), inner->height()));
        return QRectF(0, 0, view->width(), view->height()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(at);
    }

    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<Theme> theme;
    QmlTestLoader loader;
    QQuickWindow* window = nullptr;
};

// The ring of an item that is not a control: the one child of it that draws one.
QQuickItem* ringOf(QQuickItem* item)
{
    for (QQuickItem* child : item->childItems())
        if (child->objectName() == QLatin1String("focusRing"))
            return child;
    return nullptr;
}

TEST_F(WindowKeysTest, ReturnAndEnterPressTheFocusedButtonAsSpaceDoes)
{
    item(QStringLiteral("button"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_EQ(count("presses"), 1);
    key(Qt::Key_Return);
    EXPECT_EQ(count("presses"), 2);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(count("presses"), 3);
    // With a modifier it is another command, not a press.
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(count("presses"), 3);

    // A text field's Return submits it, and an item's own handler still hears it.
    item(QStringLiteral("field"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(count("submitted"), 1);
    item(QStringLiteral("plain"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(count("heldPressed"), 1);
    EXPECT_EQ(count("presses"), 3);
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(WindowKeysTest, TabBringsTheFocusedControlIntoSightInEveryViewAroundIt)
{
    QQuickItem* column = item(QStringLiteral("column"));
    item(QStringLiteral("plain"))->forceActiveFocus(Qt::TabFocusReason);
    for (int row = 0; row < 12; ++row) {
        key(Qt::Key_Tab);
        QQuickItem* focused = window->activeFocusItem();
        ASSERT_EQ(focused, item(QStringLiteral("down%1").arg(row)));
        EXPECT_TRUE(within(focused, column)) << "row " << row;
    }
    // A row that scrolls sideways inside a page that scrolls down: both move.
    QQuickItem* page = item(QStringLiteral("page"));
    QQuickItem* across = item(QStringLiteral("row"));
    for (int copy = 0; copy < 10; ++copy) {
        key(Qt::Key_Tab);
        QQuickItem* focused = window->activeFocusItem();
        ASSERT_EQ(focused, item(QStringLiteral("across%1").arg(copy)));
        EXPECT_TRUE(within(focused, across)) << "copy " << copy;
        EXPECT_TRUE(within(focused, page)) << "copy " << copy;
    }
    // And back the other way.
    for (int copy = 8; copy >= 0; --copy) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(within(window->activeFocusItem(), across)) << "copy " << copy;
    }
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(WindowKeysTest, ThePointerScrollsNothing)
{
    QQuickItem* column = item(QStringLiteral("column"));
    // Focus given by a click, or by the program after a click, stays where the view was.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    item(QStringLiteral("down11"))->forceActiveFocus(Qt::MouseFocusReason);
    loader.settle(20);
    EXPECT_EQ(column->property("contentY").toDouble(), 0);
    EXPECT_NO_QML_WARNINGS(loader);
}
// A list has the keys from the keyboard or from a click, and the window
// alone knows which came last: the ring shows after a key and hides after a
// press of the pointer, anywhere in the window, while the list keeps the keys.
TEST_F(WindowKeysTest, AListShowsItsRingAfterTheKeysAndNotAfterAClick)
{
    QQuickItem* list = item(QStringLiteral("list"));
    QQuickItem* ring = ringOf(list);
    ASSERT_NE(ring, nullptr);
    WindowInput* input = WindowInput::of(window);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->last(), WindowInput::Last::Nothing);
    const auto click = [&](QQuickItem* at) {
        QTest::mouseClick(window, Qt::LeftButton, {}, at->mapToScene(QPointF(5, at->height() / 2)).toPoint());
        loader.settle(20);
    };

    // Given the keys before anything was pressed, it shows them.
    list->forceActiveFocus(Qt::TabFocusReason);
    loader.settle(20);
    EXPECT_TRUE(ring->isVisible());

    click(item(QStringLiteral("listRow2")));
    ASSERT_TRUE(list->hasActiveFocus());
    EXPECT_EQ(list->property("currentIndex").toInt(), 2);
    EXPECT_TRUE(input->byPointer());
    EXPECT_FALSE(ring->isVisible()) << "a click shows a ring";

    key(Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 3);
    EXPECT_TRUE(input->byKeys());
    EXPECT_TRUE(ring->isVisible()) << "the keys show no ring";

    // The wheel scrolls, and the ring stays with the keys.
    const QPoint over = list->mapToScene(QPointF(50, 30)).toPoint();
    QWheelEvent wheel(over, window->mapToGlobal(over), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    loader.settle(20);
    EXPECT_TRUE(ring->isVisible());

    // A click that moves no focus still says the pointer is in use.
    click(item(QStringLiteral("plain")));
    ASSERT_TRUE(list->hasActiveFocus());
    EXPECT_FALSE(ring->isVisible());

    // Away with Tab and back: shown again.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(list->hasActiveFocus());
    EXPECT_FALSE(ring->isVisible());
    key(Qt::Key_Tab);
    ASSERT_TRUE(list->hasActiveFocus());
    EXPECT_TRUE(ring->isVisible());
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
