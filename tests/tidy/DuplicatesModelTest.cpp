// The duplicates model: its scan and progress, its derived values, pruning,
// and the checks before files go to the Trash.
#include "tidy/DuplicatesModel.h"

#include "IndexedFolder.h"
#include "home/HomeScreen.h"
#include "platform/Photos.h"
#include "support/ScreenFixture.h"
#include "support/SharedScanning.h"
#include "support/TestKeys.h"
#include "support/TestRecords.h"
#include "tidy/DuplicatesScreenModel.h"
#include "tidy/TidyScreens.h"
#include "views/Formatters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <functional>
#include <mutex>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {
using Phase = DuplicatesModel::Phase;

// Runs the event loop until `done` holds; fails only when the model has not
// moved on (no phase change) for a long time.
bool waitWhileMoving(DuplicatesModel& model, const std::function<bool()>& done)
{
    QElapsedTimer quiet;
    quiet.start();
    const QMetaObject::Connection moved =
        QObject::connect(&model, &DuplicatesModel::phaseChanged, [&] { quiet.restart(); });
    while (!done() && quiet.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    QObject::disconnect(moved);
    return done();
}

bool scanToEnd(DuplicatesModel& model)
{
    model.scan();
    return waitWhileMoving(model, [&] { return model.phase().state == Phase::State::Done; });
}

FileRecord file(int64_t id, const QString& path, int64_t size)
{
    FileRecord r;
    r.id = id;
    r.path = path;
    r.name = path.section(QLatin1Char('/'), -1);
    r.size = size;
    return r;
}

DuplicateGroup group(DuplicateGroup::Kind kind, const QList<FileRecord>& files, qsizetype keeper = 0)
{
    DuplicateGroup g;
    g.kind = kind;
    g.files = files;
    g.keeper = files[keeper];
    return g;
}
} // namespace

TEST(DuplicatesModelTest, ProgressOfAScanOverSixtyPictures)
{
    IndexedFolder folder;
    // Sixty pictures of different sizes (no identical pass work) with stored prints far apart.
    for (int i = 0; i < 60; ++i)
        folder.write(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), noise(5000 + i, quint32(i)));
    folder.index();
    folder.store().duplicateFacts().adoptFeaturePrintVersion(FeaturePrint::version);
    FileFilter pictures;
    pictures.kinds = {FileKind::Image};
    const QList<FileRecord> files = folder.store().fileRows().files(pictures, FileSort::Name, 100);
    ASSERT_EQ(files.size(), 60);
    for (qsizetype i = 0; i < files.size(); ++i) {
        DuplicateScanner::Print print(63, 0.0f);
        print[size_t(i)] = 1.0f;
        folder.store().duplicateFacts().storeFeaturePrint(files[i].id, DuplicateScanner::encodePrint(print));
    }

    DuplicatesModel model(folder.store());
    QList<Phase> phases;
    QObject::connect(&model, &DuplicatesModel::phaseChanged, [&] { phases.append(model.phase()); });
    ASSERT_TRUE(scanToEnd(model));
    const QString comparing = QStringLiteral("Comparing files with the same size…");
    const QString looking = QStringLiteral("Looking for similar photos…");
    EXPECT_EQ(phases, (QList<Phase>{
                          Phase::scanning(comparing, 0),
                          Phase::scanning(comparing, 0.4),
                          Phase::scanning(looking, 0.4),
                          // The report at picture 0 gives 0.4 again, which changes nothing.
                          Phase::scanning(looking, 0.4 + 0.6 * (25 * 0.9 / 60)),
                          Phase::scanning(looking, 0.4 + 0.6 * (50 * 0.9 / 60)),
                          Phase::scanning(looking, 0.4 + 0.6 * 1.0),
                          Phase::done(),
                      }));
}

