// The chip row's list keeps each chip's identity: removals, moves and
// insertions are told row by row, so a view animates only what changed.
#include "search/ChipListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
QVariantMap chip(const char* facet, const char* value, const char* label = "")
{
    return {{QStringLiteral("facet"), QString::fromLatin1(facet)},
            {QStringLiteral("value"), QString::fromLatin1(value)},
            {QStringLiteral("label"), QString::fromLatin1(label)}};
}
} // namespace

TEST(ChipListModelTest, TellsOnlyWhatChangedAndKnowsARepeatedKeywordTwice)
{
    ChipListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy counted(&model, &ChipListModel::countChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.sync({chip("ext", "pdf"), chip("keyword", "plan"), chip("keyword", "plan")});
    EXPECT_EQ(model.keys(), (QStringList{"ext:pdf#0", "keyword:plan#0", "keyword:plan#1"}));
    EXPECT_EQ(inserted.size(), 3);
    EXPECT_EQ(model.property("count").toInt(), 3);
    EXPECT_EQ(counted.size(), 1);

    // A kind comes first: one insertion, nothing else moves in the list.
    inserted.clear();
    model.sync({chip("kind", "image"), chip("ext", "pdf"), chip("keyword", "plan"), chip("keyword", "plan")});
    EXPECT_EQ(model.keys(), (QStringList{"kind:image#0", "ext:pdf#0", "keyword:plan#0", "keyword:plan#1"}));
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);

    // Removing the repeated keyword takes both; the same list again changes nothing.
    model.sync({chip("kind", "image"), chip("ext", "pdf")});
    EXPECT_EQ(removed.size(), 2);
    removed.clear();
    inserted.clear();
    model.sync({chip("kind", "image"), chip("ext", "pdf")});
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(inserted.isEmpty());

    // A new order moves rows; a new label changes the row's chip in place.
    model.sync({chip("ext", "pdf", "PDF"), chip("kind", "image")});
    EXPECT_EQ(model.keys(), (QStringList{"ext:pdf#0", "kind:image#0"}));
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.data(model.index(0), ChipListModel::ChipRole).toMap().value(QStringLiteral("label")).toString(),
              QStringLiteral("PDF"));
    model.sync({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(reset.isEmpty());
}
