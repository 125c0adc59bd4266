// The library screens loaded offscreen over a real root model: the browser
// as grid and table, the inspector pane and the Downloaded From screen, each
// without a QML warning.
#include "library/LibraryScreens.h"
#include "support/ScreenFixture.h"
#include "support/TestKeys.h"
#include "support/Waiting.h"
#include "views/FileActions.h"

#include <QAbstractItemModelTester>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {
// The file actions the screens call, recorded: nothing is opened for real.
class RecordingActions : public NoFileActions {
public:
    // Loads the library QML screens against the fixture application's root model and drives them
    // with QTest mouse and key events. Each test checks both the items found by objectName and the
    // state of the models behind them. A test fills the app's store through upsert, takes a
    // browser or source model from libraryScreens and loads a screen file with initial properties.
    // It then waits for the rows to arrive and calls settle before looking at items.
    // RecordingActions, handed over in the fixture constructor, collects the open and preview
    // calls the screens make, and every test ends by requiring that the loader saw no QML
    // warnings.
    void open(const QList<FileRecord>& files) override { opened << files; }
    // Records only the file itself, not the list passed with it.
    void preview(const FileRecord& file, const QList<FileRecord>&) override { previewed << file; }

    // Holds one entry per open call, with the files in the order given, so tests can count calls
    // and compare ids.
    QList<QList<FileRecord>> opened;
    QList<FileRecord> previewed;
};

// Reduces files to their ids in order, so lists compare without depending on their other fields.
QList<int64_t> ids(const QList<FileRecord>& files)
{
    QList<int64_t> list;
    for (const FileRecord& file : files)
        list << file.id;
    return list;
}

// Presses on `item`'s centre and moves away in small steps, as a person
// starts a drag; true when the item's Drag started a drag to the platform on
// the way (offscreen, that drag ends at once).
bool dragsOut(QQuickWindow* window, QQuickItem* item)
{
    // The Drag attached object is a child of the item once QML uses Drag on it. It is found by
    // class name, the last match winning; without one the item cannot drag.
    QObject* attached = nullptr;
    for (QObject* child : item->children())
        if (QByteArray(child->metaObject()->className()) == "QQuickDragAttached")
            attached = child;
    if (!attached)
        return false;
    // Connected by signature string, since only a plain QObject pointer to the attached object is
    // at hand.
    QSignalSpy started(attached, SIGNAL(dragStarted()));
    const QPoint start = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // Moves in steps of (6, 3) pixels, at most 12 of them out to (72, 36), and stops as soon as
    // the drag starts. The release point matches the farthest step.
    for (int step = 1; step <= 12 && started.isEmpty(); ++step)
        QTest::mouseMove(window, start + QPoint(step * 6, step * 3));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(72, 36));
    return !started.isEmpty();
}

QUrl screen(const char* name)
{
    // For example, "SourcesView" gives the SourcesView.qml file in the Library folder of the
    // resource tree.
    return QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Library/%1.qml").arg(QLatin1String(name)));
}

class LibraryScreensTest : public ::testing::Test, protected ScreenFixture {
protected:
    // Key options are named for this suite. The body then passes the app's library screens and the
    // recording actions to provide, which is why double clicks and Return land in `actions`; that
    // member is already built when the body runs.
    LibraryScreensTest() : ScreenFixture(testKeyOptions(QStringLiteral("libraryscreenstests")))
    {
        provide(app->libraryScreens(), &actions);
    }

    // Dated by size, so that the rows differ in age as well.
    FileRecord file(const QString& name, FileKind kind, int64_t size, std::optional<QString> source = {})
    {
        // A file's age is its size % 40 days, so 1005 bytes gives a file 25 days old and 1040
        // bytes one 0 days old.
        return record(name, kind, size, int(size % 40), std::move(source));
    }

