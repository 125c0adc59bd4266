#include "Indexer.h"

#include "IndexLog.h"
#include "IndexStore.h"
#include "IndexingStatus.h"
#include "RootMount.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

#include <malloc.h>

namespace {
// A root as rows name it: absolute and cleaned, so that one folder however
// written is one root.
QString cleanRoot(const QString& root)
{
    if (root.isEmpty())
        return root;
    return QDir::cleanPath(QFileInfo(root).absoluteFilePath());
}

// The roots cleaned, each once, in their order.
QStringList cleanRoots(const QStringList& roots)
{
    QStringList cleaned;
    for (const QString& root : roots)
        if (const QString clean = cleanRoot(root); !clean.isEmpty() && !cleaned.contains(clean))
            cleaned.append(clean);
    return cleaned;
}
} // namespace

Indexer::Indexer(IndexStore& store, IndexingStatus& status, IndexerSources sources, IndexerOptions options,
                 QObject* parent)
    : QObject(parent), store_(store), status_(status), sources_(std::move(sources)), options_(options),
      // The scan, a flush, and the extraction loop with its lanes.
      pool_(2 + ExtractionLoop::threadsFor()), scan_(store_, sources_, status_),
      flush_(store_, sources_, scan_), extraction_(store_, status_,
                  // A restart leaves the reads in flight to end and hands
                  // their texts to the next pass; only going away ends them.
                  [this](const FileRecord& file, const CancellationToken&) {
                      return sources_.extract(file, quitting_);
                  },
                  pool_, sources_.headers),
      changes_(options_.flushDelay), mountTable_([this] { mountsChanged(); })
{
    // The delay runs on this thread; the flush itself on the pool.
    connect(&changes_, &ChangeQueue::ready, this, [this] { pool_.start([this] { flushPendingEvents(); }); });
    followRest();
    watchFaults();
    mountTable_.start();
}

void Indexer::followRest()
{
    rest_.setSingleShot(true);
    rest_.setInterval(options_.restAfter);
    // On the pool: the library may be held by a long job meanwhile.
    connect(&rest_, &QTimer::timeout, this, [this] { pool_.start([this] { rest(); }); });
    // Ready, and no change of the library since: every scan, flush and pass
    // tells of what it changes as it goes, and so puts the rest off.
    const auto restLater = [this] {
        if (std::holds_alternative<IndexingStatus::Ready>(status_.phase()) && !quitting_.isCancelled())
            rest_.start();
        else
            rest_.stop();
    };
    connect(&status_, &IndexingStatus::phaseChanged, this, restLater);
    connect(&status_, &IndexingStatus::revisionChanged, this, restLater);
}

void Indexer::rest()
{
    if (sources_.rest)
        sources_.rest();
    // What the busy time took and gave back stays with the process until it
    // is handed back: the library's page caches, then the freed parts of the
    // heap that every lane and flush grew.
    try {
        store_.db().releaseMemory();
    } catch (...) {
        qCWarning(indexLog) << "The library's caches stay:" << currentFailure();
    }
    ::malloc_trim(0);
}

void Indexer::watchFaults()
{
    // The steps of a run go on after a failed write, and so would a library
    // whose every write fails: its failures reach the status, by whichever
    // thread met them.
    store_.db().setFaultHandler(this, [status = &status_](const SQLiteError& error) {
        status->postLibraryError(error.errorDescription());
    });
}

Indexer::~Indexer()
{
    shutDown();
}

void Indexer::shutDown()
{
    if (quitting_.isCancelled())
        return;
    // The helpers' reads end now: shutting down waits for none of them.
    quitting_.cancel();
    rest_.stop();
    // Nor does a change reported from now on ask for a flush.
    disconnect(&changes_, nullptr, this, nullptr);
    // Stopped first, the run cuts short the watches a mount change may be placing.
    stop();
    mountTable_.stop();
    pool_.waitForDone();
    store_.db().removeFaultHandler(this);
}

// MARK: Starting and stopping

void Indexer::start(const QStringList& roots, const QStringList& absent)
{
    if (quitting_.isCancelled())
        return;
    stop();
    // The store may stand on another connection by now: the library opened
    // after the window's first frame takes the place of the one made at start.
    watchFaults();
    const QStringList cleaned = cleanRoots(roots);
    QStringList away;
    for (const QString& root : cleanRoots(absent))
        if (!cleaned.contains(root))
            away.append(root);
    uint64_t generation = 0;
    CancellationToken token;
    {
        std::lock_guard guard(lock_);
        roots_ = cleaned;
        absent_ = away;
        mountPoints_.clear();
        generation = ++generation_;
        running_ = true;
        scanning_ = true;
        token_ = token;
    }
    // A rescan is the user's way to have files whose text could not be stored tried once more.
    extraction_.forgetUnwritable();
    pool_.start([this, generation, token] { fullScan(generation, token); });
}

