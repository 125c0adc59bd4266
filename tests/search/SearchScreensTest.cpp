// The Search screen loaded offscreen from its own module over a real root
// model, reaching the application through its singleton `Search` alone.
#include "search/SearchScreens.h"
#include "support/ScreenFixture.h"
#include "support/TestKeys.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class SearchScreensTest : public ::testing::Test, protected ScreenFixture {
protected:
    // The search screens object is provided in the constructor, before any QML loads, so
    // SearchView can reach it.
    SearchScreensTest() : ScreenFixture(testKeyOptions(QStringLiteral("searchscreenstests")))
    {
        provide(app->searchScreens());
        window.resize(900, 700);
    }

    QQuickWindow window;
};

TEST_F(SearchScreensTest, AnExampleIsAskedOnTheSearchScreen)
{
    // Starting on another selection shows that clicking an example switches to the search screen.
    app->setSelectionID(QStringLiteral("home"));
    QObject* root = loader.loadInWindow(window, QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Search/SearchView.qml")));
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    // Settling lets the examples lay out before their position is read.
    loader.settle(200);
    QQuickItem* example = findItem(root, QStringLiteral("example:passport scan"));
    ASSERT_NE(example, nullptr);
    ASSERT_TRUE(example->isVisible());

    QTest::mouseClick(&window, Qt::LeftButton, {},
                      example->mapToScene(QPointF(example->width() / 2, example->height() / 2)).toPoint());
    loader.settle();
    EXPECT_EQ(app->search().text(), QStringLiteral("passport scan"));
    EXPECT_EQ(app->selectionID(), QStringLiteral("search"));
    // A phase other than Idle shows the click started a search rather than only filling the field.
    EXPECT_NE(app->search().phase(), SearchModel::Phase::Idle);
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
