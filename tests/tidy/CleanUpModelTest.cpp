// The clean-up suggestions over a real library file: the categories the
// rules make of the candidates, overlapping computations, a store not ready
// yet, and following the index while the library's statistics are shown.
#include "tidy/CleanUpModel.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "library/LibraryModel.h"
#include "support/TempDir.h"
#include "support/TestRecords.h"
#include "support/Waiting.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {
// Fixed present time for both the records' dates and the rules, so a file's age is the same on
// every run.
const QDateTime kNow = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

FileRecord record(const QString& path, FileKind kind, int64_t size, double modifiedDaysAgo)
{
    FileRecord r = recordAt(path, kind, size);
    // Only the modified date is set, counted back in whole seconds: 120 days is 10,368,000 seconds
    // before kNow.
    r.modified = kNow.addSecs(-qint64(modifiedDaysAgo * 86400));
    return r;
}

// Rules with every input fixed. Tests that need another present pass it as now, as the
// latest-computation test does with a year later and 300 days earlier.
CleanUpRules fixedRules(const QString& home, QDateTime now = kNow)
{
    CleanUpRules rules;
    rules.now = std::move(now);
    rules.homeFolder = home;
    rules.downloadsFolder = home + QStringLiteral("/Downloads");
    rules.ownBundleID = QStringLiteral("com.corvath.ondrel.desktop");
    return rules;
}

class CleanUpModelTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the temporary folder exists before the store
    // opens its file, and the store exists before the library model that is built on it.
    CleanUpModelTest() : store(dir.file(QStringLiteral("Ondrel/Library.sqlite"))), library(store) {}

    std::unique_ptr<CleanUpModel> makeModel(CleanUpModel::RulesMaker rules = {})
    {
        // Without a maker of its own, a model judges at kNow with the fixed home; home is captured
        // by value because the lambda outlives this call.
        if (!rules) {
            const QString home = homeFolder();
            rules = [home] { return fixedRules(home); };
        }
        return std::make_unique<CleanUpModel>(store, std::move(rules));
    }

    // A fixed home, not the real one, so the rules see the same paths on any machine.
    QString homeFolder() const { return QStringLiteral("/home/me"); }

    TempDir dir;
    IndexStore store;
    // Whose views decide whether indexing that becomes ready recomputes.
    LibraryModel library;
};
} // namespace

