#pragma once

#include "FileRecord.h"
#include "FileSystemWatcher.h"
#include "platform/Cancellation.h"
#include "platform/UtilityThreadPool.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class IndexStore;
class IndexingStatus;

// What the indexer reads the disk with: the folder scanner and text extraction.
// `standard()` binds the real ones; a test may wrap them (to count or to hold
// extractions) but keeps them real.
struct IndexerSources {
    using Batch = std::function<void(const QList<FileRecord>&)>;
    // The text of one file and its page count when it has pages.
    struct Text {
        QString text;
        std::optional<int64_t> pages;
        bool operator==(const Text& other) const = default;
    };
    // Walks a folder and hands its records over in batches of `batchSize`.
    // Returns whether it read the whole tree: false when it was cancelled or
    // could not read some folder, and then rows it did not meet are not known to
    // be gone. A folder that does not exist walks empty and complete; one that
    // exists but cannot be read throws, as does `onBatch`.
    std::function<bool(const QString& root, int batchSize, const Batch& onBatch,
                       const CancellationToken& token)>
        walk;
    // The record of one item, or none (a plain folder, an item left out, an unreadable one).
    std::function<std::optional<FileRecord>(const QString& path)> record;
    // Whether the folder at `path` is a package (recorded whole, never walked).
    std::function<bool(const QString& path)> isPackage;
    // The text of one file, or none when it has none. Never throws for a file it cannot read.
    std::function<std::optional<Text>(const FileRecord&)> extract;
    // Folder names that scans never descend into.
    QSet<QString> skippedFolderNames;

    static IndexerSources standard();
};

struct IndexerOptions {
    // Seconds the watcher coalesces changes before it hands them over.
    double watcherLatency = 1.5;
    // From the first pending change to the flush that applies it.
    std::chrono::milliseconds flushDelay{1000};
    // The most folder watches to hold; 0 leaves only the kernel's limit.
    std::size_t watchLimit = 0;
};

// Keeps the library database in step with the indexed folders: a full scan of
// every root, then the roots' changes from a file-system watcher applied in
// small flushes, and after each scan and flush the text of waiting documents and
// pictures. Progress and every change of indexed data go to the indexing status
// on the GUI thread. All work runs on the indexer's own pool of low-priority
// threads; start() and stop() return at once.
//
// Every start() begins a new run with its own generation: a step of an older
// run (a scan still winding down, its watcher, its extraction) never changes the
// newer one, and there is never more than one extraction loop nor more than two
// extractions at a time.
class Indexer : public QObject {
    Q_OBJECT

public:
    static constexpr int batchSize = 400;
    static constexpr int extractionBatchSize = 12;
    static constexpr int extractionsAtOnce = 2;

    Indexer(IndexStore& store, IndexingStatus& status, IndexerSources sources = IndexerSources::standard(),
            IndexerOptions options = {}, QObject* parent = nullptr);
    // Stops and waits for the work in flight.
    ~Indexer() override;

    // Stops whatever runs, takes the new roots and starts a full scan of them.
    void start(const QStringList& roots);
    // Cancels the scan and the extraction and drops the watcher. Changes already
    // reported are still applied by their flush.
    void stop();

    // The roots of the current run, cleaned (no trailing "/").
    QStringList roots() const;
    // Whether a watcher follows the roots now.
    bool isWatching() const;
    // How many roots were read again in full because their changes were lost.
    int64_t rescanCount() const;

    // A path inside a package folder cut back to the package.
    static QString packagePath(const QString& path);
    // Whether any component of `path` is hidden or a skipped folder name.
    static bool isInSkippedFolder(const QString& path, const QSet<QString>& skippedFolderNames);
    bool isInSkippedFolder(const QString& path) const;

private:
    void fullScan(uint64_t generation, const CancellationToken& token, const QStringList& roots);
    // Walks one root and removes what the walk did not see; false on an error.
    bool scanRoot(const QString& root, const CancellationToken& token);
    void startWatching(uint64_t generation, const QStringList& roots);
    void handleEvents(const FileSystemWatcher::Changes& changes);
    void scheduleFlush();
    void flushPendingEvents();
    // Removes a path that is gone or walks a folder that appeared; the record of
    // a changed item is handed back for the flush's batch.
    std::optional<FileRecord> applyChange(const QString& path, const QString& root,
                                          const CancellationToken& token);
    void startExtraction(uint64_t generation);
    void extractionLoop();
    void runExtraction(const CancellationToken& token);
    void extractText(const FileRecord& file);

    void increaseRevision();
    template <typename Phase> void setPhase(Phase phase);

    IndexStore& store_;
    IndexingStatus& status_;
    const IndexerSources sources_;
    const IndexerOptions options_;
    const QString databasePath_;

    mutable std::mutex lock_; // guards every field below it but the pool
    QStringList roots_;
    uint64_t generation_ = 0;
    bool running_ = false;
    CancellationToken token_;
    std::shared_ptr<FileSystemWatcher> watcher_;
    QSet<QString> pendingEvents_;
    QSet<QString> pendingRescans_;
    bool flushScheduled_ = false;
    bool extractionLoopAlive_ = false;
    bool extractionWanted_ = false;
    QSet<int64_t> unwritable_;
    int64_t rescanCount_ = 0;

    std::mutex flushMutex_; // one flush at a time, held across it
    UtilityThreadPool pool_;
};
