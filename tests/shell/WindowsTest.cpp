// The windows the shell makes besides the main window: one About window, one
// Settings window, the update result and the Quick Look panel.
#include "support/ShellFixture.h"

#include <QQmlComponent>

#include <QTest>

namespace {
class WindowsTest : public ShellTest {};

TEST_F(WindowsTest, AboutAndSettingsAreOneWindowEach)
{
    QQuickWindow* about = ondrel->showAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->title(), QStringLiteral("About Corvath Ondrel"));
    EXPECT_EQ(about->minimumSize(), QSize(480, 700));
    EXPECT_EQ(about->maximumSize(), QSize(480, 700));
    about->close();
    settle();
    EXPECT_EQ(ondrel->showAbout(), about);
    EXPECT_TRUE(about->isVisible());

    QQuickWindow* settingsWindow = ondrel->showSettings();
    ASSERT_NE(settingsWindow, nullptr);
    EXPECT_EQ(settingsWindow->title(), QStringLiteral("Settings"));
    EXPECT_EQ(ondrel->showSettings(), settingsWindow);
    EXPECT_TRUE(ondrel->mainWindows().isEmpty());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(WindowsTest, MainWindowIsRaisedAgainRatherThanMadeAgain)
{
    QQuickWindow* first = ondrel->showMainWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ondrel->showMainWindow(), first);
    first->close();
    settle();
    EXPECT_FALSE(first->isVisible());
    // Closed, it is the one that comes back.
    EXPECT_EQ(ondrel->showMainWindow(), first);
    EXPECT_TRUE(first->isVisible());

    // New Window adds one over the same root model; closing it leaves the first.
    QQuickWindow* second = ondrel->newMainWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(ondrel->mainWindows().size(), 2);
    app().setSelectionID(QStringLiteral("kind:image"));
    settle();
    QPointer<QQuickWindow> closing(second);
    second->close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(ondrel->mainWindows(), QList<QQuickWindow*>{first});
    EXPECT_EQ(ondrel->showMainWindow(), first);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(WindowsTest, UpdateWindowLoads)
{
    QQuickWindow* window = ondrel->newMainWindow();
    ASSERT_NE(window, nullptr);
    // In test-host mode there is no update controller, so the window shows nothing of one.
    EXPECT_EQ(app().updater().controller(), nullptr);
    QQmlComponent component(&ondrel->engine(), OndrelApp::updateWindowURL());
    std::unique_ptr<QObject> update(component.create());
    ASSERT_NE(update, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(update->property("title").toString(), QStringLiteral("Software Update"));
    EXPECT_NO_SHELL_WARNINGS();
}
} // namespace
