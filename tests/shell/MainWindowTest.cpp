// The main window over a seeded library, offscreen: the sidebar's sections,
// counts, pinned folders and recording dot, the indexing footer in each
// phase, the toast, the detail routing, the keyboard and the onboarding sheet.
#include "support/HeldAnimations.h"
#include "support/ShellFixture.h"

#include "meetings/notes/MeetingsModel.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

#include <optional>

namespace {
class MainWindowTest : public ShellTest {
protected:
    QObject* row(QQuickWindow* window, const QString& id)
    {
        return find<QObject>(window, "sidebarRow:" + id);
    }
    QString badge(QQuickWindow* window, const QString& id)
    {
        QObject* r = row(window, id);
        return r ? r->property("badgeText").toString() : QStringLiteral("<no row>");
    }
    QObject* screen(QQuickWindow* window)
    {
        auto* loader = find<QObject>(window, QStringLiteral("screenLoader"));
        return loader ? loader->property("item").value<QObject*>() : nullptr;
    }
    void press(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(window, key, modifiers);
        settle(20);
    }
    // The main window of a first run, once its onboarding sheet has opened.
    void openOnboarding(QQuickWindow*& window, QObject*& sheet)
    {
        app().setShowOnboarding(true);
        window = openMainWindow();
        ASSERT_NE(window, nullptr);
        sheet = find<QObject>(window, QStringLiteral("onboarding"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
    }
    // The smallest window, with two pinned folders: more sidebar rows than
    // fit above its footer, so that the list scrolls.
    void openSmallestWithPinnedFolders(QQuickWindow*& window, QQuickItem*& list)
    {
        app().settings().setPinnedFolders({QStringLiteral("/a/Projects"), QStringLiteral("/b/Reports")});
        window = openMainWindow();
        ASSERT_NE(window, nullptr);
        window->resize(1000, 640);
        settle(100);
        list = find<QQuickItem>(window, QStringLiteral("sidebarList"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->property("overflows").toBool()) << "the rows fit: nothing to scroll";
    }
    bool rowInSight(QQuickWindow* window, QQuickItem* list, const QString& id)
    {
        auto* r = qobject_cast<QQuickItem*>(row(window, id));
        if (!r)
            return false;
        const QRectF at = r->mapRectToItem(list, QRectF(0, 0, r->width(), r->height()));
        return at.top() >= -0.5 && at.bottom() <= list->height() + 0.5;
    }
    static QString describe(QQuickItem* item)
    {
        if (!item)
            return QStringLiteral("<nothing>");
        return QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(' ') + item->objectName() +
               QLatin1Char(' ') + item->property("text").toString();
    }
};

TEST_F(MainWindowTest, SidebarShowsItsSectionsCountsAndPinnedFolders)
{
    QList<FileRecord> records;
    for (int i = 0; i < 3; ++i)
        records.append(record(QStringLiteral("/seed/p%1.png").arg(i), FileKind::Image));
    records.append(record(QStringLiteral("/seed/clip.mov"), FileKind::Video, 5'000'000));
    records.append(record(QStringLiteral("/seed/thing.bin"), FileKind::Other));
    seed(records);
    seedMany(1234);
    app().settings().setPinnedFolders({QStringLiteral("/a/Projects"), QStringLiteral("/b/Projects")});

    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Corvath Ondrel"));
    EXPECT_EQ(window->minimumSize(), QSize(1000, 640));

    for (const char* header : {"Library", "Smart Folders", "Tidy Up", "Notes", "Pinned"})
        EXPECT_NE(find<QObject>(window, QStringLiteral("sidebarHeader:") + header), nullptr) << header;
    for (const char* id : {"home", "search", "ask", "recents", "kind:image", "kind:video", "kind:audio",
                           "kind:document", "kind:archive", "kind:app", "largeFiles", "screenshots",
                           "sources", "duplicates", "cleanup", "meetings"})
        EXPECT_NE(row(window, QString::fromLatin1(id)), nullptr) << id;
    EXPECT_EQ(row(window, QStringLiteral("kind:other")), nullptr);

    EXPECT_EQ(badge(window, QStringLiteral("kind:image")), QStringLiteral("3"));
    EXPECT_EQ(badge(window, QStringLiteral("kind:video")), QStringLiteral("1"));
    EXPECT_EQ(badge(window, QStringLiteral("kind:document")), QStringLiteral("1.2K"));
    EXPECT_EQ(badge(window, QStringLiteral("kind:audio")), QString());
    EXPECT_EQ(badge(window, QStringLiteral("recents")), QString());

    // Two folders of one name are two rows, each choosing its own path.
    QObject* first = row(window, QStringLiteral("folder:/a/Projects"));
    QObject* second = row(window, QStringLiteral("folder:/b/Projects"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->property("title").toString(), QStringLiteral("Projects"));
    EXPECT_EQ(second->property("title").toString(), QStringLiteral("Projects"));
    auto* item = qobject_cast<QQuickItem*>(second);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(40, item->height() / 2)).toPoint());
    settle();
    EXPECT_EQ(app().selectionID(), QStringLiteral("folder:/b/Projects"));
    EXPECT_TRUE(second->property("selected").toBool());
    EXPECT_FALSE(first->property("selected").toBool());

    // Unpinning the selected folder leaves the selection as it was.
    app().unpinFolder(QStringLiteral("/b/Projects"));
    app().unpinFolder(QStringLiteral("/a/Projects"));
    settle();
    EXPECT_EQ(find<QObject>(window, QStringLiteral("sidebarHeader:Pinned")), nullptr);
    EXPECT_EQ(app().selectionID(), QStringLiteral("folder:/b/Projects"));
    EXPECT_EQ(screen(window)->objectName(), QStringLiteral("screen:library"));

    // The kind without a row highlights none.
    app().setSelectionID(QStringLiteral("kind:other"));
    settle();
    for (QObject* r : findAll(window, QStringLiteral("sidebarRow:")))
        EXPECT_FALSE(r->property("selected").toBool()) << r->objectName().toStdString();

    // Up and Down move through the rows while the sidebar has the keyboard.
    app().setSelectionID(QStringLiteral("home"));
    find<QQuickItem>(window, QStringLiteral("sidebar"))->forceActiveFocus();
    press(window, Qt::Key_Down, Qt::NoModifier);
    press(window, Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(app().selectionID(), QStringLiteral("ask"));
    press(window, Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(app().selectionID(), QStringLiteral("search"));
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, BadgesAppearWithTheFirstStatisticsAndFollowReloads)
{
    seed({record(QStringLiteral("/seed/a.png"), FileKind::Image)});
    // Before the window loads anything no row has a count.
    QQuickWindow* window = ondrel->newMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(badge(window, QStringLiteral("kind:image")), QString());
    ASSERT_TRUE(waitFor([&] { return badge(window, QStringLiteral("kind:image")) == QLatin1String("1"); }));

    // An index change reloads once its run of changes is over.
    seedMany(2, QStringLiteral("image"));
    app().indexing().increaseRevision();
    EXPECT_TRUE(app().library().refreshPending());
    ASSERT_TRUE(waitFor([&] { return badge(window, QStringLiteral("kind:image")) == QLatin1String("3"); }));
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, RecordingDotFollowsTheRecorder)
{
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    RecorderStub recorder;
    QObject* notes = row(window, QStringLiteral("meetings"));
    ASSERT_NE(notes, nullptr);
    notes->setProperty("recorder", QVariant::fromValue<QObject*>(&recorder));
    auto* dot = find<QQuickItem>(notes, QStringLiteral("recordingDot"));
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->isVisible());
    for (const char* state : {"preparing", "recording", "stopping", "recording", "idle"}) {
        recorder.setState(QString::fromLatin1(state));
        settle(20);
        EXPECT_EQ(dot->isVisible(), QLatin1String(state) == QLatin1String("recording")) << state;
    }
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, FooterTellsHowIndexingGoes)
{
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    auto* footer = find<QObject>(window, QStringLiteral("indexingFooter"));
    ASSERT_NE(footer, nullptr);
    auto visible = [&](const char* name) {
        return find<QQuickItem>(footer, QString::fromLatin1(name))->isVisible();
    };

    // Idle before the first run, with an empty library: a clock, not the check
    // mark of a finished run, and no size line.
    EXPECT_EQ(textOf(footer, QStringLiteral("statusLine")), QStringLiteral("Getting ready"));
    EXPECT_TRUE(visible("waitingMark"));
    EXPECT_FALSE(visible("checkmark"));
    EXPECT_FALSE(visible("spinner"));
    EXPECT_FALSE(visible("sizeLine"));

    app().indexing().setPhase(IndexingStatus::Scanning{QStringLiteral("Documents"), 1200});
    settle();
    EXPECT_EQ(textOf(footer, QStringLiteral("statusLine")),
              QStringLiteral("Scanning Documents \u00b7 1,200 items"));
    EXPECT_TRUE(visible("spinner"));
    EXPECT_FALSE(visible("checkmark"));

    seed({record(QStringLiteral("/seed/a.pdf"), FileKind::Document, 1'500'000)});
    app().library().load();
    ASSERT_TRUE(waitFor([&] { return visible("sizeLine"); }));
    // One file is one item.
    EXPECT_EQ(textOf(footer, QStringLiteral("sizeLine")), QStringLiteral("1 item \u00b7 1.5 MB"));
    seedMany(1233);
    app().indexing().setPhase(IndexingStatus::Reading{5});
    app().library().load();
    ASSERT_TRUE(waitFor([&] {
        return textOf(footer, QStringLiteral("sizeLine")) != QStringLiteral("1 item \u00b7 1.5 MB");
    }));
    EXPECT_EQ(textOf(footer, QStringLiteral("statusLine")), QStringLiteral("Reading contents \u00b7 5 left"));
    EXPECT_EQ(textOf(footer, QStringLiteral("sizeLine")), QStringLiteral("1,234 items \u00b7 2.7 MB"));

    app().indexing().setPhase(IndexingStatus::Ready{});
    settle();
    EXPECT_EQ(textOf(footer, QStringLiteral("statusLine")), QStringLiteral("Up to date"));
    EXPECT_TRUE(visible("checkmark"));
    EXPECT_FALSE(visible("waitingMark"));
    EXPECT_FALSE(visible("spinner"));

    // A status longer than the sidebar stays on one line.
    app().indexing().setPhase(IndexingStatus::Scanning{QString(300, QLatin1Char('x')), 1});
    settle();
    auto* status = find<QQuickItem>(footer, QStringLiteral("statusLine"));
    EXPECT_EQ(status->property("lineCount").toInt(), 1);
    EXPECT_TRUE(status->property("truncated").toBool());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, WhileIndexingTheWindowDrawsOnTheStatusBeatOnly)
{
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    auto* footer = find<QObject>(window, QStringLiteral("indexingFooter"));
    ASSERT_NE(footer, nullptr);
    auto* spinner = find<QQuickItem>(footer, QStringLiteral("spinner"));
    ASSERT_NE(spinner, nullptr);
    // Counted on the render thread as each frame is swapped.
    auto frames = std::make_shared<std::atomic_int>(0);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);

    // The indexer's counts, far more often than anyone reads them.
    IndexingStatus& status = app().indexing();
    int found = 0;
    QTimer counting;
    QObject::connect(&counting, &QTimer::timeout, &counting,
                     [&] { status.setPhase(IndexingStatus::Scanning{QStringLiteral("Documents"), ++found}); });
    counting.start(5);
    QSignalSpy beats(&status, &IndexingStatus::beatChanged);
    ASSERT_TRUE(beats.wait(60000));
    EXPECT_TRUE(spinner->isVisible());
    const int stepAtBeat = spinner->property("step").toInt();
    const QString lineAtBeat = textOf(footer, QStringLiteral("statusLine"));
    settle(0);
    const int framesAtBeat = frames->load();
    ASSERT_TRUE(beats.wait(60000));
    settle(0);
    const int framesBetweenBeats = frames->load() - framesAtBeat;
    counting.stop();

    // The spinner and the line moved on the beat, and the window drew for it
    // alone: once, and once more at most for a frame already on its way.
    EXPECT_EQ(spinner->property("step").toInt(), stepAtBeat + 1);
    EXPECT_NE(textOf(footer, QStringLiteral("statusLine")), lineAtBeat);
    EXPECT_GT(found, 20);
    EXPECT_LE(framesBetweenBeats, 2);

    // Done: nothing moves and nothing is drawn.
    status.setPhase(IndexingStatus::Ready{});
    settle(100);
    const int framesAtRest = frames->load();
    QTest::qWait(int(2 * IndexingStatus::beatInterval.count()));
    EXPECT_EQ(frames->load(), framesAtRest);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, LibraryHooksFollowRevisionsAndReadiness)
{
    // Home asks for the suggestions as it appears; that computation may end at
    // any time after the window shows, so it is waited for before counting.
    QSignalSpy cleaned(&app().cleanUp(), &CleanUpModel::finished);
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitFor([&] { return cleaned.count() >= 1; }));
    cleaned.clear();

    app().indexing().setPhase(IndexingStatus::Scanning{QStringLiteral("A"), 1});
    app().indexing().setPhase(IndexingStatus::Scanning{QStringLiteral("B"), 1});
    app().indexing().setPhase(IndexingStatus::Reading{1});
    settle(200);
    EXPECT_EQ(cleaned.count(), 0);
    app().indexing().setPhase(IndexingStatus::Ready{});
    ASSERT_TRUE(waitFor([&] { return cleaned.count() == 1; }));
    app().indexing().setPhase(IndexingStatus::Scanning{QStringLiteral("A"), 1});
    settle(200);
    EXPECT_EQ(cleaned.count(), 1);

    // A hidden window's hooks rest; shown again, it loads the statistics anew.
    window->close();
    settle();
    app().indexing().increaseRevision();
    EXPECT_FALSE(app().library().refreshPending());
    QSignalSpy loads(&app().library(), &LibraryModel::loadFinished);
    EXPECT_EQ(ondrel->showMainWindow(), window);
    ASSERT_TRUE(waitFor([&] { return loads.count() == 1; }));
    app().indexing().increaseRevision();
    EXPECT_TRUE(app().library().refreshPending());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, ToastShowsPlainTextAndClearsItself)
{
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    auto* toast = find<QQuickItem>(window, QStringLiteral("toast"));
    auto* timer = find<QObject>(window, QStringLiteral("toastTimer"));
    ASSERT_NE(toast, nullptr);
    ASSERT_NE(timer, nullptr);
    // A wait longer than any pause of a loaded machine while the shown toast
    // is looked at; a short one only where it is to clear itself.
    toast->setProperty("duration", 600000);
    EXPECT_FALSE(toast->isVisible());

    const QString markup =
        QStringLiteral("Copied text from <img src=\"http://127.0.0.1:9/x.png\"> \u202Ereport.txt");
    app().setToast(markup);
    settle();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(textOf(toast, QStringLiteral("toastText")), markup);
    EXPECT_EQ(find<QObject>(toast, QStringLiteral("toastText"))->property("textFormat").toInt(),
              0); // Text.PlainText
    EXPECT_TRUE(timer->property("running").toBool());

    // The same text again is no change: its wait goes on.
    QSignalSpy changes(&app(), &AppModel::toastChanged);
    app().setToast(markup);
    EXPECT_EQ(changes.count(), 0);
    // A different text replaces it at once and waits on its own.
    toast->setProperty("duration", 300);
    app().setToast(QStringLiteral("Moved 2 files to the Trash"));
    EXPECT_EQ(textOf(toast, QStringLiteral("toastText")), QStringLiteral("Moved 2 files to the Trash"));
    EXPECT_EQ(timer->property("interval").toInt(), 300);
    ASSERT_TRUE(waitFor([&] { return app().toast() == std::nullopt; }));
    ASSERT_TRUE(waitFor([&] { return !toast->isVisible(); }));

    // A toast set while the window is hidden waits for the window.
    toast->setProperty("duration", 600000);
    window->close();
    settle();
    app().setToast(QStringLiteral("Later"));
    settle();
    EXPECT_FALSE(timer->property("running").toBool());
    EXPECT_EQ(app().toast(), QStringLiteral("Later"));
    ondrel->showMainWindow();
    settle();
    EXPECT_TRUE(timer->property("running").toBool());
    EXPECT_EQ(timer->property("interval").toInt(), 600000);

    // Set to none directly, it goes at once.
    app().setToast(QStringLiteral("Gone"));
    settle();
    app().setToast(std::nullopt);
    settle();
    EXPECT_FALSE(timer->property("running").toBool());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, DetailAreaShowsTheSelectedScreen)
{
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    const QList<std::pair<QString, QString>> routes{
        {QString(), QStringLiteral("screen:home")},
        {QStringLiteral("home"), QStringLiteral("screen:home")},
        {QStringLiteral("search"), QStringLiteral("screen:search")},
        {QStringLiteral("ask"), QStringLiteral("screen:ask")},
        {QStringLiteral("sources"), QStringLiteral("screen:sources")},
        {QStringLiteral("duplicates"), QStringLiteral("screen:duplicates")},
        {QStringLiteral("cleanup"), QStringLiteral("screen:cleanup")},
        {QStringLiteral("meetings"), QStringLiteral("screen:meetings")},
        {QStringLiteral("recents"), QStringLiteral("screen:library")},
        {QStringLiteral("largeFiles"), QStringLiteral("screen:library")},
        {QStringLiteral("screenshots"), QStringLiteral("screen:library")},
        {QStringLiteral("kind:other"), QStringLiteral("screen:library")},
        {QStringLiteral("folder:/no/longer/pinned"), QStringLiteral("screen:library")},
    };
    for (const auto& [id, name] : routes) {
        app().setSelectionID(id);
        settle(20);
        ASSERT_NE(screen(window), nullptr) << id.toStdString();
        EXPECT_EQ(screen(window)->objectName(), name) << id.toStdString();
    }

    app().setSelectionID(QStringLiteral("ask"));
    settle(20);
    EXPECT_EQ(screen(window)->property("starters").toStringList(),
              (QStringList{QStringLiteral("What's the usage rate on my electricity plan?"),
                           QStringLiteral("What did we decide in my last meeting?"),
                           QStringLiteral("When does my lease end?"),
                           QStringLiteral("What did I download from Gmail this week?")}));

    // A library destination keeps its browser while it stays selected, and
    // any other destination gets a new one.
    app().setSelectionID(QStringLiteral("kind:image"));
    settle(20);
    QPointer<QObject> images = screen(window);
    EXPECT_EQ(images->property("itemID").toString(), QStringLiteral("kind:image"));
    app().setSelectionID(QStringLiteral("kind:image"));
    settle(20);
    EXPECT_EQ(screen(window), images.data());
    app().setSelectionID(QStringLiteral("kind:video"));
    settle(20);
    EXPECT_EQ(screen(window)->property("itemID").toString(), QStringLiteral("kind:video"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(images.isNull());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, TheInspectorStepsAsideWhereNoScreenFeedsItAndTheKeyLinkOpensClaudeSettings)
{
    seed({record(QStringLiteral("/seed/a.pdf"), FileKind::Document)});
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    app().setInspectedFile(record(QStringLiteral("/seed/a.pdf"), FileKind::Document));
    app().setShowInspector(true);
    auto* inspector = find<QQuickItem>(window, QStringLiteral("inspector"));
    ASSERT_NE(inspector, nullptr);
    const QList<std::pair<QString, bool>> screens{
        {QStringLiteral("kind:document"), true}, {QStringLiteral("ask"), false},
        {QStringLiteral("duplicates"), false},   {QStringLiteral("cleanup"), false},
        {QStringLiteral("search"), true},        {QStringLiteral("sources"), true},
        {QStringLiteral("meetings"), false},
    };
    for (const auto& [id, shown] : screens) {
        app().setSelectionID(id);
        settle(20);
        EXPECT_EQ(inspector->isVisible(), shown) << id.toStdString();
    }
    EXPECT_TRUE(app().showInspector());

    // Without a key, Ask's link to add one opens Settings on the Claude tab.
    app().setSelectionID(QStringLiteral("ask"));
    settle();
    auto* link = find<QQuickItem>(window, QStringLiteral("addKeyLink"));
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->isVisible());
    QTest::mouseClick(window, Qt::LeftButton, {},
                      link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
    ASSERT_TRUE(waitFor([&] { return ondrel->settingsWindow() && ondrel->settingsWindow()->isVisible(); }));
    EXPECT_EQ(ondrel->settingsWindow()->property("currentTab").toInt(), 1);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, ShortcutsDriveTheWindow)
{
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    const QList<std::tuple<Qt::Key, Qt::KeyboardModifiers, QString>> moves{
        {Qt::Key_K, Qt::ControlModifier, QStringLiteral("ask")},
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("cleanup")},
        {Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("sources")},
        {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("duplicates")},
        {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("meetings")},
        {Qt::Key_F, Qt::ControlModifier, QStringLiteral("search")},
    };
    for (const auto& [key, modifiers, id] : moves) {
        app().setSelectionID(QStringLiteral("home"));
        press(window, key, modifiers);
        EXPECT_EQ(app().selectionID(), id) << id.toStdString();
        EXPECT_EQ(screen(window)->objectName(), QStringLiteral("screen:") + id);
    }
    // The Search screen answered the focus request and reset it.
    EXPECT_FALSE(app().focusSearchField());
    EXPECT_TRUE(find<QQuickItem>(window, QStringLiteral("searchField"))->hasActiveFocus());

    // Record Meeting reads the recorder when its task runs: idle, so a new meeting.
    app().setSelectionID(QStringLiteral("home"));
    press(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return app().selectionID() == QLatin1String("meetings"); }));

