#include "app/AppModel.h"
#include "index/LibrarySchema.h"
#include "platform/NativePath.h"
#include "retrieval/Citation.h"
#include "search/LocalQueryParser.h"
#include "support/ChildTest.h"
#include "support/EmptyLog.h"
#include "support/Gate.h"
#include "support/LogCapture.h"
#include "support/QuietPreferences.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"
#include "support/TestKeys.h"
#include "support/TestRecords.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <tuple>

namespace {

APIKeyStore& testKeys()
{
    // A keyring entry of its own, and no key from the environment.
    static APIKeyStore keys(testKeyOptions(QStringLiteral("apptests")));
    return keys;
}

class AppModelTest : public ::testing::Test {
protected:
    AppModelTest() : dataHome("XDG_DATA_HOME", dir.file(QStringLiteral("data")).toUtf8())
    {
        qunsetenv("XCTestConfigurationFilePath");
        library = dir.mkdir(QStringLiteral("library"));
        database = dir.file(QStringLiteral("db/Library.sqlite"));
        preferences({});
    }

    // The library file's rows under `root`, read apart from the model.
    int64_t rowsUnder(const QString& root) const
    {
        SQLiteDatabase db(database);
        return std::get<int64_t>(
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE root = ?"), {SQLValue::text(root)})
                .storage());
    }

    // Writes the preferences file: the given keys over quiet updater settings.
    void preferences(const QJsonObject& values)
    {
        QJsonObject all = quietPreferences(database);
        for (auto it = values.begin(); it != values.end(); ++it)
            all.insert(it.key(), it.value());
        // A new file each time: the preferences layer caches a file until its size or time changes.
        ++generation;
        dir.write(QStringLiteral("config%1/Ondrel.json").arg(generation), QJsonDocument(all).toJson());
    }

    std::unique_ptr<AppModel> makeModel(APIKeyStore& keys = testKeys(),
                                        AppModel::StartUp startUp = AppModel::StartUp::Immediate)
    {
        defaults = std::make_shared<PreferencesStore>(dir.file(QStringLiteral("config%1/Ondrel.json").arg(generation)));
        settings = std::make_unique<AppSettings>(defaults);
        return std::make_unique<AppModel>(*settings, keys, startUp);
    }

    // Holds the library's opening at the gate until the test releases it.
    static std::shared_ptr<Gate> holdLibraryOpening(AppModel& model)
    {
        auto gate = std::make_shared<Gate>();
        model.setLibraryOpener([gate](const QString& path, const CancellationToken& cancel) {
            gate->pass();
            return IndexStore(path, cancel);
        });
        return gate;
    }

    FileRecord indexed(AppModel& model, const QString& path) { return indexedIn(model.store(), path); }

    static FileRecord indexedIn(IndexStore& store, const QString& path)
    {
        const auto rows =
            store.db().query(QStringLiteral("SELECT * FROM files WHERE path = ?"), {SQLValue::text(path)});
        return rows.isEmpty() ? FileRecord{} : FileRecord::fromRow(rows.first());
    }

    int64_t fileCount(AppModel& model) { return model.store().fileRows().count(FileFilter{}).files; }

    // A library as the version before the last left it: `files` files of one passage each.
    static void seedVersionTwo(const QString& path, int files)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        SQLiteDatabase db(path);
        db.transaction([&] {
            LibrarySchema::runSteps(db, 0, 2);
            for (int i = 1; i <= files; ++i) {
                const QString name = QStringLiteral("old%1.txt").arg(i);
                db.run(QStringLiteral("INSERT INTO files(id, path, root, name, ext, kind, size, text_state) "
                                      "VALUES(?, ?, '/old', ?, 'txt', 'document', 10, 1)"),
                       {SQLValue::integer(i), SQLValue::text(QStringLiteral("/old/") + name),
                        SQLValue::text(name)});
                db.run(QStringLiteral("INSERT INTO passages(title, body, owner_type, owner_id, ord) "
                                      "VALUES(?, ?, 'file', ?, 0)"),
                       {SQLValue::text(name),
                        SQLValue::text(QStringLiteral("seeded passage number %1").arg(i)),
                        SQLValue::text(QString::number(i))});
            }
        });
    }

    TempDir dir;
    ScopedEnvironment dataHome;
    QString library;
    QString database;
    int generation = 0;
    std::shared_ptr<PreferencesStore> defaults;
    std::unique_ptr<AppSettings> settings;
};

TEST_F(AppModelTest, BuildsTheWholeGraphOverTheDatabaseFile)
{
    auto model = makeModel();
    EXPECT_TRUE(QFile::exists(database));
    EXPECT_FALSE(model->toast().has_value());
    EXPECT_EQ(model->selection(), SidebarItem::home());
    EXPECT_FALSE(model->selectedSource().has_value());
    EXPECT_FALSE(model->showInspector());
    EXPECT_FALSE(model->inspectedFile().has_value());
    EXPECT_FALSE(model->previewURL().has_value());
    EXPECT_TRUE(model->previewURLs().isEmpty());
    EXPECT_TRUE(model->showOnboarding());
    EXPECT_FALSE(model->focusSearchField());
    EXPECT_FALSE(model->hasAPIKey());
    EXPECT_EQ(model->indexing().revision(), 0);
    EXPECT_EQ(model->indexing().text(), QStringLiteral("Getting ready"));
    EXPECT_NE(model->updater().controller(), nullptr);
    EXPECT_EQ(&model->engine().store(), &model->store());
    EXPECT_EQ(&model->meetingStore().store(), &model->store());
    EXPECT_EQ(model->ask().agent().maxSteps(), 8);
    EXPECT_TRUE(model->meetings().meetings().isEmpty());
    EXPECT_EQ(model->recorder().state(), MeetingRecorder::State::Idle);
    EXPECT_EQ(model->duplicates().phase().state, DuplicatesModel::Phase::State::Idle);
    EXPECT_FALSE(model->library().loaded());
}

// The list Quick Look was opened from finds its rows by their stored paths,
// which keep a name that is not UTF-8 only in NativePath's form.
TEST_F(AppModelTest, QuickLookPagingTellsThePathsAsTheLibraryStoresThem)
{
    auto model = makeModel();
    const QString from = NativePath::fromNative(QByteArray("/tmp/caf\xE9.txt"));
    const QString to = NativePath::fromNative(QByteArray("/tmp/\xFF\xFE.txt"));
    model->setPreviewURL(NativePath::fileUrl(from));
    QSignalSpy paged(model.get(), &AppModel::previewPaged);
    model->pagePreview(NativePath::fileUrl(to));
    ASSERT_EQ(paged.count(), 1);
    EXPECT_EQ(paged.at(0).at(0).toString(), from);
    EXPECT_EQ(paged.at(0).at(1).toString(), to);
}

TEST_F(AppModelTest, ADatabaseThatCannotBeOpenedFallsBackToMemory)
{
    database = dir.mkdir(QStringLiteral("a-folder"));
    preferences({});
    auto model = makeModel();
    ASSERT_TRUE(model->toast().has_value());
    EXPECT_TRUE(model->toast()->startsWith(AppStartUp::databaseErrorPrefix)) << model->toast()->toStdString();
    EXPECT_GT(model->toast()->size(), AppStartUp::databaseErrorPrefix.size());
    // The in-memory library works like the real one.
    EXPECT_EQ(fileCount(*model), 0);
    EXPECT_NE(model->updater().controller(), nullptr);
    EXPECT_TRUE(model->showOnboarding());
}