TEST_F(CleanUpModelTest, StartsEmptyAndComputesNothing)
{
    auto model = makeModel();
    // Without refresh or follow no computation starts, even after 50 ms of events.
    QSignalSpy finished(model.get(), &CleanUpModel::finished);
    pumpEvents(50);
    EXPECT_TRUE(model->categories().isEmpty());
    EXPECT_EQ(model->bytes(), 0);
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(CleanUpModelTest, PublishesTheCategoriesOfTheCandidates)
{
    const QString home = homeFolder();
    // Only modified dates are set. The 20-day installer and the 120-day download qualify, and so
    // does the year-old 600,000,000-byte video. The 3-day download does not, and the app lies
    // outside the home folder.
    FileRecord installer = record(home + QStringLiteral("/Documents/Setup.dmg"), FileKind::Archive, 300, 20);
    FileRecord download = record(home + QStringLiteral("/Downloads/old.pdf"), FileKind::Document, 200, 120);
    FileRecord fresh = record(home + QStringLiteral("/Downloads/new.pdf"), FileKind::Document, 200, 3);
    FileRecord systemApp =
        record(QStringLiteral("/usr/share/applications/gimp.desktop"), FileKind::App, 9, 400);
    FileRecord video = record(home + QStringLiteral("/Videos/film.mkv"), FileKind::Video, 600'000'000, 365);
    store.fileRows().upsert({installer, download, fresh, systemApp, video}, QStringLiteral("/"), 1);

    auto model = makeModel();
    QSignalSpy changed(model.get(), &CleanUpModel::categoriesChanged);
    QSignalSpy finished(model.get(), &CleanUpModel::finished);
    model->refresh();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    // The test expects Videos last, though it holds by far the most bytes.
    ASSERT_EQ(model->categories().size(), 3);
    EXPECT_EQ(model->categories()[0].kind, CleanUpCategory::Kind::Installers);
    EXPECT_EQ(model->categories()[1].kind, CleanUpCategory::Kind::Downloads);
    EXPECT_EQ(model->categories()[2].kind, CleanUpCategory::Kind::Videos);
    EXPECT_EQ(model->categories()[1].files.first().name, QStringLiteral("old.pdf"));
    // Only the suggested files count: 300 + 200 + 600,000,000 = 600,000,500.
    EXPECT_EQ(model->bytes(), 300 + 200 + 600'000'000);
    EXPECT_EQ(changed.count(), 1);

    // The same suggestions again change nothing.
    model->refresh();
    // The second result equals the first, so categoriesChanged stays at one while finished reaches
    // two.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CleanUpModelTest, OnlyTheLatestComputationPublishes)
{
    const QString home = homeFolder();
    store.fileRows().upsert({record(home + QStringLiteral("/Downloads/a.pdf"), FileKind::Document, 5, 100)},
                            QStringLiteral("/"), 1);
    auto held = std::make_shared<QSemaphore>();
    auto calls = std::make_shared<std::atomic_int>(0);
    // The first computation judges a year later (the file qualifies) and is
    // held back until the second was asked for; the second judges at a time
    // when nothing qualifies yet.
    auto model = makeModel([home, held, calls] {
        // The first call blocks on the semaphore, which is released only after both refreshes were
        // asked. Judged a year later, its 100-day-old file is 465 days old.
        if (calls->fetch_add(1) == 0) {
            held->acquire();
            return fixedRules(home, kNow.addDays(365));
        }
        // 300 days before kNow, the file's modified date still lies 200 days ahead, so nothing
        // qualifies.
        return fixedRules(home, kNow.addDays(-300));
    });
    QSignalSpy finished(model.get(), &CleanUpModel::finished);
    model->refresh();
    model->refresh();
    held->release();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    // Pumping longer shows the held first computation does not publish late: one finished and
    // empty categories mean only the second's result landed.
    pumpEvents(200);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(model->categories().isEmpty());
    // Both computations ran; only the older one's result was dropped.
    EXPECT_EQ(calls->load(), 2);
}

TEST_F(CleanUpModelTest, OnlyBecomingReadyWhileTheLibraryIsShownRecomputes)
{
    using Phase = IndexingStatus::Phase;
    struct Case {
        const char* name;
        Phase from;
        Phase to;
        bool recomputes;
    };
    const std::vector<Case> cases = {
        {"scanning to ready", IndexingStatus::Scanning{QStringLiteral("A"), 1}, IndexingStatus::Ready{},
         true},
        {"reading to ready", IndexingStatus::Reading{3}, IndexingStatus::Ready{}, true},
        {"idle to ready", IndexingStatus::Idle{}, IndexingStatus::Ready{}, true},
        {"ready to scanning", IndexingStatus::Ready{}, IndexingStatus::Scanning{QStringLiteral("A"), 1},
         false},
        {"one folder to the next", IndexingStatus::Scanning{QStringLiteral("A"), 1},
         IndexingStatus::Scanning{QStringLiteral("B"), 1}, false},
        {"scanning to reading", IndexingStatus::Scanning{QStringLiteral("A"), 1}, IndexingStatus::Reading{2},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = makeModel();
        IndexingStatus indexing;
        // The starting phase is set before follow, so only the change from it to the target is
        // seen while followed.
        indexing.setPhase(c.from);
        model->follow(indexing, library);
        QObject window;
        // The library counts as shown while this window object shows it.
        library.setShown(&window, true);
        QSignalSpy cleaned(model.get(), &CleanUpModel::finished);
        // Only a move into Ready from another phase is expected to finish a computation.
        indexing.setPhase(c.to);
        if (c.recomputes) {
            EXPECT_TRUE(waitUntil([&] { return cleaned.count() == 1; }));
        } else {
            // For the cases that must not recompute, 100 ms of events with no finished signal
            // stands for no computation.
            pumpEvents(100);
            EXPECT_EQ(cleaned.count(), 0);
        }
    }
}

TEST_F(CleanUpModelTest, BecomingReadyReadsTheCandidatesAgainOnlyOnceTheLibraryWasWritten)
{
    const QString home = homeFolder();
    store.fileRows().upsert({record(home + QStringLiteral("/Downloads/a.pdf"), FileKind::Document, 5, 100)},
                            QStringLiteral("/"), 1);
    auto reads = std::make_shared<std::atomic_int>(0);
    // Counts calls of the rules maker, which this test takes as one read of the candidates each.
    auto model = makeModel([home, reads] {
        reads->fetch_add(1);
        return fixedRules(home);
    });
    IndexingStatus indexing;
    model->follow(indexing, library);
    QObject window;
    library.setShown(&window, true);
    QSignalSpy finished(model.get(), &CleanUpModel::finished);
    // Scanning comes first, so every Ready is a fresh move into Ready.
    const auto scanAndSettle = [&] {
        indexing.setPhase(IndexingStatus::Scanning{QStringLiteral("A"), 1});
        indexing.setPhase(IndexingStatus::Ready{});
    };
    scanAndSettle();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(reads->load(), 1);

    // A rescan that found every file as it was: the computation ends without
    // reading the table again.
    scanAndSettle();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    // Nothing was written since the last read, so the second settle finishes without calling the
    // maker.
    EXPECT_EQ(reads->load(), 1);
    EXPECT_EQ(model->bytes(), 5);

    // A file stored meanwhile is read, and suggested.
    store.fileRows().upsert({record(home + QStringLiteral("/Downloads/b.pdf"), FileKind::Document, 7, 100)},
                            QStringLiteral("/"), 2);
    scanAndSettle();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 3; }));
    EXPECT_EQ(reads->load(), 2);
    // The new 7-byte download joins the 5-byte one, for 12 bytes.
    EXPECT_EQ(model->bytes(), 5 + 7);

    // Asked for, as when a screen appears, it reads whatever was written.
    model->refresh();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 4; }));
    // An explicit refresh reads even with nothing written since, so reads goes from 2 to 3.
    EXPECT_EQ(reads->load(), 3);
}

