/*
 * Checks the sidebar's destinations. It covers each destination's title, symbol and tint, and the
 * round trip through its ID. It also covers equality and hashing by case and payload. The filters
 * of library destinations are run against a real store. The last checks cover which destinations
 * have a screen of their own and which use the shared library screen.
 */
#include "app/SidebarItem.h"
#include "index/IndexStore.h"
#include "support/TempDir.h"
#include "views/Symbols.h"
#include "views/Theme.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
using Case = SidebarItem::Case;

TEST(SidebarItemTest, TitlesSymbolsAndTints)
{
    // One expected row per destination: the item, then its title, symbol and tint.
    struct Row {
        SidebarItem item;
        const char* title;
        const char* symbol;
        ThemeColor tint;
    };
    const std::vector<Row> rows = {
        {SidebarItem::home(), "Home", "house.fill", ThemeColor::systemAccent()},
        {SidebarItem::search(), "Search", "magnifyingglass", ThemeColor::systemAccent()},
        {SidebarItem::ask(), "Ask Ondrel", "sparkles", Theme::accent()},
        {SidebarItem::recents(), "Recents", "clock.fill", Theme::clay()},
        {SidebarItem::largeFiles(), "Large Files", "externaldrive.fill", Theme::slate()},
        {SidebarItem::screenshots(), "Screenshots", "camera.viewfinder", Theme::cyan()},
        {SidebarItem::sources(), "Downloaded From", "arrow.down.circle.fill", Theme::blue()},
        {SidebarItem::duplicates(), "Duplicates", "square.on.square.fill", Theme::violet()},
        {SidebarItem::cleanup(), "Clean Up", "wand.and.sparkles", Theme::teal()},
        {SidebarItem::meetings(), "Meetings", "waveform", Theme::recording()},
        {SidebarItem::folder(QStringLiteral("/home/me/Projects")), "Projects", "folder.fill", Theme::sky()},
        {SidebarItem::ofKind(FileKind::Image), "Images", "photo.fill", Theme::coral()},
        {SidebarItem::ofKind(FileKind::Video), "Videos", "play.rectangle.fill", Theme::violet()},
        {SidebarItem::ofKind(FileKind::Audio), "Music", "music.note", Theme::pink()},
        {SidebarItem::ofKind(FileKind::Document), "Documents", "doc.text.fill", Theme::blue()},
        {SidebarItem::ofKind(FileKind::Archive), "Archives", "archivebox.fill", Theme::amber()},
        {SidebarItem::ofKind(FileKind::App), "Apps", "app.badge.fill", Theme::teal()},
        {SidebarItem::ofKind(FileKind::Other), "Other", "doc.fill", Theme::gray()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(row.item.title(), QString::fromUtf8(row.title));
        EXPECT_EQ(row.item.symbol(), QString::fromUtf8(row.symbol));
        // Each symbol is also checked to resolve through Symbols.
        EXPECT_TRUE(Symbols::resolves(row.item.symbol()));
        EXPECT_EQ(row.item.tint(), row.tint);
        // fromID(id()) must give back an equal item.
        EXPECT_EQ(SidebarItem::fromID(row.item.id()), row.item);
    }
    // Ask's tint checked against fixed light and dark colours.
    EXPECT_EQ(SidebarItem::ask().tint().light, QColor(0xA3, 0x65, 0x00));
    EXPECT_EQ(SidebarItem::ask().tint().dark, QColor(0xF4, 0xA3, 0x00));
}

TEST(SidebarItemTest, FolderTitles)
{
    EXPECT_EQ(SidebarItem::folderTitle(QStringLiteral("/nowhere/at/all")), QStringLiteral("all"));
    EXPECT_EQ(SidebarItem::folderTitle(QStringLiteral("/a/b/")), QStringLiteral("b"));
    // The root keeps "/" as its title, while a trailing slash is skipped, so "/a/b/" gives "b".
    EXPECT_EQ(SidebarItem::folderTitle(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(SidebarItemTest, EqualityAndHashingByCaseAndPayload)
{
    // Eight inserts but five distinct items: /a, /a/, App, Image and home.
    QSet<SidebarItem> set{SidebarItem::folder(QStringLiteral("/a")), SidebarItem::folder(QStringLiteral("/a")),
                          SidebarItem::folder(QStringLiteral("/a/")), SidebarItem::ofKind(FileKind::App),
                          SidebarItem::ofKind(FileKind::App), SidebarItem::ofKind(FileKind::Image),
                          SidebarItem::home(), SidebarItem::home()};
    EXPECT_EQ(set.size(), 5);
    // Folder paths are compared as given, so a trailing slash makes a different item.
    EXPECT_NE(SidebarItem::folder(QStringLiteral("/a")), SidebarItem::folder(QStringLiteral("/a/")));
    // None of these three strings is accepted by fromID.
    EXPECT_FALSE(SidebarItem::fromID(QStringLiteral("kind:Image")).has_value());
    EXPECT_FALSE(SidebarItem::fromID(QStringLiteral("kind")).has_value());
    EXPECT_FALSE(SidebarItem::fromID(QStringLiteral("nowhere")).has_value());
}

TEST(SidebarItemTest, FiltersOfLibraryDestinations)
{
    // Destinations with screens of their own have no file filter.
    for (Case c : {Case::Home, Case::Search, Case::Ask, Case::Sources, Case::Duplicates, Case::Cleanup, Case::Meetings})
        EXPECT_FALSE(SidebarItem::of(c).filter().has_value()) << ScreenIDs::toString(c).toStdString();

    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("Library.sqlite")));
    // Builds a record whose name is the last section of its path.
    auto record = [](const QString& path, FileKind kind, int64_t size, bool screenshot = false) {
        FileRecord r;
        r.path = path;
        r.name = path.section(QLatin1Char('/'), -1);
        r.kind = kind;
        r.size = size;
        r.isScreenshot = screenshot;
        return r;
    };
    // The two movies sit on either side of the large-file bound: 100,000,000 bytes shows in Large
    // Files, 99,999,999 does not.
    store.fileRows().upsert({record(QStringLiteral("/r/App.desktop"), FileKind::App, 10),
                             record(QStringLiteral("/r/big.mov"), FileKind::Video, 100'000'000),
                             record(QStringLiteral("/r/almost.mov"), FileKind::Video, 99'999'999),
                             record(QStringLiteral("/r/shot.png"), FileKind::Image, 5, true),
                             record(QStringLiteral("/r/sub/note.txt"), FileKind::Document, 5)},
                            QStringLiteral("/r"), 1);
    // Names of the files an item's filter selects, sorted by name, at most 100.
    auto names = [&](const SidebarItem& item) {
        QStringList list;
        for (const FileRecord& r : store.fileRows().files(*item.filter(), FileSort::Name, 100))
            list.append(r.name);
        return list;
    };
    // App.desktop shows only under Apps; Recents lists the other four files.
    EXPECT_EQ(names(SidebarItem::ofKind(FileKind::App)), QStringList{QStringLiteral("App.desktop")});
    EXPECT_FALSE(names(SidebarItem::recents()).contains(QStringLiteral("App.desktop")));
    EXPECT_EQ(names(SidebarItem::recents()).size(), 4);
    EXPECT_EQ(names(SidebarItem::largeFiles()), QStringList{QStringLiteral("big.mov")});
    EXPECT_EQ(names(SidebarItem::screenshots()), QStringList{QStringLiteral("shot.png")});
    // The folder filter for /r/sub finds only the file inside it.
    EXPECT_EQ(names(SidebarItem::folder(QStringLiteral("/r/sub"))), QStringList{QStringLiteral("note.txt")});
}

TEST(SidebarItemTest, ScreensOfTheDetailArea)
{
    const std::vector<std::pair<SidebarItem, const char*>> rows = {
        {SidebarItem::home(), "home"},
        {SidebarItem::search(), "search"},
        {SidebarItem::ask(), "ask"},
        {SidebarItem::sources(), "sources"},
        {SidebarItem::duplicates(), "duplicates"},
        {SidebarItem::cleanup(), "cleanup"},
        {SidebarItem::meetings(), "meetings"},
        {SidebarItem::recents(), "library"},
        {SidebarItem::largeFiles(), "library"},
        {SidebarItem::screenshots(), "library"},
        {SidebarItem::ofKind(FileKind::Image), "library"},
        {SidebarItem::ofKind(FileKind::Other), "library"},
        {SidebarItem::folder(QStringLiteral("/a")), "library"},
    };
    for (const auto& [item, screen] : rows) {
        const QString expected = QString::fromLatin1(screen);
        // isLibrary holds exactly for the rows expecting "library"; every other row's case maps to
        // a screen ID equal to its expected name.
        EXPECT_EQ(item.isLibrary(), expected == QLatin1String("library")) << item.id().toStdString();
        if (!item.isLibrary()) {
            EXPECT_EQ(ScreenIDs::toString(item.itemCase), expected) << item.id().toStdString();
        }
    }
}

TEST(SidebarItemTest, EverySymbolResolves)
{
    // Kind expands to every FileKind and Folder needs a path; every other case is built through
    // of().
    for (SidebarItem::Case c : ScreenIDs::all()) {
        if (c == SidebarItem::Case::Kind) {
            for (FileKind kind : FileKinds::all())
                EXPECT_TRUE(Symbols::resolves(SidebarItem::ofKind(kind).symbol()));
        } else {
            const SidebarItem item = c == SidebarItem::Case::Folder ? SidebarItem::folder(QStringLiteral("/x"))
                                                                    : SidebarItem::of(c);
            EXPECT_TRUE(Symbols::resolves(item.symbol())) << item.symbol().toStdString();
        }
    }
}
} // namespace
