#include "Indexer.h"

#include "IndexStore.h"
#include "IndexingStatus.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QTimer>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>

namespace {

// Extensions of the package folders a changed path is cut back to, compared lowercased.
const QStringList& packageExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("app"),          QStringLiteral("pages"),     QStringLiteral("key"),
        QStringLiteral("numbers"),      QStringLiteral("rtfd"),      QStringLiteral("photoslibrary"),
        QStringLiteral("musiclibrary"), QStringLiteral("xcodeproj"), QStringLiteral("bundle"),
    };
    return extensions;
}

double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QString cleanRoot(const QString& root)
{
    const QString clean = QDir::cleanPath(root);
    return clean.isEmpty() ? root : clean;
}

// The name the status line shows for a root.
QString displayName(const QString& root)
{
    const QString name = QFileInfo(root).fileName();
    return name.isEmpty() ? root : name;
}

// The first root, in order, that holds `path` strictly inside it.
std::optional<QString> rootOf(const QString& path, const QStringList& roots)
{
    for (const QString& root : roots) {
        const QString prefix = root == QLatin1String("/") ? root : root + QLatin1Char('/');
        if (path.startsWith(prefix) && path.size() > prefix.size())
            return root;
    }
    return std::nullopt;
}

bool isWithin(const QString& path, const QString& folder)
{
    return path == folder ||
           path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

// lstat: a dangling link still exists as an item.
bool itemExists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A root that is there but cannot be listed: a walk of it finds nothing, which
// must not be taken for a root that was emptied.
bool isUnreadableFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    return ::stat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(encoded.constData(), R_OK | X_OK) != 0;
}

QString databaseFileOf(IndexStore& store)
{
    const char* file = ::sqlite3_db_filename(store.db().handle(), "main");
    return file ? QString::fromUtf8(file) : QString();
}

} // namespace

Indexer::Indexer(IndexStore& store, IndexingStatus& status, IndexerSources sources, IndexerOptions options,
                 QObject* parent)
    : QObject(parent), store_(store), status_(status), sources_(std::move(sources)), options_(options),
      databasePath_(databaseFileOf(store)), pool_(6)
{
    // The steps of a run go on after a failed write, and so would a library
    // whose every write fails: its failures reach the status, by whichever
    // thread met them.
    store_.db().setFaultHandler(this, [status = &status_](const SQLiteError& error) {
        QMetaObject::invokeMethod(
            status, [status, text = error.errorDescription()] { status->reportLibraryError(text); },
            Qt::QueuedConnection);
    });
}

Indexer::~Indexer()
{
    stop();
    pool_.waitForDone();
    store_.db().removeFaultHandler(this);
}

// MARK: Starting and stopping

void Indexer::start(const QStringList& roots)
{
    stop();
    QStringList cleaned;
    for (const QString& root : roots) {
        const QString clean = cleanRoot(root);
        if (!clean.isEmpty())
            cleaned.append(clean);
    }
    uint64_t generation = 0;
    CancellationToken token;
    {
        std::lock_guard guard(lock_);
        roots_ = cleaned;
        generation = ++generation_;
        running_ = true;
        token_ = token;
        // A rescan is the user's way to have files whose text could not be stored tried once more.
        unwritable_.clear();
    }
    pool_.start([this, generation, token, cleaned] { fullScan(generation, token, cleaned); });
}

void Indexer::stop()
{
    std::shared_ptr<FileSystemWatcher> watcher;
    {
        std::lock_guard guard(lock_);
        token_.cancel();
        ++generation_;
        running_ = false;
        extractionWanted_ = false;
        watcher = std::move(watcher_);
    }
    if (watcher)
        watcher->stop();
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
        watcher = watcher_;
    }
    return watcher && watcher->isRunning();
}

int64_t Indexer::rescanCount() const
{
    std::lock_guard guard(lock_);
    return rescanCount_;
}

// MARK: Status, on the GUI thread

// Posted without waiting: posts reach the GUI thread in the order they were
// made, and each later step of a run is made after the earlier post, so the
// status sees them in order without any pool thread blocking on the GUI.
void Indexer::increaseRevision()
{
    QMetaObject::invokeMethod(
        &status_, [status = &status_] { status->increaseRevision(); }, Qt::QueuedConnection);
}

template <typename Phase> void Indexer::setPhase(Phase phase)
{
    QMetaObject::invokeMethod(
        &status_, [status = &status_, phase] { status->setPhase(phase); }, Qt::QueuedConnection);
}

// MARK: Full scan

void Indexer::fullScan(uint64_t generation, const CancellationToken& token, const QStringList& roots)
{
    for (const QString& root : roots) {
        if (token.isCancelled())
            return;
        scanRoot(root, token);
    }
    // Cancelled during its last root too: this run is over, the newer one watches and extracts.
    if (token.isCancelled())
        return;
    increaseRevision();
    startWatching(generation, roots);
    startExtraction(generation);
}