TEST(DuplicatesModelTest, AScanThatFindsNothingEndsDoneAndASecondCallDuringItDoesNothing)
{
    IndexedFolder folder;
    folder.write(QStringLiteral("notes.txt"), noise(5000, 1));
    folder.index();
    DuplicatesModel model(folder.store());
    EXPECT_EQ(model.phase(), Phase::idle());
    EXPECT_FALSE(model.lastScan());
    QSignalSpy ended(&model, &DuplicatesModel::lastScanChanged);
    int scanningStarts = 0;
    Phase previous = model.phase();
    QObject::connect(&model, &DuplicatesModel::phaseChanged, [&] {
        if (model.phase().state == Phase::State::Scanning && previous.state != Phase::State::Scanning)
            ++scanningStarts;
        previous = model.phase();
    });
    model.scan();
    model.scan();
    ASSERT_TRUE(waitWhileMoving(model, [&] { return model.phase().state == Phase::State::Done; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(scanningStarts, 1);
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(model.lastScan());
    EXPECT_TRUE(model.identical().isEmpty());
    EXPECT_TRUE(model.similar().isEmpty());
    EXPECT_EQ(model.reclaimableBytes(), 0);
    EXPECT_TRUE(model.scanError().isEmpty());
}

TEST(DuplicatesModelTest, AFailedScanSaysSoRatherThanFindingNothing)
{
    IndexedFolder folder;
    folder.index();
    folder.store().db().exec(QStringLiteral("DROP TABLE files"));
    DuplicatesModel model(folder.store());
    ASSERT_TRUE(scanToEnd(model));
    EXPECT_TRUE(model.lastScan());
    EXPECT_TRUE(model.identical().isEmpty());
    EXPECT_FALSE(model.scanError().isEmpty());
    EXPECT_TRUE(model.scanError().contains(QStringLiteral("files"))) << model.scanError().toStdString();
}

TEST(DuplicatesModelTest, AScanFindsBothKindsAndNoFileIsInBoth)
{
    IndexedFolder folder;
    const QImage first = Photos::photo(31);
    const QImage second = Photos::photo(32);
    const QByteArray firstJpeg = Photos::jpeg(first);
    folder.write(QStringLiteral("a/first.jpg"), firstJpeg);
    folder.write(QStringLiteral("b/first.jpg"), firstJpeg);
    folder.write(QStringLiteral("b/first small.jpg"), Photos::jpeg(Photos::half(first)));
    folder.write(QStringLiteral("c/second.jpg"), Photos::jpeg(second));
    folder.write(QStringLiteral("c/second q40.jpg"), Photos::jpeg(second, 40));
    folder.index();

    DuplicatesModel model(folder.store());
    model.setKeeper(QStringLiteral("identical:1,2"), 2);
    model.setSkipped(QStringLiteral("similar:3,4"), true);
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.identical().size(), 1);
    EXPECT_EQ(model.identical().first().files.size(), 2);
    // The half-size copy of the identical pair is alone once the pair is left out.
    ASSERT_EQ(model.similar().size(), 1);
    QStringList similarNames;
    for (const FileRecord& f : model.similar().first().files)
        similarNames.append(f.name);
    similarNames.sort();
    EXPECT_EQ(similarNames, (QStringList{QStringLiteral("second q40.jpg"), QStringLiteral("second.jpg")}));
    // Similar photos are not copies: what the copies free is the identical groups' alone.
    EXPECT_EQ(model.reclaimableBytes(), model.freedBytes(model.identical().first()));
    // Choices of the previous scan end with it.
    EXPECT_TRUE(model.keepers().isEmpty());
    EXPECT_TRUE(model.skipped().isEmpty());
}

TEST(DuplicatesModelTest, WhatAMoveWouldTakeFollowsModeKeepersAndSkips)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("lib.sqlite")));
    DuplicatesModel model(store);
    const DuplicateGroup g1 = group(DuplicateGroup::Kind::Identical, {file(1, QStringLiteral("/x/1"), 100),
                                                                      file(2, QStringLiteral("/x/2"), 100),
                                                                      file(3, QStringLiteral("/x/3"), 100)});
    const DuplicateGroup g2 = group(DuplicateGroup::Kind::Identical, {file(4, QStringLiteral("/x/4"), 50),
                                                                      file(5, QStringLiteral("/x/5"), 50)});
    const DuplicateGroup s1 =
        group(DuplicateGroup::Kind::Similar,
              {file(6, QStringLiteral("/x/6"), 70), file(7, QStringLiteral("/x/7"), 90)}, 1);
    QSignalSpy selection(&model, &DuplicatesModel::selectionChanged);
    model.setIdentical({g1, g2});
    model.setSimilar({s1});
    EXPECT_EQ(idsOf(model.filesToTrash()), (QList<int64_t>{2, 3, 5}));
    EXPECT_EQ(model.selectedBytes(), 250);
    EXPECT_EQ(model.reclaimableBytes(), 250);

    // Another keeper: other files, as many.
    model.setKeeper(g1.id(), 3);
    EXPECT_EQ(model.keeperID(g1), 3);
    EXPECT_EQ(idsOf(model.filesToTrash()), (QList<int64_t>{1, 2, 5}));
    EXPECT_EQ(model.reclaimableBytes(), 250);

    model.setSkipped(g2.id(), true);
    EXPECT_EQ(idsOf(model.filesToTrash()), (QList<int64_t>{1, 2}));
    EXPECT_EQ(model.selectedBytes(), 200);

    model.setMode(DuplicatesModel::Mode::Similar);
    EXPECT_EQ(model.modeLabel(), QStringLiteral("Similar photos"));
    EXPECT_EQ(idsOf(model.filesToTrash()), (QList<int64_t>{6}));
    model.setSkipped(s1.id(), true);
    EXPECT_TRUE(model.filesToTrash().isEmpty());
    EXPECT_EQ(model.selectedBytes(), 0);

    const qsizetype before = selection.size();
    model.setMode(DuplicatesModel::Mode::Similar);
    model.setSkipped(s1.id(), true);
    model.setKeeper(g1.id(), 3);
    EXPECT_EQ(selection.size(), before); // equal values are silent
}