TEST_F(AppModelTest, ADamagedLibraryIsSetAsideAndNamedInTheToast)
{
    dir.write(QStringLiteral("db/Library.sqlite"), QByteArray("not a library\n").repeated(1000));
    auto model = makeModel();
    const QStringList copies =
        QDir(dir.file(QStringLiteral("db"))).entryList({QStringLiteral("Library.sqlite.damaged-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(model->toast(), AppStartUp::damagedLibraryToast(dir.file(QStringLiteral("db/")) + copies.first()));
    EXPECT_TRUE(model->toast()->contains(copies.first())) << model->toast()->toStdString();
    // A new library in its place, on disk.
    EXPECT_EQ(fileCount(*model), 0);
    EXPECT_EQ(model->store().db().scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    EXPECT_EQ(model->store().damagedCopy(), dir.file(QStringLiteral("db/")) + copies.first());
}

TEST_F(AppModelTest, ALibraryThatFailsInUseIsToldOnce)
{
    auto model = makeModel();
    QList<FileRecord> records;
    for (int i = 0; i < 400; ++i) {
        FileRecord r;
        r.path = library + QStringLiteral("/f%1.txt").arg(i);
        r.name = QStringLiteral("f%1.txt").arg(i);
        r.ext = QStringLiteral("txt");
        r.size = i;
        records.append(r);
    }
    model->store().fileRows().upsert(records, library, 1);
    ASSERT_TRUE(emptyLog(model->store().db()));
    QFile(database).resize(8192);
    model->store().db().releaseMemory();

    EXPECT_THROW(model->store().fileRows().files(FileFilter(), FileSort::Size, 1000), SQLiteError);
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    EXPECT_TRUE(model->toast()->startsWith(AppModel::libraryErrorPrefix + QStringLiteral("SQLite error ")))
        << model->toast()->toStdString();
    model->setToast(std::nullopt);
    EXPECT_THROW(model->store().fileRows().upsert(records.mid(0, 1), library, 2), SQLiteError);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->toast().has_value());
}

TEST_F(AppModelTest, TestHostModeRunsInMemoryAndStartsNothing)
{
    ScopedEnvironment testHost("XCTestConfigurationFilePath", "");
    preferences({{QStringLiteral("OndrelIndexRoots"), library}});
    dir.write(QStringLiteral("library/a.txt"), "alpha");
    auto model = makeModel();
    EXPECT_FALSE(QFile::exists(database));
    EXPECT_EQ(model->updater().controller(), nullptr);
    EXPECT_FALSE(model->showOnboarding());
    model->start();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->indexing().busy());
    EXPECT_EQ(model->indexing().revision(), 0);
    EXPECT_EQ(fileCount(*model), 0);
}

TEST_F(AppModelTest, AStartUpAfterTheFirstFrameLeavesTheLibraryUntilItFinishes)
{
    const QString first = dir.write(QStringLiteral("library/first.txt"), "alpha beta");
    preferences({{QStringLiteral("OndrelIndexRoots"), library}});
    auto model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
    QSignalSpy toasts(model.get(), &AppModel::toastChanged);

    // Built, and asked for what a window asks for: nothing opens, loads, indexes or checks.
    QObject view;
    model->library().setShown(&view, true);
    model->start();
    QTest::qWait(300);
    EXPECT_FALSE(model->isStartUpFinished());
    EXPECT_FALSE(QFile::exists(database));
    EXPECT_EQ(model->store().path(), QStringLiteral(":memory:"));
    EXPECT_TRUE(model->indexer().roots().isEmpty());
    EXPECT_FALSE(model->library().loaded());
    ASSERT_NE(model->updater().controller(), nullptr);
    EXPECT_FALSE(model->updater().canCheckForUpdates());
    EXPECT_FALSE(model->toast().has_value());

    // Finished, the library file takes the place of the stand-in under every store and model,
    // and what waited runs.
    QSignalSpy finished(model.get(), &AppModel::startUpFinished);
    model->finishStartUp();
    ASSERT_TRUE(waitUntil([&] { return model->isStartUpFinished(); }));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(QFile::exists(database));
    EXPECT_EQ(model->store().path(), QFileInfo(database).absoluteFilePath());
    EXPECT_EQ(&model->engine().store(), &model->store());
    EXPECT_EQ(&model->meetingStore().store(), &model->store());
    EXPECT_TRUE(model->updater().canCheckForUpdates());
    EXPECT_EQ(model->indexer().roots(), QStringList{library});
    ASSERT_TRUE(waitUntil([&] { return indexed(*model, first).path == first; }));
    ASSERT_TRUE(waitUntil([&] { return model->library().loaded(); }));
    EXPECT_EQ(toasts.count(), 0);

    // Once only.
    model->finishStartUp();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(AppModelTest, ALibraryThatFailsToOpenAfterTheFirstFrameIsToldThen)
{
    struct Case {
        const char* what;
        QString folder;
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"a folder where the file should be", QStringLiteral("folder"), false},
        {"a damaged file", QStringLiteral("damaged"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        database = dir.file(c.folder + QStringLiteral("/Library.sqlite"));
        if (c.damaged)
            dir.write(c.folder + QStringLiteral("/Library.sqlite"),
                      QByteArray("not a library\n").repeated(1000));
        else
            dir.mkdir(c.folder + QStringLiteral("/Library.sqlite"));
        preferences({});
        auto model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
        EXPECT_FALSE(model->toast().has_value());
        QSignalSpy toasts(model.get(), &AppModel::toastChanged);
        model->finishStartUp();
        ASSERT_TRUE(waitUntil([&] { return model->isStartUpFinished(); }));
        EXPECT_EQ(toasts.count(), 1);
        ASSERT_TRUE(model->toast().has_value());
        if (c.damaged) {
            const QStringList copies =
                QDir(dir.file(c.folder)).entryList({QStringLiteral("Library.sqlite.damaged-*")}, QDir::Files);
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(model->toast(), AppStartUp::damagedLibraryToast(copies.first()));
            // A new library in its place, on disk.
            EXPECT_EQ(model->store().path(), QFileInfo(database).absoluteFilePath());
            EXPECT_EQ(model->store().db().scalar(QStringLiteral("PRAGMA user_version")),
                      SQLValue::integer(LibrarySchema::currentVersion));
        } else {
            EXPECT_TRUE(model->toast()->startsWith(AppStartUp::databaseErrorPrefix))
                << model->toast()->toStdString();
            EXPECT_GT(model->toast()->size(), AppStartUp::databaseErrorPrefix.size());
            // The library in memory goes on like the real one.
            EXPECT_EQ(model->store().path(), QStringLiteral(":memory:"));
        }
        EXPECT_EQ(fileCount(*model), 0);
    }
}

TEST_F(AppModelTest, TheWindowStaysLiveWhileAnOlderLibraryIsUpgraded)
{
    const QString first = dir.write(QStringLiteral("library/first.txt"), "alpha beta");
    preferences({{QStringLiteral("OndrelIndexRoots"), library}});
    seedVersionTwo(database, 200);
    auto model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
    // The upgrade is held back until the test lets it go; it runs the store's own opening then.
    const std::shared_ptr<Gate> gate = holdLibraryOpening(*model);
    QObject view;
    model->library().setShown(&view, true);
    model->start();
    // As the settings window's rescan does.
    model->startIndexing();

    // The call returns while the library is still being opened, and the event loop goes on turning.
    model->finishStartUp();
    ASSERT_TRUE(gate->waitForArrivals(1));
    bool turned = false;
    QMetaObject::invokeMethod(
        model.get(), [&] { turned = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return turned; }));
    // After a moment the status says why nothing happens yet.
    ASSERT_TRUE(waitUntil([&] { return model->indexing().text() == IndexingStatus::openingLibraryText; }));
    EXPECT_TRUE(model->indexing().busy());
    EXPECT_FALSE(model->isStartUpFinished());
    EXPECT_EQ(model->store().path(), QStringLiteral(":memory:"));
    EXPECT_TRUE(model->indexer().roots().isEmpty());
    EXPECT_FALSE(model->library().loaded());
    EXPECT_TRUE(model->updater().canCheckForUpdates());
    // A meeting made now would be lost with the stand-in: none is made.
    model->meetings().newMeeting(true);
    EXPECT_EQ(model->meetings().meetingCount(), 0);
    EXPECT_FALSE(model->recorder().isRecording());

    // Upgraded and handed over: the older library's passages are found, and what waited runs.
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return model->isStartUpFinished(); }));
    EXPECT_EQ(model->store().path(), QFileInfo(database).absoluteFilePath());
    EXPECT_EQ(model->store().db().scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    EXPECT_EQ(model->store()
                  .fullText()
                  .searchPassages(QStringLiteral("\"seeded\""), {QStringLiteral("file")}, std::nullopt, 1000)
                  .size(),
              200);
    EXPECT_NE(model->indexing().text(), IndexingStatus::openingLibraryText);
    EXPECT_FALSE(model->toast().has_value());
    EXPECT_EQ(model->indexer().roots(), QStringList{library});
    ASSERT_TRUE(waitUntil([&] { return indexed(*model, first).path == first; }));
    ASSERT_TRUE(waitUntil([&] { return model->library().loaded(); }));
    model->meetings().newMeeting(false);
    EXPECT_EQ(model->meetings().meetingCount(), 1);
}

TEST_F(AppModelTest, AFolderRemovedWhileTheLibraryOpensLeavesTheLibrary)
{
    // The library holds the rows of a folder ("/old") that the settings window removes
    // while the library is still being opened.
    seedVersionTwo(database, 3);
    auto model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
    const std::shared_ptr<Gate> gate = holdLibraryOpening(*model);
    model->finishStartUp();
    ASSERT_TRUE(gate->waitForArrivals(1));
    const qint64 revision = model->indexing().revision();
    model->removeRoot(QStringLiteral("/old"));

    gate->release();
    ASSERT_TRUE(waitUntil([&] { return model->isStartUpFinished(); }));
    EXPECT_EQ(model->store().path(), QFileInfo(database).absoluteFilePath());
    EXPECT_EQ(fileCount(*model), 0);
    // Their passages go with the rows, in the sweep that follows.
    ASSERT_TRUE(waitUntil([&] { return !model->store().sweep().hasLeavingRows(); }));
    EXPECT_EQ(model->store()
                  .fullText()
                  .searchPassages(QStringLiteral("\"seeded\""), {QStringLiteral("file")}, std::nullopt, 10)
                  .size(),
              0);
    EXPECT_GT(model->indexing().revision(), revision);
}

TEST_F(AppModelTest, TheRowsOfFoldersNoLongerListedGoWhenTheLibraryOpens)
{
    // A library left by a run that quit before it could take out the rows of a
    // folder removed in the settings ("reports2"): each folder holds files that
    // share a size and a word, with their text and what the duplicate scan
    // learnt. "reports" is listed and there; "unplugged" is listed but not
    // there now; "caf\xe9", a name that is no text, is listed, and "caf\xe9s"
    // beside it is not.
    const QString reports = dir.mkdir(QStringLiteral("reports"));
    const QString removed = dir.mkdir(QStringLiteral("reports2"));
    const QString unplugged = dir.file(QStringLiteral("unplugged"));
    const QString rawFolder = NativePath::fromNative(NativePath::toNative(dir.path()) + "/caf\xe9");
    const QString rawSibling = NativePath::fromNative(NativePath::toNative(dir.path()) + "/caf\xe9s");
    const QStringList folders = {reports, removed, unplugged, rawFolder, rawSibling};
    QList<int64_t> seededIDs;
    const auto seed = [&] {
        seededIDs.clear();
        IndexStore seeded(database);
        for (const QString& folder : folders) {
            QList<FileRecord> records;
            for (const char* name : {"/budget-a.txt", "/sub/budget-b.txt"})
                records.append(recordAt(folder + QLatin1String(name), FileKind::Document, 4096));
            seeded.fileRows().upsert(records, folder, 1);
            for (const FileRecord& record : records) {
                const FileRecord row = indexedIn(seeded, record.path);
                seededIDs.append(row.id);
                seeded.passages().storeText(row.id, row, QStringLiteral("quarterly budget figures"),
                                            std::nullopt);
                seeded.duplicateFacts().storeDigest(row.id, row.size, QStringLiteral("same-digest"));
                seeded.duplicateFacts().storeFeaturePrint(row.id, QByteArray("print"));
            }
        }
    };
    const QJsonArray listed = {reports, unplugged, rawFolder};
    struct Case {
        const char* what;
        QJsonObject preferences;
        AppModel::StartUp startUp;
        QStringList kept;
    };
    const std::vector<Case> cases = {
        {"opened after the first frame",
         {{QStringLiteral("indexedFolders"), listed}},
         AppModel::StartUp::AfterFirstFrame,
         {reports, unplugged, rawFolder}},
        {"opened at once",
         {{QStringLiteral("indexedFolders"), listed}},
         AppModel::StartUp::Immediate,
         {reports, unplugged, rawFolder}},
        // A run over other roots drops neither its roots' rows nor the listed folders'.
        {"a run given other roots",
         {{QStringLiteral("indexedFolders"), listed}, {QStringLiteral("OndrelIndexRoots"), removed}},
         AppModel::StartUp::AfterFirstFrame,
         {reports, removed, unplugged, rawFolder}},
        // No list anybody chose: nothing tells what to drop.
        {"indexed folders never stored", {}, AppModel::StartUp::AfterFirstFrame, folders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        database = dir.file(QStringLiteral("db-%1/Library.sqlite").arg(&c - cases.data()));
        preferences(c.preferences);
        seed();
        auto model = makeModel(testKeys(), c.startUp);
        model->finishStartUp();
        ASSERT_TRUE(waitUntil([&] { return model->isStartUpFinished(); }));
        ASSERT_EQ(model->store().path(), QFileInfo(database).absoluteFilePath());

        QStringList expected;
        for (const QString& folder : c.kept)
            expected << folder + QStringLiteral("/budget-a.txt")
                     << folder + QStringLiteral("/sub/budget-b.txt");
        std::sort(expected.begin(), expected.end());
        QStringList rows;
        for (const FileRecord& file : model->store().fileRows().files(FileFilter(), FileSort::Name, 100))
            rows << file.path;
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, expected);
        // Passages, and what the duplicate scan learnt, only of those left,
        // once the sweep that follows the opening is over.
        ASSERT_TRUE(waitUntil([&] { return !model->store().sweep().hasLeavingRows(); }));
        EXPECT_EQ(model->store().db().scalar(QStringLiteral(
                      "SELECT COUNT(DISTINCT owner_id) FROM passages WHERE owner_type = 'file'")),
                  SQLValue::integer(expected.size()));
        EXPECT_EQ(model->store().duplicateFacts().featurePrints(seededIDs).size(), expected.size());
        EXPECT_EQ(
            model->store().db().scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE sha256 IS NOT NULL")),
            SQLValue::integer(expected.size()));

        // What the removed folder held is not found any more.
        model->search().setText(QStringLiteral("budget"));
        ASSERT_TRUE(waitUntil([&] { return model->search().phase() == SearchModel::Phase::Done; }));
        QStringList found;
        for (const FileHit& hit : model->search().results())
            found << hit.file.path;
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(AppModelTest, TheLibraryOpensWithoutWaitingForTheRowsOfARemovedFolderToGoAndAQuitStopsThem)
{
    // A folder of many files was removed from the list before this start; the
    // listed one holds one file of the same word.
    const QString reports = dir.mkdir(QStringLiteral("reports"));
    const QString removed = dir.file(QStringLiteral("removed"));
    constexpr int removedFiles = 300;
    {
        IndexStore seeded(database);
        QList<FileRecord> records{recordAt(reports + QStringLiteral("/budget.txt"), FileKind::Document, 10)};
        seeded.fileRows().upsert(records, reports, 1);
        records.clear();
        for (int i = 0; i < removedFiles; ++i)
            records.append(recordAt(removed + QStringLiteral("/budget-%1.txt").arg(i), FileKind::Document, 10));
        seeded.fileRows().upsert(records, removed, 1);
        QList<PassageStore::FileText> texts;
        for (const FileRecord& file : seeded.fileRows().files(FileFilter(), FileSort::Name, 1000))
            texts.append({file.id, file, {QStringLiteral("quarterly budget figures")}, std::nullopt});
        seeded.passages().storeTexts(texts);
    }
    const auto rowsLeft = [&] { return rowsUnder(removed); };
    preferences({{QStringLiteral("indexedFolders"), QJsonArray{reports}}});
    auto model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
    // The sweep takes one batch and then waits for the quit.
    struct Sweep {
        std::atomic_int batches = 0;
        std::atomic_bool cancelled = false;
    };
    auto sweep = std::make_shared<Sweep>();
    model->setFolderSweeper([sweep](IndexStore& store, const CancellationToken& cancel) {
        try {
            return store.sweep().sweepLeaving(cancel, [&] {
                ++sweep->batches;
                while (!cancel.isCancelled())
                    QThread::msleep(1);
            });
        } catch (const TaskCancelled&) {
            sweep->cancelled = true;
            throw;
        }
    });
    model->finishStartUp();
    ASSERT_TRUE(waitUntil([&] { return model->isStartUpFinished(); }));
    ASSERT_TRUE(waitUntil([&] { return sweep->batches.load() == 1; }));

    // Open while the rows go, and none of them shows: not in the library, nor its counts, nor a search.
    EXPECT_GT(rowsLeft(), 0);
    EXPECT_EQ(fileCount(*model), 1);
    model->search().setText(QStringLiteral("budget"));
    ASSERT_TRUE(waitUntil([&] { return model->search().phase() == SearchModel::Phase::Done; }));
    ASSERT_EQ(model->search().results().size(), 1);
    EXPECT_EQ(model->search().results().first().file.path, reports + QStringLiteral("/budget.txt"));

    // A quit stops the sweep where it is (were it to wait for the rest, it would never end).
    model.reset();
    EXPECT_TRUE(sweep->cancelled);
    const int64_t left = rowsLeft();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, removedFiles);

    // The next start shows none of them either, and its sweep takes the rest.
    model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
    model->finishStartUp();
    ASSERT_TRUE(waitUntil([&] { return model->isStartUpFinished(); }));
    EXPECT_EQ(fileCount(*model), 1);
    ASSERT_TRUE(waitUntil([&] { return rowsLeft() == 0; }, [&] { return rowsLeft(); }));
    EXPECT_EQ(fileCount(*model), 1);
    EXPECT_EQ(model->store().db().scalar(QStringLiteral("SELECT COUNT(*) FROM passages WHERE owner_type = 'file'")),
              SQLValue::integer(1));
}

TEST_F(AppModelTest, TheRowsOfARemovedFolderWaitForTheStartUpToSettleAndAQuitMeanwhileLeavesThemToTheNext)
{
    // A folder removed before this start left its rows; the listed one holds a file of the same word.
    const QString reports = dir.mkdir(QStringLiteral("reports"));
    const QString removed = dir.file(QStringLiteral("removed"));
    constexpr int removedFiles = 20;
    {
        IndexStore seeded(database);
        seeded.fileRows().upsert({recordAt(reports + QStringLiteral("/budget.txt"), FileKind::Document, 10)},
                                 reports, 1);
        QList<FileRecord> records;
        for (int i = 0; i < removedFiles; ++i)
            records.append(recordAt(removed + QStringLiteral("/budget-%1.txt").arg(i), FileKind::Document, 10));
        seeded.fileRows().upsert(records, removed, 1);
    }
    const auto rowsLeft = [&] { return rowsUnder(removed); };
    preferences({{QStringLiteral("indexedFolders"), QJsonArray{reports}}});
    auto swept = std::make_shared<std::atomic_int>(0);
    const auto sweeper = [swept](IndexStore& store, const CancellationToken& cancel) {
        ++*swept;
        return store.sweep().sweepLeaving(cancel);
    };

    // Until the start-up settles, nothing sweeps: the first search reads a
    // library nothing writes to, and none of the rows shows meanwhile.
    auto model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
    model->setFolderSweepSettle(std::chrono::hours(1));
    model->setFolderSweeper(sweeper);
    model->finishStartUp();
    ASSERT_TRUE(waitUntil([&] { return model->isStartUpFinished(); }));
    model->search().setText(QStringLiteral("budget"));
    ASSERT_TRUE(waitUntil([&] { return model->search().phase() == SearchModel::Phase::Done; }));
    ASSERT_EQ(model->search().results().size(), 1);
    EXPECT_EQ(fileCount(*model), 1);
    EXPECT_EQ(swept->load(), 0);
    // The wait is a timer: it holds no thread of the pool the sweep runs on.
    EXPECT_TRUE(waitUntil([] { return TaskPools::lengthy()->activeThreadCount() == 0; }));

    // A quit while it waits ends the wait, and the rows stay for the next start.
    model.reset();
    EXPECT_EQ(swept->load(), 0);
    EXPECT_EQ(rowsLeft(), removedFiles);

    // Which sweeps them once its start-up has settled.
    model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
    model->setFolderSweepSettle(std::chrono::milliseconds(1));
    model->setFolderSweeper(sweeper);
    model->finishStartUp();
    ASSERT_TRUE(waitUntil([&] { return model->isStartUpFinished(); }));
    EXPECT_EQ(fileCount(*model), 1);
    ASSERT_TRUE(waitUntil([&] { return rowsLeft() == 0; }, [&] { return rowsLeft(); }));
    EXPECT_EQ(swept->load(), 1);
    EXPECT_EQ(fileCount(*model), 1);
}

TEST_F(AppModelTest, WhatTheScreensAskWhileTheLibraryOpensReadsTheLibrary)
{
    // The library holds a document to find and two copies of one file.
    const QByteArray contents = QByteArray("the same contents in both copies ").repeated(200);
    const QStringList copies = {dir.write(QStringLiteral("library/copy-1.bin"), contents),
                                dir.write(QStringLiteral("library/copy-2.bin"), contents)};
    const QString minutes = dir.write(QStringLiteral("library/minutes.txt"), "zephyrine budget minutes");
    {
        IndexStore seeded(database);
        QList<FileRecord> records;
        for (const QString& path : copies + QStringList{minutes})
            records.append(*IndexerSources::standard().record(path));
        seeded.fileRows().upsert(records, library, 1);
        const FileRecord notes = indexedIn(seeded, minutes);
        seeded.passages().storeText(notes.id, notes, QStringLiteral("zephyrine budget minutes"),
                                    std::nullopt);
    }
    auto model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
    const std::shared_ptr<Gate> gate = holdLibraryOpening(*model);
    model->finishStartUp();
    ASSERT_TRUE(gate->waitForArrivals(1));

    // Asked while the library opens, with time for the search's delay to pass.
    model->search().setText(QStringLiteral("zephyrine"));
    model->duplicates().scan();
    QTest::qWait(500);
    EXPECT_TRUE(model->search().busy());
    EXPECT_EQ(model->duplicates().phaseName(), QStringLiteral("scanning"));

    gate->release();
    ASSERT_TRUE(waitUntil([&] {
        return model->isStartUpFinished() && model->search().phase() == SearchModel::Phase::Done &&
               model->duplicates().phaseName() == QStringLiteral("done");
    }));
    ASSERT_EQ(model->search().results().size(), 1);
    EXPECT_EQ(model->search().results().first().file.path, minutes);
    ASSERT_EQ(model->duplicates().identical().size(), 1);
    EXPECT_EQ(model->duplicates().identical().first().files.size(), 2);
}

TEST_F(AppModelTest, QuittingWhileAnOlderLibraryIsUpgradedStopsTheUpgrade)
{
    seedVersionTwo(database, 2000);
    auto model = makeModel(testKeys(), AppModel::StartUp::AfterFirstFrame);
    struct Opening {
        Gate gate;
        std::atomic_bool cancelled = false;
        std::atomic_bool ended = false;
    };
    auto opening = std::make_shared<Opening>();
    model->setLibraryOpener([opening](const QString& path, const CancellationToken& cancel) {
        opening->gate.pass();
        try {
            IndexStore store(path, cancel);
            opening->ended = true;
            return store;
        } catch (const TaskCancelled&) {
            opening->cancelled = true;
            opening->ended = true;
            throw;
        }
    });
    model->finishStartUp();
    ASSERT_TRUE(opening->gate.waitForArrivals(1));

    // The model goes at once (were it to wait for the opening, held at the gate, it would never go).
    model.reset();
    opening->gate.release();
    ASSERT_TRUE(waitUntil([&] { return opening->ended.load(); }));
    EXPECT_TRUE(opening->cancelled);
    // Rolled back whole: the older library is as it was, and the next launch upgrades it.
    {
        SQLiteDatabase db(database);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")), SQLValue::integer(2));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM passages")), SQLValue::integer(2000));
    }
    model = makeModel();
    EXPECT_FALSE(model->toast().has_value());
    EXPECT_EQ(model->store().db().scalar(QStringLiteral("PRAGMA user_version")),
              SQLValue::integer(LibrarySchema::currentVersion));
    EXPECT_EQ(model->store().db().scalar(QStringLiteral("SELECT COUNT(*) FROM passage_titles")),
              SQLValue::integer(2000));
}

