// The indexing footer's model over a real library file: the status line and
// the size of the library below it always come from one moment, and a count
// that failed to read keeps its last good value.
#include "library/IndexingFooterModel.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "library/LibraryModel.h"
#include "support/TempDir.h"
#include "support/TestRecords.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {
class IndexingFooterModelTest : public ::testing::Test {
protected:
    IndexingFooterModelTest() : store(dir.file(QStringLiteral("Ondrel/Library.sqlite"))), library(store)
    {
        library.follow(indexing);
        library.setShown(&window, true);
    }

    // Stores `count` more documents of 100 bytes, as the scanner does: the
    // rows first, then the revision.
    void addFiles(int count)
    {
        QList<FileRecord> records;
        for (int i = 0; i < count; ++i)
            records.append(recordAt(QStringLiteral("/r/doc%1.pdf").arg(stored++), FileKind::Document, 100));
        store.fileRows().upsert(records, QStringLiteral("/r"), 1);
        indexing.increaseRevision();
    }

    // The footer once the library has published its first figures; every
    // pair it shows from then on is kept in `shown`.
    std::unique_ptr<IndexingFooterModel> footer()
    {
        EXPECT_TRUE(waitUntil([&] { return library.loaded(); }));
        auto model = std::make_unique<IndexingFooterModel>(indexing, library);
        QObject::connect(
            model.get(), &IndexingFooterModel::changed, model.get(),
            [this, model = model.get()] { shown.emplace_back(model->statusText(), model->totalCount()); });
        return model;
    }

    TempDir dir;
    IndexStore store;
    IndexingStatus indexing;
    LibraryModel library;
    // The window that shows the figures.
    QObject window;
    int stored = 0;
    std::vector<std::pair<QString, qint64>> shown;
};

TEST_F(IndexingFooterModelTest, TheStatusAndTheSizeOfTheLibraryShowTogether)
{
    addFiles(3);
    indexing.setPhase(IndexingStatus::Scanning{QStringLiteral("Documents"), 3});
    auto model = footer();
    ASSERT_TRUE(waitUntil([&] { return !model->waiting() && model->totalCount() == 3; }));
    EXPECT_EQ(model->statusText(), QStringLiteral("Scanning Documents \u00b7 3 items"));
    EXPECT_TRUE(model->busy());

    // The scan stores the last rows and reading begins: the status says so at
    // once, the library's figures are read after it. The footer shows the
    // new line only beside figures that hold those rows.
    addFiles(4);
    indexing.setPhase(IndexingStatus::Reading{7});
    EXPECT_EQ(indexing.shownText(), QStringLiteral("Reading contents \u00b7 7 left"));
    EXPECT_EQ(model->statusText(), QStringLiteral("Scanning Documents \u00b7 3 items"));
    EXPECT_EQ(model->totalCount(), 3);
    ASSERT_TRUE(waitUntil([&] { return !model->waiting(); }));
    EXPECT_EQ(model->statusText(), QStringLiteral("Reading contents \u00b7 7 left"));
    EXPECT_EQ(model->totalCount(), 7);
    EXPECT_EQ(model->totalBytes(), 700);

    // Done, with nothing stored since: the line moves at once.
    indexing.setPhase(IndexingStatus::Ready{});
    EXPECT_FALSE(model->waiting());
    EXPECT_EQ(model->statusText(), QStringLiteral("Up to date"));
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->idle());

    // Every pair ever shown told one story: no line of reading beside the
    // size from before the scan's last rows.
    ASSERT_FALSE(shown.empty());
    for (const auto& [text, count] : shown) {
        if (text.startsWith(QLatin1String("Reading")) || text == QLatin1String("Up to date")) {
            EXPECT_EQ(count, 7) << text.toStdString();
        }
    }
}

TEST_F(IndexingFooterModelTest, WhileIdleNewFiguresShowBesideTheSameLine)
{
    indexing.setPhase(IndexingStatus::Ready{});
    auto model = footer();
    EXPECT_EQ(model->totalCount(), 0);
    addFiles(2);
    ASSERT_TRUE(waitUntil([&] { return model->totalCount() == 2; }));
    EXPECT_EQ(model->statusText(), QStringLiteral("Up to date"));
    EXPECT_FALSE(model->waiting());
}

TEST_F(IndexingFooterModelTest, ACountThatFailsToReadKeepsTheLastGoodFigures)
{
    addFiles(2);
    indexing.setPhase(IndexingStatus::Reading{2});
    auto model = footer();
    ASSERT_TRUE(waitUntil([&] { return !model->waiting() && model->totalCount() == 2; }));

    // Without its table every read fails. The line that waits for figures
    // that cannot be read shows beside the last good ones, once they have
    // been tried: it does not keep asking.
    store.db().exec(QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE files;"));
    indexing.increaseRevision();
    indexing.setPhase(IndexingStatus::Scanning{QStringLiteral("Documents"), 3});
    ASSERT_TRUE(model->waiting());
    ASSERT_TRUE(waitUntil([&] { return !model->waiting(); }));
    EXPECT_EQ(model->statusText(), QStringLiteral("Scanning Documents \u00b7 3 items"));
    EXPECT_EQ(model->totalCount(), 2);
    EXPECT_EQ(model->totalBytes(), 200);
    for (const auto& pair : shown)
        EXPECT_EQ(pair.second, 2) << pair.first.toStdString();
}

// With no window showing the figures, or while the library cannot be read
// (as while it opens), the line never waits for figures.
TEST_F(IndexingFooterModelTest, WithNoFiguresToReadTheLineNeverWaits)
{
    auto model = footer();
    library.setShown(&window, false);
    const uint64_t loads = library.loadGeneration();
    addFiles(1);
    indexing.setPhase(IndexingStatus::Reading{1});
    EXPECT_FALSE(model->waiting());
    EXPECT_EQ(model->statusText(), QStringLiteral("Reading contents \u00b7 1 left"));
    EXPECT_EQ(library.loadGeneration(), loads);

    library.setShown(&window, true);
    library.setStoreReady(false);
    indexing.setOpeningLibrary(true);
    addFiles(1);
    EXPECT_FALSE(model->waiting());
    EXPECT_EQ(model->statusText(), IndexingStatus::openingLibraryText);
    EXPECT_TRUE(model->busy());
}
} // namespace
