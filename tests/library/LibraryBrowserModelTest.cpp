// The library browser model over a real library file: each destination and
// sort order, the summary, selection clicks, keys, reloads after index
// changes, overlapping loads, and Move to Trash through the root model.
#include "library/LibraryBrowserModel.h"
#include "library/LibraryModel.h"
#include "library/LibraryTableModel.h"
#include "app/AppModel.h"
#include "app/SidebarItem.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "support/QuietPreferences.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"
#include "support/TestKeys.h"
#include "support/TestRecords.h"
#include "support/Waiting.h"
#include "views/FileActions.h"
#include "views/FileItem.h"
#include "views/Theme.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {
const QDateTime kNow = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Builds a record through recordAt and, when daysAgo is zero or more, sets its modification date
// that many days before the fixed kNow, so date orders come out the same on every run; a negative
// daysAgo leaves the modified date as recordAt set it, as the "undated" file in the sort test
// does.
FileRecord record(const QString& path, FileKind kind, int64_t size, int daysAgo)
{
    FileRecord r = recordAt(path, kind, size);
    if (daysAgo >= 0)
        r.modified = kNow.addDays(-daysAgo);
    return r;
}

// Gives the names in list order, so a test can compare an order as a plain string list.
QStringList names(const QList<FileRecord>& files)
{
    QStringList list;
    for (const FileRecord& file : files)
        list.append(file.name);
    return list;
}

// Records what the browser asks of the root model's file actions.
class RecordingActions : public FileActions {
public:
    // Keeps both the file asked for and the list handed along, so the Space test can check which
    // selected file opens and that the preview can page through every loaded file.
    void preview(const FileRecord& file, const QList<FileRecord>& list) override
    {
        previewed = file;
        pagedThrough = list;
    }
    void revealInFinder(const QList<FileRecord>&) override {}
    void copyFiles(const QList<FileRecord>&) override {}
    void copyPaths(const QList<FileRecord>&) override {}
    void copyText(const FileRecord&) override {}
    // Reports as moved every file it is handed, so trashSelection's result in the Space and Delete
    // test is simply the size of the selection passed in.
    int moveToTrash(const QList<FileRecord>& files) override
    {
        trashed = files;
        return int(files.size());
    }
    void pinFolder(const QString&) override {}

    // Empty until preview is first called.
    std::optional<FileRecord> previewed;
    QList<FileRecord> pagedThrough;
    QList<FileRecord> trashed;
};

// The spy is made before load() so that a loadFinished emitted during load or in the wait is still
// caught.
void loadAndWait(LibraryBrowserModel& model, IndexStore& source)
{
    QSignalSpy finished(&model, &LibraryBrowserModel::loadFinished);
    model.load(source);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
}

class LibraryBrowserModelTest : public ::testing::Test {
protected:
    // The store's library file lies inside dir, which is already built here because it is declared
    // before store.
    LibraryBrowserModelTest() : store(dir.file(QStringLiteral("Ondrel/Library.sqlite"))) {}

    // Builds a browser over the fixture store for the sidebar item's filter, starting in the sort
    // that initialSort picks for that filter; each test then loads it itself with loadAndWait,
    // setSort or a revision.
    std::unique_ptr<LibraryBrowserModel> browser(const SidebarItem& item)
    {
        return std::make_unique<LibraryBrowserModel>(item.filter(),
                                                     LibraryBrowserModel::initialSort(item.filter()), &store);
    }

    // Waits until the load started last has ended.
    static void waitForLatest(LibraryBrowserModel& model)
    {
        // Read before connecting, so a loadFinished from an older generation, still in flight,
        // leaves done false.
        const uint64_t latest = model.loadGeneration();
        // A shared flag: the connection may still fire after a failed wait has returned.
        auto done = std::make_shared<bool>(false);
        const QMetaObject::Connection connection = QObject::connect(
            &model, &LibraryBrowserModel::loadFinished, &model,
            [done, latest](quint64 generation, bool) { *done = *done || generation == latest; });
        const bool ended = waitUntil([&] { return *done; });
        // Disconnected before the assertion, so a failed wait still drops the connection before
        // leaving.
        QObject::disconnect(connection);
        ASSERT_TRUE(ended);
    }

    // Upserts under the root /r, which every path built with record in these fixture tests starts
    // with.
    void add(const QList<FileRecord>& records) { store.fileRows().upsert(records, QStringLiteral("/r"), 1); }

    // Declared before store: members are built in declaration order, and store's constructor takes
    // a path inside dir.
    TempDir dir;
    IndexStore store;
};

TEST_F(LibraryBrowserModelTest, EachDestinationStartsInItsOwnOrder)
{
    // Large files open by Size, apps by Name, and images, recents and screenshots by Recent.
    EXPECT_EQ(LibraryBrowserModel::initialSort(SidebarItem::largeFiles().filter()), FileSort::Size);
    EXPECT_EQ(LibraryBrowserModel::initialSort(SidebarItem::ofKind(FileKind::App).filter()), FileSort::Name);
    EXPECT_EQ(LibraryBrowserModel::initialSort(SidebarItem::ofKind(FileKind::Image).filter()),
              FileSort::Recent);
    EXPECT_EQ(LibraryBrowserModel::initialSort(SidebarItem::recents().filter()), FileSort::Recent);
    EXPECT_EQ(LibraryBrowserModel::initialSort(SidebarItem::screenshots().filter()), FileSort::Recent);
}