TEST_F(AppModelTest, StartIndexesTheOverrideRootsAndFollowsChanges)
{
    const QString first = dir.write(QStringLiteral("library/first.txt"), "alpha beta");
    preferences({{QStringLiteral("OndrelIndexRoots"), library + QStringLiteral(":") + dir.file(QStringLiteral("missing"))}});
    auto model = makeModel();
    // A meeting recorded earlier, to see that the list loads too.
    model->store().db().run(QStringLiteral("INSERT INTO meetings(id, title, started) VALUES(?, ?, ?)"),
                            {SQLValue::text(QStringLiteral("m-1")), SQLValue::text(QStringLiteral("Standup")),
                             SQLValue::real(1000)});
    model->start();
    EXPECT_EQ(model->indexer().roots(), QStringList{library});
    const auto indexing = [&] { return std::tuple(model->indexing().revision(), model->indexing().text()); };
    ASSERT_TRUE(waitUntil([&] { return indexed(*model, first).path == first; }, indexing));
    EXPECT_EQ(model->meetings().meetings().size(), 1);
    EXPECT_EQ(model->meetings().selectedID(), std::optional<QString>(QStringLiteral("m-1")));
    // The recorder's lines reach the open meeting.
    emit model->recorder().segmentStored({7, QStringLiteral("m-1"), Speaker::Them, 1, 2, QStringLiteral("Hello.")});
    ASSERT_TRUE(model->meetings().session());
    EXPECT_EQ(model->meetings().session()->segmentCount(), 1);

    // Changes made once the first run settled and the watcher follows the folder.
    ASSERT_TRUE(waitUntil(
        [&] {
            return model->indexer().isWatching() &&
                   std::holds_alternative<IndexingStatus::Ready>(model->indexing().phase());
        },
        indexing));
    const qint64 revision = model->indexing().revision();
    const QString second = dir.write(QStringLiteral("library/second.txt"), "gamma");
    // The row lands, and the revision rises on the main thread after it.
    ASSERT_TRUE(waitUntil(
        [&] { return indexed(*model, second).path == second && model->indexing().revision() > revision; },
        indexing))
        << model->indexing().text().toStdString() << ", " << fileCount(*model) << " files";
}