TEST_F(CleanUpModelTest, AFailingReadSuggestsNothing)
{
    store.fileRows().upsert(
        {record(homeFolder() + QStringLiteral("/Downloads/old.pdf"), FileKind::Document, 200, 120)},
        QStringLiteral("/"), 1);
    // Without its table every read fails.
    store.db().exec(QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE files;"));
    auto model = makeModel();
    QSignalSpy cleaned(model.get(), &CleanUpModel::finished);
    model->refresh();
    ASSERT_TRUE(waitUntil([&] { return !cleaned.isEmpty(); }));
    // The failed read still finishes, with no categories.
    EXPECT_TRUE(model->categories().isEmpty());
}

TEST_F(CleanUpModelTest, ARemovedModelLeavesItsWaitingWorkUndone)
{
    store.fileRows().upsert({record(QStringLiteral("/r/a.pdf"), FileKind::Document, 10, 1)},
                            QStringLiteral("/r"), 1);
    auto model = makeModel();
    model->refresh();
    // The model is destroyed right after asking; the pumping lets any queued work arrive, and the
    // test passes by not crashing.
    model.reset();
    pumpEvents(100);
    SUCCEED();
}

TEST_F(CleanUpModelTest, AStoreNotReadyHoldsEveryComputationUntilItIs)
{
    store.fileRows().upsert({record(QStringLiteral("/r/a.pdf"), FileKind::Document, 10, 1)},
                            QStringLiteral("/r"), 1);
    auto model = makeModel();
    IndexingStatus indexing;
    model->follow(indexing, library);
    QSignalSpy cleaned(model.get(), &CleanUpModel::finished);
    // Both the model and the library are told the store is not ready.
    model->setStoreReady(false);
    library.setStoreReady(false);

    // A view shown, two computations asked for, and indexing becoming ready: nothing reads.
    QObject window;
    library.setShown(&window, true);
    model->refresh();
    model->refresh();
    indexing.setPhase(IndexingStatus::Ready{});
    pumpEvents(300);
    // A shown library, two refreshes and a move into Ready all wait while the store is not ready.
    EXPECT_EQ(cleaned.count(), 0);

    // Ready, one computation makes up for all of it.
    model->setStoreReady(true);
    // Readiness alone starts the held work, and it runs once, not once per request.
    ASSERT_TRUE(waitUntil([&] { return cleaned.count() == 1; }));
    pumpEvents(100);
    EXPECT_EQ(cleaned.count(), 1);
}

TEST_F(CleanUpModelTest, IndexingThatBecomesReadyWhileNoViewShowsTheLibraryComputesNothing)
{
    auto model = makeModel();
    IndexingStatus indexing;
    model->follow(indexing, library);
    QSignalSpy cleaned(model.get(), &CleanUpModel::finished);
    indexing.setPhase(IndexingStatus::Scanning{QStringLiteral("A"), 1});
    indexing.setPhase(IndexingStatus::Ready{});
    pumpEvents(50);
    // With the library not shown, reaching Ready computes nothing.
    EXPECT_EQ(cleaned.count(), 0);

    // Shown, index changes that do not make it ready compute nothing either.
    QObject window;
    library.setShown(&window, true);
    // A new revision while shown is not a move into Ready.
    indexing.increaseRevision();
    pumpEvents(50);
    EXPECT_EQ(cleaned.count(), 0);

    // Gone again, becoming ready computes nothing.
    library.setShown(&window, false);
    // Hidden again, so this Scanning-to-Ready move, which recomputed while shown, does nothing.
    indexing.setPhase(IndexingStatus::Scanning{QStringLiteral("A"), 1});
    indexing.setPhase(IndexingStatus::Ready{});
    pumpEvents(50);
    EXPECT_EQ(cleaned.count(), 0);
}