// One figure of what can be freed: the copies' total (the header, Home), each
// group's (its card) and the trash bar's agree, a copy that keeps a name
// outside the library counting for nothing, whichever copy is kept.
TEST(DuplicatesModelTest, WhatCanBeFreedIsOneFigureEverywhere)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("lib.sqlite")));
    DuplicatesModel model(store);
    const int64_t mb = 1'000'000;
    DuplicateGroup big = group(DuplicateGroup::Kind::Identical, {file(1, QStringLiteral("/x/a"), 2 * mb),
                                                                 file(2, QStringLiteral("/x/b"), 2 * mb),
                                                                 file(3, QStringLiteral("/x/c"), 2 * mb)});
    // b has a second name outside the library: trashing it frees nothing.
    big.names.insert(2, DuplicateGroup::Names{{}, 1});
    const DuplicateGroup small = group(DuplicateGroup::Kind::Identical, {file(4, QStringLiteral("/x/d"), 800'000),
                                                                         file(5, QStringLiteral("/x/e"), 800'000)});
    const DuplicateGroup photos = group(DuplicateGroup::Kind::Similar, {file(6, QStringLiteral("/x/f"), 2'200'000),
                                                                        file(7, QStringLiteral("/x/g"), 2'200'000)});
    QSignalSpy reclaimable(&model, &DuplicatesModel::reclaimableBytesChanged);
    model.setIdentical({big, small});
    model.setSimilar({photos});
    // Once for the copies, once for the photos: each kind's figure is shown.
    EXPECT_EQ(reclaimable.count(), 2);

    struct Case {
        const char* what;
        std::function<void()> change;
        int64_t bigFrees;
        int64_t total;
        int64_t bar;
    };
    const QList<Case> cases{
        {"as scanned", [] {}, 2 * mb, 2'800'000, 2'800'000},
        // Keeping the copy with the outside name frees both others.
        {"the linked copy kept", [&] { model.setKeeper(big.id(), 2); }, 4 * mb, 4'800'000, 4'800'000},
        // Leaving a group out takes it off the bar, not off what can be freed.
        {"a group left out", [&] { model.setSkipped(small.id(), true); }, 4 * mb, 4'800'000, 4 * mb},
        {"back to the first keeper", [&] { model.setKeeper(big.id(), 1); model.setSkipped(small.id(), false); },
         2 * mb, 2'800'000, 2'800'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(model.freedBytes(big), c.bigFrees);
        EXPECT_EQ(model.freedBytes(small), 800'000);
        EXPECT_EQ(model.reclaimableBytes(), c.total);
        EXPECT_EQ(model.reclaimableBytes(), model.freedBytes(big) + model.freedBytes(small));
        EXPECT_EQ(model.selectedBytes(), c.bar);
    }
    EXPECT_GE(reclaimable.count(), 3);
    // The photos free their own, on their own bar; the copies' figure stays.
    model.setMode(DuplicatesModel::Mode::Similar);
    EXPECT_EQ(model.selectedBytes(), 2'200'000);
    EXPECT_EQ(model.freedBytes(photos), 2'200'000);
    EXPECT_EQ(model.reclaimableBytes(), 2'800'000);
}

TEST(DuplicatesModelTest, PruningDropsSmallGroupsAndChoosesANewKeeperWhenTheOldOneWent)
{
    const DuplicateGroup g1 =
        group(DuplicateGroup::Kind::Identical,
              {file(1, QStringLiteral("/x/a.pdf"), 10), file(2, QStringLiteral("/x/a copy.pdf"), 10),
               file(3, QStringLiteral("/x/b/a.pdf"), 10)});
    const DuplicateGroup g2 = group(DuplicateGroup::Kind::Identical,
                                    {file(4, QStringLiteral("/y/1"), 5), file(5, QStringLiteral("/y/2"), 5)});
    const DuplicateGroup s1 = group(DuplicateGroup::Kind::Similar,
                                    {file(6, QStringLiteral("/z/1"), 7), file(7, QStringLiteral("/z/2"), 9),
                                     file(8, QStringLiteral("/z/3"), 8)},
                                    1);

    const QList<DuplicateGroup> pruned = DuplicatesModel::pruned(
        {g1, g2, s1}, {QStringLiteral("/x/a.pdf"), QStringLiteral("/y/2"), QStringLiteral("/z/1")});
    ASSERT_EQ(pruned.size(), 2);
    // The keeper went: the rule picks among the rest (not the copy-like name).
    EXPECT_EQ(idsOf(pruned[0].files), (QList<int64_t>{2, 3}));
    EXPECT_EQ(pruned[0].keeper.id, 3);
    EXPECT_NE(pruned[0].id(), g1.id());
    // The keeper stayed.
    EXPECT_EQ(pruned[1].kind, DuplicateGroup::Kind::Similar);
    EXPECT_EQ(idsOf(pruned[1].files), (QList<int64_t>{7, 8}));
    EXPECT_EQ(pruned[1].keeper.id, 7);
    EXPECT_EQ(DuplicatesModel::pruned({g1, g2, s1}, {}), (QList<DuplicateGroup>{g1, g2, s1}));
}

TEST(DuplicatesModelTest, AMoveToTheTrashTakesOnlyFilesThatAreStillCopies)
{
    IndexedFolder folder;
    const QByteArray contents = noise(9000, 40);
    folder.write(QStringLiteral("one/keep.bin"), contents);
    folder.write(QStringLiteral("one/keep copy.bin"), contents);
    folder.write(QStringLiteral("one/keep copy 2.bin"), contents);
    const QByteArray other = noise(7000, 41);
    folder.write(QStringLiteral("two/gone.bin"), other);
    folder.write(QStringLiteral("two/gone copy.bin"), other);
    const QImage photo = Photos::photo(42);
    folder.write(QStringLiteral("three/photo.jpg"), Photos::jpeg(photo, 95));
    folder.write(QStringLiteral("three/photo q40.jpg"), Photos::jpeg(photo, 40));
    folder.index();

    DuplicatesModel model(folder.store());
    QList<QList<FileRecord>> moves;
    model.setMoveFiles([&](const QList<FileRecord>& files, const FileActions::TrashGuard& stillCopy) {
        QList<FileRecord> moved;
        TrashMove move;
        for (const FileRecord& f : files) {
            if (stillCopy(f)) {
                moved.append(f);
                move.moved.append(f.path);
            }
        }
        moves.append(moved);
        return move;
    });
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.identical().size(), 2);
    ASSERT_EQ(model.similar().size(), 1);

    // After the scan: one copy rewritten with the same size, one keeper deleted.
    folder.write(QStringLiteral("one/keep copy 2.bin"), noise(9000, 43));
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("two/gone.bin"))));
    QSignalSpy finished(&model, &DuplicatesModel::trashFinished);
    model.moveToTrash();
    EXPECT_TRUE(model.trashing());
    ASSERT_TRUE(waitWhileMoving(model, [&] { return !finished.isEmpty(); }));
    ASSERT_EQ(moves.size(), 1);
    ASSERT_EQ(moves.first().size(), 1);
    EXPECT_EQ(moves.first().first().name, QStringLiteral("keep copy.bin"));
    EXPECT_EQ(finished.first().at(0).toInt(), 1);
    EXPECT_EQ(finished.first().at(1).toInt(), 2); // the rewritten copy, and the copy whose keeper went
    EXPECT_FALSE(model.trashing());
    // Every requested path left the groups: both identical groups are down to one file.
    EXPECT_TRUE(model.identical().isEmpty());
    EXPECT_EQ(model.similar().size(), 1);

    // A similar photo touched since the scan stays.
    model.setMode(DuplicatesModel::Mode::Similar);
    const FileRecord removable = model.removable(model.similar().first()).first();
    setModified(removable.path, 1600000000);
    finished.clear();
    model.moveToTrash();
    ASSERT_TRUE(waitWhileMoving(model, [&] { return !finished.isEmpty(); }));
    EXPECT_EQ(moves.size(), 1);
    EXPECT_EQ(finished.first().at(1).toInt(), 1);
    EXPECT_TRUE(model.similar().isEmpty());
}

// Moves through the real root model, into a Trash inside the test's folder.
class DuplicatesTrashTest : public ::testing::Test, protected ScreenFixture {
protected:
    DuplicatesTrashTest() : ScreenFixture(testKeyOptions(QStringLiteral("duplicatestrashtests"))) {}

    QString write(const QString& relative, const QByteArray& contents) const
    {
        return dir.write(QStringLiteral("library/") + relative, contents);
    }
    QString path(const QString& relative) const { return folder + QLatin1Char('/') + relative; }
    void index()
    {
        const double seenAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        scanning().scanner.walk(folder, 200, [&](const QList<FileRecord>& batch) {
            app->store().fileRows().upsert(batch, folder, seenAt);
        });
    }
    // Names of what went to the Trash.
    QStringList trashed() const
    {
        return QDir(dir.file(QStringLiteral("data/Trash/files"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                                             QDir::Name);
    }
    // Moves the model's selection and waits for the end; the counts it reports.
    std::pair<int, int> moveToTrash()
    {
        QSignalSpy finished(&app->duplicates(), &DuplicatesModel::trashFinished);
        app->duplicates().moveToTrash();
        if (!waitWhileMoving(app->duplicates(), [&] { return !finished.isEmpty(); }))
            return {-1, -1};
        return {finished.first().at(0).toInt(), finished.first().at(1).toInt()};
    }
};

TEST_F(DuplicatesTrashTest, ASimilarPhotoStaysWhenItsKeptPictureChangedSinceTheScan)
{
    // Three pictures, each with a half-size copy; the full size is kept.
    for (const auto& [name, seed] : {std::pair{"beach", 61}, std::pair{"hill", 62}, std::pair{"lake", 63}}) {
        const QImage photo = Photos::photo(seed);
        write(QString::fromLatin1(name) + QStringLiteral(".jpg"), Photos::jpeg(photo, 95));
        write(QString::fromLatin1(name) + QStringLiteral(" small.jpg"), Photos::jpeg(Photos::half(photo), 80));
    }
    index();
    DuplicatesModel& model = app->duplicates();
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.similar().size(), 3);
    for (const DuplicateGroup& g : model.similar())
        ASSERT_FALSE(g.keeper.name.contains(QStringLiteral("small")));

    // After the scan the kept beach is another picture, the kept hill empty.
    write(QStringLiteral("beach.jpg"), Photos::jpeg(Photos::photo(64), 95));
    write(QStringLiteral("hill.jpg"), QByteArray());
    model.setMode(DuplicatesModel::Mode::Similar);
    EXPECT_EQ(moveToTrash(), std::make_pair(1, 2));
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("lake small.jpg")});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("beach small.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("hill small.jpg"))));
    EXPECT_TRUE(app->toastText().endsWith(QStringLiteral(" \u00b7 2 left in place"))) << app->toastText().toStdString();
}

// What the header and Home's card say can be freed is what the screen offers:
// the similar photos are named beside the copies, and alone once the copies
// went, never "0 bytes in copies" over photos that still free space.
TEST_F(DuplicatesTrashTest, AfterTheCopiesGoTheHeaderAndHomeStillNameWhatThePhotosFree)
{
    write(QStringLiteral("a/report.bin"), noise(9000, 91));
    write(QStringLiteral("b/report copy.bin"), noise(9000, 91));
    const QImage photo = Photos::photo(92);
    write(QStringLiteral("beach.jpg"), Photos::jpeg(photo, 95));
    write(QStringLiteral("beach small.jpg"), Photos::jpeg(Photos::half(photo), 80));
    index();
    DuplicatesModel& model = app->duplicates();
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.identical().size(), 1);
    ASSERT_EQ(model.similar().size(), 1);
    DuplicatesScreenModel* screen = app->tidyScreens().duplicates();
    HomeScreen& home = app->homeScreen();
    const auto bar = [&](DuplicatesModel::Mode mode) {
        model.setMode(mode);
        return model.selectedBytes();
    };
    const int64_t photos = bar(DuplicatesModel::Mode::Similar);
    ASSERT_GT(photos, 0);
    const QString photosText = Formatters::fileSize(photos) + QStringLiteral(" in similar photos");
    EXPECT_TRUE(screen->subtitle().startsWith(Formatters::fileSize(9000) + QStringLiteral(" in copies \u00b7 ") +
                                              photosText + QStringLiteral(" \u00b7 scanned ")))
        << screen->subtitle().toStdString();
    EXPECT_EQ(home.duplicatesValue(), Formatters::fileSize(bar(DuplicatesModel::Mode::Identical)));

    EXPECT_EQ(moveToTrash(), std::make_pair(1, 0));
    ASSERT_TRUE(model.identical().isEmpty());
    EXPECT_TRUE(screen->subtitle().startsWith(photosText + QStringLiteral(" \u00b7 scanned ")))
        << screen->subtitle().toStdString();
    EXPECT_EQ(home.duplicatesValue(), Formatters::fileSize(photos));
    EXPECT_EQ(home.duplicatesDetail(), QStringLiteral("in similar photos"));
    model.setMode(DuplicatesModel::Mode::Similar);
    EXPECT_EQ(screen->freesText(), QStringLiteral("Frees ") + Formatters::fileSize(photos));
}