TEST_F(LibraryBrowserModelTest, ListsADestinationInEverySortOrder)
{
    // Five records, one of them an App; the recents list below never shows the 999-byte
    // tool.desktop and does not count it.
    add({record(QStringLiteral("/r/b.png"), FileKind::Image, 300, 1),
         record(QStringLiteral("/r/A.pdf"), FileKind::Document, 100, 5),
         record(QStringLiteral("/r/c.zip"), FileKind::Archive, 200, 3),
         record(QStringLiteral("/r/undated"), FileKind::Other, 50, -1),
         record(QStringLiteral("/r/tool.desktop"), FileKind::App, 999, 0)});
    auto model = browser(SidebarItem::recents());
    struct Case {
        FileSort sort;
        QStringList order;
    };
    // Recent goes from newest to oldest, 1, 3 and 5 days ago, with the undated file last; Size
    // goes 300, 200, 100 and 50 bytes.
    const QList<Case> cases = {
        {FileSort::Recent, {"b.png", "c.zip", "A.pdf", "undated"}},
        {FileSort::Name, {"A.pdf", "b.png", "c.zip", "undated"}},
        {FileSort::Size, {"b.png", "c.zip", "A.pdf", "undated"}},
        {FileSort::Kind, {"c.zip", "A.pdf", "b.png", "undated"}},
    };
    // Each case changes only the order and reloads, so the count, bytes and summary are the same
    // every time.
    for (const Case& c : cases) {
        model->setSort(c.sort);
        loadAndWait(*model, store);
        EXPECT_EQ(names(model->files()), c.order) << FileSorts::toString(c.sort).toStdString();
        EXPECT_EQ(model->rowCount(), 4);
        EXPECT_EQ(model->total(), 4);
        // 300 + 100 + 200 + 50 = 650; the app's 999 bytes count nowhere.
        EXPECT_EQ(model->bytes(), 650);
        EXPECT_EQ(model->summary(), QStringLiteral("4 items \u00b7 650 bytes"));
    }
    // After the last case, Kind, row 3 is the undated file of kind Other, whose kind text is
    // "File", and row 0 is c.zip, shown by its extension.
    EXPECT_EQ(model->data(model->index(3), LibraryBrowserModel::KindTextRole).toString(),
              QStringLiteral("File"));
    EXPECT_EQ(model->data(model->index(0), LibraryBrowserModel::KindTextRole).toString(),
              QStringLiteral("ZIP"));
}

TEST_F(LibraryBrowserModelTest, TheDateEachRowShowsIsTheOneTheRecentOrderGoesBy)
{
    // Files copied, restored or unpacked keep an old modification date but
    // arrive now; the list shows the date it is ordered by.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* name;
        std::optional<QDateTime> modified;
        std::optional<QDateTime> added;
    };
    // Listed in the expected Recent order by the later of the two dates: 60 seconds, 3 days, 9
    // days, 20 days and 800 days ago.
    const QList<Case> cases = {
        {"unpacked-photo.jpg", now.addYears(-6), now.addSecs(-60)},
        {"edited.txt", now.addDays(-3), now.addDays(-40)},
        {"restored.pdf", now.addDays(-400), now.addDays(-9)},
        {"only-added.zip", std::nullopt, now.addDays(-20)},
        {"old.doc", now.addDays(-800), now.addDays(-800)},
    };
    QList<FileRecord> records;
    for (const Case& c : cases) {
        // Each record starts as a 10-byte document; its modified and added dates are then set from
        // the table, modified left empty for only-added.zip.
        FileRecord r = recordAt(QStringLiteral("/r/") + QString::fromUtf8(c.name), FileKind::Document, 10);
        r.modified = c.modified;
        r.added = c.added;
        records.append(r);
    }
    add(records);
    auto model = browser(SidebarItem::recents());
    loadAndWait(*model, store);
    ASSERT_EQ(model->rowCount(), int(cases.size()));
    // In the order of the table above, each row showing its later date.
    for (int row = 0; row < model->rowCount(); ++row) {
        const Case& c = cases[row];
        EXPECT_EQ(model->files()[row].name, QString::fromUtf8(c.name));
        // For unpacked-photo.jpg the six-year-old modification loses to the addition a minute ago;
        // for only-added.zip the added date stands alone.
        const QDateTime later = c.modified ? std::max(*c.modified, *c.added) : *c.added;
        EXPECT_EQ(model->data(model->index(row), LibraryBrowserModel::DateTextRole).toString(),
                  Theme::relativeDate(later))
            << c.name;
    }
}