void Indexer::dropRoot(const QString& root)
{
    const QString clean = cleanRoot(root);
    uint64_t generation = 0;
    {
        std::lock_guard guard(lock_);
        absent_.removeAll(clean);
        mountPoints_.remove(clean);
        if (roots_.removeAll(clean) == 0)
            return;
        if (walking_ == clean)
            walkToken_.cancel();
        if (!running_)
            return;
        generation = generation_;
    }
    // The flush applies changes under the roots of its moment: those of this
    // one are dropped from now on, while the new watches are placed.
    pool_.start([this, generation] { watch(generation); });
}

void Indexer::stop()
{
    std::shared_ptr<FileSystemWatcher> watcher;
    std::shared_ptr<FileSystemWatcher> starting;
    bool held = false;
    {
        std::lock_guard guard(lock_);
        token_.cancel();
        ++generation_;
        running_ = false;
        scanning_ = false;
        held = std::exchange(flushHeld_, false);
        extraction_.dropRequest();
        walkToken_.cancel();
        watcher = std::move(watcher_);
        starting = std::move(starting_);
    }
    if (starting)
        starting->stop();
    if (watcher)
        watcher->stop();
    // The changes a cancelled scan held back are still applied.
    if (held)
        pool_.start([this] { flushPendingEvents(); });
    // Its folders without watches went with the watcher.
    status_.postChangesMayBeLate(false);
}

QStringList Indexer::roots() const
{
    std::lock_guard guard(lock_);
    return roots_;
}

bool Indexer::isWatching() const
{
    std::shared_ptr<FileSystemWatcher> watcher;
    {
        std::lock_guard guard(lock_);
        if (scanning_)
            return false;
        watcher = watcher_;
    }
    return watcher && watcher->isRunning();
}

int64_t Indexer::rescanCount() const
{
    return flush_.rescanCount();
}

// MARK: Full scan

void Indexer::fullScan(uint64_t generation, const CancellationToken& token)
{
    // A reader that crashed or ran out of time, or a write that failed, may
    // not fail again: each start tries those files once more, and only once.
    try {
        if (!token.isCancelled() && store_.fileRows().retryFailedText() > 0)
            status_.postRevisionIncrease();
    } catch (...) {
        qCWarning(indexLog) << "The files whose text failed could not be queued again:" << currentFailure();
    }
    QStringList roots;
    {
        std::lock_guard guard(lock_);
        roots = roots_;
    }
    // What each root is mounted on as the run begins: a mount that changes
    // it from now on has the root read again.
    QHash<QString, std::optional<QString>> mountPoints;
    for (const QString& root : roots)
        mountPoints.insert(root, RootMount::mountPointOf(root));
    {
        std::lock_guard guard(lock_);
        if (generation != generation_)
            return;
        for (auto it = mountPoints.cbegin(); it != mountPoints.cend(); ++it)
            if (roots_.contains(it.key()))
                mountPoints_.insert(it.key(), it.value());
    }
    // Every folder is watched before the walk lists it: a change made once
    // the walk has passed a folder is reported, and one made before is read.
    watch(generation);
    // A flush that began before this run may still be writing; later ones
    // wait for the scan's end.
    {
        std::lock_guard flushing(flushing_);
    }
    for (const QString& root : roots) {
        CancellationToken walk;
        {
            std::lock_guard guard(lock_);
            if (token.isCancelled())
                return;
            // Removed from the list meanwhile: not read.
            if (!roots_.contains(root))
                continue;
            walking_ = root;
            walkToken_ = walk;
        }
        // A root that fails is logged by the scan; the next root goes on.
        scan_.scanRoot(root, walk);
        std::lock_guard guard(lock_);
        if (generation == generation_)
            walking_.clear();
    }
    // Cancelled during its last root too: this run is over, the newer one watches and extracts.
    if (token.isCancelled())
        return;
    // Each root told of what it changed as it went: a scan that found
    // everything as it was has every screen keep what it shows.
    {
        std::lock_guard guard(lock_);
        if (generation != generation_)
            return;
        scanning_ = false;
        flushHeld_ = false;
    }
    status_.postScanFinished();
    // What changed while the scan ran; the flush then asks for extraction itself.
    if (!flushPendingEvents())
        startExtraction(generation);
}

// MARK: Watching

std::shared_ptr<FileSystemWatcher> Indexer::makeWatcher(const QStringList& roots)
{
    // Every change under a hidden or skipped root would be dropped: it needs no watches.
    QStringList watched;
    for (const QString& root : roots)
        if (!isInSkippedFolder(root) && !watched.contains(root))
            watched.append(root);

    FileSystemWatcher::Options options;
    // The library of now: the one the indexer was made over may have been a
    // stand-in in memory that the library file has taken the place of since.
    options.databasePath = store_.path();
    options.watchLimit = options_.watchLimit;
    options.unwatchedRetry = options_.unwatchedRescanInterval;
    const QSet<QString> skipped = sources_.skippedFolderNames;
    options.skipFolder = [skipped](const QString& name) {
        return name.startsWith(QLatin1Char('.')) || skipped.contains(name);
    };
    // The watcher is stopped (its thread joined) before the indexer goes away.
    return std::make_shared<FileSystemWatcher>(
        watched, options_.watcherLatency,
        [this](const FileSystemWatcher::Changes& changes) { handleEvents(changes); }, options);
}

