#pragma once

#include "LibraryFiles.h"
#include "SQLiteDatabase.h"
#include "SegmentMerger.h"
#include "platform/Cancellation.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The library file the stores work on: its connection, with what belongs to
// that file (its own files, which are never rows; the merging its writes owe;
// where a damaged copy of it was set aside at open). Shared by every store of
// one library.
//
// The library file, opened once a window is on screen, takes the place of the
// stand-in in memory under all the stores at once (adopt()): each operation
// holds an InUse for its whole length and so runs whole on one connection,
// the one in place when it began.
class LibraryConnection {
public:
    explicit LibraryConnection(std::shared_ptr<SQLiteDatabase> db, std::optional<QString> damagedCopy = {});
    LibraryConnection(const LibraryConnection&) = delete;
    LibraryConnection& operator=(const LibraryConnection&) = delete;

    // Held by every operation for its whole length; one inside another counts twice.
    class InUse {
    public:
        explicit InUse(const LibraryConnection& connection);
        ~InUse();
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;

    private:
        const LibraryConnection& connection_;
    };

    // Held by a read someone waits for (a search as they type, a live
    // answer) for its whole length. A long job of housekeeping (the sweep)
    // starts no step while one is held (waitForAwaitedReads()): its step would
    // hold up the read, and make it work out again what the step changed.
    class Awaited {
    public:
        explicit Awaited(const LibraryConnection& connection);
        ~Awaited();
        Awaited(const Awaited&) = delete;
        Awaited& operator=(const Awaited&) = delete;

    private:
        const LibraryConnection& connection_;
    };
    // Returns once no Awaited is held; at once when none is. Throws
    // TaskCancelled when `cancel` is cancelled meanwhile. Call it holding no InUse.
    void waitForAwaitedReads(const CancellationToken& cancel) const;
    // How many threads wait in waitForAwaitedReads() now.
    int waitingForAwaitedReads() const;

    // What is in place now: good for as long as the caller holds an InUse.
    // One that adopt() replaced stays open for the connection's life, so a
    // reference taken stays good; the statements run on it then reach only
    // the file replaced.
    SQLiteDatabase& db() const { return *db_; }
    SegmentMerger& merger() const { return *merger_; }
    const LibraryFiles& ownFiles() const { return *ownFiles_; }

    // Whether rows of folders no longer listed wait to be swept: the reads
    // leave them out meanwhile (ListedRows::notLeaving()). Read from the file
    // on first asking, then kept up by the file rows store, which marks and
    // sweeps them. Ask it holding an InUse.
    bool hasLeavingRows() const;
    void setLeavingRows(bool leaving) const;

    // The row ids of the passages of the rows that wait to be swept, in spans
    // (first, last), as the full-text search worked them out when the
    // connection had made `changes` changes (SQLiteDatabase::totalChanges()):
    // good for as long as it has made no other. Ask and keep them holding the
    // connection's lock.
    using RowSpans = QList<std::pair<int64_t, int64_t>>;
    std::optional<RowSpans> leavingSpans(int64_t changes) const;
    void keepLeavingSpans(int64_t changes, const RowSpans& spans) const;

    // The same connection, for a caller that keeps it.
    std::shared_ptr<SQLiteDatabase> current() const;
    std::optional<QString> damagedCopy() const;

    // Puts `library`'s file in place of this one's. Waits for the operations
    // running on the connection it replaces; those that begin after it run on
    // the library.
    void adopt(LibraryConnection& library);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    mutable int operations_ = 0; // guarded by mutex_
    mutable std::condition_variable_any awaitedEnded_;
    mutable int awaited_ = 0;           // guarded by mutex_
    mutable int waitingForAwaited_ = 0; // guarded by mutex_
    std::vector<std::shared_ptr<SQLiteDatabase>> replaced_;

    // 1 while rows wait to be swept, 0 when none do, -1 until looked at;
    // adopt() takes the library's.
    mutable std::atomic<int> leaving_{-1};
    mutable std::optional<std::pair<int64_t, RowSpans>> leavingSpans_; // guarded by mutex_

    // The four below change only in adopt(), while no operation runs.
    std::shared_ptr<SQLiteDatabase> db_;
    std::optional<QString> damagedCopy_;
    std::shared_ptr<const LibraryFiles> ownFiles_;
    // Every write of passages outside a transaction ends with its merging.
    std::shared_ptr<SegmentMerger> merger_;
};