// The empty screen says what is true of its destination.
TEST(LibraryBrowserEmptyTextTest, EachDestinationSaysWhatItLacks)
{
    // Only the folder's message leaves the folder unnamed; large files give their threshold, the
    // kind entries name the kind.
    const QList<std::pair<SidebarItem, QString>> cases{
        {SidebarItem::screenshots(), QStringLiteral("No screenshots in your folders.")},
        {SidebarItem::largeFiles(), QStringLiteral("No files of 100 MB or more.")},
        {SidebarItem::ofKind(FileKind::Document), QStringLiteral("No documents in your folders.")},
        {SidebarItem::ofKind(FileKind::Image), QStringLiteral("No images in your folders.")},
        {SidebarItem::recents(), QStringLiteral("No files in your folders.")},
        {SidebarItem::folder(QStringLiteral("/home/me/Projects")), QStringLiteral("No files in this folder.")},
    };
    for (const auto& [item, message] : cases) {
        SCOPED_TRACE(item.title().toStdString());
        EXPECT_EQ(LibraryBrowserModel::emptyMessage(item.filter(), item.title()), message);
    }
    // With no filter and an empty title, the message is the same one recents show.
    EXPECT_EQ(LibraryBrowserModel::emptyMessage(std::nullopt, QString()), QStringLiteral("No files in your folders."));
}

TEST(LibraryTableModelTest, TheColumnsAreTitledForWhatTheirCellsShow)
{
    // The date cell shows the later of modification and addition, the date
    // the Sort menu's "Date" orders by: the column is titled so.
    const QList<std::tuple<int, const char*, const char*>> columns = {
        {LibraryTableModel::NameColumn, "Name", "name"}, {LibraryTableModel::KindColumn, "Kind", "kind"},
        {LibraryTableModel::SizeColumn, "Size", "size"}, {LibraryTableModel::DateColumn, "Date", "recent"},
        {LibraryTableModel::FromColumn, "From", ""},
    };
    for (const auto& [column, title, sort] : columns) {
        EXPECT_EQ(LibraryTableModel::title(column), QString::fromLatin1(title)) << column;
        EXPECT_EQ(LibraryTableModel::sortFor(column), QString::fromLatin1(sort)) << column;
        // Only the Date column has help text, the one spelled out just below.
        EXPECT_EQ(LibraryTableModel::help(column).isEmpty(), column != LibraryTableModel::DateColumn) << column;
    }
    EXPECT_EQ(LibraryTableModel::help(LibraryTableModel::DateColumn),
              QStringLiteral("When the file was last modified or added, whichever is later"));
}

TEST(LibraryTableModelTest, TheKindColumnSaysAnExtensionWholeOrTheKind)
{
    // pdf, appimage, flatpakref and crdownload are shown whole and uppercased; flatpakrepo and
    // numbers-backup fall back to the kind, as an empty extension does ("File" for Other, "Image"
    // for Image).
    const QList<std::tuple<const char*, FileKind, const char*>> cases = {
        {"pdf", FileKind::Document, "PDF"},
        {"", FileKind::Other, "File"},
        {"", FileKind::Image, "Image"},
        {"appimage", FileKind::App, "APPIMAGE"},
        {"flatpakref", FileKind::Other, "FLATPAKREF"},
        {"crdownload", FileKind::Other, "CRDOWNLOAD"},
        {"flatpakrepo", FileKind::Other, "File"},
        {"numbers-backup", FileKind::Document, "Document"},
    };
    for (const auto& [ext, kind, text] : cases) {
        FileRecord file = recordAt(QStringLiteral("/r/x"), kind, 1);
        file.ext = QString::fromLatin1(ext);
        EXPECT_EQ(LibraryBrowserModel::kindText(file), QString::fromLatin1(text)) << ext;
    }
}

