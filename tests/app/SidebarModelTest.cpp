// The sidebar's rows over real settings and library statistics: sections
// and headers, the pinned folders, the kind counts and moving through rows.
#include "app/SidebarModel.h"
#include "index/IndexStore.h"
#include "library/LibraryModel.h"
#include "settings/AppSettings.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {
// Members are built in declaration order, so the temp directory exists before the store and the
// settings file are opened inside it. The library reads the store, and the model reads both
// settings and library. The tester comes last and wraps the finished model. Because it reports
// failures as fatal, any breach of the item-model contract during a test, such as a bad reset or a
// bad dataChanged range, aborts the test.
class SidebarModelTest : public ::testing::Test {
protected:
    // The database and the JSON preferences file both live in the one TempDir, so every test
    // starts from empty settings and an empty index.
    SidebarModelTest()
        : store(dir.file(QStringLiteral("Library.sqlite"))),
          settings(std::make_shared<PreferencesStore>(dir.file(QStringLiteral("config/Ondrel.json")))),
          library(store), model(settings, library)
    {}

    // Reads any role of a row as a string. Roles that hold non-string values, such as colours and
    // counts, are read with their own conversions in the tests instead.
    QString text(int row, int role) const { return model.data(model.index(row), role).toString(); }
    // Linear scan over IDRole that returns the first matching row. It returns -1 when no row has
    // that id, which the tests use to show that an id such as "kind:other" gets no row.
    int rowOf(const QString& id) const
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (text(row, SidebarModel::IDRole) == id)
                return row;
        }
        return -1;
    }
    // Combines rowOf and text, so the badge is read from whichever row currently carries the id,
    // even after a model reset.
    QString badge(const QString& id) const { return text(rowOf(id), SidebarModel::BadgeRole); }
    // Each row's id, with the header of the section it begins before it ("#Library").
    QStringList outline() const
    {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row) {
            // Only the first row of a section has a non-empty HeaderRole. For example, the
            // "recents" row with header "Library" adds "#Library" and then "recents", while rows
            // in the middle of a section add only their id.
            if (const QString header = text(row, SidebarModel::HeaderRole); !header.isEmpty())
                list.append(QLatin1Char('#') + header);
            list.append(text(row, SidebarModel::IDRole));
        }
        return list;
    }
    // Builds a minimal index record whose name is the last path segment, for example "/r/p0.png"
    // gives "p0.png". The size is fixed, because only the kind matters to the counts.
    static FileRecord record(const QString& path, FileKind kind)
    {
        FileRecord r;
        r.path = path;
        r.name = path.section(QLatin1Char('/'), -1);
        r.kind = kind;
        r.size = 1000;
        return r;
    }

    TempDir dir;
    IndexStore store;
    AppSettings settings;
    LibraryModel library;
    SidebarModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// The full outline with no pinned folders: 16 rows and 4 headers. The first three rows come before
// any header, so they carry none.
const QStringList kFixedRows = {
    QStringLiteral("home"),         QStringLiteral("search"),      QStringLiteral("ask"),
    QStringLiteral("#Library"),     QStringLiteral("recents"),     QStringLiteral("kind:image"),
    QStringLiteral("kind:video"),   QStringLiteral("kind:audio"),  QStringLiteral("kind:document"),
    QStringLiteral("kind:archive"), QStringLiteral("kind:app"),    QStringLiteral("#Smart Folders"),
    QStringLiteral("largeFiles"),   QStringLiteral("screenshots"), QStringLiteral("sources"),
    QStringLiteral("#Tidy Up"),     QStringLiteral("duplicates"),  QStringLiteral("cleanup"),
    QStringLiteral("#Notes"),       QStringLiteral("meetings"),
};

TEST_F(SidebarModelTest, SectionsFollowThePinnedFolders)
{
    EXPECT_EQ(outline(), kFixedRows);

    // The spy counts resets, so the check below requires that one call to setPinnedFolders leads
    // to exactly one modelReset, not to row insertions.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    settings.setPinnedFolders({QStringLiteral("/a/Projects"), QStringLiteral("/b/Projects")});
    EXPECT_EQ(reset.count(), 1);
    const QStringList pinned = {QStringLiteral("#Pinned"), QStringLiteral("folder:/a/Projects"),
                                QStringLiteral("folder:/b/Projects")};
    // The Pinned section is added after all fixed rows, with its header first and the folders in
    // the order given. Each folder's id is "folder:" followed by its full path.
    EXPECT_EQ(outline(), kFixedRows + pinned);
    // Two folders of one name are two rows of that name, each with its own path.
    const int first = rowOf(QStringLiteral("folder:/a/Projects"));
    const int second = rowOf(QStringLiteral("folder:/b/Projects"));
    // Both rows show the same title, the last path segment, while their ids and FolderPathRole
    // stay distinct. A lookup must therefore go by id or path, never by title.
    EXPECT_EQ(text(first, SidebarModel::TitleRole), QStringLiteral("Projects"));
    EXPECT_EQ(text(second, SidebarModel::TitleRole), QStringLiteral("Projects"));
    EXPECT_EQ(text(first, SidebarModel::FolderPathRole), QStringLiteral("/a/Projects"));
    EXPECT_EQ(text(second, SidebarModel::FolderPathRole), QStringLiteral("/b/Projects"));

    // An empty list removes the whole section, header included, not just its rows.
    settings.setPinnedFolders({});
    EXPECT_EQ(outline(), kFixedRows);
}

