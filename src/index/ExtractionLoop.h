#pragma once

#include "IndexStore.h"
#include "IndexerSources.h"
#include "TextStorer.h"

#include <QSet>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

class IndexStore;
class IndexingStatus;
class UtilityThreadPool;

// Reads the text of the files waiting for it, a batch at a time, until none
// waits: documents, then files whose name gave no type, then pictures, as
// many files at a time as the machine has cores (lanes()). A batch of
// documents is as a rule read whole before the next is started; one with
// pictures, once each of its files is on a lane, lets a lane that comes free
// go on with the next batch. Each file is read by a helper
// process at a lowered priority, so the lanes take only the cores nothing
// else wants. Each batch is taken from
// the front of the queue as it stands when the batch starts, so a document
// saved meanwhile goes ahead of the pictures still waiting; only while a store
// holds the library are documents chosen before taken instead. While the loop
// waits for a store of documents, the first pictures waiting are read on
// lanes of their own, all but one core's, which would otherwise stand idle;
// documents keep every lane. Before each batch
// the status shows how many files wait. Texts are stored in one transaction
// per group of batches on a thread of their own while the next batch is read:
// a group is one batch, or, for documents, up to `groupBatches` when storing
// is slower than reading, so a store's fixed costs are shared. After each
// store the revision goes up. A file whose reader failed, or whose text could
// not be stored, is marked failed; a text read from a file that changed before
// it was stored is not stored, and the file is read again.
//
// A file whose name gave no type (ContentTypes::awaitsContent) is judged here
// by its first bytes (ContentTypes::forData): found a document or a picture,
// it is read as one, and stored with its text under that kind and type;
// found anything else, it is stored with no text and the type found (of no
// known type, ContentTypes::unknownContent), and never looked at again.
//
// There is never more than one loop: a request made while it runs makes it
// run one more pass, with the token of that request. The loop runs on the
// pool it is given, which must have finished its work before the loop goes.
//
// A file whose reader is stuck (on a share that stopped answering) holds up
// one lane only: once the rest of its batch is read, and it has gone on for
// a while after (`holdBack`), the next batch starts on the other lane, and its
// text joins whichever batch is read when it comes. Nor does it hold up what
// is left once no file waits: a read that ends meanwhile is stored at once,
// and a file that comes to wait meanwhile is read. A cancelled pass waits for
// no read.
class ExtractionLoop {
public:
    static constexpr int batchSize = 12;
    static constexpr int groupBatches = 6;
    // Files read at once within a batch: one per core, at least two.
    static int lanes();
    // Threads that help each lane's helper recognise a picture: the cores
    // the lanes leave, shared among them (none where there is a lane per core).
    static int recognitionHelpers();
    // The most pictures read alongside documents (see readPicturesAlongside),
    // on lanes of their own: all but one core, the store's.
    static int alongsideFor(int laneCount);
    // The threads a pool needs for a loop of `laneCount` lanes.
    static int threadsFor(int laneCount = lanes());
    // How long a read that goes on after the others of its batch ended holds
    // back the next batch.
    static constexpr std::chrono::seconds holdBack{1};

    using Extract =
        std::function<std::optional<IndexerSources::Text>(const FileRecord&, const CancellationToken&)>;
    using Headers = std::function<HeaderFacts(const FileRecord&)>;

    // `headers` reads those of a file once its first bytes told its kind
    // (a sound's length, a picture's size); none leaves them unread.
    // The pool needs threadsFor(laneCount) threads: one for the loop, one for
    // each lane, and one for each picture read alongside documents.
    // `heldBackAfter` is how long a read holds back the next batch (holdBack).
    ExtractionLoop(IndexStore& store, IndexingStatus& status, Extract extract, UtilityThreadPool& pool,
                   Headers headers = {}, int laneCount = lanes(),
                   std::chrono::milliseconds heldBackAfter = holdBack);

    // Starts the loop on the pool, or has the running one make another pass.
    void request(const CancellationToken& token);
    // Forgets a request the loop has not taken yet.
    void dropRequest();
    // Files whose state could not be written at all (a full disk) are left out
    // of later passes until a write succeeds again; this has them taken again
    // at once.
    void forgetUnwritable();

private:
    // What a pass knows of the queue from one batch to the next.
    struct Front {
        // Whether unwritable files may be probed (see nextFiles).
        bool mayProbe = true;
        // Whether the waiting files were counted in this pass.
        bool counted = false;
        // Documents (and files of no known type) chosen ahead, read while a
        // store holds the library (they are quick to read, and the store would
        // hold up a look at the queue). Pictures never wait here.
        QList<FileRecord> ahead;
        // The first pictures waiting, looked at with the documents chosen
        // ahead: read alongside them while a store holds the library.
        QList<FileRecord> pictures;
        // How many files wait besides the batch chosen and those read and not stored.
        int64_t notChosen = 0;
        // The requests made when the queue was last looked at.
        uint64_t requestsSeen = 0;
    };

