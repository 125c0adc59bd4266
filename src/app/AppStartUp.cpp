#include "AppStartUp.h"

#include "index/IndexLog.h"
#include "index/Indexer.h"
#include "index/IndexingStatus.h"
#include "index/LibrarySchema.h"
#include "platform/TestHost.h"
#include "platform/UserError.h"
#include "settings/AppSettings.h"

#include <QFileInfo>
#include <QTimer>

#include <utility>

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
    } catch (const std::exception&) {
        qCWarning(indexLog).noquote() << "The rows of folders no longer indexed stay:" << currentFailure();
    }
}
} // namespace

AppStartUp::AppStartUp(Host host, bool finished, bool standingIn, QObject* parent)
    : QObject(parent), host_(std::move(host)), finished_(finished), standingIn_(standingIn),
      opener_([](const QString& path, const CancellationToken& cancel) { return IndexStore(path, cancel); })
{}

AppStartUp::~AppStartUp()
{
    cancel();
}

void AppStartUp::cancel()
{
    // Quitting does not wait for the library: its opening stops at the next
    // check of the token and publishes nothing.
    openTask_.cancel();
    // Nor for the sweep of folders no longer listed: the batch it is in rolls
    // back, and the next start goes on with the rest.
    sweep_.cancel();
}

std::unique_ptr<IndexStore> AppStartUp::openInMemory()
{
    auto db = SQLiteDatabase::open(QStringLiteral(":memory:"));
    LibrarySchema::migrate(*db);
    return std::make_unique<IndexStore>(db);
}

std::unique_ptr<IndexStore> AppStartUp::openStore(const AppSettings& settings, std::optional<QString>& toast)
{
    try {
        if (TestHost::isActive())
            return openInMemory();
        auto store = std::make_unique<IndexStore>(settings.databasePath());
        if (const std::optional<QString> copy = store->damagedCopy())
            toast = damagedLibraryToast(*copy);
        leaveUnlistedFolders(*store, settings.libraryFolders());
        return store;
    } catch (const std::exception&) {
        toast = databaseErrorPrefix + currentFailure();
    }
    return openInMemory();
}

QString AppStartUp::damagedLibraryToast(const QString& copy)
{
    return QStringLiteral("The library database was damaged: it was kept as “%1” and a new one started.")
        .arg(QFileInfo(copy).fileName());
}

bool AppStartUp::begin()
{
    return !finished_ && !std::exchange(begun_, true);
}

void AppStartUp::openLibrary()
{
    // Test-host mode's library in memory is the one of the run already.
    if (TestHost::isActive()) {
        complete();
        return;
    }
    openTask_ = runInBackground(
        this,
        [open = opener_, path = host_.settings.databasePath(),
         listed = host_.settings.libraryFolders()](const CancellationToken& cancel) {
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
        if (!finished_)
            host_.indexing.setOpeningLibrary(true);
    });
}

void AppStartUp::adoptLibrary(TaskOutcome<IndexStore>& opened)
{
    std::optional<QString> toast;
    try {
        // The stores and models hold the store by reference: the library takes
        // the stand-in's place under all of them.
        host_.store.adopt(std::move(opened.get()));
        if (const std::optional<QString> copy = host_.store.damagedCopy())
            toast = damagedLibraryToast(*copy);
        // What a screen read meanwhile came from the stand-in.
        host_.indexing.increaseRevision();
    } catch (const std::exception&) {
        // The stand-in, a library in memory, stays the library of the run.
        toast = databaseErrorPrefix + currentFailure();
    }
    if (toast)
        host_.setToast(*toast);
    complete();
}

void AppStartUp::complete()
{
    finished_ = true;
    standingIn_ = false;
    // Before what waited reads the library: a folder removed meanwhile is gone from it.
    const QStringList removed = std::exchange(removedWaiting_, {});
    for (const QString& root : removed)
        removeRoot(root);
    // What an earlier run left waits for the start-up to settle (a folder
    // removed meanwhile began the sweep already).
    if (removed.isEmpty())
        sweepLeftovers();
    host_.libraryReady();
    if (std::exchange(startWaiting_, false))
        start();
    if (indexingWaiting_)
        startIndexing();
    emit finished();
}

void AppStartUp::start()
{
    if (TestHost::isActive())
        return;
    if (!finished_) {
        startWaiting_ = true;
        return;
    }
    started_ = true;
    if (host_.settings.onboardingComplete() || host_.settings.defaults().string(kIndexRoots).has_value())
        startIndexing();
    host_.startModels();
}

void AppStartUp::startIndexing()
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
        host_.store.sweep().keepRoots(host_.settings.indexRoots());
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote()
            << "The rows of folders listed again may go:" << error.errorDescription();
    }
    // A folder not there now (a disk not mounted) is read once a mount brings it.
    QStringList roots;
    QStringList absent;
    for (const QString& root : host_.settings.indexRoots())
        (QFileInfo::exists(root) ? roots : absent).append(root);
    host_.indexer.start(roots, absent);
}

void AppStartUp::removeRoot(const QString& root)
{
    // Not walked nor watched from now on, whatever the library does.
    host_.indexer.dropRoot(root);
    if (standingIn_) {
        removedWaiting_.append(root);
        return;
    }
    try {
        host_.store.sweep().leaveRoot(root);
        // Listed again later, it is read wherever it is then.
        host_.store.facts().forgetReadOn(root);
    } catch (const std::exception&) {
        qCWarning(indexLog).noquote() << "The rows of a folder no longer indexed stay:" << currentFailure();
    }
    host_.indexing.increaseRevision();
    sweepUnlistedFolders(std::chrono::milliseconds(0));
}

void AppStartUp::sweepUnlistedFolders(std::chrono::milliseconds settle)
{
    if (standingIn_)
        return;
    try {
        if (!host_.store.sweep().hasLeavingRows())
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
    sweep_.start(host_.store, settle);
}