bool Indexer::scanRoot(const QString& root, const CancellationToken& token)
{
    const double scanStart = now();
    const QString folder = displayName(root);
    int64_t found = 0;
    try {
        const bool complete = sources_.walk(
            root, batchSize,
            [&](const QList<FileRecord>& batch) {
                store_.upsert(batch, root, scanStart);
                found += batch.size();
                setPhase(IndexingStatus::Scanning{folder, found});
                increaseRevision();
            },
            token);
        // Rows the walk did not meet are gone only when it read everything; a
        // root that cannot be listed keeps its rows until it can be read again.
        if (complete && !token.isCancelled() && !isUnreadableFolder(root))
            store_.removeUnseen(root, scanStart);
        return true;
    } catch (...) {
        // An error ends this root only; its unseen rows stay.
        return false;
    }
}

// MARK: Watching

void Indexer::startWatching(uint64_t generation, const QStringList& roots)
{
    // Every change under a hidden or skipped root would be dropped: it needs no watches.
    QStringList watched;
    for (const QString& root : roots)
        if (!isInSkippedFolder(root) && !watched.contains(root))
            watched.append(root);

    FileSystemWatcher::Options options;
    options.databasePath = databasePath_;
    options.watchLimit = options_.watchLimit;
    const QSet<QString> skipped = sources_.skippedFolderNames;
    options.skipFolder = [skipped](const QString& name) {
        return name.startsWith(QLatin1Char('.')) || skipped.contains(name);
    };
    // The watcher is stopped (its thread joined) before the indexer goes away.
    auto watcher = std::make_shared<FileSystemWatcher>(
        watched, options_.watcherLatency,
        [this](const FileSystemWatcher::Changes& changes) { handleEvents(changes); }, options);
    std::shared_ptr<FileSystemWatcher> previous;
    {
        std::lock_guard guard(lock_);
        if (generation != generation_)
            return; // a newer run started meanwhile
        previous = std::move(watcher_);
        watcher_ = watcher;
    }
    if (previous)
        previous->stop();
    // Outside the lock: a stop() meanwhile takes the watcher and cuts this short.
    watcher->start();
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

// On the watcher's thread.
void Indexer::handleEvents(const FileSystemWatcher::Changes& changes)
{
    QStringList kept;
    kept.reserve(changes.paths.size());
    for (const QString& path : changes.paths)
        if (!isInSkippedFolder(path))
            kept.append(path);
    bool schedule = false;
    {
        std::lock_guard guard(lock_);
        for (const QString& path : kept)
            pendingEvents_.insert(path);
        for (const QString& root : changes.rescanRoots)
            pendingRescans_.insert(root);
        if (!flushScheduled_) {
            flushScheduled_ = true;
            schedule = true;
        }
    }
    if (schedule)
        QMetaObject::invokeMethod(
            this, [this] { scheduleFlush(); }, Qt::QueuedConnection);
}

// On the GUI thread: the delay is a monotonic single-shot timer; the flush runs on the pool.
void Indexer::scheduleFlush()
{
    QTimer::singleShot(options_.flushDelay, Qt::PreciseTimer, this,
                       [this] { pool_.start([this] { flushPendingEvents(); }); });
}

QString Indexer::packagePath(const QString& path)
{
    const QStringList components = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString& component = components[i];
        const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        if (packageExtensions().contains(component.mid(dot + 1).toLower()))
            return components.mid(0, i + 1).join(QLatin1Char('/'));
    }
    return path;
}

void Indexer::flushPendingEvents()
{
    std::lock_guard flushGuard(flushMutex_);
    QSet<QString> taken;
    QSet<QString> rescans;
    QStringList roots;
    uint64_t generation = 0;
    CancellationToken token;
    {
        std::lock_guard guard(lock_);
        taken.swap(pendingEvents_);
        rescans.swap(pendingRescans_);
        flushScheduled_ = false;
        roots = roots_;
        generation = generation_;
        token = token_;
    }
    if (taken.isEmpty() && rescans.isEmpty())
        return;

    // Roots whose changes were lost are read again in full, as a full scan does.
    QStringList rescanned;
    for (const QString& root : roots) {
        if (!rescans.contains(root) || token.isCancelled())
            continue;
        {
            std::lock_guard guard(lock_);
            ++rescanCount_;
        }
        if (scanRoot(root, token))
            rescanned.append(root);
    }

    QSet<QString> paths;
    for (const QString& path : taken)
        paths.insert(packagePath(path));
    // Records of single changed items go to the store in batches, one
    // transaction each, as a scan's do; a burst of thousands of new files is
    // then not thousands of transactions.
    QHash<QString, QList<FileRecord>> batches;
    auto store = [&](const QString& root) {
        QList<FileRecord>& batch = batches[root];
        if (!batch.isEmpty())
            store_.upsert(batch, root, now());
        batch.clear();
    };
    // Roots the next flush reads again in full (their events were lost while
    // this one ran) need none of their paths applied one by one now.
    QSet<QString> rescanNext;
    qsizetype handled = 0;
    try {
        for (const QString& path : paths) {
            const std::optional<QString> root = rootOf(path, roots);
            if (!root)
                continue;
            if (handled++ % batchSize == 0) {
                std::lock_guard guard(lock_);
                for (auto it = pendingRescans_.cbegin(); it != pendingRescans_.cend(); ++it)
                    rescanNext.insert(*it);
            }
            if (rescanNext.contains(*root))
                continue;
            if (std::any_of(rescanned.begin(), rescanned.end(),
                            [&](const QString& done) { return isWithin(path, done); }))
                continue;
            if (std::optional<FileRecord> record = applyChange(path, *root, token)) {
                QList<FileRecord>& batch = batches[*root];
                batch.append(std::move(*record));
                if (batch.size() >= batchSize)
                    store(*root);
            }
        }
        for (auto it = batches.begin(); it != batches.end(); ++it)
            store(it.key());
    } catch (...) {
        // The first error ends the flush; the rest of its paths are dropped.
    }
    increaseRevision();
    startExtraction(generation);
}

