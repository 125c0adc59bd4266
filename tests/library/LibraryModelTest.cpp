// The library model over a real library file: statistics, recent files,
// delayed refreshes, overlapping loads and following the index while a view
// shows them.
#include "library/LibraryModel.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "support/TempDir.h"
#include "support/TestRecords.h"
#include "support/Waiting.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {
// Drives LibraryModel over an IndexStore kept in a temporary directory: each test fills the
// store's file rows through upsert, then asks the model to load. The tests check the figures the
// model publishes (kind statistics, totals, sources and recents) and which change signals fire,
// using QSignalSpy with the waitUntil and pumpEvents helpers so that loads finishing later are
// waited for. Later tests cover the delayed refresh and the generation each load reports in
// loadFinished. They also cover setStoreReady holding reads back, and following an IndexingStatus,
// which only starts reloads while some view has called setShown with true. kNow is the instant
// every record's age is measured from.
const QDateTime kNow = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

FileRecord record(const QString& path, FileKind kind, int64_t size, double modifiedDaysAgo,
                  std::optional<QString> source = std::nullopt)
{
    FileRecord r = recordAt(path, kind, size);
    r.modified = kNow.addSecs(-qint64(modifiedDaysAgo * 86400));
    // An empty optional leaves the file with no download source, so it adds nothing to sources().
    r.sourceID = std::move(source);
    return r;
}

class LibraryModelTest : public ::testing::Test {
protected:
    LibraryModelTest() : store(dir.file(QStringLiteral("Ondrel/Library.sqlite"))) {}

    // Each call builds a new model over the same fixture store, so one test can set a fresh model
    // beside one that has already loaded.
    std::unique_ptr<LibraryModel> makeModel() { return std::make_unique<LibraryModel>(store); }

    // Loads and waits until the load has ended.
    static void loadAndWait(LibraryModel& model)
    {
        // The spy is attached before load() so that a loadFinished emitted during the call itself
        // is still counted.
        QSignalSpy finished(&model, &LibraryModel::loadFinished);
        model.load();
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    }

    // Declared before `store`: members are built in declaration order and destroyed in reverse, so
    // the directory exists for the store's whole life, including its constructor.
    TempDir dir;
    IndexStore store;
};

TEST_F(LibraryModelTest, StartsEmptyAndReadsNothing)
{
    auto model = makeModel();
    // A model reads only when asked. Before any load every figure is empty or zero and
    // loadGeneration stays at 0, which later tests use to tell that nothing was read.
    EXPECT_TRUE(model->kindStats().isEmpty());
    EXPECT_EQ(model->totalCount(), 0);
    EXPECT_EQ(model->totalBytes(), 0);
    EXPECT_TRUE(model->sources().isEmpty());
    EXPECT_TRUE(model->recents().isEmpty());
    EXPECT_FALSE(model->loaded());
    EXPECT_EQ(model->loadGeneration(), 0u);
}

TEST_F(LibraryModelTest, AnEmptyLibraryLoadsEmpty)
{
    auto model = makeModel();
    QSignalSpy loaded(model.get(), &LibraryModel::loadedChanged);
    QSignalSpy kinds(model.get(), &LibraryModel::kindStatsChanged);
    loadAndWait(*model);
    EXPECT_TRUE(model->loaded());
    // loaded goes from false to true once. The kind statistics stay an empty list, equal to what
    // they were before, so kindStatsChanged is not emitted.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(kinds.count(), 0);
    EXPECT_TRUE(model->kindStats().isEmpty());
    EXPECT_TRUE(model->sources().isEmpty());
    EXPECT_TRUE(model->recents().isEmpty());
    EXPECT_EQ(model->totalCount(), 0);
    EXPECT_EQ(model->totalBytes(), 0);
}