TEST_F(AppModelTest, AFolderRemovedInTheSettingsIsNoLongerReadNorFollowedAndWhereItWasReadIsForgotten)
{
    const QString removed = dir.mkdir(QStringLiteral("removed"));
    const QString old = dir.write(QStringLiteral("removed/old.txt"), "old");
    const QString kept = dir.write(QStringLiteral("library/kept.txt"), "kept");
    preferences({{QStringLiteral("onboardingComplete"), true},
                 {QStringLiteral("indexedFolders"), QJsonArray{library, removed}}});
    auto model = makeModel();
    model->start();
    const auto indexing = [&] { return std::tuple(model->indexing().revision(), model->indexing().text()); };
    ASSERT_TRUE(waitUntil(
        [&] {
            return model->indexer().isWatching() &&
                   std::holds_alternative<IndexingStatus::Ready>(model->indexing().phase()) &&
                   indexed(*model, old).path == old && indexed(*model, kept).path == kept;
        },
        indexing));
    ASSERT_TRUE(model->store().facts().readOn(removed).has_value());

    // As the settings window removes it; its rows are swept.
    settings->setIndexedFolders({library});
    model->removeRoot(removed);
    EXPECT_EQ(model->indexer().roots(), QStringList{library});
    EXPECT_EQ(model->store().facts().readOn(removed), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !model->store().sweep().hasLeavingRows() && rowsUnder(removed) == 0; },
                          indexing));

    // A file written there afterwards stays out; one written in a listed folder after it comes in.
    const QString later = dir.write(QStringLiteral("removed/later.txt"), "later");
    const QString fence = dir.write(QStringLiteral("library/fence.txt"), "fence");
    ASSERT_TRUE(waitUntil([&] { return indexed(*model, fence).path == fence; }, indexing));
    EXPECT_EQ(indexed(*model, later).path, QString());
    EXPECT_EQ(rowsUnder(removed), 0);
}

