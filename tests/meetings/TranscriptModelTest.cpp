// The transcript rows: final lines inserted as they come, partial lines
// after them, changed in place.
#include "meetings/notes/TranscriptModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// Builds a final segment of meeting "m" that lasts two seconds from `start`, so each test sets
// only the id, speaker, start and text it checks.
TranscriptSegment line(int64_t id, Speaker speaker, double start, const QString& text)
{
    return {id, QStringLiteral("m"), speaker, start, start + 2, text};
}

// Joins one row's speaker label, time, text and volatile flag as "label|time|text|v-or-f", so one
// string comparison checks all four roles; a partial row shows an empty time and 'v'.
QString row(const TranscriptModel& model, int i)
{
    const QModelIndex at = model.index(i);
    return model.data(at, TranscriptModel::SpeakerLabelRole).toString() + QLatin1Char('|') +
           model.data(at, TranscriptModel::TimeRole).toString() + QLatin1Char('|') +
           model.data(at, TranscriptModel::TextRole).toString() + QLatin1Char('|') +
           (model.data(at, TranscriptModel::VolatileRole).toBool() ? QLatin1Char('v') : QLatin1Char('f'));
}

TEST(TranscriptModelTest, LinesGrowByInsertsAndPartialsFollowThem)
{
    TranscriptModel model;
    // The tester watches every change the model signals during the test and aborts at the first
    // inconsistent index or count.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<TranscriptSegment> segments{line(1, Speaker::Them, 75.4, "Hello"), line(2, Speaker::Me, 3725, "Hi")};
    model.reset(segments);
    model.setPartials({{Speaker::Them, "so what"}, {Speaker::Me, "I think"}});
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(row(model, 0), "Them|01:15|Hello|f");
    // 3725 s is over an hour, so the time gains an hours field (1:02:05), while 75.4 s shows as
    // 01:15.
    EXPECT_EQ(row(model, 1), "You|1:02:05|Hi|f");
    EXPECT_EQ(row(model, 2), "Them||so what|v");
    EXPECT_EQ(row(model, 3), "You||I think|v");

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    segments.append(line(3, Speaker::Them, 80, "so what then"));
    // Appending one segment to the list already shown is taken as growth: one row insert and no
    // reset. The new setPartials keeps only the Me partial, because the Them partial became final.
    model.update(segments);
    model.setPartials({{Speaker::Me, "I think we"}});
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    // Two earlier finals, the new final and the one partial left make 4 rows.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(row(model, 2), "Them|01:20|so what then|f");
    EXPECT_EQ(row(model, 3), "You||I think we|v");

    // A transcript that changed otherwise is laid out anew.
    segments.removeFirst();
    // Dropping the first segment is not an append, so the model resets instead of inserting.
    model.update(segments);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.segmentCount(), 2);
    model.setPartials({});
    EXPECT_EQ(model.rowCount(), 2);
    // Index 5 lies past the last row, and data gives an invalid variant for it.
    EXPECT_FALSE(model.data(model.index(5), TranscriptModel::TextRole).isValid());
}

TEST(TranscriptModelTest, ALateLineGoesInAtItsRowBeforeTheLinesAfterIt)
{
    TranscriptModel model;
    model.reset({line(1, Speaker::Them, 3, "The launch moved")});
    model.setPartials({{Speaker::Them, "to March"}});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Position 0 takes a line that started before the existing one. That row and the partial move
    // down, and the partial stays last.
    model.insert(0, line(2, Speaker::Me, 2, "I sent the deck"));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(row(model, 0), "You|00:02|I sent the deck|f");
    EXPECT_EQ(row(model, 1), "Them|00:03|The launch moved|f");
    EXPECT_EQ(row(model, 2), "Them||to March|v");
}
} // namespace