TEST_F(LibraryModelTest, CountsEveryKindButListsOnlyRecentDocumentsAndMedia)
{
    QList<FileRecord> records;
    // The rows are thirty images of 100 to 129 bytes, modified 0 to 29 days before kNow, with the
    // first four from the gmail source. Thirty 7-byte apps are dated a day after kNow. Below them
    // come one 1000-byte Other file two days ahead and one 50-byte document 40 days old from a web
    // source.
    for (int i = 0; i < 30; ++i) {
        records.append(record(QStringLiteral("/r/img%1.png").arg(i), FileKind::Image, 100 + i, i,
                              i < 4 ? std::optional<QString>(QStringLiteral("gmail")) : std::nullopt));
        // Apps are newer than every picture and still never recent.
        records.append(record(QStringLiteral("/r/app%1.desktop").arg(i), FileKind::App, 7, -1));
    }
    records.append(record(QStringLiteral("/r/notes.bin"), FileKind::Other, 1000, -2));
    records.append(
        record(QStringLiteral("/r/web.pdf"), FileKind::Document, 50, 40, QStringLiteral("web:example.com")));
    store.fileRows().upsert(records, QStringLiteral("/r"), 1);

    auto model = makeModel();
    loadAndWait(*model);
    // 30 images + 30 apps + notes.bin + web.pdf = 62 files.
    EXPECT_EQ(model->totalCount(), 62);
    int64_t imageBytes = 0;
    for (int i = 0; i < 30; ++i)
        imageBytes += 100 + i;
    // Image bytes are 30 × 100 + (0 + … + 29) = 3435, so the total is 3435 + 210 + 1000 + 50 =
    // 4695.
    EXPECT_EQ(model->totalBytes(), imageBytes + 30 * 7 + 1000 + 50);
    EXPECT_EQ(model->kindStat(FileKind::Image), (KindStat{FileKind::Image, 30, imageBytes}));
    EXPECT_EQ(model->kindStat(FileKind::App), (KindStat{FileKind::App, 30, 210}));
    EXPECT_EQ(model->kindStat(FileKind::Video), std::nullopt);
    EXPECT_EQ(model->countOf(QStringLiteral("image")), 30);
    EXPECT_EQ(model->countOf(QStringLiteral("video")), 0);
    // Kind keys are the lowercase kind names and the lookup is exact, so "Image" matches nothing.
    EXPECT_EQ(model->countOf(QStringLiteral("Image")), 0);
    const QVariantMap counts = model->kindCounts();
    EXPECT_EQ(counts.value(QStringLiteral("image")).toLongLong(), 30);
    EXPECT_EQ(counts.value(QStringLiteral("other")).toLongLong(), 1);
    // kindCounts holds only kinds that have files; a kind with none is absent rather than zero.
    EXPECT_FALSE(counts.contains(QStringLiteral("video")));

    // Only images are listed here. The apps and the Other file are left out though they are newer,
    // and 24 of the 30 images appear, with img0, modified at kNow, first.
    ASSERT_EQ(model->recents().size(), 24);
    EXPECT_EQ(model->recents().first().name, QStringLiteral("img0.png"));
    for (const FileRecord& file : model->recents())
        EXPECT_EQ(file.kind, FileKind::Image);

    ASSERT_EQ(model->sources().size(), 2);
    // gmail has 4 files of 100 to 103 bytes, 406 in all, and comes before the single 50-byte web
    // source.
    EXPECT_EQ(model->sources()[0],
              (SourceStat{DownloadSource{QStringLiteral("gmail")}, 4, 100 + 101 + 102 + 103}));
    EXPECT_EQ(model->sources()[1].source.id, QStringLiteral("web:example.com"));
}