    // The documents browser in a shown window, as `viewMode`; null when it did
    // not load or its `rows` rows never came.
    QQuickItem* showDocuments(const QString& viewMode, int rows)
    {
        // Always the document browser. The view mode is set before loading so the screen starts in
        // it, and the 900 × 600 window is what the table's width arithmetic relies on.
        browser = app->libraryScreens().browser(QStringLiteral("kind:document"));
        settings->setViewMode(viewMode);
        window.resize(900, 600);
        QQuickItem* root = loader.loadInWindow(
            window, screen("LibraryBrowserView"),
            {{QStringLiteral("browser"), QVariant::fromValue(static_cast<QObject*>(browser))},
             {QStringLiteral("title"), QStringLiteral("Documents")}});
        // Returns null when the screen failed to load or the expected row count never arrived.
        // settle then lets layout finish before any item is looked at.
        if (!root || !waitUntil([&] { return browser->rowCount() == rows; }))
            return nullptr;
        loader.settle();
        return root;
    }

    RecordingActions actions;
    // Set by each test, or by showDocuments, to the model libraryScreens returns; the fixture
    // never deletes it.
    LibraryBrowserModel* browser = nullptr;
    // Declared last, so it is destroyed before `browser` and `actions`.
    QQuickWindow window;
};

TEST_F(LibraryScreensTest, TheBrowserShowsItsFilesAsGridAndTable)
{
    QList<FileRecord> records;
    // Forty documents of 1000 to 1039 bytes have names holding markup-like text and escaped
    // characters, every odd one from gmail. An extensionless 10-byte README makes 41 rows.
    for (int i = 0; i < 40; ++i)
        records.append(file(QStringLiteral("note %1 <b>bold</b> \u05e9\u05dc\u05d5\u05dd.txt").arg(i),
                            FileKind::Document, 1000 + i,
                            i % 2 ? std::optional<QString>("gmail") : std::nullopt));
    records.append(file(QStringLiteral("README"), FileKind::Document, 10));
    app->store().fileRows().upsert(records, folder, 1);

    browser = app->libraryScreens().browser(QStringLiteral("kind:document"));
    settings->setViewMode(QStringLiteral("grid"));
    // Loaded through loader.load with no window passed, so the size comes from the width and
    // height initial properties.
    QObject* root =
        loader.load(screen("LibraryBrowserView"),
                    {{QStringLiteral("browser"), QVariant::fromValue(static_cast<QObject*>(browser))},
                     {QStringLiteral("title"), QStringLiteral("Documents")},
                     {QStringLiteral("symbol"), QStringLiteral("doc.text.fill")},
                     {QStringLiteral("width"), 900},
                     {QStringLiteral("height"), 700}});
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return browser->rowCount() == 41; }));
    loader.settle();
    auto* grid = findItem(root, QStringLiteral("libraryGrid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->property("count").toInt(), 41);
    // 40 × 1000 + (0 + … + 39) + 10 = 40790 bytes, which the summary shows as 41 KB.
    EXPECT_EQ(browser->summary(), QStringLiteral("41 items \u00b7 41 KB"));

    // Clicking row 0 makes it the inspected file, and switching to the table afterwards keeps row
    // 0 selected.
    browser->click(0, 0);
    EXPECT_EQ(app->inspectedFile()->id, browser->files().at(0).id);
    settings->setViewMode(QStringLiteral("list"));
    loader.settle();
    auto* table = findItem(root, QStringLiteral("libraryTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->property("count").toInt(), 41);
    EXPECT_TRUE(browser->isSelected(0));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(LibraryScreensTest, AnEmptyDestinationShowsItsEmptyState)
{
    // Each case pairs a browser id with its title and the empty-state message it must show.
    const struct {
        const char* id;
        const char* title;
        const char* message;
    } cases[] = {
        {"screenshots", "Screenshots", "No screenshots in your folders."},
        // Large Files is a size, not a kind of file.
        {"largeFiles", "Large Files", "No files of 100 MB or more."},
    };
    // The sort menu is the same whichever browser is shown, so it is checked only once.
    bool sortChecked = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        browser = app->libraryScreens().browser(QString::fromUtf8(c.id));
        QObject* root =
            loader.load(screen("LibraryBrowserView"),
                        {{QStringLiteral("browser"), QVariant::fromValue(static_cast<QObject*>(browser))},
                         {QStringLiteral("title"), QString::fromUtf8(c.title)},
                         {QStringLiteral("width"), 800},
                         {QStringLiteral("height"), 600}});
        ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
        // With no rows to count, the wait is for the browser to stop loading.
        ASSERT_TRUE(waitUntil([&] { return !browser->loading(); }));
        loader.settle();
        auto* empty = findItem(root, QStringLiteral("browserEmpty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->property("message").toString(), QString::fromUtf8(c.message));
        if (!sortChecked) {
            // The sort menu is a capsule beside the capsule buttons.
            auto* sort = findItem(root, QStringLiteral("sortMenu"));
            ASSERT_NE(sort, nullptr);
            auto* frame = sort->property("background").value<QQuickItem*>();
            ASSERT_NE(frame, nullptr);
            // A radius of at least half the height, within half a pixel, gives fully rounded ends.
            EXPECT_GE(frame->property("radius").toReal(), frame->height() / 2 - 0.5);
            sortChecked = true;
        }
        EXPECT_NO_QML_WARNINGS(loader);
    }
}

TEST_F(LibraryScreensTest, TheInspectorShowsAFileOrItsEmptyState)
{
    QObject* root = loader.load(screen("InspectorView"),
                                {{QStringLiteral("width"), 300}, {QStringLiteral("height"), 800}});
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    auto* empty = findItem(root, QStringLiteral("inspectorEmpty"));
    ASSERT_NE(empty, nullptr);
    // No file is inspected yet, so only the empty state shows.
    EXPECT_TRUE(empty->isVisible());

    FileRecord pdf =
        file(QStringLiteral("Lease.pdf"), FileKind::Document, 4000, QStringLiteral("web:example.org"));
    // The record is built by hand rather than read from the store, so its id, page count, source
    // address and text excerpt are set directly.
    pdf.id = 5;
    pdf.pages = 12;
    pdf.sourceURL = QStringLiteral("https://example.org/Lease.pdf");
    pdf.textExcerpt = QStringLiteral("The lease ends on 31 May.");
    app->setInspectedFile(pdf);
    loader.settle();
    EXPECT_FALSE(empty->isVisible());
    for (const char* part : {"inspectorContent", "inspectorSource", "inspectorText"}) {
        auto* item = findItem(root, QLatin1String(part));
        ASSERT_NE(item, nullptr) << part;
        EXPECT_TRUE(item->isVisible()) << part;
    }
    EXPECT_FALSE(findItem(root, QStringLiteral("inspectorCamera"))->isVisible());
    // Its buttons are capsules, as every button of the application.
    for (const char* name : {"inspectorOpen", "inspectorReveal", "inspectorCopyText"}) {
        auto* button = findItem(root, QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        auto* frame = button->property("background").value<QQuickItem*>();
        ASSERT_NE(frame, nullptr) << name;
        // The same half-pixel tolerance on a fully rounded frame as for the sort menu.
        EXPECT_GE(frame->property("radius").toReal(), frame->height() / 2 - 0.5) << name;
    }
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(LibraryScreensTest, DownloadedFromShowsATilePerSourceAndASourcesFiles)
{
    // Two gmail files of 100 and 200 bytes, plus an image whose web source has a 240-character
    // host name that the tiles must lay out.
    app->store().fileRows().upsert(
        {file(QStringLiteral("a.pdf"), FileKind::Document, 100, QStringLiteral("gmail")),
         file(QStringLiteral("b.zip"), FileKind::Archive, 200, QStringLiteral("gmail")),
         file(QStringLiteral("c.png"), FileKind::Image, 300,
              QStringLiteral("web:") + QString(240, QLatin1Char('h')) + QStringLiteral(".example"))},
        folder, 1);
    // Checks the source files model's signals and data after each change, and aborts the test on
    // the first inconsistency.
    QAbstractItemModelTester tester(app->libraryScreens().sourceFiles(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    loadLibrary();

    QObject* root =
        loader.load(screen("SourcesView"), {{QStringLiteral("width"), 900}, {QStringLiteral("height"), 700}});
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    // Only a download whose address was recorded says where it came from.
    EXPECT_EQ(findItem(root, QStringLiteral("sourcesHeader"))->property("subtitle").toString(),
              QStringLiteral("Downloads grouped by the site they came from, when your browser recorded it."));
    auto* gmail = findItem(root, QStringLiteral("sourceTile:gmail"));
    ASSERT_NE(gmail, nullptr);
    // 2 gmail files, 100 + 200 = 300 bytes.
    EXPECT_EQ(gmail->property("countLine").toString(), QStringLiteral("2 files \u00b7 300 bytes"));
    // One tile for gmail and one for the long web source.
    EXPECT_EQ(app->libraryScreens().sourceTiles().size(), 2);

    app->setSelectedSource(QStringLiteral("gmail"));
    // Choosing a source fills sourceFiles with its files later, here the two gmail ones.
    ASSERT_TRUE(waitUntil([&] { return app->libraryScreens().sourceFiles()->rowCount() == 2; }));
    loader.settle();
    EXPECT_TRUE(findItem(root, QStringLiteral("sourceFiles"))->isVisible());
    EXPECT_EQ(findItem(root, QStringLiteral("sourceCountLine"))->property("text").toString(),
              QStringLiteral("2 files \u00b7 300 bytes"));
    // Row 1 is a.pdf: b.zip comes first, being both larger and newer (200 % 40 = 0 days old
    // against 100 % 40 = 20).
    app->libraryScreens().selectSourceFile(1);
    EXPECT_EQ(app->inspectedFile()->name, QStringLiteral("a.pdf"));
    EXPECT_NO_QML_WARNINGS(loader);
}

// Tab reaches a source's files, which show the ring; Up and Down walk them
// (the ends hold), Space previews the highlighted one and Return opens it.
TEST_F(LibraryScreensTest, TheKeysWalkASourcesFiles)
{
    QList<FileRecord> records;
    // Thirty gmail invoices of 100 to 129 bytes.
    for (int i = 0; i < 30; ++i)
        records.append(file(QStringLiteral("invoice %1.pdf").arg(i), FileKind::Document, 100 + i,
                            QStringLiteral("gmail")));
    app->store().fileRows().upsert(records, folder, 1);
    loadLibrary();
    LibraryScreens& screens = app->libraryScreens();
    app->setSelectedSource(QStringLiteral("gmail"));
    window.resize(900, 600);
    QQuickItem* root = loader.loadInWindow(window, screen("SourcesView"));
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return screens.sourceFiles()->rowCount() == 30; }));
    loader.settle();
    const QList<FileRecord> listed = screens.sourceFiles()->files();

    // Nothing highlighted: Space and Return leave the key to others.
    EXPECT_FALSE(screens.previewSourceFile());
    EXPECT_FALSE(screens.highlightedSourceFile().isValid());
    struct Step {
        int step;
        int row;
    };
    // Down from nothing is the first row, up from nothing the last; the ends hold.
    for (const Step& s : {Step{-1, 29}, Step{1, 29}, Step{-3, 26}, Step{30, 29}, Step{-40, 0}, Step{-1, 0}, Step{1, 1}}) {
        EXPECT_EQ(screens.stepSourceFile(s.step), s.row) << s.step;
        EXPECT_EQ(screens.sourceFiles()->selectedFileID(), listed.at(s.row).id) << s.step;
        EXPECT_EQ(app->inspectedFile()->id, listed.at(s.row).id) << s.step;
    }
    // Clears the selection so the key presses below start from nothing again.
    screens.sourceFiles()->setSelectedFileID(std::nullopt);

    QQuickItem* list = findItem(root, QStringLiteral("sourceFileList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->activeFocusOnTab()) << "Tab never reaches the files";
    QQuickItem* ring = nullptr;
    // The ring is a direct child of the list, found by its objectName.
    for (QQuickItem* child : list->childItems())
        if (child->objectName() == QLatin1String("focusRing"))
            ring = child;
    ASSERT_NE(ring, nullptr) << "the files draw no focus ring";
    // Focus given for the Tab reason counts as keyboard focus, which is what shows the ring.
    list->forceActiveFocus(Qt::TabFocusReason);
    loader.settle();
    EXPECT_TRUE(ring->isVisible());
    // Up from nothing picks the last of 30 files, which starts out of sight below the list's
    // visible part.
    QTest::keyClick(&window, Qt::Key_Up);
    loader.settle();
    EXPECT_EQ(screens.sourceFiles()->selectedFileID(), listed.last().id);
    // The row chosen below the fold comes into sight.
    QQuickItem* last = nullptr;
    for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems())
        if (row->property("isSelected").toBool())
            last = row;
    ASSERT_NE(last, nullptr);
    // The selected row's rectangle, in list coordinates, must lie within the list's height with
    // half a pixel of tolerance.
    const QRectF shown = last->mapRectToItem(list, QRectF(0, 0, last->width(), last->height()));
    EXPECT_LE(shown.bottom(), list->height() + 0.5);
    EXPECT_GE(shown.top(), -0.5);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(app->previewURL(), QUrl::fromLocalFile(listed.last().path));
    EXPECT_EQ(app->previewURLs().size(), 30);
    QTest::keyClick(&window, Qt::Key_Return);
    // Return opens only the highlighted file, in a single call.
    ASSERT_EQ(actions.opened.size(), 1);
    EXPECT_EQ(ids(actions.opened.last()), QList<int64_t>{listed.last().id});
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(LibraryScreensTest, TheTableSortsByItsHeadersSelectsWithTheKeysOpensAndDragsANameOut)
{
    QList<FileRecord> records;
    for (int i = 0; i < 30; ++i)
        records.append(file(QStringLiteral("report %1.pdf").arg(i, 2, 10, QLatin1Char('0')), FileKind::Document,
                            1000 + (i * 7) % 30, i % 3 ? std::optional<QString>("gmail") : std::nullopt));
    app->store().fileRows().upsert(records, folder, 1);

    QQuickItem* root = showDocuments(QStringLiteral("list"), 30);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();

    auto* view = findItem(root, QStringLiteral("libraryTableView"));
    ASSERT_NE(view, nullptr);
    // Name, Kind, Size, Date and From, over 30 rows.
    EXPECT_EQ(view->property("columns").toInt(), 5);
    EXPECT_EQ(view->property("rows").toInt(), 30);
    // Name takes what the other columns leave.
    EXPECT_EQ(view->property("contentWidth").toDouble(), 900 - 40);

    // The Size header sorts by size, largest first.
    auto* header = findItem(root, QStringLiteral("libraryTableHeader"));
    ASSERT_NE(header, nullptr);
    // 860 - (80 + 80 + 150 + 120) = 430, leaving Kind, Size, Date and From 80, 80, 150 and 120
    // pixels wide.
    const double nameWidth = 900 - 40 - (80 + 80 + 150 + 120);
    // x = 20 + 430 + 80 + 40 = 570, the middle of the Size header after the 20-pixel margin, Name
    // and Kind; y = 14 falls inside the header.
    QTest::mouseClick(&window, Qt::LeftButton, {}, header->mapToScene(QPointF(20 + nameWidth + 80 + 40, 14)).toPoint());
    EXPECT_EQ(browser->sort(), FileSort::Size);
    // Largest first puts report 17 on top, with 1000 + 119 % 30 = 1029 bytes.
    ASSERT_TRUE(waitUntil([&] { return browser->files().first().size == 1029; }));
    loader.settle();
    // From sorts by nothing.
    QTest::mouseClick(&window, Qt::LeftButton, {}, header->mapToScene(QPointF(20 + nameWidth + 310 + 60, 14)).toPoint());
    EXPECT_EQ(browser->sort(), FileSort::Size);

    const auto rowPoint = [&](int row) {
        // x = 320 falls in the Name column. Rows are taken as 30 pixels high from the top of the
        // view, with y at a row's middle.
        return view->mapToScene(QPointF(20 + 300, row * 30 + 15)).toPoint();
    };
    QTest::mouseClick(&window, Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(browser->selection(), QSet<int64_t>{browser->files().at(2).id});
    // Shift and the arrows grow and shrink the range about the clicked row; an arrow alone moves.
    QTest::keyClick(&window, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Down, Qt::ShiftModifier);
    // With the anchor at row 2, two Shift+Down give rows 2 to 4.
    EXPECT_EQ(ids(browser->selectedFiles()), ids(browser->files().mid(2, 3)));
    QTest::keyClick(&window, Qt::Key_Up, Qt::ShiftModifier);
    // One Shift+Up shrinks the range to rows 2 to 3.
    EXPECT_EQ(ids(browser->selectedFiles()), ids(browser->files().mid(2, 2)));
    QTest::keyClick(&window, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Up, Qt::ShiftModifier);
    // Two more Shift+Up pass the anchor: first row 2 alone, then rows 1 to 2.
    EXPECT_EQ(ids(browser->selectedFiles()), ids(browser->files().mid(1, 2)));
    QTest::keyClick(&window, Qt::Key_Down);
    // Down alone moves from row 1 to row 2 and selects only that row.
    EXPECT_EQ(ids(browser->selectedFiles()), ids(browser->files().mid(2, 1)));
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(app->previewURL(), QUrl::fromLocalFile(browser->files().at(2).path));

    // A double click opens through the root model's actions.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, rowPoint(5));
    ASSERT_EQ(actions.opened.size(), 1);
    // The double click makes a single open call holding only row 5.
    EXPECT_EQ(ids(actions.opened.first()), ids(browser->files().mid(5, 1)));

    auto* name = findItem(root, QStringLiteral("nameCell:0"));
    ASSERT_NE(name, nullptr);
    // The name cell's drag data offers the file as a uri-list entry, the encoded file URL followed
    // by CR LF.
    EXPECT_EQ(QQmlProperty(name, QStringLiteral("Drag.mimeData"), qmlContext(name))
                  .read()
                  .toMap()
                  .value(QStringLiteral("text/uri-list"))
                  .toString(),
              QString::fromLatin1(QUrl::fromLocalFile(browser->files().at(0).path).toEncoded()) +
                  QStringLiteral("\r\n"));
    // Dragging the name cell starts a drag to the platform.
    EXPECT_TRUE(dragsOut(&window, name));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(LibraryScreensTest, TheTableTitlesItsDateAndHoldsALongKindWhole)
{
    // Fetched a minute ago with the date it was last changed years before:
    // the table says when it arrived, under a title that does not claim
    // the modification date.
    FileRecord fetched = file(QStringLiteral("Flathub.flatpakref"), FileKind::Document, 900);
    fetched.modified = QDateTime(QDate(2022, 4, 10), QTime(9, 0), Qt::UTC);
    fetched.added = QDateTime::currentDateTimeUtc().addSecs(-60);
    app->store().fileRows().upsert({fetched}, folder, 1);
    QQuickItem* root = showDocuments(QStringLiteral("list"), 1);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();

    const QStringList titles = {"Name", "Kind", "Size", "Date", "From"};
    for (int column = 0; column < titles.size(); ++column) {
        auto* title = findItem(root, QStringLiteral("columnTitle:%1").arg(column));
        ASSERT_NE(title, nullptr) << column;
        EXPECT_EQ(title->property("text").toString(), titles[column]);
    }
    // Cells are named cellText:row:column, so this is the first row's Kind.
    auto* kind = findItem(root, QStringLiteral("cellText:0:1"));
    ASSERT_NE(kind, nullptr);
    // The kind is the extension in capitals, shown whole rather than truncated.
    EXPECT_EQ(kind->property("text").toString(), QStringLiteral("FLATPAKREF"));
    EXPECT_FALSE(kind->property("truncated").toBool());
    auto* date = findItem(root, QStringLiteral("cellText:0:3"));
    ASSERT_NE(date, nullptr);
    // The Date column shows the relative form of `added`, not of `modified`.
    EXPECT_EQ(date->property("text").toString(), Theme::relativeDate(fetched.added));
    EXPECT_TRUE(date->property("text").toString().startsWith(QStringLiteral("Today")));
    EXPECT_FALSE(date->property("truncated").toBool());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(LibraryScreensTest, AGridTileDragsOutAndADoubleClickOpensIt)
{
    app->store().fileRows().upsert({file(QStringLiteral("a.pdf"), FileKind::Document, 100),
                                    file(QStringLiteral("b.pdf"), FileKind::Document, 200)},
                                   folder, 1);
    QQuickItem* root = showDocuments(QStringLiteral("grid"), 2);
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    auto* tile = findItem(root, QStringLiteral("tile:1"));
    ASSERT_NE(tile, nullptr);
    // The centre of the second tile, used for the click, the double click and the drag.
    const QPoint centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
    EXPECT_EQ(browser->selection(), QSet<int64_t>{browser->files().at(1).id});
    // The double click lands on the tile already selected and opens only that tile.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, centre);
    ASSERT_EQ(actions.opened.size(), 1);
    EXPECT_EQ(ids(actions.opened.first()), ids(browser->files().mid(1, 1)));
    EXPECT_TRUE(dragsOut(&window, tile));
    // A click beside the tiles clears the selection.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(880, 560));
    EXPECT_TRUE(browser->selection().isEmpty());
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(LibraryScreensTest, GridAndTableMoveWithTheKeysAndDeleteAsksFirst)
{
    QList<FileRecord> records;
    for (int i = 0; i < 12; ++i)
        records.append(file(QStringLiteral("memo %1.txt").arg(i, 2, 10, QLatin1Char('0')), FileKind::Document, 500 + i));
    app->store().fileRows().upsert(records, folder, 1);

    for (const char* mode : {"grid", "list"}) {
        SCOPED_TRACE(mode);
        QQuickItem* root = showDocuments(QString::fromLatin1(mode), 12);
        ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
        const bool grid = QLatin1String(mode) == QLatin1String("grid");
        // A grid row holds `across` files; a table has no left or right.
        const int across = grid ? findItem(root, QStringLiteral("libraryGrid"))->property("columns").toInt() : 1;
        // A grid must have more than one column for Right and Down to differ. For the table the
        // bound is 0, so across = 1 passes.
        ASSERT_GT(across, 1 - int(!grid));
        // Ids of the rows from `from` to `to`, both included, in the browser's current order.
        const auto rows = [&](int from, int to) {
            QSet<int64_t> chosen;
            for (int row = from; row <= to; ++row)
                chosen.insert(browser->files().at(row).id);
            return chosen;
        };

        QQuickItem* first = grid ? findItem(root, QStringLiteral("tile:0")) : findItem(root, QStringLiteral("nameCell:0"));
        ASSERT_NE(first, nullptr);
        // Clicks 10 pixels in from the first item's left edge, halfway down, selecting row 0.
        QTest::mouseClick(&window, Qt::LeftButton, {}, first->mapToScene(QPointF(10, first->height() / 2)).toPoint());
        ASSERT_EQ(browser->selection(), rows(0, 0));
        QTest::keyClick(&window, grid ? Qt::Key_Right : Qt::Key_Down);
        EXPECT_EQ(browser->selection(), rows(1, 1));
        QTest::keyClick(&window, Qt::Key_Down);
        // Down moves a whole grid row, or one table row: from row 1 to 1 + across.
        EXPECT_EQ(browser->selection(), rows(1 + across, 1 + across));
        QTest::keyClick(&window, Qt::Key_Up, Qt::ShiftModifier);
        // Shift+Up goes back to row 1 from the anchor at 1 + across, selecting the rows between.
        EXPECT_EQ(browser->selection(), rows(1, 1 + across));
        QTest::keyClick(&window, Qt::Key_End);
        // End goes to the last of the 12 rows; Shift+Home then spans rows 0 to 11.
        EXPECT_EQ(browser->selection(), rows(11, 11));
        QTest::keyClick(&window, Qt::Key_Home, Qt::ShiftModifier);
        EXPECT_EQ(browser->selection(), rows(0, 11));

        // Delete asks; Cancel leaves everything, and the keys still reach the files.
        QTest::keyClick(&window, Qt::Key_Delete);
        loader.settle();
        EXPECT_TRUE(browser->confirmTrash());
        auto* dialog = root->findChild<QObject*>(QStringLiteral("trashConfirmation"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->property("visible").toBool());
        // The title counts the 12 selected files.
        EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Move 12 items to the Trash?"));
        QTest::keyClick(&window, Qt::Key_Escape);
        loader.settle();
        EXPECT_FALSE(browser->confirmTrash());
        EXPECT_FALSE(dialog->property("visible").toBool());
        EXPECT_EQ(browser->selection(), rows(0, 11));
        QTest::keyClick(&window, Qt::Key_Home);
        // Home still moves the selection after the dialog closes, so the files kept the keys.
        EXPECT_EQ(browser->selection(), rows(0, 0));
        EXPECT_NO_QML_WARNINGS(loader);
    }
}
TEST_F(LibraryScreensTest, TheFilesShowTheFocusRingWhenTheKeyboardReachesThem)
{
    QList<FileRecord> records;
    for (int i = 0; i < 4; ++i)
        records.append(file(QStringLiteral("memo %1.txt").arg(i), FileKind::Document, 500 + i));
    app->store().fileRows().upsert(records, folder, 1);

    for (const char* mode : {"grid", "list"}) {
        SCOPED_TRACE(mode);
        QQuickItem* root = showDocuments(QString::fromLatin1(mode), 4);
        ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
        const bool grid = QLatin1String(mode) == QLatin1String("grid");
        QQuickItem* files = findItem(root, grid ? QStringLiteral("libraryGrid") : QStringLiteral("libraryTableView"));
        ASSERT_NE(files, nullptr);
        QQuickItem* ring = nullptr;
        // The ring is a direct child of the grid or table, found by its objectName.
        for (QQuickItem* child : files->childItems())
            if (child->objectName() == QLatin1String("focusRing"))
                ring = child;
        ASSERT_NE(ring, nullptr) << "the files draw no focus ring";
        EXPECT_TRUE(files->activeFocusOnTab()) << "Tab never reaches the files";

        // Reached from the keyboard, the files show the ring around them.
        files->forceActiveFocus(Qt::TabFocusReason);
        loader.settle();
        ASSERT_TRUE(files->hasActiveFocus());
        EXPECT_TRUE(ring->isVisible());

        // A click gives them the keys without a ring, and the keys still work.
        QQuickItem* first = grid ? findItem(root, QStringLiteral("tile:0")) : findItem(root, QStringLiteral("nameCell:0"));
        ASSERT_NE(first, nullptr);
        QTest::mouseClick(&window, Qt::LeftButton, {}, first->mapToScene(QPointF(10, first->height() / 2)).toPoint());
        loader.settle();
        EXPECT_TRUE(files->hasActiveFocus());
        EXPECT_FALSE(ring->isVisible());
        // Right in the grid, or Down in the table, moves to row 1.
        QTest::keyClick(&window, grid ? Qt::Key_Right : Qt::Key_Down);
        EXPECT_TRUE(browser->isSelected(1));
        EXPECT_NO_QML_WARNINGS(loader);
    }
}
} // namespace