TEST_F(AppModelTest, AStartCompilesTheRequestRulesOnlyOnceAFieldTakesTheKeys)
{
    // A start that reads the library again and finds it as it was runs
    // nobody's search: what only a request reads waits for a field.
    dir.write(QStringLiteral("library/note.txt"), "delta");
    preferences({{QStringLiteral("onboardingComplete"), true},
                 {QStringLiteral("indexedFolders"), QJsonArray{library}}});
    const int64_t before = LocalQueryParser::warmUps();
    auto model = makeModel();
    model->start();
    const auto indexing = [&] { return std::tuple(model->indexing().revision(), model->indexing().text()); };
    ASSERT_TRUE(waitUntil(
        [&] {
            return model->indexer().isWatching() &&
                   std::holds_alternative<IndexingStatus::Ready>(model->indexing().phase());
        },
        indexing));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(LocalQueryParser::warmUps(), before);

    // Asked twice, as a field that takes the keys again asks again: once.
    model->search().prepareReading();
    model->search().prepareReading();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(LocalQueryParser::warmUps(), before + 1);
}

TEST_F(AppModelTest, StartIndexesOnlyWhenAllowed)
{
    struct Case {
        QJsonObject prefs;
        bool indexes;
        const char* what;
    };
    const std::vector<Case> cases = {
        {{}, false, "onboarding not complete, no override"},
        {{{QStringLiteral("OndrelIndexRoots"), QJsonArray{library}}}, false, "an override that is not text"},
        {{{QStringLiteral("OndrelIndexRoots"), QString()}}, true, "an empty override uses the indexed folders"},
        {{{QStringLiteral("onboardingComplete"), true}}, true, "onboarding complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject prefs = c.prefs;
        prefs.insert(QStringLiteral("indexedFolders"), QJsonArray{library});
        preferences(prefs);
        auto model = makeModel();
        model->store().db().run(QStringLiteral("INSERT OR IGNORE INTO meetings(id, title, started) VALUES('m', '', 5)"));
        model->start();
        EXPECT_EQ(model->indexer().roots(), c.indexes ? QStringList{library} : QStringList{});
        // The meeting list loads either way.
        EXPECT_EQ(model->meetings().meetings().size(), 1);
        model.reset();
        QFile::remove(database);
    }
}

TEST_F(AppModelTest, MovingToTheTrashToastsAndDropsTheRows)
{
    auto model = makeModel();
    FileRecord big;
    big.path = dir.write(QStringLiteral("library/big.bin"), QByteArray(1'200'000, 'x'));
    big.name = QStringLiteral("big.bin");
    big.size = 1'200'000;
    FileRecord gone;
    gone.path = dir.file(QStringLiteral("library/gone.bin"));
    gone.name = QStringLiteral("gone.bin");
    gone.size = 500;
    model->store().fileRows().upsert({big, gone}, library, 1);
    big = indexed(*model, big.path);
    model->setInspectedFile(big);
    model->setShowInspector(true);

    QSignalSpy revision(&model->indexing(), &IndexingStatus::revisionChanged);
    EXPECT_EQ(model->fileActions().moveToTrash({big, gone, big}), 1);
    EXPECT_EQ(model->toast(), std::optional<QString>(QStringLiteral("Moved 1 file to the Trash \u00b7 1.2 MB comes back when the Trash is emptied")));
    EXPECT_EQ(revision.count(), 1);
    EXPECT_FALSE(QFile::exists(big.path));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("data/Trash/files/big.bin"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("data/Trash/info/big.bin.trashinfo"))));
    EXPECT_TRUE(indexed(*model, big.path).path.isEmpty());
    EXPECT_EQ(indexed(*model, gone.path).path, gone.path);
    EXPECT_FALSE(model->inspectedFile().has_value());
    EXPECT_TRUE(model->showInspector());

    EXPECT_EQ(model->fileActions().moveToTrash({}), 0);
    EXPECT_EQ(model->toast(), std::optional<QString>(QStringLiteral("Couldn't move those files to the Trash.")));
    EXPECT_EQ(revision.count(), 2);

    QList<FileRecord> two;
    for (const char* name : {"one.txt", "two.txt"}) {
        FileRecord record;
        record.path = dir.write(QStringLiteral("library/") + QLatin1String(name), QByteArray(2000, 'y'));
        record.size = 2000;
        two.append(record);
    }
    EXPECT_EQ(model->fileActions().moveToTrash(two), 2);
    EXPECT_EQ(model->toast(), std::optional<QString>(QStringLiteral("Moved 2 files to the Trash \u00b7 4 KB comes back when the Trash is emptied")));
}