TEST_F(LibraryBrowserModelTest, AppsShowTheirEntriesNamesAndIconsAndNotWhatTheDesktopHides)
{
    // The colon-separated desktop list includes GNOME, so OnlyShowIn and NotShowIn in the entries
    // below are judged against it.
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    // A German locale makes Name[de] apply, while Name[de_AT] does not match de_DE and Firefox
    // keeps its plain name.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Entry {
        const char* file;
        const char* text;
        const char* shownAs; // nullptr: left out
        const char* icon;
    };
    // Calculator takes Name[de] and not the Zebra name from its action group; viewer turns \s into
    // a space, skips its comment line and keeps an absolute icon path; NoDisplay, Hidden,
    // OnlyShowIn without GNOME and NotShowIn with GNOME drop four entries; a missing Icon gives an
    // empty icon name and a missing Name the file name.
    const QList<Entry> entries = {
        {"org.gnome.Calculator.desktop",
         "[Desktop Entry]\nName=Calculator\nName[de]=Rechner\nIcon=org.gnome.Calculator\nType=Application\n"
         "[Desktop Action new]\nName=Zebra\n",
         "Rechner", "org.gnome.Calculator"},
        {"zz-firefox.desktop", "[Desktop Entry]\nType=Application\nName=Firefox\nName[de_AT]=Feuerfuchs\nIcon=firefox\n",
         "Firefox", "firefox"},
        {"viewer.desktop", "# A comment\n[Desktop Entry]\nName=Bildbetrachter\\sPlus\nIcon=/opt/viewer/icon.png\n",
         "Bildbetrachter Plus", "/opt/viewer/icon.png"},
        {"gcr-prompter.desktop", "[Desktop Entry]\nName=Access Prompt\nNoDisplay=true\n", nullptr, nullptr},
        {"python3.11.desktop", "[Desktop Entry]\nName=Python (v3.11)\nHidden=true\n", nullptr, nullptr},
        {"kde-only.desktop", "[Desktop Entry]\nName=KDE Thing\nOnlyShowIn=KDE;LXQt;\n", nullptr, nullptr},
        {"not-gnome.desktop", "[Desktop Entry]\nName=Not Here\nNotShowIn=GNOME;\n", nullptr, nullptr},
        {"gnome-only.desktop", "[Desktop Entry]\nName=Arbeitsflächen\nOnlyShowIn=GNOME;\n", "Arbeitsflächen", ""},
        {"nameless.desktop", "[Desktop Entry]\nType=Application\n", "nameless.desktop", ""},
    };
    QList<FileRecord> records;
    for (const Entry& e : entries) {
        // Each entry is written as a real file, since the names and icons shown are read from its
        // text.
        const QString path = dir.write(QStringLiteral("apps/") + QString::fromUtf8(e.file), QByteArray(e.text));
        FileRecord r = recordAt(path, FileKind::App, 100);
        r.ext = QStringLiteral("desktop");
        records.append(r);
    }
    // Indexed under the apps folder itself rather than /r.
    store.fileRows().upsert(records, dir.file(QStringLiteral("apps")), 1);
    auto model = browser(SidebarItem::ofKind(FileKind::App));
    // Apps open sorted by name, and by the name shown: Rechner comes last although its file name
    // starts with org.
    ASSERT_EQ(model->sort(), FileSort::Name);
    loadAndWait(*model, store);
    // The locale is set back once the load has ended; the German name still shows below, so names
    // were already read during the load.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // In the order of the names shown; the hidden ones out of the figures too.
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        shown.append(model->data(model->index(row), Qt::DisplayRole).toString());
        // The FileItem behind each row carries the same name as the display text.
        const auto item = model->data(model->index(row), LibraryBrowserModel::FileRole).value<FileItem>();
        EXPECT_EQ(item.name(), shown.last());
        for (const Entry& e : entries) {
            if (e.shownAs && shown.last() == QString::fromUtf8(e.shownAs)) {
                EXPECT_EQ(item.iconName(), QString::fromUtf8(e.icon)) << e.file;
            }
        }
    }
    EXPECT_EQ(shown, QStringList({"Arbeitsflächen", "Bildbetrachter Plus", "Firefox", "nameless.desktop", "Rechner"}));
    // 5 shown entries of 100 bytes give 500; the four hidden ones count in neither figure.
    EXPECT_EQ(model->total(), 5);
    EXPECT_EQ(model->bytes(), 500);

    // The sidebar and Home count what the screen lists, no more.
    LibraryModel library(store);
    // Two loads of the library model in a row, each required to agree with the browser's count and
    // bytes.
    for (int pass = 0; pass < 2; ++pass) {
        QSignalSpy finished(&library, &LibraryModel::loadFinished);
        library.load();
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        ASSERT_TRUE(library.kindStat(FileKind::App)) << pass;
        EXPECT_EQ(library.kindStat(FileKind::App)->count, model->total()) << pass;
        EXPECT_EQ(library.kindStat(FileKind::App)->bytes, model->bytes()) << pass;
        // The library total also leaves out the four hidden entries.
        EXPECT_EQ(library.totalCount(), 5) << pass;
    }
}

TEST_F(LibraryBrowserModelTest, SummarySaysHowManyAreShownWhenMoreMatch)
{
    QList<FileRecord> many;
    // 3001 files of 1000 bytes each, with dates spread over 400 days.
    for (int i = 0; i < 3001; ++i)
        many.append(record(QStringLiteral("/r/big/f%1.bin").arg(i), FileKind::Other, 1000, i % 400));
    add(many);
    auto model = browser(SidebarItem::folder(QStringLiteral("/r/big")));
    // Before any load has ended, the model counts as loading and says so in its summary.
    EXPECT_EQ(model->summary(), QStringLiteral("Loading\u2026"));
    EXPECT_TRUE(model->loading());
    loadAndWait(*model, store);
    EXPECT_FALSE(model->loading());
    // The list holds at most 3000 files while total and bytes count all 3001: 3001 × 1000 =
    // 3,001,000 bytes, summarised as "3 MB".
    EXPECT_EQ(model->files().size(), 3000);
    EXPECT_EQ(model->total(), 3001);
    EXPECT_EQ(model->bytes(), 3'001'000);
    EXPECT_EQ(model->summary(), QStringLiteral("3,001 items \u00b7 3 MB \u00b7 showing 3,000"));
}

