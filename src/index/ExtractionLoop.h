#pragma once

#include "IndexerSources.h"

#include <QSet>

#include <cstdint>
#include <mutex>

class IndexStore;
class IndexingStatus;
class UtilityThreadPool;

// Reads the text of the files waiting for it, a batch at a time, until none
// waits: documents before pictures, two files at a time within a batch, and
// the whole batch finished before the next is chosen. Before each batch the
// status shows how many files wait; after it the revision goes up.
//
// There is never more than one loop: a request made while it runs makes it
// run one more pass, with the token of that request. The loop runs on the
// pool it is given, which must have finished its work before the loop goes.
class ExtractionLoop {
public:
    static constexpr int batchSize = 12;
    static constexpr int atOnce = 2;

    using Extract = std::function<std::optional<IndexerSources::Text>(const FileRecord&)>;

    ExtractionLoop(IndexStore& store, IndexingStatus& status, Extract extract, UtilityThreadPool& pool);

    // Starts the loop on the pool, or has the running one make another pass.
    void request(const CancellationToken& token);
    // Forgets a request the loop has not taken yet.
    void dropRequest();
    // Files whose state could not be written at all are left out of later
    // passes; this has them taken again.
    void forgetUnwritable();

private:
    void loop();
    void runPass(const CancellationToken& token);
    // The next batch and how many files wait in all, leaving out the unwritable.
    std::pair<QList<FileRecord>, int64_t> nextBatch();
    // Leaves the file stored, without text or failed; never throws.
    void extractText(const FileRecord& file);
    // A file whose state cannot be written either is left out from then on.
    void markFailed(const FileRecord& file);

    IndexStore& store_;
    IndexingStatus& status_;
    const Extract extract_;
    UtilityThreadPool& pool_;

    std::mutex mutex_; // guards the fields below
    bool alive_ = false;
    bool wanted_ = false;
    CancellationToken token_;
    QSet<int64_t> unwritable_;
};