TEST_F(AppModelTest, AFileWithSeveralNamesFreesItsSpaceOnceAndOnlyWhenEveryNameGoes)
{
    auto model = makeModel();
    auto named = [&](const QString& name, qsizetype size, const QString& linkedFrom = {}) {
        FileRecord record;
        record.path = dir.file(QStringLiteral("library/") + name);
        if (linkedFrom.isEmpty())
            dir.write(QStringLiteral("library/") + name, QByteArray(size, 'n'));
        else
            EXPECT_EQ(::link(QFile::encodeName(linkedFrom).constData(), QFile::encodeName(record.path).constData()), 0);
        record.name = name;
        record.size = size;
        return record;
    };
    // One name of two: the file stays on disk under the other.
    const FileRecord one = named(QStringLiteral("one.bin"), 3000);
    named(QStringLiteral("one link.bin"), 3000, one.path);
    EXPECT_EQ(model->fileActions().moveToTrash({one}), 1);
    EXPECT_EQ(model->toast(), std::optional<QString>(AppFileActions::trashToast(1, 0)));
    // The files sit in the Trash on the same disk: nothing is freed until it is emptied.
    EXPECT_EQ(AppFileActions::trashToast(1, 0), QStringLiteral("Moved 1 file to the Trash"));
    EXPECT_EQ(AppFileActions::trashToast(2, 2'800'000),
              QStringLiteral("Moved 2 files to the Trash \u00b7 2.8 MB comes back when the Trash is emptied"));
    // Both names of another, beside a file of a single name: each file's size once.
    const FileRecord two = named(QStringLiteral("two.bin"), 5000);
    const FileRecord twoLink = named(QStringLiteral("two link.bin"), 5000, two.path);
    const FileRecord alone = named(QStringLiteral("alone.bin"), 1000);
    EXPECT_EQ(model->fileActions().moveToTrash({two, alone, twoLink}), 3);
    EXPECT_EQ(model->toast(), std::optional<QString>(AppFileActions::trashToast(3, 6000)));
}

