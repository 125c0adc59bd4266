#pragma once

#include "IndexStore.h"
#include "IndexerSources.h"

#include <QSet>

#include <cstdint>
#include <mutex>

class IndexStore;
class IndexingStatus;
class UtilityThreadPool;

// Reads the text of the files waiting for it, a batch at a time, until none
// waits: documents before pictures, two files at a time within a batch, and
// the whole batch read before the next is started. Before each batch the
// status shows how many files wait; after it the revision goes up. The
// batch's texts are stored together once it is read, in one transaction,
// while the next batch is read. A file whose reader failed, or whose text
// could not be stored, is marked failed.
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
    // Files whose state could not be written at all (a full disk) are left out
    // of later passes until a write succeeds again; this has them taken again
    // at once.
    void forgetUnwritable();

private:
    void loop();
    void runPass(const CancellationToken& token);
    // The next batch and how many files wait in all, leaving out the
    // unwritable. When only those wait, one write tells whether writing works
    // again (`mayProbe`, once per pass, so a write that works while storing
    // still fails is no loop); then they are taken again.
    // Files in `storing` are left out and not counted.
    std::pair<QList<FileRecord>, int64_t> nextBatch(bool& mayProbe, const QSet<int64_t>& storing);
    // The text of the file cut into passages, ready to store; none when its
    // reader failed (the file is then marked failed). Never throws.
    std::optional<IndexStore::FileText> readText(const FileRecord& file);
    // Stores a batch's texts in one transaction; when that fails, each alone,
    // and a file whose text cannot be stored is marked failed.
    void storeTexts(const QList<IndexStore::FileText>& texts);
    // A file whose state cannot be written either is left out until a write succeeds.
    void markFailed(const FileRecord& file);
    // A write succeeded: the files left out are taken again.
    void writesWork();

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
