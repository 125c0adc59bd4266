// A list of search hits tells a view only what changed between two lists,
// so the rows of the hits that stay are kept; a new search replaces it whole.
#include "search/SearchResultListModel.h"

#include "support/TestText.h"
#include "views/FileItem.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// A hit of the file "<letter>.pdf" with id the letter's code; a second letter is Claude's reason.
FileHit hit(const char* name)
{
    FileHit hit;
    // The id is the first letter's character code, so two hits with the same first letter share
    // one file id and differ only in reason.
    hit.file.id = name[0];
    hit.file.name = QString::fromLatin1(name, 1) + q(".pdf");
    hit.file.path = q("/files/") + hit.file.name;
    // Everything after the first letter becomes the reason; a single letter leaves it unset.
    if (name[1])
        hit.reason = QString::fromLatin1(name + 1);
    return hit;
}

QList<FileHit> hits(std::initializer_list<const char*> names)
{
    QList<FileHit> list;
    for (const char* name : names)
        list.append(hit(name));
    return list;
}

// What a list tells, in order: "insert 0-2", "remove 1-1", "move 2 to 0", "change 1", "reset".
struct Told : QObject {
    // Each signal's row range is inclusive, so "insert 0-2" means three rows.
    explicit Told(SearchResultListModel& model)
    {
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    lines << q("insert %1-%2").arg(first).arg(last);
                });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    lines << q("remove %1-%2").arg(first).arg(last);
                });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                    lines << q("move %1 to %2").arg(first).arg(to);
                });
        connect(
            &model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex&) { lines << q("change %1").arg(from.row()); });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { lines << q("reset"); });
    }
    QStringList lines;
};
} // namespace

TEST(SearchResultListModelTest, TellsOnlyWhatChangedAndReplacesANewSearchWhole)
{
    struct Case {
        const char* what;
        QList<FileHit> from;
        QList<FileHit> to;
        QStringList told;
    };
    // The model resets only when both lists hold hits and none stays. Otherwise removals are told
    // from the bottom up, then inserts and moves, so each reported row is valid when it is told. A
    // changed reason on the same file is a change, not a removal, and of two hits for one file
    // only the one that goes is removed.
    const QList<Case> cases = {
        {"the first results", {}, hits({"a", "b", "c"}), list({"insert 0-2"})},
        {"the same results", hits({"a", "b", "c"}), hits({"a", "b", "c"}), {}},
        {"a new search", hits({"a", "b", "c"}), hits({"d", "e"}), list({"reset"})},
        {"two hits ranked away", hits({"a", "b", "c", "d"}), hits({"a", "d"}), list({"remove 1-2"})},
        {"hits gone from both ends", hits({"a", "b", "c", "d"}), hits({"b", "c"}),
         list({"remove 3-3", "remove 0-0"})},
        {"more hits", hits({"a", "b"}), hits({"a", "b", "c", "d"}), list({"insert 2-3"})},
        {"a hit moved up", hits({"a", "b", "c"}), hits({"c", "a", "b"}), list({"move 2 to 0"})},
        {"Claude's reason", hits({"a", "b"}), hits({"a", "bfrom the bill"}), list({"change 1"})},
        {"a refined search", hits({"a", "b", "c"}), hits({"b", "d"}),
         list({"remove 2-2", "remove 0-0", "insert 1-1"})},
        {"a file Claude named twice", hits({"aone", "atwo", "b"}), hits({"aone", "b"}), list({"remove 1-1"})},
        {"no results", hits({"a", "b"}), {}, list({"remove 0-1"})},
    };
    for (const Case& c : cases) {
        SearchResultListModel model;
        // Fatal mode aborts on any broken model rule, checked across every signal below.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setHits(c.from);
        // Attached after the first setHits, so only the second list's changes are recorded.
        const Told told(model);
        QSignalSpy counted(&model, &SearchResultListModel::countChanged);
        model.setHits(c.to);
        EXPECT_EQ(told.lines, c.told) << c.what;
        EXPECT_EQ(model.hits(), c.to) << c.what;
        // countChanged fires once exactly when the row count differs.
        EXPECT_EQ(counted.size(), c.from.size() == c.to.size() ? 0 : 1) << c.what;
        QList<FileHit> shown;
        // The rows are read back through HitRole to confirm a view sees the new list, not just
        // hits().
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(
                model.data(model.index(row), SearchResultListModel::HitRole).value<FileHitItem>().hit());
        EXPECT_EQ(shown, c.to) << c.what;
    }
}

TEST(SearchResultListModelTest, ARowReadsAsItsHitAndTheListAsItsFiles)
{
    SearchResultListModel model;
    model.setHits(hits({"a", "bfrom the bill", "c"}));
    // Each role exposes part of the same row: HitRole the whole hit with its reason, FileRole the
    // file, FileIDRole the id as a number.
    EXPECT_EQ(model.roleNames().value(SearchResultListModel::HitRole), QByteArray("hit"));
    EXPECT_EQ(model.data(model.index(1), SearchResultListModel::HitRole).value<FileHitItem>().reason(),
              q("from the bill"));
    EXPECT_EQ(model.data(model.index(1), SearchResultListModel::FileRole).value<FileItem>().name(),
              q("b.pdf"));
    EXPECT_EQ(model.data(model.index(2), SearchResultListModel::FileIDRole).toDouble(), double('c'));
    // FileItem::records unwraps files() in row order.
    const QList<FileRecord> files = FileItem::records(model.files());
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files.last().name, q("c.pdf"));
}