TEST_F(AppModelTest, RowsTheLibraryCannotDropAfterAMoveToTheTrashAreLogged)
{
    auto model = makeModel();
    FileRecord file;
    file.path = dir.write(QStringLiteral("library/kept-row.txt"), QByteArray(2000, 'k'));
    file.name = QStringLiteral("kept-row.txt");
    file.size = 2000;
    model->store().fileRows().upsert({file}, library, 1);
    model->store().db().exec(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE DELETE ON files BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    LogCapture log("ondrel.index");
    EXPECT_EQ(model->fileActions().moveToTrash({indexed(*model, file.path)}), 1);
    EXPECT_EQ(model->toast(), std::optional<QString>(QStringLiteral("Moved 1 file to the Trash \u00b7 2 KB comes back when the Trash is emptied")));
    EXPECT_FALSE(QFile::exists(file.path));
    EXPECT_EQ(indexed(*model, file.path).path, file.path) << "the next scan drops the row";
    EXPECT_TRUE(log.contains(QStringLiteral("disk is full"))) << log.captured().join('\n').toStdString();
    model->store().db().exec(QStringLiteral("DROP TRIGGER refuse"));
}

TEST_F(AppModelTest, MovingManyFilesGroupsTheCount)
{
    auto model = makeModel();
    QList<FileRecord> files;
    for (int i = 0; i < 1234; ++i) {
        FileRecord record;
        record.path = dir.write(QStringLiteral("many/f%1.txt").arg(i), QByteArray(1000, 'z'));
        record.size = 1000;
        files.append(record);
    }
    EXPECT_EQ(model->fileActions().moveToTrash(files), 1234);
    EXPECT_EQ(model->toast(),
              std::optional<QString>(QStringLiteral("Moved 1,234 files to the Trash \u00b7 1.2 MB comes back when the Trash is emptied")));
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("many"))).isEmpty());
}

TEST_F(AppModelTest, CopyActionsFillTheClipboard)
{
    auto model = makeModel();
    FileRecord file;
    file.path = dir.write(QStringLiteral("library/notes.txt"), "x");
    file.name = QStringLiteral("notes.txt");
    file.textExcerpt = QStringLiteral("excerpt");
    model->store().fileRows().upsert({file}, library, 1);
    file = indexed(*model, file.path);
    QClipboard* clipboard = QGuiApplication::clipboard();

    // The text is read off the GUI thread and put on the clipboard back on it.
    const auto copyText = [&](const FileRecord& record) {
        model->fileActions().copyText(record);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    };
    clipboard->setText(QStringLiteral("before"));
    copyText(file);
    EXPECT_EQ(clipboard->text(), QStringLiteral("before")) << "no passages: nothing copied";
    EXPECT_FALSE(model->toast().has_value());

    model->store().passages().replacePassages(QStringLiteral("file"), QString::number(file.id), file.name,
                                              {QStringLiteral("first part"), QStringLiteral("second part")});
    copyText(file);
    EXPECT_EQ(clipboard->text(), QStringLiteral("first part\nsecond part"));
    EXPECT_EQ(model->toast(), std::optional<QString>(QStringLiteral("Copied text from notes.txt")));

    FileRecord other;
    other.path = QStringLiteral("/b/c.txt");
    model->fileActions().copyPaths({file, other});
    EXPECT_EQ(clipboard->text(), file.path + QStringLiteral("\n/b/c.txt"));

    model->fileActions().copyFiles({file, other});
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(file.path), QUrl::fromLocalFile(QStringLiteral("/b/c.txt"))}));
}

TEST_F(AppModelTest, PreviewPinsAndCitations)
{
    auto model = makeModel();
    FileRecord a;
    a.path = QStringLiteral("/x/a.png");
    FileRecord b;
    b.path = QStringLiteral("/x/b.png");
    model->fileActions().preview(a, {});
    EXPECT_EQ(model->previewURLs(), QList<QUrl>{QUrl::fromLocalFile(a.path)});
    EXPECT_EQ(model->previewURL(), std::optional<QUrl>(QUrl::fromLocalFile(a.path)));
    model->fileActions().preview(a, {b});
    EXPECT_EQ(model->previewURLs(), QList<QUrl>{QUrl::fromLocalFile(b.path)});

    model->pinFolder(QStringLiteral("/p"));
    model->pinFolder(QStringLiteral("/p"));
    EXPECT_EQ(model->settings().pinnedFolders(), QStringList{QStringLiteral("/p")});
    model->settings().setPinnedFolders({QStringLiteral("/p"), QStringLiteral("/q"), QStringLiteral("/p")});
    model->unpinFolder(QStringLiteral("/p"));
    EXPECT_EQ(model->settings().pinnedFolders(), QStringList{QStringLiteral("/q")});
    EXPECT_EQ(defaults->stringList(QStringLiteral("pinnedFolders")), std::optional<QStringList>(QStringList{QStringLiteral("/q")}));

    FileRecord cited;
    cited.path = dir.write(QStringLiteral("library/cited.txt"), "c");
    model->store().fileRows().upsert({cited}, library, 1);
    cited = indexed(*model, cited.path);
    for (const QString& bad : {QStringLiteral("12a"), QStringLiteral(""), QStringLiteral("999999")}) {
        model->fileActions().open(Citation{Citation::Kind::File, bad, {}, {}, {}});
        EXPECT_FALSE(model->inspectedFile().has_value()) << bad.toStdString();
    }
    model->fileActions().open(Citation{Citation::Kind::File, QStringLiteral("+") + QString::number(cited.id), {}, {}, {}});
    EXPECT_EQ(model->inspectedFile(), std::optional<FileRecord>(cited));
    EXPECT_TRUE(model->showInspector());
    EXPECT_EQ(model->previewURLs(), QList<QUrl>{QUrl::fromLocalFile(cited.path)});
    EXPECT_EQ(model->selection(), SidebarItem::home());

    model->store().db().run(QStringLiteral("INSERT INTO meetings(id, title, started) VALUES('m-2', 'Review', 10)"));
    model->fileActions().open(Citation{Citation::Kind::Transcript, QStringLiteral("m-2"), {}, {}, {}});
    EXPECT_EQ(model->selection(), SidebarItem::meetings());
    EXPECT_EQ(model->meetings().selectedID(), std::optional<QString>(QStringLiteral("m-2")));
}