void Indexer::watch(uint64_t generation)
{
    // One change of the watches at a time, each over the roots of its moment.
    std::lock_guard watching(watching_);
    std::shared_ptr<FileSystemWatcher> watcher;
    {
        std::lock_guard guard(lock_);
        if (generation != generation_)
            return; // a newer run started meanwhile
        watcher = makeWatcher(roots_);
        starting_ = watcher;
    }
    // Outside the lock: a stop() meanwhile takes the watcher and cuts this
    // short. The watches before stay until these are in place, so that
    // nothing changed meanwhile under the roots that stay goes unseen.
    watcher->start();
    std::shared_ptr<FileSystemWatcher> previous;
    {
        std::lock_guard guard(lock_);
        if (starting_ != watcher || generation != generation_) {
            previous = watcher;
        } else {
            starting_.reset();
            previous = std::exchange(watcher_, watcher);
        }
    }
    // What the watches before saw just now and had not yet told is told,
    // not lost with them.
    if (previous)
        previous->stop(true);
}

void Indexer::mountsChanged()
{
    QStringList roots;
    QStringList absent;
    QHash<QString, std::optional<QString>> known;
    uint64_t generation = 0;
    {
        std::lock_guard guard(lock_);
        if (!running_)
            return;
        roots = roots_;
        absent = absent_;
        known = mountPoints_;
        generation = generation_;
    }
    // A listed folder a mount brought, and a root a disk or a share came
    // onto or went from: what is there now is read in full, and watched (a
    // watch on the folder below a mount sees nothing of the disk on it).
    QStringList appeared;
    QHash<QString, std::optional<QString>> now;
    for (const QString& folder : absent)
        if (QFileInfo(folder).isDir()) {
            appeared.append(folder);
            now.insert(folder, RootMount::mountPointOf(folder));
        }
    QStringList moved;
    for (const QString& root : roots) {
        const std::optional<QString> point = RootMount::mountPointOf(root);
        if (!known.contains(root) || known.value(root) == point)
            continue;
        moved.append(root);
        now.insert(root, point);
    }
    if (appeared.isEmpty() && moved.isEmpty())
        return;
    {
        std::lock_guard guard(lock_);
        if (generation != generation_)
            return;
        for (const QString& folder : appeared)
            if (absent_.removeAll(folder) > 0)
                roots_.append(folder);
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (roots_.contains(it.key()))
                mountPoints_.insert(it.key(), it.value());
    }
    qCInfo(indexLog) << "Mounts changed: reading again" << appeared + moved;
    watch(generation);
    changes_.add({}, appeared + moved);
}

bool Indexer::isInSkippedFolder(const QString& path, const QSet<QString>& skippedFolderNames)
{
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(components.begin(), components.end(), [&](const QString& component) {
        return component.startsWith(QLatin1Char('.')) || skippedFolderNames.contains(component);
    });
}

bool Indexer::isInSkippedFolder(const QString& path) const
{
    return isInSkippedFolder(path, sources_.skippedFolderNames);
}

QString Indexer::packagePath(const QString& path)
{
    return FlushJob::packagePath(path);
}

void Indexer::handleEvents(const FileSystemWatcher::Changes& changes)
{
    QStringList kept;
    kept.reserve(changes.paths.size());
    for (const QString& path : changes.paths)
        if (!isInSkippedFolder(path))
            kept.append(path);
    changes_.add(kept, changes.rescanRoots, changes.rescanFolders);
    status_.postChangesMayBeLate(changes.incomplete);
}

bool Indexer::flushPendingEvents()
{
    // One flush at a time, each taking what waits once the one before it is
    // done: changes that come in meanwhile join the next batch.
    std::lock_guard flushing(flushing_);
    QStringList roots;
    uint64_t generation = 0;
    CancellationToken token;
    {
        std::lock_guard guard(lock_);
        // Beside the scan, a file it read before it went could be stored after
        // its removal: what waits stays (untaken, so the queue asks no more)
        // until the scan's end takes it.
        if (scanning_) {
            flushHeld_ = true;
            return false;
        }
        roots = roots_;
        generation = generation_;
        token = token_;
    }
    const ChangeQueue::Batch batch = changes_.take();
    if (batch.isEmpty())
        return false;
    flush_.apply(batch, roots, token, [this] { return changes_.waitingRescans(); });
    status_.postRevisionIncrease();
    startExtraction(generation);
    return true;
}

// MARK: Text extraction

void Indexer::startExtraction(uint64_t generation)
{
    // Under the lock, so that a stop() cannot come between the check and the request.
    std::lock_guard guard(lock_);
    if (generation != generation_ || !running_)
        return;
    extraction_.request(token_);
}