TEST_F(LibraryBrowserModelTest, AnEmptyDestinationAndOneWithoutAListBehaveApart)
{
    // Nothing in the store is a screenshot, yet the load still ends, loading turns false and the
    // summary reads zero.
    auto empty = browser(SidebarItem::screenshots());
    loadAndWait(*empty, store);
    EXPECT_FALSE(empty->loading());
    EXPECT_EQ(empty->summary(), QStringLiteral("0 items \u00b7 0 bytes"));

    add({record(QStringLiteral("/r/one.txt"), FileKind::Document, 4000, 1)});
    auto one = browser(SidebarItem::ofKind(FileKind::Document));
    loadAndWait(*one, store);
    // One item takes the singular, and 4000 bytes reads as "4 KB".
    EXPECT_EQ(one->summary(), QStringLiteral("1 item \u00b7 4 KB"));

    // Home's filter gives this model no list: load leaves the generation at 0, the model loading
    // and no rows, unlike the empty screenshots list above.
    LibraryBrowserModel home(SidebarItem::home().filter(), FileSort::Recent, &store);
    home.load(store);
    EXPECT_EQ(home.loadGeneration(), 0u);
    EXPECT_TRUE(home.loading());
    EXPECT_EQ(home.rowCount(), 0);
}

TEST_F(LibraryBrowserModelTest, ClicksFollowTheAnchorRule)
{
    QList<FileRecord> files;
    // File i is i days old, so in Recent order f0.txt to f5.txt sit at rows 0 to 5 and row equals
    // the number in the name.
    for (int i = 0; i < 6; ++i)
        files.append(record(QStringLiteral("/r/f%1.txt").arg(i), FileKind::Document, 10, i));
    add(files);
    auto model = browser(SidebarItem::recents());
    loadAndWait(*model, store);
    const auto id = [&](int row) { return model->files().at(row).id; };
    const int command = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;

    // A plain click selects one file and makes it the anchor for later Shift-clicks.
    model->click(1, 0);
    model->click(3, 0);
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(3)})); // a plain click selects that file alone
    model->click(1, command);
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(1), id(3)}));
    model->click(3, command | shift); // Command wins over Shift
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(1)}));
    // With the anchor at 1, a Shift-click on 4 selects rows 1 to 4.
    model->click(4, shift);
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(1), id(2), id(3), id(4)}));
    model->click(2, 0);
    model->click(0, shift); // the range runs either way
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(0), id(1), id(2)}));
    model->click(0, shift); // the anchor stays the clicked file, so a range shrinks about it
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(0), id(1), id(2)}));
    // The anchor is still row 2, so rows 2 to 4 replace the range 0 to 2.
    model->click(4, shift);
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(2), id(3), id(4)}));
    model->click(3, shift);
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(2), id(3)}));
    EXPECT_EQ(model->anchor(), id(2));
    // A plain click moves the anchor to 5, and a Shift-click on the anchor itself selects that
    // file alone.
    model->click(5, 0);
    model->click(5, shift);
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(5)}));
    model->clearSelection();
    model->click(2, shift); // nothing to anchor on
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(2)}));
    // An id that is in no loaded row.
    model->setSelection({987654});
    model->click(4, shift); // an anchor that is not loaded
    EXPECT_EQ(model->selection(), QSet<int64_t>({id(4)}));

    // selectedFiles come back in list order, whatever order the ids were given in.
    model->setSelection({id(4), id(0), id(2)});
    EXPECT_EQ(names(model->selectedFiles()), QStringList({"f0.txt", "f2.txt", "f4.txt"}));
    EXPECT_TRUE(model->data(model->index(2), LibraryBrowserModel::SelectedRole).toBool());
    EXPECT_FALSE(model->data(model->index(1), LibraryBrowserModel::SelectedRole).toBool());
}

