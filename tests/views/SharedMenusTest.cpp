// The one menu, the one picker and the one tooltip of every screen, in a
// window of the smallest size the app allows: drawn on the app's raised,
// rounded surface in either appearance, worked by the keys as any desktop
// menu is, and kept inside the window beside its edges; and the focus ring
// of a button filled with a colour near the ring's own.
#include "support/QmlTestLoader.h"
#include "support/QtPrinters.h"
#include "support/Waiting.h"
#include "views/Appearance.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {
// The fixture is parameterised on the appearance name, so every test runs once light and once
// dark. It loads Menus.qml with the shared views installed against the theme of that appearance.
class SharedMenusTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The variable is set before Appearance is built, and the dark() check below confirms the
        // theme followed it. TearDown clears it so that other suites see the desktop's choice.
        qputenv("ONDREL_APPEARANCE", GetParam());
        appearance = std::make_unique<Appearance>(nullptr, false);
        theme = std::make_unique<Theme>(*appearance);
        SharedViews::install(loader.engine(), *theme, nullptr);
        window = qobject_cast<QQuickWindow*>(
            loader.load(QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/views/qml/Menus.qml"))));
        ASSERT_NE(window, nullptr) << loader.warnings().join('\n').toStdString();
        // This guards the parameter. Without it, a variable that was not honoured would make every
        // colour check below test the wrong theme.
        ASSERT_EQ(theme->dark(), QByteArray(GetParam()) == "dark");
        // The window is activated so that key clicks reach its focused item.
        window->requestActivate();
        loader.settle();
    }
    void TearDown() override { qunsetenv("ONDREL_APPEARANCE"); }

    // Both lookups record a non-fatal failure and return null when the name is missing. Callers
    // still need their own ASSERT before using the result.
    QQuickItem* item(const char* name) const
    {
        auto* found = window->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QObject* popup(const char* name) const
    {
        auto* found = window->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QColor themeColor(const char* name) const { return theme->property(name).value<QColor>(); }
    // Each key press is followed by a short settle, so that highlight and close animations run
    // before the next check.
    void key(Qt::Key key)
    {
        QTest::keyClick(window, key);
        loader.settle(20);
    }
    // Space on the control that has the keys opens `popup`.
    bool openWithSpace(QObject* popup)
    {
        key(Qt::Key_Space);
        // Opening can be animated, so this polls opened instead of reading it once.
        return waitUntil([&] { return popup->property("opened").toBool(); });
    }
    // `key` (Enter, Escape) closes `popup`.
    bool closeWith(Qt::Key key, QObject* popup)
    {
        this->key(key);
        // Closing polls visible rather than opened. A popup stops being opened as soon as its exit
        // begins, and it is only gone when visible falls.
        return waitUntil([&] { return !popup->property("visible").toBool(); });
    }
    static QQuickItem* backgroundOf(QObject* popup)
    {
        // Returns null for a null popup, so a missing popup becomes a failed assertion instead of
        // a crash.
        return popup ? popup->property("background").value<QQuickItem*>() : nullptr;
    }
    static QRectF sceneRect(QQuickItem* item)
    {
        return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
    }
    // Whether a popup's face is the app's raised, rounded surface, all of it inside the window.
    ::testing::AssertionResult drawnOnTheRaisedSurface(QObject* popup) const
    {
        // The check goes through the background to a child named popupSurface. A popup without
        // that child fails, being drawn in the toolkit's own look.
        QQuickItem* background = backgroundOf(popup);
        auto* surface = background ? background->findChild<QQuickItem*>(QStringLiteral("popupSurface")) : nullptr;
        if (!surface)
            return ::testing::AssertionFailure() << "drawn on the toolkit's own background";
        if (surface->property("radius").toReal() < Theme::radiusXSmall)
            return ::testing::AssertionFailure() << "square corners";
        if (surface->property("color").value<QColor>() != themeColor("surfaceRaised")
            || surface->property("border").value<QObject*>()->property("color").value<QColor>() != themeColor("border"))
            return ::testing::AssertionFailure() << "not in the theme's colours";
        const QRectF face = sceneRect(surface);
        // The face must lie at least 6 pixels inside each edge of the window.
        const QRectF inside(6, 6, window->width() - 12, window->height() - 12);
        if (!inside.contains(face))
            return ::testing::AssertionFailure() << "at " << face.x() << "," << face.y() << " " << face.width() << "x"
                                                 << face.height() << ", not inside the window's margin";
        return ::testing::AssertionSuccess();
    }
    // The QML window appends each chosen action to a list property. Tests compare the whole list,
    // so an extra choice would show up.
    QStringList chosen() const { return window->property("chosen").toStringList(); }
    // Returns null when the control has no background or no ring inside it.
    static QQuickItem* focusRingOf(QQuickItem* control)
    {
        QQuickItem* background = control->property("background").value<QQuickItem*>();
        return background ? background->findChild<QQuickItem*>(QStringLiteral("focusRing")) : nullptr;
    }

    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<Theme> theme;
    QmlTestLoader loader;
    QQuickWindow* window = nullptr;
};

TEST_P(SharedMenusTest, TheMenuIsTheRaisedSurfaceAndTheKeysWorkIt)
{
    QQuickItem* more = item("moreButton");
    QObject* menu = popup("moreMenu");
    ASSERT_TRUE(more && menu);
    // Focus is given with the Tab reason, as the keyboard would give it, which is when the ring is
    // expected to show.
    more->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focusRingOf(more) && focusRingOf(more)->isVisible()) << "the button with the keys shows its ring";

    // Space opens it; it hangs under the button, inside the window.
    ASSERT_TRUE(openWithSpace(menu));
    EXPECT_TRUE(drawnOnTheRaisedSurface(menu));
    // The menu's top must be at or below the button's bottom, so it opens downward without
    // covering its button.
    EXPECT_GE(sceneRect(backgroundOf(menu)).top(), sceneRect(more).bottom()) << "it does not cover its button";

    // Each row in the theme: the highlighted one on the accent, the destructive one in red.
    auto row = [&](const char* name) { return item(name); };
    EXPECT_EQ(row("copyItem")->property("textColor").value<QColor>(), themeColor("ink"));
    EXPECT_EQ(row("deleteItem")->property("textColor").value<QColor>(), themeColor("failureInk"));
    // Two presses of Down move the highlight onto saveItem.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_TRUE(row("saveItem")->property("highlighted").toBool());
    EXPECT_EQ(row("saveItem")->property("background").value<QQuickItem*>()->property("color").value<QColor>(),
              themeColor("systemAccent"));
    // The highlighted row's text must reach a contrast of 4.5 against the accent colour.
    EXPECT_GE(Theme::contrast(row("saveItem")->property("textColor").value<QColor>(), themeColor("systemAccent")), 4.5);
    EXPECT_FALSE(row("copyItem")->property("highlighted").toBool());

    // Enter chooses the highlighted row and closes the menu; the keys go back to the button.
    ASSERT_TRUE(closeWith(Qt::Key_Return, menu));
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("save")});
    // With focus back on the button, the next openWithSpace presses Space on it again.
    EXPECT_TRUE(more->hasActiveFocus());

    // Escape closes it with nothing chosen.
    ASSERT_TRUE(openWithSpace(menu));
    key(Qt::Key_Down);
    ASSERT_TRUE(closeWith(Qt::Key_Escape, menu));
    // The list is unchanged from the Enter above, because Escape added nothing.
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("save")});
    EXPECT_TRUE(more->hasActiveFocus());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(SharedMenusTest, ThePickerIsACapsuleWhoseListIsTheMenusSurface)
{
    QQuickItem* picker = item("rowPicker");
    ASSERT_NE(picker, nullptr);
    QObject* list = picker->property("popup").value<QObject*>();
    ASSERT_NE(list, nullptr);
    QQuickItem* capsule = picker->property("background").value<QQuickItem*>();
    // A capsule's radius is half its height, with half a pixel of slack for rounding.
    EXPECT_GE(capsule->property("radius").toReal(), capsule->height() / 2 - 0.5);
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("French (France)"));
    // The ring stays hidden until the picker has keyboard focus.
    EXPECT_FALSE(focusRingOf(picker)->isVisible());
    picker->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(focusRingOf(picker)->isVisible()) << "the picker with the keys shows its ring";

    ASSERT_TRUE(openWithSpace(list));
    EXPECT_TRUE(drawnOnTheRaisedSurface(list));
    auto* rows = list->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(rows, nullptr);
    QQuickItem* english = nullptr;
    QQuickItem* french = nullptr;
    // itemAtIndex is invoked by name on the list view. Rows 0, 1 and 2 are English, French and the
    // longest choice.
    QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, english), Q_ARG(int, 0));
    QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, french), Q_ARG(int, 1));
    ASSERT_TRUE(english && french);
    EXPECT_EQ(english->property("text").toString(), QStringLiteral("English (United States)"));
    EXPECT_FALSE(english->property("current").toBool());
    EXPECT_TRUE(french->property("current").toBool()) << "the current choice is marked";
    EXPECT_EQ(english->property("textColor").value<QColor>(), themeColor("ink"));
    // Its rows are not cut short where the capsule is too narrow for them.
    QQuickItem* longest = nullptr;
    QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, longest), Q_ARG(int, 2));
    ASSERT_NE(longest, nullptr);
    // The longest row is wider than the picker itself, yet its own width holds its whole implicit
    // width. So the list grows past the capsule rather than cutting the row short.
    EXPECT_GT(longest->implicitWidth(), picker->width());
    EXPECT_LE(longest->implicitWidth(), longest->width()) << "the longest choice is cut";

    // Up and Enter choose the row above.
    key(Qt::Key_Up);
    // French was current when the list opened, so Up highlights English.
    EXPECT_TRUE(english->property("highlighted").toBool());
    ASSERT_TRUE(closeWith(Qt::Key_Return, list));
    // The chosen entry carries the row's value, en-US, not its label.
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("language en-US")});
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("English (United States)"));
    EXPECT_TRUE(picker->hasActiveFocus());

    // Escape closes the list with the choice as it was.
    ASSERT_TRUE(openWithSpace(list));
    // Down moves the highlight, but Escape discards it and the shown text stays English.
    key(Qt::Key_Down);
    ASSERT_TRUE(closeWith(Qt::Key_Escape, list));
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("language en-US")});
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("English (United States)"));

    // A list of plain words reads as well.
    QQuickItem* words = item("plainPicker");
    EXPECT_EQ(words->property("displayText").toString(), QStringLiteral("Date"));
    words->forceActiveFocus(Qt::TabFocusReason);
    QObject* wordList = words->property("popup").value<QObject*>();
    ASSERT_TRUE(openWithSpace(wordList));
    EXPECT_TRUE(drawnOnTheRaisedSurface(wordList));
    key(Qt::Key_Down);
    ASSERT_TRUE(closeWith(Qt::Key_Return, wordList));
    // Down then Enter moves the plain list from Date to Name.
    EXPECT_EQ(words->property("displayText").toString(), QStringLiteral("Name"));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(SharedMenusTest, TipsStayInsideTheWindowBesideItsEdges)
{
    // Each button sits at a different place in the window, and for each one the tip must stay
    // inside the window.
    for (const char* name : {"moreButton", "leftButton", "bottomButton"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = item(name);
        ASSERT_NE(button, nullptr);
        auto* help = button->findChild<QObject*>(QStringLiteral("helpTip"));
        ASSERT_NE(help, nullptr);
        // Uses opened, not visible, so a tip counts as shown only once fully open and not while it
        // fades.
        auto shownTip = [&]() -> QObject* {
            auto* tip = help->property("item").value<QObject*>();
            return tip && tip->property("opened").toBool() ? tip : nullptr;
        };
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        // The pointer moves twice, so the second move is a real move inside the button and starts
        // the rest delay.
        QTest::mouseMove(window, centre.toPoint() + QPoint(2, 2));
        QTest::mouseMove(window, centre.toPoint());
        ASSERT_TRUE(waitUntil([&] { return shownTip() != nullptr; }));
        // A short settle lets the tip finish placing itself before its rectangle is read.
        loader.settle(20);
        const QRectF face = sceneRect(backgroundOf(shownTip()));
        const QRectF control = sceneRect(button);
        EXPECT_GE(face.left(), 0);
        EXPECT_GE(face.top(), 0);
        EXPECT_LE(face.right(), window->width());
        EXPECT_LE(face.bottom(), window->height());
        // Not overlapping the button means the tip sits beside it rather than over it.
        EXPECT_FALSE(face.intersects(control)) << "the tip covers what it helps";
        // A press puts it away: it would stand over what the press opens.
        QTest::mousePress(window, Qt::LeftButton, {}, centre.toPoint());
        loader.settle(20);
        EXPECT_EQ(shownTip(), nullptr);
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre.toPoint());
        // The longer wait gives a tip that came back on its own time to show.
        loader.settle(700);
        EXPECT_EQ(shownTip(), nullptr) << "it stays away while the pointer rests where it was";
        // Escape closes whatever the press opened. Moving far away then ends the hover before the
        // next button is tried.
        key(Qt::Key_Escape);
        QTest::mouseMove(window, QPoint(500, 400));
        ASSERT_TRUE(waitUntil([&] { return shownTip() == nullptr; }));
    }
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_P(SharedMenusTest, AFilledButtonsRingStandsApartFromItsFill)
{
    for (const char* name : {"filledGlassButton", "filledSheetButton"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = item(name);
        ASSERT_NE(button, nullptr);
        QQuickItem* ring = focusRingOf(button);
        ASSERT_NE(ring, nullptr);
        button->forceActiveFocus(Qt::TabFocusReason);
        loader.settle(20);
        // The ring shows only with keyboard focus, so the geometry below would mean nothing
        // without it.
        ASSERT_TRUE(ring->isVisible());
        // The ring's stroke lies wholly outside the fill, with background between.
        const qreal stroke = ring->property("border").value<QObject*>()->property("width").toReal();
        // Shrinking the ring's box by its stroke width on every side gives the inner edge of the
        // stroke.
        const QRectF inner = sceneRect(ring).adjusted(stroke, stroke, -stroke, -stroke);
        const QRectF fill = sceneRect(button->property("background").value<QQuickItem*>());
        // Each inner edge must clear the fill by more than one pixel on its side, leaving
        // background visible between ring and fill.
        EXPECT_LT(inner.left(), fill.left() - 1);
        EXPECT_LT(inner.top(), fill.top() - 1);
        EXPECT_GT(inner.right(), fill.right() + 1);
        EXPECT_GT(inner.bottom(), fill.bottom() + 1);
    }
    EXPECT_NO_QML_WARNINGS(loader);
}

// Each test runs under both appearances, and the appearance names become the test suffixes.
INSTANTIATE_TEST_SUITE_P(BothAppearances, SharedMenusTest, ::testing::Values("light", "dark"));
} // namespace
