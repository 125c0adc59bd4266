// The texts of the Clean Up and Duplicates screens, and the keyed list that
// carries their rows to QML.
#include "tidy/CleanUpScreenModel.h"
#include "tidy/DuplicatesScreenModel.h"
#include "views/KeyedListModel.h"
#include "views/Theme.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
using Kind = CleanUpCategory::Kind;

// One row of the category table: a Kind and the title, symbol name and description
// CleanUpScreenModel must return for it, kept as UTF-8 literals and turned into QString only when
// compared.
struct CategoryCase {
    Kind kind;
    const char* title;
    const char* symbol;
    const char* description;
};

TEST(TidyTextsTest, EveryCleanUpCategoryHasItsTitleSymbolAndDescription)
{
    const CategoryCase cases[] = {
        {Kind::Installers, "Old installers", "shippingbox",
         "Disk images and packages you already installed from, older than a week."},
        {Kind::Downloads, "Forgotten downloads", "arrow.down.circle", "Downloads you haven't opened in three months."},
        {Kind::Screenshots, "Old screenshots", "camera.viewfinder", "Screenshots older than a month."},
        {Kind::Videos, "Large old videos", "film.stack", "Videos over 500 MB you haven't touched in six months."},
        {Kind::Apps, "Unused apps", "square.grid.3x3", "Apps you haven't opened in six months."},
    };
    // Ties the table to CleanUpKinds::all(): a sixth kind added there without a row here stops the
    // test at this assertion instead of silently going unchecked.
    ASSERT_EQ(std::size(cases), size_t(CleanUpKinds::all().size()));
    for (const CategoryCase& c : cases) {
        // The three texts are compared with separate EXPECT_EQ calls, so a wrong title is reported
        // without hiding a wrong symbol or description of the same kind.
        EXPECT_EQ(CleanUpScreenModel::title(c.kind), QString::fromUtf8(c.title));
        EXPECT_EQ(CleanUpScreenModel::symbol(c.kind), QString::fromUtf8(c.symbol));
        EXPECT_EQ(CleanUpScreenModel::description(c.kind), QString::fromUtf8(c.description));
    }
}

