#pragma once

#include "ChangeQueue.h"
#include "ExtractionLoop.h"
#include "FileSystemWatcher.h"
#include "FlushJob.h"
#include "IndexerSources.h"
#include "ScanJob.h"
#include "platform/Cancellation.h"
#include "platform/MountTableWatcher.h"
#include "platform/UtilityThreadPool.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class IndexStore;
class IndexingStatus;

struct IndexerOptions {
    // Seconds the watcher coalesces changes before it hands them over.
    double watcherLatency = 1.5;
    // From the first pending change to the flush that applies it.
    std::chrono::milliseconds flushDelay{1000};
    // The most folder watches to hold; 0 leaves only the kernel's limit.
    std::size_t watchLimit = 0;
    // Folders left without a watch (the watches ran out) are read again this often.
    std::chrono::milliseconds unwatchedRescanInterval{std::chrono::minutes(3)};
    // Once no file has waited for its text for this long, what reading keeps
    // ready between files is let go of (IndexerSources::rest).
    std::chrono::milliseconds restAfter{std::chrono::seconds(15)};
};

// Keeps the library database in step with the indexed folders: a full scan of
// every root, then the roots' changes from a file-system watcher applied in
// small flushes, and after each scan and flush the text of waiting documents and
// pictures. Progress and every change of indexed data go to the indexing status
// on the GUI thread. All work runs on the indexer's own pool of low-priority
// threads; start() and stop() return at once.
//
// The watcher follows the roots before the full scan reads them, each folder
// watched before it is listed, so nothing changed while the scan runs is lost;
// those changes are applied once the scan is over, never beside it, so a file
// the scan read before it went cannot come back after its removal.
//
// The indexer coordinates; each job is a part of its own: the scan job reads
// roots and folders in full, the change queue gathers the watcher's changes
// until a flush job applies them, and the extraction loop reads the text.
//
// Each start() also has the files whose text failed (a reader that crashed or
// ran out of time, a write that failed) read once more.
//
// Every start() begins a new run with its own generation: a step of an older
// run (a scan still winding down, its watcher, its extraction) never changes the
// newer one, and there is never more than one extraction loop nor more
// extractions at a time than it has lanes (ExtractionLoop::lanes()).
//
// The system's mounts are followed: a root that a disk or a share is mounted
// on or taken from while the indexer runs, and a listed folder that appears
// with one, is watched anew and read again in full.
class Indexer : public QObject {
    Q_OBJECT

public:
    static constexpr int batchSize = ScanJob::batchSize;
    static constexpr int extractionBatchSize = ExtractionLoop::batchSize;
    static int extractionsAtOnce() { return ExtractionLoop::lanes(); }

    Indexer(IndexStore& store, IndexingStatus& status, IndexerSources sources = IndexerSources::standard(),
            IndexerOptions options = {}, QObject* parent = nullptr);
    // shutDown().
    ~Indexer() override;

    // Stops whatever runs, takes the new roots and starts a full scan of them.
    // `absent` are folders listed but not there now (a disk not mounted):
    // each becomes a root, read in full, when a mount brings it.
    void start(const QStringList& roots, const QStringList& absent = {});
    // Stops walking and watching `root` (as given to start()) at once; the
    // other roots go on as they were. Its changes still waiting are dropped.
    void dropRoot(const QString& root);
    // Cancels the scan and the extraction and drops the watcher. Changes already
    // reported are still applied by their flush. The helpers' reads in flight
    // go on: their texts are taken by the next start's extraction.
    void stop();
    // Ends the indexer's work for good, before it goes: stop(), the helpers'
    // reads in flight cut short with it, the mount table no longer followed,
    // and every job of the pool waited for. Nothing starts again afterwards.
    // The owner calls it as it quits, before the models the indexer posts to
    // go; the destructor calls it too. Calls after the first do nothing.
    void shutDown();

    // The roots of the current run, cleaned (no trailing "/").
    QStringList roots() const;
    // Whether changes are applied as they come: the run's full scan is over
    // and its watcher follows the roots.
    bool isWatching() const;
    // How many roots were read again in full because their changes were lost.
    int64_t rescanCount() const;

    // A path inside a package folder cut back to the package.
    static QString packagePath(const QString& path);
    // Whether any component of `path` is hidden or a skipped folder name.
    static bool isInSkippedFolder(const QString& path, const QSet<QString>& skippedFolderNames);
    bool isInSkippedFolder(const QString& path) const;

private:
    void watchFaults();
    void fullScan(uint64_t generation, const CancellationToken& token);
    // Watches the run's roots of now, in place of the watcher before.
    void watch(uint64_t generation);
    std::shared_ptr<FileSystemWatcher> makeWatcher(const QStringList& roots);
    // On the mount table's thread.
    void mountsChanged();
    // On the watcher's thread.
    void handleEvents(const FileSystemWatcher::Changes& changes);
    // Applies the changes that wait, unless a full scan runs: then they wait
    // for its end. Whether it applied any (and so asked for extraction).
    bool flushPendingEvents();
    void startExtraction(uint64_t generation);
    // On this thread: the rest waits for the status to stay ready.
    void followRest();
    // Lets go of what reading and storing keep for the next file (see IndexerOptions::restAfter).
    void rest();

    IndexStore& store_;
    IndexingStatus& status_;
    const IndexerSources sources_;
    const IndexerOptions options_;

    mutable std::mutex lock_; // guards the fields up to the pool
    QStringList roots_;
    // Listed folders not there when the run started, nor brought by a mount since.
    QStringList absent_;
    // Where each root was mounted when last looked at.
    QHash<QString, std::optional<QString>> mountPoints_;
    uint64_t generation_ = 0;
    bool running_ = false;
    // The run's full scan has not ended: changes wait for it.
    bool scanning_ = false;
    // A flush found the scan running and left its changes waiting.
    bool flushHeld_ = false;
    CancellationToken token_;
    // Cancelled only by shutDown(): what ends the helpers' reads.
    CancellationToken quitting_;
    // The root the full scan walks now, and what stops that walk alone.
    QString walking_;
    CancellationToken walkToken_;
    std::shared_ptr<FileSystemWatcher> watcher_;
    // A watcher placing its watches, to take the place of watcher_.
    std::shared_ptr<FileSystemWatcher> starting_;

    std::mutex watching_; // held while the watches change, one change at a time

    std::mutex flushing_; // held across a flush
    UtilityThreadPool pool_;
    ScanJob scan_;
    FlushJob flush_;
    ExtractionLoop extraction_;
    ChangeQueue changes_;
    QTimer rest_;
    // Last: it calls into the rest, and stops before they go.
    MountTableWatcher mountTable_;
};