TEST_F(LibraryModelTest, AReloadOfUnchangedDataNotifiesNobody)
{
    store.fileRows().upsert(
        {record(QStringLiteral("/r/a.pdf"), FileKind::Document, 10, 1, QStringLiteral("gmail"))},
        QStringLiteral("/r"), 1);
    auto model = makeModel();
    loadAndWait(*model);
    // The spies are made after the first load, so they only see what the later loads emit. Their
    // order is the one the checks below index.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (auto signal :
         {&LibraryModel::kindStatsChanged, &LibraryModel::totalCountChanged, &LibraryModel::totalBytesChanged,
          &LibraryModel::sourcesChanged, &LibraryModel::recentsChanged, &LibraryModel::loadedChanged})
        spies.push_back(std::make_unique<QSignalSpy>(model.get(), signal));
    // Reading the same single row again yields equal figures, so no property signal fires,
    // loadedChanged included.
    loadAndWait(*model);
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0);

    // A change notifies the properties it changed, and only those.
    store.fileRows().upsert({record(QStringLiteral("/r/b.pdf"), FileKind::Document, 0, 2)},
                            QStringLiteral("/r"), 1);
    // b.pdf has 0 bytes and no source. The document count and total count rise to 2, while
    // totalBytes stays 10 and sources stay as they were; the 2-day-old document joins the recents.
    loadAndWait(*model);
    EXPECT_EQ(spies[0]->count(), 1); // kinds
    EXPECT_EQ(spies[1]->count(), 1); // count
    EXPECT_EQ(spies[2]->count(), 0); // bytes: the new file is empty
    EXPECT_EQ(spies[3]->count(), 0); // sources
    EXPECT_EQ(spies[4]->count(), 1); // recents
}