// Pins counts and sizes in the Clean Up texts: singular versus plural (1 item, 0 items), thousands
// separators (1234 reads "1,234") and decimal byte units, where 4000 reads "4 KB" and 1,234,567
// rounds to "1.2 MB".
TEST(TidyTextsTest, CleanUpCountsAndSizes)
{
    // Every call runs while the array is built, so all texts exist before the first comparison and
    // each failure prints the expected string beside the actual QString.
    const struct {
        QString actual;
        const char* expected;
    } cases[] = {
        {CleanUpScreenModel::subtitle(0, 0), "Nothing obvious to remove."},
        {CleanUpScreenModel::subtitle(2, 1'234'567), "1.2 MB you could probably free"},
        {CleanUpScreenModel::emptyMessage(true), "Ondrel is still scanning; suggestions will appear when it's done."},
        {CleanUpScreenModel::emptyMessage(false), "No old installers, forgotten downloads or unused apps found."},
        {CleanUpScreenModel::itemCount(1), "1 item"},
        {CleanUpScreenModel::itemCount(0), "0 items"},
        {CleanUpScreenModel::itemCount(1234), "1,234 items"},
        {CleanUpScreenModel::footer(1, 4000), "1 item selected \u00b7 4 KB"},
        {CleanUpScreenModel::footer(0, 0), "0 items selected \u00b7 0 bytes"},
        {CleanUpScreenModel::footer(305, 2'000'000), "305 items selected \u00b7 2 MB"},
        {CleanUpScreenModel::confirmTitle(1), "Move 1 item to the Trash?"},
        {CleanUpScreenModel::confirmTitle(3000), "Move 3,000 items to the Trash?"},
        {CleanUpScreenModel::confirmMessage(532), "532 bytes will be freed when you empty the Trash."},
        {CleanUpScreenModel::goneToast(0, 0, QStringLiteral("Moved 2 files")), "Moved 2 files"},
        {CleanUpScreenModel::goneToast(2, 1, QStringLiteral("Moved 2 files to the Trash \u00b7 4 KB freed")),
         "Moved 2 files to the Trash \u00b7 4 KB freed \u00b7 1 already gone"},
        {CleanUpScreenModel::goneToast(0, 1, QStringLiteral("Couldn't move those files to the Trash.")),
         "That file was already gone."},
        {CleanUpScreenModel::goneToast(0, 1200, QString()), "Those 1,200 files were already gone."},
        {CleanUpScreenModel::changedToast(2, 0, QStringLiteral("Moved 2 files")), "Moved 2 files"},
        {CleanUpScreenModel::changedToast(2, 1, QStringLiteral("Moved 2 files to the Trash \u00b7 4 KB freed")),
         "Moved 2 files to the Trash \u00b7 4 KB freed \u00b7 1 left in place"},
        {CleanUpScreenModel::changedToast(0, 1, QStringLiteral("Couldn't move those files to the Trash.")),
         "Left 1 file in place: it changed since it was listed."},
        {CleanUpScreenModel::changedToast(0, 1200, QString()),
         "Left 1,200 files in place: they changed since they were listed."},
    };
    // The toast cases fix one rule for both functions: a nonzero second count with a zero first
    // count replaces the given message outright (goneToast(0, 1, ...) gives "That file was already
    // gone."), a nonzero first count appends the second count after a middle dot, and a zero
    // second count returns the message unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

// rowDetail shows the parent folder, with the home prefix written as "~", then a last-used date
// chosen by a fixed order of the record's timestamps.
TEST(TidyTextsTest, ACleanUpRowNamesItsFolderAndTheLastUse)
{
    // A fixed now keeps every relative date stable between runs; the expected strings are built
    // with Theme::relativeDate, so the test pins only which timestamp rowDetail picks, never the
    // date wording itself.
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0));
    FileRecord file;
    file.path = QStringLiteral("/home/ann/Downloads/setup.dmg");
    file.modified = QDateTime(QDate(2025, 3, 5), QTime(9, 0));
    const QString home = QStringLiteral("/home/ann");
    const QString folder = QStringLiteral("~/Downloads \u00b7 last used ");
    EXPECT_EQ(CleanUpScreenModel::rowDetail(file, home, now), folder + Theme::relativeDate(file.modified, now));
    file.added = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    // added wins over modified here, but it is also the later date, so this step alone does not
    // separate priority from recency.
    EXPECT_EQ(CleanUpScreenModel::rowDetail(file, home, now), folder + Theme::relativeDate(file.added, now));
    file.opened = QDateTime(QDate(2026, 3, 9), QTime(9, 30));
    // opened is chosen although it is a day earlier than added, so the choice is by field order
    // and not by the latest timestamp.
    EXPECT_EQ(CleanUpScreenModel::rowDetail(file, home, now), folder + Theme::relativeDate(file.opened, now));
    FileRecord bare;
    bare.path = QStringLiteral("/srv/x.pkg");
    // With no timestamps and a path outside home, the folder stays absolute and the date falls
    // back to an em dash.
    EXPECT_EQ(CleanUpScreenModel::rowDetail(bare, home, now), QStringLiteral("/srv \u00b7 last used \u2014"));
}