TEST_F(DuplicatesTrashTest, AFileOrKeeperThatChangesAfterTheCheckIsLeftInPlace)
{
    write(QStringLiteral("a/one.bin"), noise(9000, 71));
    write(QStringLiteral("b/one copy.bin"), noise(9000, 71));
    write(QStringLiteral("a/two.bin"), noise(8000, 72));
    write(QStringLiteral("b/two copy.bin"), noise(8000, 72));
    write(QStringLiteral("a/three.bin"), noise(7000, 73));
    write(QStringLiteral("b/three copy.bin"), noise(7000, 73));
    write(QStringLiteral("a/four.bin"), noise(6000, 74));
    write(QStringLiteral("b/four copy.bin"), noise(6000, 74));
    index();
    DuplicatesModel& model = app->duplicates();
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.identical().size(), 4);
    for (const DuplicateGroup& g : model.identical())
        ASSERT_FALSE(g.keeper.name.contains(QStringLiteral("copy")));

    // The user's other programs act when the check's outcome reaches the
    // moves: every copy was still a copy when checked; then the kept "two"
    // goes, the copy "three" is written over, and the kept "four" is
    // written over in place with its time put back.
    int checkedSafe = -1;
    model.setMoveFiles([&](const QList<FileRecord>& files, const FileActions::TrashGuard& guard) {
        checkedSafe = int(files.size());
        QFile::remove(path(QStringLiteral("a/two.bin")));
        QFile copy(path(QStringLiteral("b/three copy.bin")));
        if (copy.open(QIODevice::ReadWrite))
            copy.write("changed");
        copy.close();
        rewriteInPlace(path(QStringLiteral("a/four.bin")), noise(6000, 75));
        return TrashMove::of(files, guard);
    });
    EXPECT_EQ(moveToTrash(), std::make_pair(1, 3));
    EXPECT_EQ(checkedSafe, 4);
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("one copy.bin")});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("b/two copy.bin"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("b/three copy.bin"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("b/four copy.bin"))));
}