TEST_F(AppModelTest, ObservableStateNotifiesOnlyOnChange)
{
    auto model = makeModel();
    QSignalSpy toast(model.get(), &AppModel::toastChanged);
    model->setToast(QStringLiteral("Hello"));
    model->setToast(QStringLiteral("Hello"));
    EXPECT_EQ(toast.count(), 1);
    QSignalSpy selection(model.get(), &AppModel::selectionChanged);
    model->setSelection(SidebarItem::home());
    EXPECT_EQ(selection.count(), 0);
    model->setSelectionID(QStringLiteral("kind:image"));
    EXPECT_EQ(model->selection(), SidebarItem::ofKind(FileKind::Image));
    EXPECT_EQ(selection.count(), 1);
    QSignalSpy inspector(model.get(), &AppModel::showInspectorChanged);
    model->setShowInspector(false);
    EXPECT_EQ(inspector.count(), 0);
}

TEST_F(AppModelTest, TheInspectedFileStaysWithTheScreenThatChoseIt)
{
    auto model = makeModel();
    FileRecord pdf;
    pdf.path = QStringLiteral("/x/lease.pdf");
    model->setSelectionID(QStringLiteral("search"));
    model->setInspectedFile(pdf);
    QSignalSpy inspected(model.get(), &AppModel::inspectedFileChanged);
    // Choosing the screen in view again keeps it.
    model->choose(QStringLiteral("search"));
    EXPECT_EQ(model->inspectedFile(), std::optional<FileRecord>(pdf));
    EXPECT_EQ(inspected.count(), 0);
    // Apps shows nothing of what Search chose, nor does Search once back.
    model->choose(QStringLiteral("kind:app"));
    EXPECT_FALSE(model->inspectedFile().has_value());
    EXPECT_EQ(inspected.count(), 1);
    model->setSelectionID(QStringLiteral("search"));
    EXPECT_FALSE(model->inspectedFile().has_value());
}

TEST_F(AppModelTest, AClickOnSearchOrAskAsksForItsFieldAndOtherRowsDoNot)
{
    auto model = makeModel();
    AskScreens& ask = model->askScreens();
    // The row clicked, and whether Search's field and Ask's composer are asked for.
    const QList<std::tuple<QString, bool, bool>> rows = {
        {QStringLiteral("home"), false, false},    {QStringLiteral("search"), true, false},
        {QStringLiteral("search"), true, false},   {QStringLiteral("ask"), false, true},
        {QStringLiteral("ask"), false, true},      {QStringLiteral("kind:app"), false, false},
    };
    for (const auto& [id, search, composer] : rows) {
        model->setFocusSearchField(false);
        ask.setFocusComposer(false);
        model->choose(id);
        EXPECT_EQ(model->selectionID(), id);
        EXPECT_EQ(model->focusSearchField(), search) << id.toStdString();
        EXPECT_EQ(ask.focusComposer(), composer) << id.toStdString();
    }
    // Stepping through the rows with the keys leaves the keys where they are.
    model->setFocusSearchField(false);
    ask.setFocusComposer(false);
    model->setSelectionID(QStringLiteral("home"));
    model->setSelectionID(QStringLiteral("search"));
    model->setSelectionID(QStringLiteral("ask"));
    EXPECT_FALSE(model->focusSearchField());
    EXPECT_FALSE(ask.focusComposer());
}

TEST_F(AppModelTest, KeyAndModelProviders)
{
    auto model = makeModel();
    QSignalSpy key(model.get(), &AppModel::hasAPIKeyChanged);
    model->setAPIKey(QStringLiteral("   \n"));
    EXPECT_FALSE(model->hasAPIKey());
    EXPECT_FALSE(model->apiKeyProvider()().has_value());

    const auto smartModel = model->smartModelProvider();
    EXPECT_EQ(smartModel(), QStringLiteral("claude-opus-5"));
    model->settings().setSmartModel(QStringLiteral("claude-other"));
    EXPECT_EQ(smartModel(), QStringLiteral("claude-other"));
}
} // namespace

TEST_F(AppModelTest, AKeyTheKeyringRefusesIsKeptForTheRunAndTheUserIsTold)
{
    // A keyring that refuses: no session bus to reach one on, which the
    // keyring library notices only in a process of its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dir.file(QStringLiteral("no-bus-here")));
    environment.insert(QStringLiteral("HOME"), dir.mkdir(QStringLiteral("home")));
    EXPECT_TRUE(passesInChild(QStringLiteral("AppModelTest.DISABLED_KeyringRefusesInThisProcess"), environment,
                              {QStringLiteral("--gtest_also_run_disabled_tests")}));
    QDirIterator files(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("sk-ant-refused")) << qPrintable(file.fileName());
    }
}

// Run only in a child process, by the test above.
TEST_F(AppModelTest, DISABLED_KeyringRefusesInThisProcess)
{
    APIKeyStore::Options options;
    options.service = QStringLiteral("com.corvath.ondrel.apptests.refused");
    options.environmentVariable = QStringLiteral("ONDREL_APPTESTS_NO_SUCH_KEY");
    APIKeyStore refusing(options);
    auto model = makeModel(refusing);
    ASSERT_FALSE(model->hasAPIKey());
    QSignalSpy toast(model.get(), &AppModel::toastChanged);

    model->saveAPIKey(QStringLiteral("  sk-ant-refused-by-keyring-7373 "));
    // The key serves at once; the keyring answers later.
    EXPECT_TRUE(model->hasAPIKey());
    EXPECT_EQ(model->apiKeyProvider()(), QStringLiteral("sk-ant-refused-by-keyring-7373"));
    ASSERT_TRUE(waitUntil([&] { return toast.count() == 1; }));
    // In plain words, with what it means for the next start, and left up longer.
    EXPECT_EQ(model->toastText(), QStringLiteral("Couldn't save your Claude API key in the keyring: no keyring is "
                                                 "running. Ondrel will use it until you quit and ask for it again "
                                                 "at the next start."));
    EXPECT_GT(model->toastDuration(), AppModel::shortToast);
    EXPECT_FALSE(model->toastText().contains(QStringLiteral("sk-ant-refused")));
    EXPECT_FALSE(model->toastText().contains(QStringLiteral("/org/freedesktop")));
    EXPECT_EQ(model->apiKeyPlace(), QStringLiteral("this run only, not saved"));
    EXPECT_TRUE(model->hasAPIKey());
    EXPECT_EQ(model->apiKeyProvider()(), QStringLiteral("sk-ant-refused-by-keyring-7373"));
    EXPECT_EQ(refusing.key(), QStringLiteral("sk-ant-refused-by-keyring-7373"));

    model->removeAPIKey();
    EXPECT_FALSE(model->hasAPIKey());
    EXPECT_EQ(model->apiKeyPlace(), QString());
    ASSERT_TRUE(waitUntil([&] { return toast.count() == 2; }));
    EXPECT_TRUE(model->toastText().startsWith(
        QStringLiteral("Couldn't remove your Claude API key from the keyring: ")))
        << qPrintable(model->toastText());
    EXPECT_FALSE(model->hasAPIKey());
}