TEST(LibraryBrowserKeysTest, EachKeyMovesTheCurrentFileAsInAFileManager)
{
    // Ten files: a grid of four columns has rows 0-3, 4-7 and 8-9; a table (0) is one column.
    struct Case {
        int key;
        int current;
        int columns;
        int target;
    };
    // Right wraps from the end of a grid row to the next (3 to 4) and stops at 9; Down from 5 or 7
    // lands on 9, the last file, since 11 lies past it; Up from 2 stays; with no current file (-1)
    // Down and Up go to 0 and End to 9; a current of 12 gives 0 on Right; in a table Left and
    // Right give -1, and with one column Down and Right both go to the next file; Space moves
    // nowhere.
    const Case cases[] = {
        {Qt::Key_Right, 0, 4, 1},  {Qt::Key_Right, 3, 4, 4}, {Qt::Key_Right, 9, 4, 9},
        {Qt::Key_Left, 4, 4, 3},   {Qt::Key_Left, 0, 4, 0},  {Qt::Key_Down, 1, 4, 5},
        {Qt::Key_Down, 5, 4, 9},   {Qt::Key_Down, 4, 4, 8},  {Qt::Key_Down, 9, 4, 9},
        {Qt::Key_Down, 7, 4, 9},   {Qt::Key_Up, 9, 4, 5},    {Qt::Key_Up, 2, 4, 2},
        {Qt::Key_Home, 6, 4, 0},   {Qt::Key_End, 2, 4, 9},   {Qt::Key_Down, -1, 4, 0},
        {Qt::Key_Up, -1, 4, 0},    {Qt::Key_End, -1, 4, 9},  {Qt::Key_Right, 12, 4, 0},
        {Qt::Key_Down, 3, 0, 4},   {Qt::Key_Up, 3, 0, 2},    {Qt::Key_Up, 0, 0, 0},
        {Qt::Key_Down, 9, 0, 9},   {Qt::Key_Home, 5, 0, 0},  {Qt::Key_End, 5, 0, 9},
        {Qt::Key_Left, 3, 0, -1},  {Qt::Key_Right, 3, 0, -1}, {Qt::Key_Space, 3, 4, -1},
        {Qt::Key_Down, 2, 1, 3},   {Qt::Key_Right, 2, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryBrowserModel::keyTarget(c.key, c.current, 10, c.columns), c.target)
            << "key " << c.key << " from " << c.current << " in " << c.columns << " columns";
    // With no files at all, no key has a target.
    EXPECT_EQ(LibraryBrowserModel::keyTarget(Qt::Key_Down, -1, 0, 4), -1);
}

TEST_F(LibraryBrowserModelTest, MoveKeysSelectAndShiftExtendsFromTheAnchor)
{
    QList<FileRecord> files;
    for (int i = 0; i < 10; ++i)
        files.append(record(QStringLiteral("/r/k%1.txt").arg(i), FileKind::Document, 10, i));
    add(files);
    auto model = browser(SidebarItem::recents());
    loadAndWait(*model, store);
    // Turns row numbers into the ids loaded at those rows.
    const auto rows = [&](std::initializer_list<int> list) {
        QSet<int64_t> chosen;
        for (int row : list)
            chosen.insert(model->files().at(row).id);
        return chosen;
    };
    const int shift = Qt::ShiftModifier;

    // Space is no move key: it reports false and selects nothing.
    EXPECT_FALSE(model->moveKeyPressed(Qt::Key_Space, 0, 4));
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_TRUE(model->moveKeyPressed(Qt::Key_Right, 0, 4)); // nothing current: the first file
    EXPECT_EQ(model->selection(), rows({0}));
    // The click makes row 5 current, so Down in four columns lands on row 9, selected alone.
    model->click(5, 0);
    EXPECT_TRUE(model->moveKeyPressed(Qt::Key_Down, 0, 4));
    EXPECT_EQ(model->selection(), rows({9}));
    EXPECT_EQ(model->currentRow(), 9);
    // Two Shift-Lefts from 9, the anchor, select rows 7 to 9.
    model->moveKeyPressed(Qt::Key_Left, shift, 4);
    model->moveKeyPressed(Qt::Key_Left, shift, 4);
    EXPECT_EQ(model->selection(), rows({7, 8, 9}));
    model->moveKeyPressed(Qt::Key_Up, shift, 4); // past the anchor: the range turns about it
    EXPECT_EQ(model->selection(), rows({3, 4, 5, 6, 7, 8, 9}));
    // Shift-Home spreads the range from the anchor at 9 down to row 0.
    model->moveKeyPressed(Qt::Key_Home, shift, 4);
    EXPECT_EQ(model->selection(), rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A move without Shift selects one file, here the last.
    model->moveKeyPressed(Qt::Key_End, 0, 4);
    EXPECT_EQ(model->selection(), rows({9}));
    model->click(2, Qt::ControlModifier); // a Control-click moves the current file too
    model->moveKeyPressed(Qt::Key_Right, 0, 4);
    EXPECT_EQ(model->selection(), rows({3}));
    // Clearing the selection also leaves no current file.
    model->clearSelection();
    EXPECT_EQ(model->currentRow(), -1);
    // In a table (0 columns) with nothing current, a Shift-Down selects just the first file.
    model->moveKeyPressed(Qt::Key_Down, shift, 0);
    EXPECT_EQ(model->selection(), rows({0}));
}

TEST_F(LibraryBrowserModelTest, SpaceAndDeleteActOnlyOnASelection)
{
    add({record(QStringLiteral("/r/a.txt"), FileKind::Document, 10, 1),
         record(QStringLiteral("/r/b.txt"), FileKind::Document, 10, 2),
         record(QStringLiteral("/r/c.txt"), FileKind::Document, 10, 3)});
    auto model = browser(SidebarItem::recents());
    loadAndWait(*model, store);
    RecordingActions actions;

    // With nothing selected, Space and Delete do nothing and no trash question is raised.
    EXPECT_FALSE(model->previewSelection(actions));
    EXPECT_FALSE(model->deleteKeyPressed(Qt::Key_Delete, 0));
    EXPECT_FALSE(model->confirmTrash());

    // Rows 2 and 1 are c.txt and b.txt, since a.txt is newest; the preview opens b.txt, the first
    // selected in list order, and can page through all three files.
    model->setSelection({model->files().at(2).id, model->files().at(1).id});
    EXPECT_TRUE(model->previewSelection(actions));
    EXPECT_EQ(actions.previewed->name, QStringLiteral("b.txt"));
    EXPECT_EQ(actions.pagedThrough.size(), 3);

    // Backspace alone is no Trash key; Delete is, as Control-Backspace and Control-Delete are.
    EXPECT_FALSE(model->deleteKeyPressed(Qt::Key_Backspace, 0));
    EXPECT_FALSE(model->deleteKeyPressed(Qt::Key_Space, Qt::ControlModifier));
    EXPECT_FALSE(model->confirmTrash());
    // Each key is tried with the question reset first, so every one is seen to raise it.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Delete, 0}, {Qt::Key_Delete, int(Qt::ControlModifier)},
                                         {Qt::Key_Backspace, int(Qt::ControlModifier | Qt::ShiftModifier)}}) {
        model->setConfirmTrash(false);
        EXPECT_TRUE(model->deleteKeyPressed(key, modifiers)) << key << " " << modifiers;
        EXPECT_TRUE(model->confirmTrash());
    }
    // Two selected files take the plural title and "them"; the next lines check the singular.
    EXPECT_EQ(model->trashTitle(), QStringLiteral("Move 2 items to the Trash?"));
    EXPECT_EQ(model->trashMessage(), QStringLiteral("You can restore them from the Trash."));
    model->setSelection({model->files().at(0).id});
    EXPECT_EQ(model->trashTitle(), QStringLiteral("Move 1 item to the Trash?"));
    EXPECT_EQ(model->trashMessage(), QStringLiteral("You can restore it from the Trash."));

    // The count is what the actions report; afterwards the selection is empty and the question is
    // gone.
    EXPECT_EQ(model->trashSelection(actions), 1);
    EXPECT_EQ(names(actions.trashed), QStringList({"a.txt"}));
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_FALSE(model->confirmTrash());
}

