// The one tooltip of every screen: it shows where the pointer rests, after its
// delay, and is drawn in the theme's colours in either appearance, also when
// the appearance changes while it is up.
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
class HelpTipTest : public ::testing::Test {
protected:
    // The tips' window in the appearance named, or else in the one the
    // desktop says (light here, until it says otherwise).
    void open(const char* appearanceName)
    {
        if (appearanceName)
            qputenv("ONDREL_APPEARANCE", appearanceName);
        else
            qunsetenv("ONDREL_APPEARANCE");
        appearance = std::make_unique<Appearance>(nullptr, false);
        theme = std::make_unique<Theme>(*appearance);
        SharedViews::install(loader.engine(), *theme, nullptr);
        window = qobject_cast<QQuickWindow*>(
            loader.load(QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/views/qml/HelpTips.qml"))));
        ASSERT_NE(window, nullptr) << loader.warnings().join('\n').toStdString();
    }
    void TearDown() override { qunsetenv("ONDREL_APPEARANCE"); }

    // The tip a help item shows, once it is up; null while it is not.
    static QObject* shownTip(QObject* help)
    {
        auto* tip = help ? help->property("item").value<QObject*>() : nullptr;
        return tip && tip->property("visible").toBool() ? tip : nullptr;
    }
    static QColor backgroundOf(QObject* tip)
    {
        return tip->property("background").value<QQuickItem*>()->property("color").value<QColor>();
    }
    static QColor textOf(QObject* tip)
    {
        return tip->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>();
    }
    // Whether `tip` is drawn as the theme draws a raised surface with text on it now.
    ::testing::AssertionResult drawnFromTheTheme(QObject* tip) const
    {
        const QColor ground = theme->property("surfaceRaised").value<QColor>();
        const QColor ink = theme->property("ink").value<QColor>();
        if (backgroundOf(tip) != ground || textOf(tip) != ink)
            return ::testing::AssertionFailure() << "drawn " << textOf(tip).name().toStdString() << " on "
                                                 << backgroundOf(tip).name().toStdString() << ", not "
                                                 << ink.name().toStdString() << " on " << ground.name().toStdString();
        if (Theme::contrast(ink, ground) < 4.5)
            return ::testing::AssertionFailure() << "its text does not read";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<Theme> theme;
    QmlTestLoader loader;
    QQuickWindow* window = nullptr;
};

TEST_F(HelpTipTest, AButtonsHelpShowsWhereThePointerRestsInTheDarkAppearancesColours)
{
    ASSERT_NO_FATAL_FAILURE(open("dark"));
    ASSERT_TRUE(theme->dark());
    auto* button = window->findChild<QQuickItem*>(QStringLiteral("helpedButton"));
    ASSERT_NE(button, nullptr);
    auto* help = button->findChild<QObject*>(QStringLiteral("helpTip"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(shownTip(help), nullptr) << "nothing until the pointer comes";

    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseMove(window, centre + QPoint(3, 3));
    QTest::mouseMove(window, centre);
    EXPECT_EQ(shownTip(help), nullptr) << "it waits for the pointer to rest";
    ASSERT_TRUE(waitUntil([&] { return shownTip(help) != nullptr; }));
    QObject* tip = shownTip(help);
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Takes the folder out of the library"));
    EXPECT_TRUE(drawnFromTheTheme(tip));
    EXPECT_EQ(backgroundOf(tip), QColor(0x2D, 0x2A, 0x27)) << "a dark raised surface, not a white box";

    // The pointer leaves: the tip goes.
    QTest::mouseMove(window, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return shownTip(help) == nullptr; }));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(HelpTipTest, ATipShownFollowsAChangeOfAppearance)
{
    ASSERT_NO_FATAL_FAILURE(open(nullptr));
    ASSERT_FALSE(theme->dark());
    auto* help = window->findChild<QObject*>(QStringLiteral("plainHelp"));
    ASSERT_NE(help, nullptr);
    window->setProperty("askForHelp", true);
    ASSERT_TRUE(waitUntil([&] { return shownTip(help) != nullptr; }));
    QObject* tip = shownTip(help);
    EXPECT_TRUE(drawnFromTheTheme(tip));
    const QColor light = backgroundOf(tip);

    // The desktop turns dark.
    appearance->applyColorScheme(1);
    ASSERT_TRUE(theme->dark());
    EXPECT_TRUE(drawnFromTheTheme(tip));
    EXPECT_NE(backgroundOf(tip), light);

    // Asked no more, it goes; with no text it never shows.
    window->setProperty("askForHelp", false);
    EXPECT_EQ(shownTip(help), nullptr);
    help->setProperty("text", QString());
    window->setProperty("askForHelp", true);
    loader.settle();
    EXPECT_EQ(shownTip(help), nullptr);
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