TEST(TidyTextsTest, DuplicatesHeaderBarAndCards)
{
    using Mode = DuplicatesModel::Mode;
    // Reading the real clock is harmless because every case gives its scan time relative to this
    // same now: addSecs(-300) yields "5 minutes ago" and now itself yields "scanned now".
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct {
        QString actual;
        const char* expected;
    } cases[] = {
        {DuplicatesScreenModel::subtitle(std::nullopt, 0, 0, now), "Identical files and similar photos"},
        {DuplicatesScreenModel::subtitle(now.addSecs(-300), 3'400'000, 0, now),
         "3.4 MB in copies \u00b7 scanned 5 minutes ago"},
        {DuplicatesScreenModel::subtitle(now, 0, 0, now), "0 bytes in copies \u00b7 scanned now"},
        // Similar photos are named beside the copies, and alone once no copies are left.
        {DuplicatesScreenModel::subtitle(now.addSecs(-300), 2'800'000, 153'000, now),
         "2.8 MB in copies \u00b7 153 KB in similar photos \u00b7 scanned 5 minutes ago"},
        {DuplicatesScreenModel::subtitle(now, 0, 153'000, now), "153 KB in similar photos \u00b7 scanned now"},
        {DuplicatesScreenModel::scanTitle(false), "Scan Library"},
        {DuplicatesScreenModel::scanTitle(true), "Scan Again"},
        {DuplicatesScreenModel::modeLabel(Mode::Identical, 3), "Identical files (3)"},
        {DuplicatesScreenModel::modeLabel(Mode::Similar, 0), "Similar photos (0)"},
        {DuplicatesScreenModel::modeLabel(Mode::Similar, 1200), "Similar photos (1,200)"},
        {DuplicatesScreenModel::selectedText(1), "1 file selected"},
        {DuplicatesScreenModel::selectedText(0), "0 files selected"},
        {DuplicatesScreenModel::selectedText(2500), "2,500 files selected"},
        {DuplicatesScreenModel::freesText(0), "Frees 0 bytes"},
        {DuplicatesScreenModel::freesText(5000), "Frees 5 KB"},
        {DuplicatesScreenModel::confirmTitle(1), "Move 1 file to the Trash?"},
        {DuplicatesScreenModel::confirmTitle(12), "Move 12 files to the Trash?"},
        {DuplicatesScreenModel::groupTitle(DuplicateGroup::Kind::Identical, 3), "3 identical copies"},
        {DuplicatesScreenModel::groupTitle(DuplicateGroup::Kind::Similar, 2), "2 similar photos"},
        {DuplicatesScreenModel::reclaimableText(12'000), "12 KB reclaimable"},
        {DuplicatesScreenModel::reclaimableText(0), "0 bytes reclaimable"},
        {DuplicatesScreenModel::leftInPlaceToast(1, 0, QStringLiteral("Moved 1 file")), "Moved 1 file"},
        {DuplicatesScreenModel::leftInPlaceToast(1, 2, QStringLiteral("Moved 1 file to the Trash \u00b7 6 KB freed")),
         "Moved 1 file to the Trash \u00b7 6 KB freed \u00b7 2 left in place"},
        {DuplicatesScreenModel::leftInPlaceToast(0, 1, QString()),
         "Left 1 file in place: it or its kept copy changed since the scan."},
        {DuplicatesScreenModel::leftInPlaceToast(0, 3, QString()),
         "Left 3 files in place: they or their kept copies changed since the scan."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

// Names pairs a list of other records with a count that the texts describe as names outside the
// library; namesText and tileHelp word each mix of the two.
TEST(TidyTextsTest, ATileNamesItsFilesOtherNamesAndARowCountsWhatItHides)
{
    // Builds a record whose name is the last path segment: section with index -1 takes the text
    // after the final slash, so "/x/c.bin" gives "c.bin".
    auto named = [](const QString& path) {
        FileRecord r;
        r.path = path;
        r.name = path.section(QLatin1Char('/'), -1);
        return r;
    };
    using Names = DuplicateGroup::Names;
    const Names one{{named(QStringLiteral("/home/me/a/b copy.bin"))}, 0};
    // Three other names: namesText quotes only the first and counts the rest, giving "b.bin" and 2
    // more.
    const Names three{{named(QStringLiteral("/home/me/a/b.bin")), named(QStringLiteral("/x/c.bin")),
                       named(QStringLiteral("/x/d.bin"))},
                      0};
    // No other names in the library, one outside: namesText gives "Has 1 more name outside the
    // library" and tileHelp warns that no space is freed.
    const Names outside{{}, 1};
    const Names both{{named(QStringLiteral("/home/me/a/b.bin"))}, 2};
    const struct {
        QString actual;
        const char* expected;
    } cases[] = {
        {DuplicatesScreenModel::namesText(Names{}), ""},
        {DuplicatesScreenModel::namesText(one), "Also named \u201cb copy.bin\u201d"},
        {DuplicatesScreenModel::namesText(three), "Also named \u201cb.bin\u201d and 2 more"},
        {DuplicatesScreenModel::namesText(outside), "Has 1 more name outside the library"},
        {DuplicatesScreenModel::namesText(Names{{}, 3}), "Has 3 more names outside the library"},
        {DuplicatesScreenModel::namesText(both), "Also named \u201cb.bin\u201d; 2 more outside the library"},
        {DuplicatesScreenModel::tileHelp(Names{}, QStringLiteral("/home/me")), "Click to keep this copy"},
        {DuplicatesScreenModel::tileHelp(three, QStringLiteral("/home/me")),
         "Click to keep this copy\n\nThe same file is also named:\n~/a/b.bin\n/x/c.bin\n/x/d.bin\n"
         "Moving it to the Trash moves every name."},
        {DuplicatesScreenModel::tileHelp(outside, QStringLiteral("/home/me")),
         "Click to keep this copy\n\nIts name outside the library stays, so moving it to the Trash frees no space."},
        {DuplicatesScreenModel::tileHelp(Names{{}, 2}, QStringLiteral("/home/me")),
         "Click to keep this copy\n\nIts names outside the library stay, so moving it to the Trash frees no space."},
        {DuplicatesScreenModel::hiddenTiles(1), "1 more"},
        {DuplicatesScreenModel::hiddenTiles(1500), "1,500 more"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST(TidyTextsTest, ATileIsDatedByItsOwnModificationOrArrival)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0));
    FileRecord file;
    // An empty record has no usable date, so the tile shows an em dash.
    EXPECT_EQ(DuplicatesScreenModel::tileDate(file, now), QStringLiteral("\u2014"));
    // Copies made together share a creation time; the tile tells when this one last changed.
    file.created = QDateTime(QDate(2026, 3, 9), QTime(9, 0));
    // Still an em dash: created is never used as a fallback date.
    EXPECT_EQ(DuplicatesScreenModel::tileDate(file, now), QStringLiteral("\u2014"));
    file.modified = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
    EXPECT_EQ(DuplicatesScreenModel::tileDate(file, now), Theme::relativeDate(file.modified, now));
    // A copy that arrived today with a date of years ago is dated as every
    // other list of files dates it: by its arrival.
    file.modified = QDateTime(QDate(2022, 4, 10), QTime(9, 0));
    file.added = QDateTime(QDate(2026, 3, 10), QTime(11, 0));
    EXPECT_EQ(DuplicatesScreenModel::tileDate(file, now), Theme::relativeDate(file.added, now));
    // The same result as relativeDate of recencyDate, which ties the tile's date to the one other
    // file lists use.
    EXPECT_EQ(DuplicatesScreenModel::tileDate(file, now), Theme::relativeDate(file.recencyDate(), now));
    file.added = QDateTime(QDate(2021, 1, 1), QTime(9, 0));
    // With added (2021) older than modified (2022), modified is used again, which is consistent
    // with taking the later of the two; a date four years back is shown absolute rather than
    // relative.
    EXPECT_EQ(DuplicatesScreenModel::tileDate(file, now), QStringLiteral("Apr 10, 2022"));
}

// Builds rows as maps with a "key" string and an integer "value", in the order given, in the shape
// the KeyedListModel below is built for.
QList<QVariantMap> rows(const QList<std::pair<const char*, int>>& entries)
{
    QList<QVariantMap> list;
    for (const auto& [key, value] : entries)
        list.append({{QStringLiteral("key"), QString::fromUtf8(key)}, {QStringLiteral("value"), value}});
    return list;
}

// Reads the keys back in model order, so a comparison checks both membership and position.
QStringList keys(const KeyedListModel& model)
{
    QStringList list;
    for (const QVariantMap& row : model.rows())
        list.append(row.value(QStringLiteral("key")).toString());
    return list;
}

TEST(TidyTextsTest, TheKeyedListChangesOnlyWhatChanged)
{
    // Rows are matched across setRows calls by their "key" entry, so the diff can keep, update,
    // insert or remove rows instead of resetting.
    KeyedListModel model({"key", "value"}, "key");
    // The tester in Fatal mode aborts on any signal that disagrees with the model's state, so
    // every step below is also checked for consistent begin and end notifications.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rows({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}));
    ASSERT_EQ(keys(model), (QStringList{"a", "b", "c", "d"}));

    // The spies start after the first fill, so its insertions are not counted; reset is never
    // cleared, so the final check covers every step.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    const struct {
        QList<std::pair<const char*, int>> next;
        int removed, inserted, changed;
    } steps[] = {
        {{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}, 0, 0, 0},   // the same rows: nothing
        {{{"a", 1}, {"b", 20}, {"c", 3}, {"d", 4}}, 0, 0, 1},  // one value
        {{{"a", 1}, {"d", 4}}, 2, 0, 0},                       // two gone
        {{{"a", 1}, {"x", 9}, {"d", 4}, {"y", 8}}, 0, 2, 0},   // two new, in place
        {{{"y", 8}, {"a", 1}, {"x", 9}, {"d", 4}}, 1, 1, 0},   // one moved up
        {{}, 4, 0, 0},                                         // all gone
    };
    for (const auto& step : steps) {
        removed.clear();
        inserted.clear();
        changed.clear();
        model.setRows(rows(step.next));
        QStringList expected;
        for (const auto& [key, value] : step.next)
            expected.append(QString::fromUtf8(key));
        EXPECT_EQ(keys(model), expected);
        // Whole rows are compared as well as keys, so an updated value such as b = 20 must be
        // stored, not only announced by dataChanged.
        EXPECT_EQ(model.rows(), rows(step.next));
        EXPECT_EQ(removed.size(), step.removed);
        EXPECT_EQ(inserted.size(), step.inserted);
        EXPECT_EQ(changed.size(), step.changed);
    }
    // No step may fall back to a model reset; every change must go through the fine-grained
    // signals counted above.
    EXPECT_TRUE(reset.isEmpty());
    // Once every row is gone, a key that was present is no longer found, so the key lookup follows
    // removals.
    EXPECT_EQ(model.indexOfKey(QStringLiteral("a")), -1);
}
} // namespace