// A read that fails leaves the figures of the last good one: a passing
// failure never shows an empty library, nor drops the size from the footer.
TEST_F(LibraryModelTest, AFailingReadKeepsTheLastGoodFigures)
{
    store.fileRows().upsert(
        {record(QStringLiteral("/r/a.pdf"), FileKind::Document, 10, 1, QStringLiteral("gmail"))},
        QStringLiteral("/r"), 1);
    auto model = makeModel();
    loadAndWait(*model);
    ASSERT_EQ(model->totalCount(), 1);
    // Copies of the good figures, compared against after the failed read.
    const QList<SourceStat> sources = model->sources();
    const QList<FileRecord> recents = model->recents();
    QSignalSpy count(model.get(), &LibraryModel::totalCountChanged);
    QSignalSpy kinds(model.get(), &LibraryModel::kindStatsChanged);
    QSignalSpy sourcesChanged(model.get(), &LibraryModel::sourcesChanged);
    QSignalSpy recentsChanged(model.get(), &LibraryModel::recentsChanged);
    // Without its table every read fails.
    store.db().exec(QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE files;"));
    // The failed load still ends with loadFinished, so the helper returns.
    loadAndWait(*model);
    EXPECT_EQ(model->totalCount(), 1);
    EXPECT_EQ(model->totalBytes(), 10);
    EXPECT_EQ(model->countOf(QStringLiteral("document")), 1);
    EXPECT_EQ(model->sources(), sources);
    EXPECT_EQ(model->recents(), recents);
    // loaded stays true and none of the figure signals fire, since nothing was replaced.
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(count.count() + kinds.count() + sourcesChanged.count() + recentsChanged.count(), 0);

    // With nothing good read before, the figures stay empty.
    auto fresh = makeModel();
    // A fresh model over the same broken store gets no figures, yet still counts as loaded after
    // its failed read.
    loadAndWait(*fresh);
    EXPECT_EQ(fresh->totalCount(), 0);
    EXPECT_EQ(fresh->totalBytes(), 0);
    EXPECT_TRUE(fresh->sources().isEmpty());
    EXPECT_TRUE(fresh->recents().isEmpty());
    EXPECT_TRUE(fresh->loaded());
}

TEST_F(LibraryModelTest, ABurstOfRefreshesLoadsOnceAfterTheLast)
{
    auto model = makeModel();
    QSignalSpy finished(model.get(), &LibraryModel::loadFinished);
    for (int i = 0; i < 3; ++i) {
        // Calls at about 0, 50 and 100 ms each restart the 150 ms delay, so no load can start
        // before about 250 ms.
        model->refresh(std::chrono::milliseconds(150));
        pumpEvents(50);
        EXPECT_TRUE(finished.isEmpty());
    }
    EXPECT_TRUE(model->refreshPending());
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    // Waiting 300 ms more shows that the burst was folded into a single load, with no trailing
    // one.
    pumpEvents(300);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(model->refreshPending());
}

TEST_F(LibraryModelTest, RefreshesThatNeverPauseStillLoad)
{
    auto model = makeModel();
    // Caps how long repeated refreshes may keep postponing the load.
    model->setMaxRefreshWait(std::chrono::milliseconds(100));
    QSignalSpy finished(model.get(), &LibraryModel::loadFinished);
    // Each call comes well before the delay is over, again and again.
    EXPECT_TRUE(waitUntil([&] {
        // Each refresh asks for 1000 ms and comes about 10 ms after the last, so only the 100 ms
        // cap lets a load through before waitUntil gives up.
        model->refresh(std::chrono::milliseconds(1000));
        pumpEvents(10);
        return !finished.isEmpty();
    }));
}

TEST_F(LibraryModelTest, OverlappingLoadsLeaveTheNewestStatistics)
{
    auto model = makeModel();
    // Repeated 25 times so that both orders in which the two loads can finish are likely to be
    // met.
    for (int round = 1; round <= 25; ++round) {
        QSignalSpy finished(model.get(), &LibraryModel::loadFinished);
        // This first load may read before or after the row below is added; the second is started
        // after it.
        model->load();
        store.fileRows().upsert({record(QStringLiteral("/r/f%1.txt").arg(round), FileKind::Document, 1, 1)},
                                QStringLiteral("/r"), 1);
        model->load();
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
        // Whichever load ended last, the one started last is what stands.
        EXPECT_EQ(model->totalCount(), round);
        // Argument 0 of each loadFinished is the load's generation and argument 1 says whether it
        // published its figures. The flags start as true and false so that a missing signal for
        // either load fails the checks below.
        bool publishedFirst = true;
        bool publishedSecond = false;
        for (const QList<QVariant>& call : finished) {
            if (call[0].toULongLong() == model->loadGeneration())
                publishedSecond = call[1].toBool();
            else
                publishedFirst = call[1].toBool();
        }
        EXPECT_FALSE(publishedFirst);
        EXPECT_TRUE(publishedSecond);
    }
}

TEST_F(LibraryModelTest, ARemovedModelLeavesItsWaitingWorkUndone)
{
    store.fileRows().upsert({record(QStringLiteral("/r/a.pdf"), FileKind::Document, 10, 1)},
                            QStringLiteral("/r"), 1);
    auto model = makeModel();
    // Leaves a pending refresh and a running load, then destroys the model before either ends.
    model->refresh(std::chrono::milliseconds(20));
    model->load();
    model.reset();
    pumpEvents(100);
    // Pumping events after the reset must not reach the destroyed model; reaching this point
    // without a crash is the pass.
    SUCCEED();
}

TEST_F(LibraryModelTest, AStoreNotReadyHoldsEveryReadUntilItIs)
{
    store.fileRows().upsert({record(QStringLiteral("/r/a.pdf"), FileKind::Document, 10, 1)},
                            QStringLiteral("/r"), 1);
    auto model = makeModel();
    IndexingStatus indexing;
    model->follow(indexing);
    QSignalSpy loads(model.get(), &LibraryModel::loadFinished);
    // From here no read may start until the store is marked ready again.
    model->setStoreReady(false);

    // A view shown, a load and a refresh asked for, and indexing moving on: nothing reads.
    QObject window;
    model->setShown(&window, true);
    model->load();
    model->refresh(std::chrono::milliseconds(10));
    indexing.increaseRevision();
    indexing.setPhase(IndexingStatus::Ready{});
    // 1500 ms is long enough for the 10 ms refresh and for anything the index change would start.
    pumpEvents(1500);
    EXPECT_EQ(loads.count(), 0);
    EXPECT_EQ(model->loadGeneration(), 0u);
    EXPECT_FALSE(model->loaded());

    // Ready, one load makes up for all of it.
    model->setStoreReady(true);
    // All the held requests become one load, generation 1, and no further load follows in the next
    // 100 ms.
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 1; }));
    EXPECT_EQ(model->totalCount(), 1);
    pumpEvents(100);
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(model->loadGeneration(), 1u);
}