    // The inspector on a screen that shows it (it steps aside on Meetings).
    app().setSelectionID(QStringLiteral("recents"));
    settle();
    auto* inspector = find<QQuickItem>(window, QStringLiteral("inspector"));
    ASSERT_NE(inspector, nullptr);
    EXPECT_FALSE(inspector->isVisible());
    press(window, Qt::Key_I);
    EXPECT_TRUE(app().showInspector());
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_GE(inspector->width(), 270);
    EXPECT_LE(inspector->width(), 380);
    press(window, Qt::Key_I);
    EXPECT_FALSE(app().showInspector());
    EXPECT_FALSE(inspector->isVisible());
    // The pane's own control writes the flag back.
    app().setShowInspector(true);
    settle();
    auto* close = find<QQuickItem>(inspector, QStringLiteral("inspectorClose"));
    QTest::mouseClick(window, Qt::LeftButton, {},
                      close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    settle();
    EXPECT_FALSE(app().showInspector());

    press(window, Qt::Key_2);
    EXPECT_EQ(app().settings().viewMode(), QStringLiteral("list"));
    press(window, Qt::Key_1);
    EXPECT_EQ(app().settings().viewMode(), QStringLiteral("grid"));

    // Copy Text from Image is off without an inspected file with text.
    QSignalSpy toasts(&app(), &AppModel::toastChanged);
    press(window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(toasts.count(), 0);

    press(window, Qt::Key_Comma);
    ASSERT_NE(ondrel->settingsWindow(), nullptr);
    EXPECT_TRUE(ondrel->settingsWindow()->isVisible());
    window->requestActivate();
    EXPECT_TRUE(waitForActive(window));
    press(window, Qt::Key_N);
    EXPECT_EQ(ondrel->mainWindows().size(), 2);
    QQuickWindow* second = ondrel->mainWindows().last();
    second->requestActivate();
    EXPECT_TRUE(waitForActive(second));
    press(second, Qt::Key_Q);
    EXPECT_EQ(quits, 1);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, AClickOnSearchOrAskInTheSidebarPutsTheKeysInItsField)
{
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    // A screen whose point is a field, and that field.
    for (const auto& [id, fieldName] :
         {std::pair{"search", "searchField"}, std::pair{"ask", "composerField"}}) {
        SCOPED_TRACE(id);
        const QString screenID = QString::fromLatin1(id);
        auto* screenRow = qobject_cast<QQuickItem*>(row(window, screenID));
        ASSERT_NE(screenRow, nullptr);
        // From another screen, and again while the screen is shown with the keys in the sidebar.
        for (const QString& from : {QStringLiteral("home"), screenID}) {
            SCOPED_TRACE(from.toStdString());
            app().setSelectionID(from);
            settle();
            find<QQuickItem>(window, QStringLiteral("sidebar"))->forceActiveFocus();
            QTest::mouseClick(window, Qt::LeftButton, {},
                              screenRow->mapToScene(QPointF(40, screenRow->height() / 2)).toPoint());
            settle();
            EXPECT_EQ(app().selectionID(), screenID);
            auto* field = find<QQuickItem>(window, QString::fromLatin1(fieldName));
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(field->hasActiveFocus());
        }
        for (const char key : {'l', 'e', 'a', 's', 'e'})
            QTest::keyClick(window, key);
        EXPECT_EQ(find<QQuickItem>(window, QString::fromLatin1(fieldName))->property("text").toString(),
                  QStringLiteral("lease"));
    }

    // Stepping onto Search with the keys leaves them in the sidebar.
    app().setSelectionID(QStringLiteral("home"));
    settle();
    find<QQuickItem>(window, QStringLiteral("sidebar"))->forceActiveFocus();
    press(window, Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(app().selectionID(), QStringLiteral("search"));
    EXPECT_FALSE(find<QQuickItem>(window, QStringLiteral("searchField"))->hasActiveFocus());
    EXPECT_TRUE(find<QQuickItem>(window, QStringLiteral("sidebar"))->hasActiveFocus());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, OnAppsTheInspectorShowsNothingChosenElsewhere)
{
    const FileRecord pdf = record(QStringLiteral("/seed/lease.pdf"), FileKind::Document);
    seed({pdf});
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    app().setShowInspector(true);
    app().setSelectionID(QStringLiteral("search"));
    settle();
    app().setInspectedFile(pdf);
    settle();
    auto* inspector = find<QQuickItem>(window, QStringLiteral("inspector"));
    ASSERT_NE(inspector, nullptr);
    auto* empty = find<QQuickItem>(inspector, QStringLiteral("inspectorEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isVisible());

    auto* apps = qobject_cast<QQuickItem*>(row(window, QStringLiteral("kind:app")));
    ASSERT_NE(apps, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      apps->mapToScene(QPointF(40, apps->height() / 2)).toPoint());
    settle();
    EXPECT_EQ(app().selectionID(), QStringLiteral("kind:app"));
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_TRUE(empty->isVisible());
    EXPECT_NO_SHELL_WARNINGS();
}

// A meeting never chooses a file for the inspector, which steps aside there:
// in the smallest window the meeting keeps its width, its buttons and tabs whole.
TEST_F(MainWindowTest, AMeetingKeepsItsWidthWhileTheInspectorIsAskedFor)
{
    const FileRecord pdf = record(QStringLiteral("/seed/lease.pdf"), FileKind::Document);
    seed({pdf});
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    window->resize(1000, 640);
    app().meetings().newMeeting(false);
    ASSERT_TRUE(waitFor([&] { return app().meetings().meetingCount() == 1 && app().meetings().session(); }));
    app().setShowInspector(true);
    app().setInspectedFile(pdf);
    app().setSelectionID(QStringLiteral("meetings"));
    settle(300);
    auto* detail = find<QQuickItem>(window, QStringLiteral("meetingDetail"));
    ASSERT_NE(detail, nullptr);
    const QRectF room = detail->mapRectToScene(QRectF(0, 0, detail->width(), detail->height()));
    for (const char* name : {"enhanceNotes", "meetingMore", "meetingTabs"}) {
        auto* item = find<QQuickItem>(detail, QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_TRUE(room.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at))
            << name << " cut at " << at.right() << " of " << room.right();
    }
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, PanesKeepTheirWidthsWhenDragged)
{
    app().setShowInspector(true);
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    auto* sidebar = find<QQuickItem>(window, QStringLiteral("sidebar"));
    auto* inspector = find<QQuickItem>(window, QStringLiteral("inspector"));
    EXPECT_EQ(sidebar->width(), 236);
    EXPECT_EQ(inspector->width(), 300);
    // Drags the handle at the trailing edge of `pane`, or at its leading edge.
    auto drag = [&](QQuickItem* pane, bool trailing, int dx) {
        const QPointF edge = pane->mapToScene(QPointF(trailing ? pane->width() : -1, pane->height() / 2));
        const QPoint from(int(edge.x()), int(edge.y()));
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, from + QPoint(dx * step / 10, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(dx, 0));
        settle();
    };
    drag(sidebar, true, 400);
    EXPECT_EQ(sidebar->width(), 300);
    drag(sidebar, true, -400);
    EXPECT_EQ(sidebar->width(), 210);
    drag(inspector, false, -400);
    EXPECT_EQ(inspector->width(), 380);
    drag(inspector, false, 300);
    EXPECT_EQ(inspector->width(), 270);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(MainWindowTest, OnboardingSheetCannotBeDismissed)
{
    QQuickWindow* window = nullptr;
    QObject* sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(openOnboarding(window, sheet));
    press(window, Qt::Key_Escape, Qt::NoModifier);
    settle(100);
    EXPECT_TRUE(sheet->property("visible").toBool());
    EXPECT_TRUE(app().showOnboarding());
    // A click outside it does nothing either, not even on the sidebar under it.
    const QString shown = app().selectionID();
    auto* searchRow = qobject_cast<QQuickItem*>(row(window, QStringLiteral("search")));
    ASSERT_NE(searchRow, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 300));
    QTest::mouseClick(window, Qt::LeftButton, {},
                      searchRow->mapToScene(QPointF(40, searchRow->height() / 2)).toPoint());
    settle(100);
    EXPECT_TRUE(sheet->property("visible").toBool());
    EXPECT_EQ(app().selectionID(), shown);
    // Finishing the flow closes it.
    app().setShowOnboarding(false);
    ASSERT_TRUE(waitFor([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_NO_SHELL_WARNINGS();
}

// From the key field of the first-run sheet, every Tab lands on a control
// that shows it has the keys, so that Space never presses one unseen.
TEST_F(MainWindowTest, EveryTabInTheOnboardingSheetShowsWhereTheKeysAre)
{
    QQuickWindow* window = nullptr;
    QObject* sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(openOnboarding(window, sheet));
    {
        // Each step slides in while the last fades out; a Tab must not find
        // a control of a page on its way out.
        HeldAnimations animations;
        for (int step = 0; step < 2; ++step) {
            auto* next = find<QQuickItem>(window, QStringLiteral("onboardingNext"));
            ASSERT_NE(next, nullptr);
            QTest::mouseClick(window, Qt::LeftButton, {},
                              next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint());
            settle();
            animations.advanceBy(1000);
        }
    }
    auto* keyField = find<QQuickItem>(window, QStringLiteral("onboardingKeyField"));
    ASSERT_NE(keyField, nullptr);
    ASSERT_TRUE(keyField->isVisible());
    keyField->forceActiveFocus(Qt::TabFocusReason);
    settle();
    QSet<QQuickItem*> visited;
    for (int tab = 1; tab <= 6; ++tab) {
        press(window, Qt::Key_Tab, Qt::NoModifier);
        settle(50);
        QQuickItem* focused = window->activeFocusItem();
        EXPECT_TRUE(showsFocus(focused)) << "Tab " << tab << ": " << describe(focused).toStdString();
        visited.insert(focused);
    }
    // The sheet's own controls, the Back and Finish buttons among them.
    EXPECT_GE(visited.size(), 3);
    EXPECT_TRUE(visited.contains(find<QQuickItem>(window, QStringLiteral("onboardingBack"))));
    EXPECT_NO_SHELL_WARNINGS();
}

// In the smallest window the sidebar's rows run on under its footer: the
// arrow keys bring the row they choose into sight, down and back up.
TEST_F(MainWindowTest, TheSidebarsArrowsScrollToTheRowTheyChoose)
{
    QQuickWindow* window = nullptr;
    QQuickItem* list = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSmallestWithPinnedFolders(window, list));
    const auto inSight = [&](const QString& id) { return rowInSight(window, list, id); };
    app().setSelectionID(QStringLiteral("home"));
    find<QQuickItem>(window, QStringLiteral("sidebar"))->forceActiveFocus(Qt::TabFocusReason);
    settle();
    QStringList seen;
    for (int step = 0; step < 40 && app().selectionID() != QLatin1String("folder:/b/Reports"); ++step) {
        press(window, Qt::Key_Down, Qt::NoModifier);
        EXPECT_TRUE(inSight(app().selectionID())) << app().selectionID().toStdString();
        seen.append(app().selectionID());
    }
    ASSERT_EQ(app().selectionID(), QStringLiteral("folder:/b/Reports"));
    EXPECT_TRUE(seen.contains(QStringLiteral("meetings")));
    for (int step = 0; step < 40 && app().selectionID() != QLatin1String("home"); ++step) {
        press(window, Qt::Key_Up, Qt::NoModifier);
        EXPECT_TRUE(inSight(app().selectionID())) << app().selectionID().toStdString();
    }
    EXPECT_EQ(app().selectionID(), QStringLiteral("home"));
    EXPECT_NO_SHELL_WARNINGS();
}

// A screen chosen without the sidebar (a shortcut, a menu, a card on Home)
// has its row brought into sight in the smallest window, not left under
// the footer.
TEST_F(MainWindowTest, TheSidebarShowsTheRowOfAScreenChosenElsewhere)
{
    QQuickWindow* window = nullptr;
    QQuickItem* list = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSmallestWithPinnedFolders(window, list));
    const auto inSight = [&](const QString& id) { return rowInSight(window, list, id); };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* chosen;
    };
    const Case shortcuts[] = {
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, "cleanup"},
        {Qt::Key_K, Qt::ControlModifier, "ask"},
        {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, "duplicates"},
    };
    for (const Case& c : shortcuts) {
        press(window, c.key, c.modifiers);
        settle(100);
        ASSERT_EQ(app().selectionID(), QLatin1String(c.chosen));
        EXPECT_TRUE(inSight(app().selectionID())) << c.chosen;
    }
    for (const char* id : {"folder:/b/Reports", "home", "meetings"}) {
        app().setSelectionID(QString::fromLatin1(id));
        settle(100);
        EXPECT_TRUE(inSight(app().selectionID())) << id;
    }
    EXPECT_NO_SHELL_WARNINGS();
}

// The menu bar's title of an open menu is highlighted as the menus' rows
// are: rounded, not a square block.
TEST_F(MainWindowTest, TheOpenMenusTitleIsRounded)
{
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    auto* title = find<QQuickItem>(window, QStringLiteral("menuTitle:File"));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint());
    settle(100);
    QObject* menu = findObject(window, QStringLiteral("fileMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool());
    auto* highlight = find<QQuickItem>(title, QStringLiteral("menuTitleHighlight"));
    ASSERT_NE(highlight, nullptr);
    EXPECT_TRUE(highlight->isVisible());
    EXPECT_GE(highlight->property("radius").toDouble(), 4);
    press(window, Qt::Key_Escape, Qt::NoModifier);
    settle(100);
    EXPECT_FALSE(highlight->isVisible());
    EXPECT_NO_SHELL_WARNINGS();
}

// On a library screen Tab reaches the files, which take the keys (arrows,
// Space, Delete), and they show it, so that Space never previews one unseen.
TEST_F(MainWindowTest, TabReachesALibraryScreensFilesAndTheyShowIt)
{
    seed({record(QStringLiteral("/seed/a.txt"), FileKind::Document), record(QStringLiteral("/seed/b.txt"), FileKind::Document)});
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    app().setSelectionID(QStringLiteral("kind:document"));
    settle(100);
    QObject* shown = screen(window);
    ASSERT_NE(shown, nullptr);
    auto* files = find<QQuickItem>(shown, QStringLiteral("libraryGrid"));
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(waitFor([&] { return files->property("count").toInt() == 2; }));
    bool reached = false;
    for (int tab = 1; tab <= 10 && !reached; ++tab) {
        press(window, Qt::Key_Tab, Qt::NoModifier);
        settle(50);
        // The grid is a focus scope: the keys may sit on its current tile.
        QQuickItem* focused = window->activeFocusItem();
        reached = focused && (focused == files || files->isAncestorOf(focused));
    }
    ASSERT_TRUE(reached) << "Tab never reaches the files";
    EXPECT_TRUE(showsFocus(window->activeFocusItem()));
    EXPECT_NO_SHELL_WARNINGS();
}

// Every screen's title stands at one height and one indent.
TEST_F(MainWindowTest, PageTitlesLineUpOnEveryScreen)
{
    seed({record(QStringLiteral("/seed/a.png"), FileKind::Image)});
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    std::optional<QPointF> first;
    for (const char* id : {"recents", "kind:image", "screenshots", "largeFiles", "duplicates", "sources", "cleanup"}) {
        SCOPED_TRACE(id);
        app().setSelectionID(QString::fromLatin1(id));
        settle(100);
        QObject* shown = screen(window);
        ASSERT_NE(shown, nullptr);
        auto* title = find<QQuickItem>(shown, QStringLiteral("pageTitle"));
        ASSERT_NE(title, nullptr);
        const QPointF at = title->mapToScene(QPointF(0, 0));
        if (!first)
            first = at;
        EXPECT_EQ(at, *first) << title->property("text").toString().toStdString();
    }
    EXPECT_NO_SHELL_WARNINGS();
}

// At the default size the sidebar's rows fit: no scroll bar shows beside
// them, not even for the moment the window is being laid out (where one
// would fade out over the frames after the first).
TEST_F(MainWindowTest, WhereTheSidebarRowsFitNoScrollBarShowsEvenAsTheWindowOpens)
{
    // Held, a bar that showed for a moment would still be showing below.
    HeldAnimations animations;
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    auto* list = find<QQuickItem>(window, QStringLiteral("sidebarList"));
    auto* bar = find<QQuickItem>(window, QStringLiteral("sidebarScrollBar"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(list->property("overflows").toBool());
    auto* thumb = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->opacity(), 0.0);
    EXPECT_NO_SHELL_WARNINGS();
}

// In the smallest window the sidebar's last rows are reached by scrolling,
// and a scroll bar says there is more.
TEST_F(MainWindowTest, InTheSmallestWindowTheSidebarScrollsToItsLastRows)
{
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    window->resize(1000, 640);
    settle(100);
    auto* list = find<QQuickItem>(window, QStringLiteral("sidebarList"));
    auto* bar = find<QQuickItem>(window, QStringLiteral("sidebarScrollBar"));
    auto* footer = find<QQuickItem>(window, QStringLiteral("indexingFooter"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(footer, nullptr);
    ASSERT_GT(list->property("contentHeight").toReal(), list->height());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->opacity(), 0);
    EXPECT_LT(bar->property("size").toReal(), 1.0);
    // Scrolled to its end, the last rows stand clear of the footer.
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    settle();
    const qreal footerTop = footer->mapToScene(QPointF(0, 0)).y();
    for (const char* id : {"cleanup", "meetings"}) {
        auto* item = qobject_cast<QQuickItem*>(row(window, QString::fromLatin1(id)));
        ASSERT_NE(item, nullptr) << id;
        EXPECT_LE(item->mapToScene(QPointF(0, item->height())).y(), footerTop) << id;
        EXPECT_GE(item->mapToScene(QPointF(0, 0)).y(), list->mapToScene(QPointF(0, 0)).y()) << id;
    }
    // At the default size, everything fits and no bar stands in the way.
    window->resize(1320, 860);
    settle(100);
    EXPECT_LE(list->property("contentHeight").toReal(), list->height() + 1);
    EXPECT_NO_SHELL_WARNINGS();
}

// A new user may leave before finishing: the menus and their keys work
// while the sheet is up, and it keeps the keys when a command shows a
// screen under it.
TEST_F(MainWindowTest, WhileOnboardingIsShownTheMenusAndTheirKeysWork)
{
    QQuickWindow* window = nullptr;
    QObject* sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(openOnboarding(window, sheet));
    EXPECT_TRUE(sheet->property("activeFocus").toBool());

    press(window, Qt::Key_Q);
    EXPECT_EQ(quits, 1);

    // The File menu drops down over the shaded window at a click.
    const auto clickOn = [&](QQuickItem* item) {
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(window, centre);
        settle();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        settle(200);
    };
    QQuickItem* fileTitle = nullptr;
    for (QQuickItem* item : window->findChildren<QQuickItem*>())
        if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == QLatin1String("File"))
            fileTitle = item;
    ASSERT_NE(fileTitle, nullptr);
    clickOn(fileTitle);
    auto* fileMenu = find<QObject>(window, QStringLiteral("fileMenu"));
    ASSERT_NE(fileMenu, nullptr);
    ASSERT_TRUE(fileMenu->property("visible").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    settle(200);
    EXPECT_FALSE(fileMenu->property("visible").toBool());

    // What would act on the screen under the sheet is greyed, in the menu
    // and at its key: no recording starts under it, no second window (with
    // a second sheet) opens, no screen changes, and the keys stay in the sheet.
    for (const char* name : {"recordMeetingItem", "newWindowItem", "newMeetingItem", "searchItem"}) {
        auto* item = find<QObject>(window, QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->property("enabled").toBool()) << name;
    }
    const QString shown = app().selectionID();
    press(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    press(window, Qt::Key_N);
    press(window, Qt::Key_F);
    press(window, Qt::Key_K);
    settle(200);
    EXPECT_EQ(app().selectionID(), shown);
    EXPECT_EQ(app().recorder().state(), MeetingRecorder::State::Idle);
    EXPECT_EQ(ondrel->mainWindows().size(), 1);
    EXPECT_TRUE(sheet->property("activeFocus").toBool());
    EXPECT_TRUE(sheet->property("visible").toBool());
    EXPECT_TRUE(app().showOnboarding());

    // Once the flow ends, they act again.
    app().setShowOnboarding(false);
    settle();
    EXPECT_TRUE(find<QObject>(window, QStringLiteral("searchItem"))->property("enabled").toBool());
    press(window, Qt::Key_F);
    EXPECT_EQ(app().selectionID(), QStringLiteral("search"));
    EXPECT_NO_SHELL_WARNINGS();
}
} // namespace