    void loop();
    void runPass(const CancellationToken& token);
    // The next batch. Unless a store runs and documents were chosen ahead, it
    // is the front of the queue as it stands now: a file that came to wait
    // meanwhile takes its place by the queue's order, not behind files chosen
    // before it came. Files `storer` holds are not chosen again. None when the
    // waiting files could not be read: the pass ends.
    std::optional<QList<FileRecord>> nextBatch(Front& front, const TextStorer& storer);
    // What reads gave: the files whose reads ended (failed ones too) and
    // the texts read.
    struct Read {
        QList<FileRecord> files;
        QList<PassageStore::FileText> texts;
    };
    // While the loop waits for a store of documents, the next pictures start
    // on lanes of their own, up to alongside() of them: storing, not
    // reading, sets the pace of documents, and leaves the cores its thread
    // does not take idle. A batch of documents still has every lane, and
    // what the pictures give is stored with a later group.
    void readPicturesAlongside(Front& front, const TextStorer& storer, const CancellationToken& token);
    // The most lanes reading pictures alongside documents.
    int alongside() const;
    // Reads a batch on the lanes, taking the files in order, and returns once
    // they are read (or the token is cancelled), or once only reads that went
    // on long after the rest still run, or, for a batch with pictures, once
    // all are on lanes and one is free; with what reads of earlier batches
    // gave since.
    Read readBatch(const QList<FileRecord>& files, const CancellationToken& token);
    // Once no file waits but some are still read: waits until a read ends,
    // none runs, a request came after the queue was looked at (`front`), or
    // the token is cancelled; and takes what ended reads gave. `askedAgain`
    // tells that a request came.
    Read finishReads(const CancellationToken& token, const Front& front, bool& askedAgain);
    // What ended reads gave, unless the pass was stopped; lanesMutex_ held.
    Read takeEnded(const CancellationToken& token);
    // Starts reading `file` on a lane; lanesMutex_ held.
    // `besideDocuments`: a picture read alongside documents, on a lane of its own.
    void startRead(const FileRecord& file, const CancellationToken& token, bool besideDocuments = false);
    // Lanes a batch finds taken: for documents, pictures read alongside them take none.
    int lanesTaken(bool documents) const { return documents ? lanesBusy_ - besideBusy_ : lanesBusy_; }
    // Files on the lanes, or read there and not taken yet: not to be chosen again.
    QSet<int64_t> filesOnLanes() const;
    // Up to `wanted` of the files waiting, in their order, leaving out those in
    // `excluded` and the unwritable. When only unwritable files wait, one
    // write tells whether writing works again (`mayProbe`, once per pass, so a
    // write that works while storing still fails is no loop); then they are
    // taken again. Nothing is probed while `excluded` is not empty.
    QList<FileRecord> nextFiles(qsizetype wanted, bool& mayProbe, const QSet<int64_t>& excluded);
    // How many files wait, less the unwritable and `inFlight` (files already
    // chosen whose texts are not stored yet). Counting is a walk over every
    // waiting file's entry: done afresh only every so often, never while a
    // store holds the library (`storing`: the count would wait for it), and
    // in between the files chosen since are taken off the last count.
    int64_t waitingCount(const QSet<int64_t>& inFlight, qsizetype chosenNow, bool afresh, bool storing);
    // The text of the file cut into passages, ready to store; none when its
    // reader failed (the file is then marked failed). Never throws.
    // A read cancelled through `token` leaves the file waiting.
    std::optional<PassageStore::FileText> readText(const FileRecord& chosen, const CancellationToken& token);
    // `file` with the kind and type its first bytes tell; none when they
    // cannot be read.
    static std::optional<FileRecord> toldByContent(const FileRecord& file);
    // Stores a group's texts in one transaction; when that fails, each alone,
    // and a file whose text cannot be stored is marked failed. The merging the
    // writes owe follows while `mergeMore` says so.
    void storeTexts(const QList<PassageStore::FileText>& texts, const std::function<bool()>& mergeMore);
    // A file whose state cannot be written either is left out until a write succeeds.
    void markFailed(const FileRecord& file);
    // A write succeeded: the files left out are taken again.
    void writesWork();

    IndexStore& store_;
    IndexingStatus& status_;
    const Extract extract_;
    UtilityThreadPool& pool_;
    const Headers headers_;
    const int lanes_;
    const std::chrono::milliseconds holdBack_;

    // The last count of waiting files not yet chosen, and when it was made
    // (used by the loop's thread alone).
    int64_t uncounted_ = 0;
    std::chrono::steady_clock::time_point countedAt_{};

    mutable std::mutex lanesMutex_; // guards the fields up to mutex_
    // Woken by a read that ends, by a request, and by the cancel of the pass that waits.
    std::condition_variable_any readEnded_;
    uint64_t requests_ = 0;
    int lanesBusy_ = 0;
    // Of those, pictures read alongside documents.
    int besideBusy_ = 0;
    uint64_t readsEnded_ = 0;
    QSet<int64_t> reading_;
    // What ended reads gave that no batch took yet.
    Read ended_;

    std::mutex mutex_; // guards the fields below
    bool alive_ = false;
    bool wanted_ = false;
    CancellationToken token_;
    QSet<int64_t> unwritable_;
};
