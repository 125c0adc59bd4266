/*
 * Checks the file context menu model and its drawn form. RecordingActions stands in for
 * FileActions and logs each call as a line of text, so a test can compare the whole sequence of
 * calls a menu made. A menu takes the selected files and the full list they come from, and it
 * builds its entries from the selection. `trigger` runs an entry by name or by enum value. The
 * last test loads a QML gallery page through SharedViews and clicks an entry, so the same model
 * drives the drawn menu.
 */
#include "views/FileContextMenu.h"
#include "ViewFixtures.h"
#include "support/CaughtLinks.h"
#include "support/QmlTestLoader.h"
#include "support/QtPrinters.h"
#include "views/Appearance.h"
#include "views/FileItem.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using namespace ViewFixtures;

// Every call the menu makes, in order, as text.
class RecordingActions : public FileActions {
public:
    // One entry per call, in the order the menu made them.
    QStringList calls;

    // Joins with commas and no spaces; an empty list gives an empty string, so a preview without a
    // list ends in " in ".
    static QString paths(const QList<FileRecord>& files)
    {
        QStringList list;
        for (const FileRecord& file : files)
            list.append(file.path);
        return list.join(QLatin1Char(','));
    }
    void preview(const FileRecord& file, const QList<FileRecord>& list) override
    {
        calls.append(QStringLiteral("preview ") + file.path + QStringLiteral(" in ") + paths(list));
    }
    void revealInFinder(const QList<FileRecord>& files) override { calls.append(QStringLiteral("reveal ") + paths(files)); }
    void copyFiles(const QList<FileRecord>& files) override { calls.append(QStringLiteral("copyFiles ") + paths(files)); }
    void copyPaths(const QList<FileRecord>& files) override { calls.append(QStringLiteral("copyPaths ") + paths(files)); }
    void copyText(const FileRecord& file) override { calls.append(QStringLiteral("copyText ") + file.path); }
    // Reports every file as moved by returning the count received.
    int moveToTrash(const QList<FileRecord>& files) override
    {
        calls.append(QStringLiteral("trash ") + paths(files));
        return int(files.size());
    }
    void pinFolder(const QString& path) override { calls.append(QStringLiteral("pin ") + path); }
};

FileRecord withExcerpt(FileRecord file, const QString& excerpt)
{
    file.textExcerpt = excerpt;
    return file;
}

// Renders each entry as one line, for example "— Move to Trash trash !": a dash when a divider
// comes before it, then the title, the symbol, and "!" when the entry is destructive.
QStringList titles(const QList<FileContextMenu::Entry>& entries)
{
    QStringList list;
    for (const auto& entry : entries)
        list.append((entry.dividerBefore ? QStringLiteral("— ") : QString()) + entry.title + QLatin1Char(' ')
                    + entry.symbol + (entry.destructive ? QStringLiteral(" !") : QString()));
    return list;
}

// Three files of different kinds, used as selections and as full lists.
const FileRecord kReport = record(1, QStringLiteral("/home/ana/Documents/report.pdf"), FileKind::Document);
const FileRecord kPhoto = record(2, QStringLiteral("/home/ana/Pictures/photo.png"), FileKind::Image);
const FileRecord kSong = record(3, QStringLiteral("/home/ana/Music/song.mp3"), FileKind::Audio);

TEST(FileContextMenuTest, OffersTheSameEntriesEverywhereAndCopyTextForOneFileWithText)
{
    // An empty selection offers no entries at all.
    EXPECT_TRUE(FileContextMenu::entries({}).isEmpty());
    const QStringList withText{
        QStringLiteral("Quick Look eye"),
        QStringLiteral("Open arrow.up.forward.app"),
        QStringLiteral("Show in Files folder"),
        QStringLiteral("— Copy doc.on.doc"),
        QStringLiteral("Copy Path link"),
        QStringLiteral("Copy Text text.viewfinder"),
        QStringLiteral("Pin Folder pin"),
        QStringLiteral("— Move to Trash trash !"),
    };
    EXPECT_EQ(titles(FileContextMenu::entries({withExcerpt(kReport, QStringLiteral("Quarterly"))})), withText);
    // An empty excerpt is an excerpt.
    EXPECT_EQ(titles(FileContextMenu::entries({withExcerpt(kReport, QString())})), withText);
    QStringList withoutText = withText;
    // Index 5 is "Copy Text", the only entry that depends on an excerpt.
    withoutText.removeAt(5);
    EXPECT_EQ(titles(FileContextMenu::entries({kReport})), withoutText);
    // Two files with excerpts still get no Copy Text, because it is offered only for a single
    // file.
    EXPECT_EQ(titles(FileContextMenu::entries(
                  {withExcerpt(kReport, QStringLiteral("a")), withExcerpt(kPhoto, QStringLiteral("b"))})),
              withoutText);

    RecordingActions actions;
    FileContextMenu menu(actions, {withExcerpt(kReport, QStringLiteral("a"))}, {});
    // Eight entries plus two dividers gives 10 maps. The dividers become their own maps at 3 and
    // 8, just before Copy and Move to Trash.
    const QVariantList maps = menu.entryMaps();
    ASSERT_EQ(maps.size(), 10);
    EXPECT_EQ(maps[3].toMap()[QStringLiteral("kind")], QStringLiteral("divider"));
    EXPECT_EQ(maps[8].toMap()[QStringLiteral("kind")], QStringLiteral("divider"));
    EXPECT_EQ(maps[9].toMap()[QStringLiteral("action")], QStringLiteral("moveToTrash"));
    EXPECT_EQ(maps[9].toMap()[QStringLiteral("destructive")], true);
}