TEST_F(LibraryModelTest, FiguresReadAfterTheIndexLastMovedAreNotReadAgainForThatMove)
{
    store.fileRows().upsert({record(QStringLiteral("/r/a.pdf"), FileKind::Document, 10, 1)},
                            QStringLiteral("/r"), 1);
    auto model = makeModel();
    IndexingStatus indexing;
    model->follow(indexing);
    QSignalSpy loads(model.get(), &LibraryModel::loadFinished);
    QObject window;

    // As at launch: the window shows the statistics while the library opens,
    // the index moves on as it is taken in, and then it is read once.
    model->setStoreReady(false);
    model->setShown(&window, true);
    indexing.increaseRevision();
    // The revision change while shown asks for a refresh even though the store cannot be read yet.
    EXPECT_TRUE(model->refreshPending());
    model->setStoreReady(true);
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 1; }));
    // figuresRevision records the index revision the figures were read at, here the one just
    // increased.
    EXPECT_EQ(model->figuresRevision(), indexing.revision());
    // The refresh that move asked for finds the figures of its revision already.
    ASSERT_TRUE(waitUntil([&] { return !model->refreshPending(); }));
    pumpEvents(50);
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(model->loadGeneration(), 1u);

    // A later move is read.
    store.fileRows().upsert({record(QStringLiteral("/r/b.pdf"), FileKind::Document, 10, 1)},
                            QStringLiteral("/r"), 1);
    indexing.increaseRevision();
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 2; }));
    EXPECT_EQ(model->totalCount(), 2);
    // And a refresh asked for reads whatever the revision.
    model->refresh(std::chrono::milliseconds(10));
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 3; }));
    pumpEvents(50);
    EXPECT_EQ(loads.count(), 3);
}

TEST_F(LibraryModelTest, FollowsTheIndexOnlyWhileAViewShowsIt)
{
    auto model = makeModel();
    IndexingStatus indexing;
    model->follow(indexing);
    QSignalSpy loads(model.get(), &LibraryModel::loadFinished);

    indexing.increaseRevision();
    indexing.setPhase(IndexingStatus::Ready{});
    pumpEvents(50);
    // No view is shown, so index changes ask for nothing.
    EXPECT_FALSE(model->refreshPending());
    EXPECT_EQ(loads.count(), 0);

    // Shown, the view loads the statistics once; what indexing says then triggers nothing.
    QObject window;
    model->setShown(&window, true);
    // Showing the same window twice counts it once.
    model->setShown(&window, true);
    EXPECT_TRUE(model->isShown());
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 1; }));
    // That load came from being shown, and no refresh is left waiting after it.
    EXPECT_FALSE(model->refreshPending());

    // A run of index changes reloads once, after the last.
    store.fileRows().upsert({record(QStringLiteral("/r/a.pdf"), FileKind::Document, 10, 1)},
                            QStringLiteral("/r"), 1);
    for (int i = 0; i < 5; ++i)
        indexing.increaseRevision();
    // The five increases leave one pending refresh, which leads to the single second load.
    EXPECT_TRUE(model->refreshPending());
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 2; }));
    EXPECT_EQ(model->totalCount(), 1);
    pumpEvents(50);
    EXPECT_EQ(loads.count(), 2);
}

TEST_F(LibraryModelTest, AHiddenOrGoneViewNoLongerShowsTheStatistics)
{
    auto model = makeModel();
    IndexingStatus indexing;
    model->follow(indexing);
    QObject first;
    QObject second;
    model->setShown(&first, true);
    model->setShown(&second, true);
    model->setShown(&first, false);
    indexing.increaseRevision();
    EXPECT_TRUE(model->refreshPending()) << "the other view still shows them";

    model->setShown(&second, false);
    // Each view's shown state is kept apart, and isShown is true while any of them is shown.
    EXPECT_FALSE(model->isShown());
    {
        QObject gone;
        model->setShown(&gone, true);
        EXPECT_TRUE(model->isShown());
    }
    // A shown view that is destroyed counts as hidden.
    EXPECT_FALSE(model->isShown());
}
} // namespace
