#pragma once

#include "ChangeQueue.h"
#include "IndexerSources.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

class IndexStore;
class ScanJob;

// Applies one batch of the change queue to the store: roots whose changes were
// lost, and folders the watcher could not watch, are read again in full, paths
// that are gone lose their rows (and every row below them), changed items get
// new records, items a walk would leave out (a link or a FIFO put in a file's
// place) lose theirs, and folders that appeared are walked. Writes go in
// batches, one transaction each, so a burst of thousands of changes is not
// thousands of transactions. Batches are applied one at a time, never two at
// once.
class FlushJob {
public:
    FlushJob(IndexStore& store, const IndexerSources& sources, ScanJob& scan);

    // Applies `batch` under `roots`. A path under no root, or equal to one, is
    // skipped. `laterRescans` names the roots the next batch reads again in full
    // (their changes were lost while this one ran): their paths are not applied
    // one by one now. The first failure of the store or of a walk ends the batch
    // and is logged; the paths not yet applied are dropped.
    void apply(const ChangeQueue::Batch& batch, const QStringList& roots, const CancellationToken& token,
               const std::function<QSet<QString>()>& laterRescans);

    // How many roots were read again in full because their changes were lost.
    int64_t rescanCount() const { return rescanCount_; }

    // A path inside a package folder cut back to the package.
    static QString packagePath(const QString& path);

private:
    class Writes;

    IndexStore& store_;
    const IndexerSources& sources_;
    ScanJob& scan_;
    std::atomic<int64_t> rescanCount_ = 0;
};