std::optional<FileRecord> Indexer::applyChange(const QString& path, const QString& root,
                                               const CancellationToken& token)
{
    if (!itemExists(path)) {
        // Gone: it may have been a file or a folder.
        store_.removeFiles({path});
        store_.removeFolder(path);
        return std::nullopt;
    }
    if (std::optional<FileRecord> record = sources_.record(path))
        return record;
    // Each write takes the time it is made, so a full scan that started
    // meanwhile never sees these rows as older than itself.
    if (isFolder(path) && !sources_.isPackage(path)) {
        sources_.walk(
            path, batchSize, [&](const QList<FileRecord>& batch) { store_.upsert(batch, root, now()); },
            token);
    }
    return std::nullopt;
}

// MARK: Text extraction

void Indexer::startExtraction(uint64_t generation)
{
    bool spawn = false;
    {
        std::lock_guard guard(lock_);
        if (generation != generation_ || !running_)
            return;
        extractionWanted_ = true;
        if (!extractionLoopAlive_) {
            extractionLoopAlive_ = true;
            spawn = true;
        }
    }
    if (spawn)
        pool_.start([this] { extractionLoop(); });
}

// The one extraction loop. A request made while it runs (by this run or, after a
// restart, by the next) makes it run one more pass; it takes the current run's
// token at the start of each pass, so a restart never has two loops.
void Indexer::extractionLoop()
{
    for (;;) {
        CancellationToken token;
        {
            std::lock_guard guard(lock_);
            if (!extractionWanted_) {
                extractionLoopAlive_ = false;
                return;
            }
            extractionWanted_ = false;
            token = token_;
        }
        runExtraction(token);
    }
}

void Indexer::runExtraction(const CancellationToken& token)
{
    for (;;) {
        if (token.isCancelled()) {
            setPhase(IndexingStatus::Ready{});
            return;
        }
        QList<FileRecord> files;
        int64_t remaining = 0;
        try {
            QSet<int64_t> unwritable;
            {
                std::lock_guard guard(lock_);
                unwritable = unwritable_;
            }
            // Files whose state could not be written at all are left out, or the
            // pass would take them again and again.
            const QList<FileRecord> waiting = store_.pendingText(extractionBatchSize + unwritable.size());
            for (const FileRecord& file : waiting)
                if (!unwritable.contains(file.id) && files.size() < extractionBatchSize)
                    files.append(file);
            remaining = std::max<int64_t>(0, store_.pendingTextCount() - unwritable.size());
        } catch (...) {
            return;
        }
        if (remaining > 0)
            setPhase(IndexingStatus::Reading{remaining});
        else
            setPhase(IndexingStatus::Ready{});
        if (files.isEmpty()) {
            setPhase(IndexingStatus::Ready{});
            return;
        }

        // Two at a time: this thread and one helper take the files in order.
        std::atomic<qsizetype> next = 0;
        auto work = [&] {
            for (;;) {
                if (token.isCancelled())
                    return;
                const qsizetype index = next++;
                if (index >= files.size())
                    return;
                extractText(files[index]);
            }
        };
        std::mutex helperMutex;
        std::condition_variable helperDone;
        bool helperFinished = files.size() < extractionsAtOnce;
        if (!helperFinished) {
            pool_.start([&] {
                work();
                std::lock_guard guard(helperMutex);
                helperFinished = true;
                helperDone.notify_all();
            });
        }
        work();
        {
            std::unique_lock guard(helperMutex);
            helperDone.wait(guard, [&] { return helperFinished; });
        }
        increaseRevision();
    }
}

void Indexer::extractText(const FileRecord& file)
{
    std::optional<IndexerSources::Text> extracted;
    try {
        extracted = sources_.extract(file);
    } catch (...) {
        // Counts as no text.
    }
    static const QString setState = QStringLiteral("UPDATE files SET text_state = ? WHERE id = ?");
    try {
        if (extracted && !extracted->text.isEmpty())
            store_.storeText(file.id, file, extracted->text, extracted->pages);
        else
            store_.db().run(setState, {SQLValue::integer(2), SQLValue::integer(file.id)});
        return;
    } catch (...) {
    }
    try {
        store_.db().run(setState, {SQLValue::integer(3), SQLValue::integer(file.id)});
    } catch (...) {
        std::lock_guard guard(lock_);
        unwritable_.insert(file.id);
    }
}
