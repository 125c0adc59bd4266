// What the shell must survive: names made of markup, right-to-left and very
// long names, a library of 100,000 files, a failing index, no tray, the
// desktop's settings portal missing, and a main window closed and opened
// again while indexing runs.
#include "support/ShellFixture.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <thread>

namespace {
class ShellBadInputTest : public ShellTest {
protected:
    QObject* row(QQuickWindow* window, const QString& id)
    {
        return find<QObject>(window, "sidebarRow:" + id);
    }
};

TEST_F(ShellBadInputTest, StrangeFolderNamesAreShownAsWritten)
{
    const QString markup = QStringLiteral("/tmp/<img src=\"http://127.0.0.1:9/x.png\"><b>bold</b>");
    const QString rtl = QStringLiteral(
        "/tmp/\u202Etxt.exe \u05D3\u05D5\u05D7 \u0627\u0644\u0645\u064A\u0632\u0627\u0646\u064A\u0629");
    const QString longName = QStringLiteral("/tmp/") + QString(600, QLatin1Char('n'));
    app().settings().setPinnedFolders({markup, rtl, longName});
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);

    for (const QString& path : {markup, rtl, longName}) {
        QObject* r = row(window, QStringLiteral("folder:") + path);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->property("title").toString(), path.section(QLatin1Char('/'), -1));
        // Every text item of the row draws plain text on one line within the row.
        for (QObject* object : findAll(r, QString())) {
            if (!object->metaObject()->inherits(&QQuickItem::staticMetaObject) ||
                !object->property("textFormat").isValid())
                continue;
            EXPECT_EQ(object->property("textFormat").toInt(), 0) << path.toStdString(); // Text.PlainText
            auto* item = qobject_cast<QQuickItem*>(object);
            EXPECT_LE(item->mapToItem(qobject_cast<QQuickItem*>(r), QPointF(item->width(), 0)).x(),
                      qobject_cast<QQuickItem*>(r)->width() + 0.5);
        }
    }
    app().setSelectionID(QStringLiteral("folder:") + markup);
    app().setShowInspector(true);
    settle();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(ShellBadInputTest, AHundredThousandFilesAreCountedOffTheMainThread)
{
    seedMany(100'000);
    seedMany(2'500, QStringLiteral("image"));
    QQuickWindow* window = ondrel->newMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitFor([&] { return app().library().loaded(); }));
    settle();
    EXPECT_EQ(row(window, QStringLiteral("kind:document"))->property("badgeText").toString(),
              QStringLiteral("100K"));
    EXPECT_EQ(row(window, QStringLiteral("kind:image"))->property("badgeText").toString(),
              QStringLiteral("2.5K"));
    auto* footer = find<QObject>(window, QStringLiteral("indexingFooter"));
    EXPECT_EQ(textOf(footer, QStringLiteral("sizeLine")), QStringLiteral("102,500 items \u00b7 102.5 MB"));

    // While another thread holds the library, a load waits off the main
    // thread: the window keeps handling its events and shows the last counts.
    QSemaphore held;
    QSemaphore release;
    std::thread holder([&] {
        app().store().db().transaction([&] {
            held.release();
            release.acquire();
        });
    });
    held.acquire();
    QSignalSpy loads(&app().library(), &LibraryModel::loadFinished);
    app().library().load();
    bool ran = false;
    QMetaObject::invokeMethod(
        &app(), [&] { ran = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([&] { return ran; }));
    app().setSelectionID(QStringLiteral("kind:document"));
    settle();
    EXPECT_EQ(loads.count(), 0);
    EXPECT_EQ(row(window, QStringLiteral("kind:document"))->property("badgeText").toString(),
              QStringLiteral("100K"));
    release.release();
    holder.join();
    ASSERT_TRUE(waitFor([&] { return loads.count() == 1; }));
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(ShellBadInputTest, ClosingAndReopeningWhileIndexingEndsUpToDate)
{
    const QString root = dir.mkdir(QStringLiteral("library"));
    for (int folder = 0; folder < 20; ++folder) {
        for (int i = 0; i < 40; ++i)
            dir.write(QStringLiteral("library/f%1/note %2.txt").arg(folder).arg(i), "budget and lease\n");
    }
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    app().indexer().start({root});
    ASSERT_TRUE(waitFor([&] { return app().indexing().busy(); }));
    window->close();
    settle(100);
    EXPECT_EQ(ondrel->showMainWindow(), window);
    window->close();
    settle(50);
    ondrel->showMainWindow();
    ASSERT_TRUE(waitFor([&] { return app().indexing().phaseName() == QLatin1String("ready"); }));
    auto* footer = find<QObject>(window, QStringLiteral("indexingFooter"));
    // The footer shows "Up to date" with the figures read after the last change,
    // which may come a load after the first figures that count every file.
    ASSERT_TRUE(waitFor([&] {
        return textOf(footer, QStringLiteral("sizeLine")).startsWith(QLatin1String("800 items")) &&
               textOf(footer, QStringLiteral("statusLine")) == QLatin1String("Up to date");
    })) << textOf(footer, QStringLiteral("sizeLine")).toStdString() << " / "
        << textOf(footer, QStringLiteral("statusLine")).toStdString();
    EXPECT_EQ(row(window, QStringLiteral("kind:document"))->property("badgeText").toString(),
              QStringLiteral("800"));
    app().indexer().stop();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(ShellBadInputTest, AnIndexingErrorLeavesTheWindowWorking)
{
    const QString root = dir.mkdir(QStringLiteral("library"));
    dir.write(QStringLiteral("library/a.txt"), "x");
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    // Every write of the scan fails.
    app().store().db().exec(QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE files;"));
    const qint64 scans = app().indexing().scansFinished();
    app().indexer().start({root, dir.file(QStringLiteral("no such folder"))});
    // The failed scan is over once it is told so and the watcher follows the
    // roots; it changed no row, so no screen reads the library again for it.
    ASSERT_TRUE(waitFor([&] { return app().indexing().scansFinished() > scans && app().indexer().isWatching(); }));
    settle(100);
    auto* footer = find<QObject>(window, QStringLiteral("indexingFooter"));
    EXPECT_FALSE(find<QQuickItem>(footer, QStringLiteral("spinner"))->isVisible());
    // The mark agrees with the words: a check mark only once a run is done.
    const bool done = textOf(footer, QStringLiteral("statusLine")) != QStringLiteral("Getting ready");
    EXPECT_EQ(find<QQuickItem>(footer, QStringLiteral("checkmark"))->isVisible(), done);
    EXPECT_EQ(find<QQuickItem>(footer, QStringLiteral("waitingMark"))->isVisible(), !done);
    EXPECT_FALSE(find<QQuickItem>(footer, QStringLiteral("sizeLine"))->isVisible());
    EXPECT_FALSE(textOf(footer, QStringLiteral("statusLine")).isEmpty());
    // The window goes on answering.
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    settle();
    EXPECT_EQ(app().selectionID(), QStringLiteral("ask"));
    app().indexer().stop();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(ShellBadInputTest, WithoutATrayClosingTheLastWindowQuits)
{
    const bool before = QGuiApplication::quitOnLastWindowClosed();
    // The extra is asked for, but this process has no widgets and so no tray.
    OndrelApp::Options options;
    options.menuBarExtra = true;
    options.watchDesktopAppearance = true; // the test's session bus has no settings portal
    options.quit = [] {};
    QGuiApplication::setQuitOnLastWindowClosed(false);
    {
        OndrelApp other(std::make_shared<PreferencesStore>(dir.file(QStringLiteral("other.json"))), *keys,
                        options);
        ASSERT_TRUE(other.launch());
        EXPECT_FALSE(other.hasMenuBarExtra());
        EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
        ASSERT_EQ(other.mainWindows().size(), 1);
        settle(100);
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    QGuiApplication::setQuitOnLastWindowClosed(before);
    EXPECT_NO_SHELL_WARNINGS();
}
} // namespace