TEST_F(DuplicatesTrashTest, ACopyWithOtherNamesGoesWithThemAllAndFreesItsSpaceOnlyThen)
{
    auto link = [](const QString& from, const QString& to) {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    // A copy that has a second name in the library; another copy whose
    // second name lies outside it.
    write(QStringLiteral("keep.bin"), noise(9000, 81));
    write(QStringLiteral("keep copy.bin"), noise(9000, 81));
    ASSERT_TRUE(link(path(QStringLiteral("keep copy.bin")), path(QStringLiteral("copy link.bin"))));
    write(QStringLiteral("other.bin"), noise(7000, 82));
    write(QStringLiteral("other copy.bin"), noise(7000, 82));
    const QString outside = dir.file(QStringLiteral("outside/other link.bin"));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("outside"))));
    ASSERT_TRUE(link(path(QStringLiteral("other copy.bin")), outside));
    index();
    DuplicatesModel& model = app->duplicates();
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.identical().size(), 2);
    for (const DuplicateGroup& g : model.identical()) {
        ASSERT_EQ(g.files.size(), 2); // one member per file, not per name
        for (const FileRecord& f : g.files) {
            if (f.name == QStringLiteral("keep.bin") || f.name == QStringLiteral("other.bin"))
                model.setKeeper(g.id(), f.id);
        }
    }

    // What the screen says: every name listed, and only the copy whose
    // names all go counted as space to free.
    QStringList names;
    for (const FileRecord& f : model.filesToTrash())
        names.append(f.name);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("copy link.bin"), QStringLiteral("keep copy.bin"),
                                  QStringLiteral("other copy.bin")}));
    EXPECT_EQ(model.selectedBytes(), 9000);
    EXPECT_EQ(model.reclaimableBytes(), 9000);
    // The header and the cards say the same figure as the bar.
    DuplicatesScreenModel* screen = app->tidyScreens().duplicates();
    EXPECT_TRUE(screen->subtitle().startsWith(Formatters::fileSize(9000) + QStringLiteral(" in copies")))
        << screen->subtitle().toStdString();
    EXPECT_EQ(screen->freesText(), QStringLiteral("Frees ") + Formatters::fileSize(9000));
    QStringList cards;
    for (const QVariantMap& row : screen->groups()->rows())
        cards.append(row.value(QStringLiteral("reclaimableText")).toString());
    cards.sort();
    EXPECT_EQ(cards, (QStringList{DuplicatesScreenModel::reclaimableText(0),
                                  DuplicatesScreenModel::reclaimableText(9000)}));
    QStringList lines;
    for (const QVariantMap& row : app->tidyScreens().duplicates()->groups()->rows()) {
        for (const QVariant& tile : row.value(QStringLiteral("files")).toList()) {
            const QString text = tile.toMap().value(QStringLiteral("names")).toString();
            if (!text.isEmpty())
                lines.append(text);
        }
    }
    lines.sort();
    // The name that stands for a file is the one the keeper rule prefers.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Also named \u201ckeep copy.bin\u201d"),
                                  QStringLiteral("Has 1 more name outside the library")}));

    // Every library name goes; the toast counts only the space really freed.
    EXPECT_EQ(moveToTrash(), std::make_pair(3, 0));
    EXPECT_EQ(trashed(), (QStringList{QStringLiteral("copy link.bin"), QStringLiteral("keep copy.bin"),
                                      QStringLiteral("other copy.bin")}));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("keep.bin"))));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_EQ(app->toastText(), AppFileActions::trashToast(3, 9000));
    EXPECT_TRUE(model.identical().isEmpty());
}

