#include "AppModel.h"

#include "index/IndexLog.h"
#include "index/LibrarySchema.h"
#include "platform/BackgroundTask.h"
#include "platform/TestHost.h"
#include "platform/UserError.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <utility>

// The start-up, in the order it runs: the stand-in library in memory, the
// library file opened on a background thread once a window is on screen and
// put in place under every store, then what waited for it (indexing, the
// sweep of folders no longer listed, the screens' first reads). A folder
// removed from the list is let go of here too.

namespace {
const QString kIndexRoots = QStringLiteral("OndrelIndexRoots");

// At each open the rows of folders no longer listed are marked to go: a
// removal the run could not apply to the library (it quit before the library
// was open) is applied then, and any other leftover with it. Marking is one
// short write; the rows go in a sweep once the library is open, out of every
// listing meanwhile.
void leaveUnlistedFolders(IndexStore& library, const std::optional<QStringList>& listed)
{
    if (!listed)
        return;
    try {
        if (const int64_t leaving = library.sweep().leaveOutside(*listed))
            qCInfo(indexLog) << "Rows of folders no longer indexed to remove:" << leaving;
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote()
            << "The rows of folders no longer indexed stay:" << error.errorDescription();
    } catch (const std::exception& error) {
        qCWarning(indexLog) << "The rows of folders no longer indexed stay:" << error.what();
    }
}
} // namespace

std::unique_ptr<IndexStore> AppModel::openInMemory()
{
    auto db = SQLiteDatabase::open(QStringLiteral(":memory:"));
    LibrarySchema::migrate(*db);
    return std::make_unique<IndexStore>(db);
}