TEST_F(LibraryBrowserModelTest, AReloadDropsWhatLeftTheListFromTheSelection)
{
    QList<FileRecord> files{record(QStringLiteral("/r/p/a.bin"), FileKind::Other, 5, 1)};
    // 3001 files of 100 bytes beside a 5-byte a.bin; the padded numbers make name order match
    // number order, so by name a.bin comes first, then f0000 and f0001.
    for (int i = 0; i < 3001; ++i)
        files.append(
            record(QStringLiteral("/r/p/f%1.bin").arg(i, 4, 10, QLatin1Char('0')), FileKind::Other, 100, 1));
    add(files);
    auto model = browser(SidebarItem::folder(QStringLiteral("/r/p")));
    // The list and the table that follows it, through fills, reloads and selections.
    QAbstractItemModelTester listTester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester tableTester(model->table(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->setSort(FileSort::Name);
    loadAndWait(*model, store);
    const FileRecord small = model->files().at(0);
    const FileRecord deleted = model->files().at(1);
    const FileRecord kept = model->files().at(2);
    ASSERT_EQ(small.size, 5);
    model->setSelection({small.id, deleted.id, kept.id});

    // After f0000 leaves the index, the reload drops its id and keeps the other two.
    store.fileRows().removeFiles({deleted.path});
    loadAndWait(*model, store);
    EXPECT_EQ(model->selection(), QSet<int64_t>({small.id, kept.id}));

    // Largest first, the small file falls beyond the first 3000.
    model->setSort(FileSort::Size);
    loadAndWait(*model, store);
    EXPECT_EQ(model->total(), 3001);
    EXPECT_EQ(model->selection(), QSet<int64_t>({kept.id}));
}

TEST_F(LibraryBrowserModelTest, TheLoadStartedLastWinsWhenSortsChangeQuickly)
{
    QList<FileRecord> files;
    // 2000 files whose sizes (i × 7919 mod 5000) and dates (i mod 300 days) differ, so name, kind
    // and size give different orders.
    for (int i = 0; i < 2000; ++i)
        files.append(
            record(QStringLiteral("/r/q/n%1.bin").arg(i), FileKind::Other, (i * 7919) % 5000, i % 300));
    add(files);
    auto model = browser(SidebarItem::folder(QStringLiteral("/r/q")));
    // Collects the second argument of each loadFinished, which the test expects true for the
    // latest load only.
    QList<bool> published;
    QObject::connect(model.get(), &LibraryBrowserModel::loadFinished, model.get(),
                     [&](quint64, bool latest) { published.append(latest); });
    // Three sort changes in a row each start a load; waitForLatest waits only for the one started
    // last.
    model->setSortName(QStringLiteral("name"));
    model->setSortName(QStringLiteral("kind"));
    model->setSortName(QStringLiteral("size"));
    waitForLatest(*model);
    // All three loads end, but just one of them reports itself as the latest.
    ASSERT_TRUE(waitUntil([&] { return published.size() == 3; }));
    EXPECT_EQ(published.count(true), 1);
    EXPECT_EQ(model->sortName(), QStringLiteral("size"));
    // The list is exactly what the store gives for this folder in Size order, limited to 3000.
    EXPECT_EQ(model->files(), store.fileRows().files(*SidebarItem::folder(QStringLiteral("/r/q")).filter(),
                                                     FileSort::Size, 3000));
}

TEST_F(LibraryBrowserModelTest, ReloadsAtOnceFirstThenAfterAPauseInTheRevisions)
{
    IndexingStatus indexing;
    auto model = browser(SidebarItem::recents());
    // From here, each revision the indexing status reports makes the model reload.
    model->follow(indexing);
    add({record(QStringLiteral("/r/first.txt"), FileKind::Document, 10, 1)});

    // The first revision starts a load at once, so the generation is already 1 on return.
    indexing.setRevision(1);
    EXPECT_EQ(model->loadGeneration(), 1u); // the first load does not wait
    waitForLatest(*model);
    EXPECT_EQ(model->total(), 1);

    add({record(QStringLiteral("/r/second.txt"), FileKind::Document, 10, 1)});
    // Listened for from the start: the load may end in the same wait that sees it begin.
    QSignalSpy finished(model.get(), &LibraryBrowserModel::loadFinished);
    // Revisions 2 and 3 come in a burst: a reload is marked pending and none starts yet.
    indexing.setRevision(2);
    indexing.setRevision(3);
    EXPECT_TRUE(model->reloadPending());
    EXPECT_EQ(model->loadGeneration(), 1u);
    // After the pause one load runs for both revisions, and the generation reaches 2 and no
    // further.
    ASSERT_TRUE(waitUntil([&] { return model->loadGeneration() == 2u; }));
    EXPECT_FALSE(model->reloadPending());
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished.first().first().toULongLong(), 2u);
    EXPECT_EQ(model->total(), 2);
    EXPECT_EQ(model->loadGeneration(), 2u); // a burst reloads once

    // Once it stops following, a new revision leaves nothing pending.
    model->stopFollowing();
    indexing.setRevision(4);
    EXPECT_FALSE(model->reloadPending());
}

TEST_F(LibraryBrowserModelTest, AnUnchangedReloadRedrawsNothing)
{
    add({record(QStringLiteral("/r/same.txt"), FileKind::Document, 10, 1)});
    auto model = browser(SidebarItem::recents());
    loadAndWait(*model, store);
    // A second load of the same one file must emit neither a reset nor a summary change.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy summary(model.get(), &LibraryBrowserModel::summaryChanged);
    loadAndWait(*model, store);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(summary.count(), 0);
}

APIKeyStore& testKeys()
{
    // A function-local static: built once with the test key options, then shared by every test
    // that asks for it.
    static APIKeyStore keys(testKeyOptions(QStringLiteral("browsertests")));
    return keys;
}

TEST(LibraryBrowserTrashTest, MovesTheSelectionToATemporaryTrashEvenWhenOneFileIsGone)
{
    TempDir dir;
    // The Trash is looked for under XDG_DATA_HOME, so moved files land in data/Trash/files inside
    // the temporary directory.
    ScopedEnvironment dataHome("XDG_DATA_HOME", dir.file(QStringLiteral("data")).toUtf8());
    // The app reads its preferences from a file written here, with the library database under db.
    auto defaults = std::make_shared<PreferencesStore>(
        dir.write(QStringLiteral("config/Ondrel.json"),
                  QJsonDocument(quietPreferences(dir.file(QStringLiteral("db/Library.sqlite")))).toJson()));
    AppSettings settings(defaults);
    AppModel app(settings, testKeys());
    AppFileActions& actions = app.fileActions();

    const QString folder = dir.mkdir(QStringLiteral("library"));
    // kept.txt and moved.txt exist on disk; gone.txt exists only as an index record and is never
    // written.
    FileRecord kept = record(dir.write(QStringLiteral("library/kept.txt"), "kept"), FileKind::Document, 4, 1);
    FileRecord moved =
        record(dir.write(QStringLiteral("library/moved.txt"), "moved"), FileKind::Document, 5, 2);
    FileRecord gone = record(dir.file(QStringLiteral("library/gone.txt")), FileKind::Document, 6, 3);
    app.store().fileRows().upsert({kept, moved, gone}, folder, 1);

    // Sorted by name, the rows are gone.txt, kept.txt and moved.txt.
    LibraryBrowserModel model(SidebarItem::folder(folder).filter(), FileSort::Name, &app.store());
    model.follow(app.indexing());
    loadAndWait(model, app.store());
    ASSERT_EQ(model.rowCount(), 3);
    // A plain click on gone.txt, Control-clicks on kept.txt and moved.txt, then a second
    // Control-click on kept.txt takes it out again, leaving 2 selected.
    model.click(model.rowOf(model.files().at(0).id), 0); // gone.txt
    model.click(1, Qt::ControlModifier);                 // kept.txt
    model.click(2, Qt::ControlModifier);                 // moved.txt
    model.click(1, Qt::ControlModifier);
    ASSERT_TRUE(model.deleteKeyPressed(Qt::Key_Delete, 0));
    EXPECT_EQ(model.trashTitle(), QStringLiteral("Move 2 items to the Trash?"));

    // Only moved.txt can go to the Trash, since gone.txt has no file, so 1 is reported; kept.txt
    // is never touched.
    EXPECT_EQ(model.trashSelection(actions), 1);
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("data/Trash/files/moved.txt"))));
    EXPECT_TRUE(QFile::exists(kept.path));
    EXPECT_EQ(app.toast(),
              std::optional<QString>(QStringLiteral("Moved 1 file to the Trash \u00b7 5 bytes comes back when the Trash is emptied")));
    // The revision the move made reloads the list a moment later.
    EXPECT_TRUE(model.reloadPending());
    // After the reload moved.txt has left the list, while gone.txt is still listed beside
    // kept.txt.
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));
    EXPECT_EQ(names(model.files()), QStringList({"gone.txt", "kept.txt"}));
}
} // namespace