TEST_F(SidebarModelTest, RowsCarryTheirItemAndOnlyTheirOwnExtras)
{
    settings.setPinnedFolders({QStringLiteral("/a/Projects")});
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString id = text(row, SidebarModel::IDRole);
        SCOPED_TRACE(id.toStdString());
        // fromID returns an optional that is dereferenced without a check. The test therefore
        // relies on every id the model emits, folder ids included, parsing back into an item.
        const SidebarItem item = *SidebarItem::fromID(id);
        EXPECT_EQ(text(row, SidebarModel::TitleRole), item.title());
        EXPECT_EQ(text(row, SidebarModel::SymbolRole), item.symbol());
        EXPECT_EQ(model.data(model.index(row), SidebarModel::LightTintRole).value<QColor>(),
                  item.lightTint());
        EXPECT_EQ(model.data(model.index(row), SidebarModel::DarkTintRole).value<QColor>(), item.darkTint());
        // Only the "meetings" row reports true for ShowsRecordingRole.
        EXPECT_EQ(model.data(model.index(row), SidebarModel::ShowsRecordingRole).toBool(),
                  id == QLatin1String("meetings"));
        // FolderPathRole is non-empty for folder rows and empty for every other row.
        EXPECT_EQ(text(row, SidebarModel::FolderPathRole).isEmpty(),
                  !id.startsWith(QLatin1String("folder:")));
    }
}

TEST_F(SidebarModelTest, KindRowsCountTheirFilesOnceTheStatisticsLoad)
{
    QList<FileRecord> records;
    for (int i = 0; i < 3; ++i)
        records.append(record(QStringLiteral("/r/p%1.png").arg(i), FileKind::Image));
    for (int i = 0; i < 1234; ++i)
        records.append(record(QStringLiteral("/r/d%1.txt").arg(i), FileKind::Document));
    records.append(record(QStringLiteral("/r/thing.bin"), FileKind::Other));
    // The records go straight into the store's file rows under the root "/r". Nothing reaches the
    // library until load() is called below.
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);
    // Before the statistics load no row has a count.
    for (const char* id : {"kind:image", "kind:document", "kind:audio", "recents"})
        EXPECT_EQ(badge(QString::fromLatin1(id)), QString()) << id;

    // Counts must arrive through dataChanged on the existing rows, so the spy checks that at least
    // one such signal fires during the load.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    library.load();
    // waitUntil polls until the library reports it has loaded. ASSERT stops the test if that never
    // happens, so the badge checks below never read a half-loaded state.
    ASSERT_TRUE(waitUntil([&] { return library.loaded(); }));
    EXPECT_FALSE(changed.isEmpty());
    // Counts are shortened for display: 3 images show "3", and 1234 documents show "1.2K". Kinds
    // with no files, such as audio and app, show an empty badge, and so do rows that are not kind
    // rows.
    const std::vector<std::pair<const char*, const char*>> badges = {
        {"kind:image", "3"}, {"kind:document", "1.2K"}, {"kind:audio", ""},
        {"kind:app", ""},    {"recents", ""},           {"home", ""},
    };
    for (const auto& [id, expected] : badges)
        EXPECT_EQ(badge(QString::fromLatin1(id)), QString::fromUtf8(expected)) << id;
    // CountRole keeps the exact number that the badge shortens.
    EXPECT_EQ(
        model.data(model.index(rowOf(QStringLiteral("kind:document"))), SidebarModel::CountRole).toLongLong(),
        1234);
    // The one "Other" file has no kind row of its own, so it is counted under no row of the
    // sidebar.
    EXPECT_EQ(rowOf(QStringLiteral("kind:other")), -1);
}

TEST_F(SidebarModelTest, StepsThroughTheRowsWithinTheList)
{
    settings.setPinnedFolders({QStringLiteral("/a")});
    // Each entry is a start id, a step, and the id expected. Steps move over rows only and skip
    // headers: "ask" is row 2, and +2 gives row 4, "kind:image". A step stops at either end, so
    // "home" -1 stays "home" and the last pinned folder +1 stays put. An empty or unknown start id
    // goes to the first row when moving forward and to the last row when moving back.
    const std::vector<std::tuple<const char*, int, const char*>> steps = {
        {"home", 1, "search"},
        {"search", -1, "home"},
        {"home", -1, "home"},
        {"ask", 2, "kind:image"},
        {"meetings", 1, "folder:/a"},
        {"folder:/a", 1, "folder:/a"},
        {"", 1, "home"},
        {"", -1, "folder:/a"},
        {"kind:other", 1, "home"},
        {"folder:/gone", -1, "folder:/a"},
    };
    for (const auto& [from, step, to] : steps)
        EXPECT_EQ(model.step(QString::fromUtf8(from), step), QString::fromUtf8(to)) << from << " " << step;
}
} // namespace