void AppModel::openStore()
{
    QString failure;
    try {
        if (isRunningTests()) {
            store_ = openInMemory();
        } else {
            store_ = std::make_unique<IndexStore>(settings_.databasePath());
            if (const std::optional<QString> copy = store_->damagedCopy())
                toast_ = damagedLibraryToast(*copy);
            leaveUnlistedFolders(*store_, settings_.libraryFolders());
        }
        return;
    } catch (const UserError& error) {
        failure = error.errorDescription();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    store_ = openInMemory();
    toast_ = databaseErrorPrefix + failure;
}

QString AppModel::damagedLibraryToast(const QString& copy)
{
    return QStringLiteral("The library database was damaged: it was kept as “%1” and a new one started.")
        .arg(QFileInfo(copy).fileName());
}

void AppModel::openLibrary()
{
    openTask_ = runInBackground(
        this,
        [open = opener_, path = settings_.databasePath(),
         listed = settings_.libraryFolders()](const CancellationToken& cancel) {
            IndexStore library = open(path, cancel);
            // A quit meanwhile leaves the leftovers to the next open; a folder
            // removed after `listed` was read waits in `removedWaiting_`.
            cancel.throwIfCancelled();
            leaveUnlistedFolders(library, listed);
            return library;
        },
        [this](TaskOutcome<IndexStore>& opened) { adoptLibrary(opened); });
    // A library that opens at once is not worth a word.
    QTimer::singleShot(openingNotice, this, [this] {
        if (!startUpFinished_)
            indexing_->setOpeningLibrary(true);
    });
}

void AppModel::adoptLibrary(TaskOutcome<IndexStore>& opened)
{
    std::optional<QString> toast;
    try {
        // The stores and models hold the store by reference: the library takes
        // the stand-in's place under all of them.
        store_->adopt(std::move(opened.get()));
        if (const std::optional<QString> copy = store_->damagedCopy())
            toast = damagedLibraryToast(*copy);
        // What a screen read meanwhile came from the stand-in.
        indexing_->increaseRevision();
    } catch (const UserError& error) {
        // The stand-in, a library in memory, stays the library of the run.
        toast = databaseErrorPrefix + error.errorDescription();
    } catch (const std::exception& error) {
        toast = databaseErrorPrefix + QString::fromUtf8(error.what());
    }
    if (toast)
        setToast(*toast);
    completeStartUp();
}

void AppModel::finishStartUp()
{
    if (startUpFinished_ || std::exchange(startUpBegun_, true))
        return;
    updater_->startUpdater();
    keyTask_ = runInBackground(
        this,
        [keys = &keys_](const CancellationToken&) {
            // One call: once it returns, the store may go (a quit stops a
            // keyring still waiting to be unlocked, and then the store).
            const APIKeyStore::Loaded loaded = keys->loaded();
            return std::pair(keyPresent(loaded.key), loaded.source);
        },
        [this](TaskOutcome<std::pair<bool, APIKeyStore::Source>>& outcome) {
            if (!outcome.ok())
                return;
            const auto [present, source] = outcome.get();
            setHasAPIKey(present);
            setAPIKeyPlace(present ? source : APIKeyStore::Source::None, false);
            // Notes an earlier run owes wait for a key: a keyring slower than
            // the library (one waiting to be unlocked) brings it only now.
            if (present && started_)
                meetings_->closeUnfinished();
        });
    // Test-host mode's library in memory is the one of the run already.
    if (isRunningTests())
        completeStartUp();
    else
        openLibrary();
}

void AppModel::completeStartUp()
{
    startUpFinished_ = true;
    standingIn_ = false;
    // Before what waited reads the library: a folder removed meanwhile is gone from it.
    const QStringList removed = std::exchange(removedWaiting_, {});
    for (const QString& root : removed)
        removeRoot(root);
    // What an earlier run left waits for the start-up to settle (a folder
    // removed meanwhile began the sweep already).
    if (removed.isEmpty())
        sweepUnlistedFolders(sweepSettle_);
    meetings_->setLibraryReady(true);
    search_->setLibraryReady(true);
    ask_->setLibraryReady(true);
    duplicates_->setLibraryReady(true);
    indexing_->setOpeningLibrary(false);
    library_->setStoreReady(true);
    cleanUp_->setStoreReady(true);
    if (std::exchange(startWaiting_, false))
        start();
    if (indexingWaiting_)
        startIndexing();
    emit startUpFinished();
}

void AppModel::start()
{
    if (isRunningTests())
        return;
    if (!startUpFinished_) {
        startWaiting_ = true;
        return;
    }
    // The request parser's patterns compile now, off the GUI thread, rather
    // than on the first keystroke in the search field.
    runInBackground(
        this, [](const CancellationToken&) { LocalQueryParser::warmUp(); }, [](auto&) {});
    started_ = true;
    if (settings_.onboardingComplete() || settings_.defaults().string(kIndexRoots).has_value())
        startIndexing();
    meetings_->reload();
    // A recording the process could not finish (killed, the computer went
    // down, a full disk) is finished now, as a stop would have, and the notes
    // a quit did not wait for are written.
    meetings_->closeUnfinished();
}

void AppModel::startIndexing()
{
    // The indexer must not run on the stand-in while the library opens (the
    // settings window's rescan): it starts once the library is there.
    if (standingIn_) {
        indexingWaiting_ = true;
        return;
    }
    indexingWaiting_ = false;
    // A folder listed again before its rows were all swept keeps those left.
    try {
        store_->sweep().keepRoots(settings_.indexRoots());
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote()
            << "The rows of folders listed again may go:" << error.errorDescription();
    }
    // A folder not there now (a disk not mounted) is read once a mount brings it.
    QStringList roots;
    QStringList absent;
    for (const QString& root : settings_.indexRoots())
        (QFileInfo::exists(root) ? roots : absent).append(root);
    indexer_->start(roots, absent);
}

void AppModel::removeRoot(const QString& root)
{
    // Not walked nor watched from now on, whatever the library does.
    indexer_->dropRoot(root);
    if (standingIn_) {
        removedWaiting_.append(root);
        return;
    }
    try {
        store_->sweep().leaveRoot(root);
        // Listed again later, it is read wherever it is then.
        store_->facts().forgetReadOn(root);
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote()
            << "The rows of a folder no longer indexed stay:" << error.errorDescription();
    } catch (const std::exception& error) {
        qCWarning(indexLog) << "The rows of a folder no longer indexed stay:" << error.what();
    }
    indexing_->increaseRevision();
    sweepUnlistedFolders();
}

void AppModel::sweepUnlistedFolders(std::chrono::milliseconds settle)
{
    if (standingIn_)
        return;
    try {
        if (!store_->sweep().hasLeavingRows())
            return;
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote()
            << "The rows of folders no longer indexed stay:" << error.errorDescription();
        return;
    }
    // One sweep at a time: a newer one takes over what is left, with a folder
    // removed since. The rows wait for the first screens and the first
    // search, not the other way round: the first batches, on a file nothing
    // has read yet, would hold up the first reads.
    sweep_.start(*store_, settle);
}