TEST(FileContextMenuTest, EachEntryActsOnTheFilesThroughTheRootModel)
{
    RecordingActions actions;
    CaughtLinks opened;
    // The selection is two files, and the full list has three in another order. Preview gets the
    // first selected file along with the full list.
    FileContextMenu menu(actions, {kReport, kPhoto}, {kSong, kPhoto, kReport});
    // "open" goes to CaughtLinks rather than to the actions, "copyText" does nothing for two
    // files, and the unknown name is ignored.
    for (const char* name : {"quickLook", "open", "showInFiles", "copy", "copyPath", "copyText", "pinFolder",
                             "moveToTrash", "noSuchAction"})
        menu.trigger(QString::fromLatin1(name));
    const QString both = kReport.path + QLatin1Char(',') + kPhoto.path;
    EXPECT_EQ(actions.calls, (QStringList{
                                 QStringLiteral("preview ") + kReport.path + QStringLiteral(" in ") + kSong.path
                                     + QLatin1Char(',') + kPhoto.path + QLatin1Char(',') + kReport.path,
                                 QStringLiteral("reveal ") + both,
                                 QStringLiteral("copyFiles ") + both,
                                 QStringLiteral("copyPaths ") + both,
                                 // No Copy Text for two files; the first file's folder, without a slash.
                                 QStringLiteral("pin /home/ana/Documents"),
                                 QStringLiteral("trash ") + both,
                             }));
    // Open yields one local-file URL per selected file, in selection order.
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(kReport.path), QUrl::fromLocalFile(kPhoto.path)}));

    RecordingActions single;
    FileContextMenu one(single, {withExcerpt(kSong, QStringLiteral("lyrics"))}, {});
    // The enum form of trigger works as well. With an empty full list, the preview line ends after
    // " in ".
    one.trigger(FileContextMenu::Action::CopyText);
    one.trigger(FileContextMenu::Action::QuickLook);
    EXPECT_EQ(single.calls, (QStringList{QStringLiteral("copyText ") + kSong.path,
                                         QStringLiteral("preview ") + kSong.path + QStringLiteral(" in ")}));

    RecordingActions none;
    // With nothing selected, no entry reaches the actions, even though a full list is given.
    FileContextMenu empty(none, {}, {kSong});
    for (const char* name : {"quickLook", "open", "copy", "pinFolder", "moveToTrash"})
        empty.trigger(QString::fromLatin1(name));
    EXPECT_TRUE(none.calls.isEmpty());
    // A file at the root gets "/" as its folder rather than an empty string.
    EXPECT_EQ(FileContextMenu::folderToPin(record(4, QStringLiteral("/a.txt"), FileKind::Other)), QStringLiteral("/"));
}

TEST(FileContextMenuTest, ActionNamesReadBack)
{
    // Walks every enum value up to MoveToTrash by number, so the names must read back for each
    // value in that range.
    for (int i = 0; i <= int(FileContextMenu::Action::MoveToTrash); ++i) {
        const auto action = FileContextMenu::Action(i);
        EXPECT_EQ(FileMenuActions::fromString(FileMenuActions::toString(action)), action);
    }
    // A capitalised name is not read back as an action.
    EXPECT_EQ(FileMenuActions::fromString(QStringLiteral("QuickLook")), std::nullopt);
}

TEST(FileContextMenuTest, TheDrawnMenuRunsTheChosenEntryAndAnEmptyOneNeverOpens)
{
    // Forces the dark appearance for the page; the setting is undone near the end of the test.
    qputenv("ONDREL_APPEARANCE", "dark");
    Appearance appearance(nullptr, false);
    Theme theme(appearance);
    RecordingActions actions;
    QmlTestLoader loader;
    // The views are installed with these actions, so menus built through them report to `actions`.
    SharedViews* views = SharedViews::install(loader.engine(), theme, &actions);
    const QUrl page = QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/views/qml/MenuGallery.qml"));

    // The report alone has no excerpt, so the menu drawn has seven entries and two dividers: nine
    // items.
    FileContextMenu* model = views->contextMenu(FileItem::items({kReport}), FileItem::items({kReport, kPhoto}));
    QObject* window = loader.load(page, {{QStringLiteral("menuModel"), QVariant::fromValue(static_cast<QObject*>(model))}});
    ASSERT_NE(window, nullptr) << loader.warnings().join('\n').toStdString();
    auto* menu = window->findChild<QObject*>(QStringLiteral("menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool());
    EXPECT_EQ(menu->property("count").toInt(), 9);
    QQuickItem* copyPath = nullptr;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        // Items are fetched through the QML menu's itemAt, and the one titled Copy Path is kept.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item && item->property("text").toString() == QLatin1String("Copy Path"))
            copyPath = item;
    }
    ASSERT_NE(copyPath, nullptr);
    // The click needs window coordinates, so the item's centre is mapped into the scene.
    const QPointF centre = copyPath->mapToScene(QPointF(copyPath->width() / 2, copyPath->height() / 2));
    QTest::mouseClick(qobject_cast<QQuickWindow*>(window), Qt::LeftButton, {}, centre.toPoint());
    // Lets the click's events finish before the recorded calls are read.
    loader.settle();
    EXPECT_EQ(actions.calls, QStringList{QStringLiteral("copyPaths ") + kReport.path});
    EXPECT_FALSE(menu->property("visible").toBool()) << "choosing an entry closes the menu";

    // An empty selection yields a menu that neither opens nor has items.
    FileContextMenu* empty = views->contextMenu({}, FileItem::items({kReport}));
    window = loader.load(page, {{QStringLiteral("menuModel"), QVariant::fromValue(static_cast<QObject*>(empty))}});
    ASSERT_NE(window, nullptr);
    menu = window->findChild<QObject*>(QStringLiteral("menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_EQ(menu->property("count").toInt(), 0);
    qunsetenv("ONDREL_APPEARANCE");
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