TEST_F(DuplicatesTrashTest, WhereTimesCannotTellARewriteTheKeeperIsReadAgainInTheMovesJob)
{
    write(QStringLiteral("a/one.bin"), noise(9000, 91));
    write(QStringLiteral("b/one copy.bin"), noise(9000, 91));
    write(QStringLiteral("a/two.bin"), noise(8000, 92));
    write(QStringLiteral("b/two copy.bin"), noise(8000, 92));
    index();
    DuplicatesModel& model = app->duplicates();
    ASSERT_TRUE(scanToEnd(model));
    ASSERT_EQ(model.identical().size(), 2);
    for (const DuplicateGroup& g : model.identical())
        ASSERT_FALSE(g.keeper.name.contains(QStringLiteral("copy")));

    // The disk as a FAT file system or ext2 shows it (coarseStatus): only the
    // keeper's contents tell a rewrite in place. Who reads them again is noted.
    const DuplicateScanner::StatusReader coarse = &coarseStatus;
    std::mutex readersLock;
    QList<QThread*> readers;
    model.setTrashReaders(coarse, [&](const QString& at) {
        {
            std::lock_guard lock(readersLock);
            readers.append(QThread::currentThread());
        }
        return SHA256::ofFile(at);
    });
    // The kept "two" is written over in place, its time put back, after the check.
    model.setMoveFiles([&](const QList<FileRecord>& files, const FileActions::TrashGuard& guard) {
        rewriteInPlace(path(QStringLiteral("a/two.bin")), noise(8000, 93));
        return TrashMove::of(files, guard);
    });
    EXPECT_EQ(moveToTrash(), std::make_pair(1, 1));
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("one copy.bin")});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("b/two copy.bin"))));
    std::lock_guard lock(readersLock);
    // Both keepers were read again, neither on the window's thread.
    EXPECT_EQ(readers.size(), 2);
    for (QThread* reader : readers)
        EXPECT_NE(reader, QCoreApplication::instance()->thread());
}
