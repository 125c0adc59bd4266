/*
 * Shares one SQLite connection among a library's stores, together with what belongs to its file:
 * the library's own files, the segment merger and where a damaged copy was set aside. Every
 * operation holds an InUse and every awaited read holds an Awaited. Both only move counters under
 * the one mutex, so adopt() can wait until no operation runs and then swap in another library's
 * connection, and waitForAwaitedReads() can wait until no awaited read is held. Two values are
 * cached here as well: whether rows wait to be swept, and the spans of those rows, which hold only
 * for one change count.
 */
#include "LibraryConnection.h"

#include "CountedRanking.h"
#include "FileSnippets.h"
#include "ListedRows.h"

// ownFiles_ and merger_ read db_, which the header declares before them, so it already holds the
// connection when they are built.
LibraryConnection::LibraryConnection(std::shared_ptr<SQLiteDatabase> db, std::optional<QString> damagedCopy)
    : db_(std::move(db)), damagedCopy_(std::move(damagedCopy)),
      ownFiles_(std::make_shared<const LibraryFiles>(db_->path())),
      merger_(std::make_shared<SegmentMerger>(db_))
{
    // A connection that adopt() brings in was built by this same constructor, so it carries the
    // same three functions.
    db_->createFullTextFunction("bm25_counted", bm25Counted);
    db_->createFullTextFunction("bm25_parts", RankingParts::function);
    db_->createFullTextFunction("snippet_due", FileSnippets::snippetDue);
}

LibraryConnection::InUse::InUse(const LibraryConnection& connection) : connection_(connection)
{
    std::lock_guard lock(connection_.mutex_);
    ++connection_.operations_;
}

LibraryConnection::InUse::~InUse()
{
    std::lock_guard lock(connection_.mutex_);
    // The last operation to end wakes adopt(), which waits for the count to reach zero.
    if (--connection_.operations_ == 0)
        connection_.idle_.notify_all();
}

LibraryConnection::Awaited::Awaited(const LibraryConnection& connection) : connection_(connection)
{
    std::lock_guard lock(connection_.mutex_);
    ++connection_.awaited_;
}

LibraryConnection::Awaited::~Awaited()
{
    std::lock_guard lock(connection_.mutex_);
    if (--connection_.awaited_ == 0)
        connection_.awaitedEnded_.notify_all();
}

void LibraryConnection::waitForAwaitedReads(const CancellationToken& cancel) const
{
    std::unique_lock lock(mutex_);
    // Counted only so that waitingForAwaitedReads() can report it.
    ++waitingForAwaited_;
    // Returns either when no Awaited is held or when `cancel` asks to stop; in the second case the
    // throw comes only after the lock is released.
    awaitedEnded_.wait(lock, cancel.stopToken(), [this] { return awaited_ == 0; });
    --waitingForAwaited_;
    lock.unlock();
    cancel.throwIfCancelled();
}

int LibraryConnection::waitingForAwaitedReads() const
{
    std::lock_guard lock(mutex_);
    return waitingForAwaited_;
}

bool LibraryConnection::hasLeavingRows() const
{
    int state = leaving_.load();
    // -1 means the file has not been asked yet. Only that first question reads it; later calls use
    // the cached 0 or 1.
    if (state < 0) {
        try {
            state = db_->scalar(ListedRows::anyRootLeaving) == SQLValue::integer(1) ? 1 : 0;
        } catch (const SQLiteError&) {
            // A library of a later version may lack the table: nothing of it waits.
            state = 0;
        }
        // Only -1 is replaced. If setLeavingRows() stored 0 or 1 while the query ran, that value
        // is kept and returned instead of the one just read.
        int unknown = -1;
        // A mark or a sweep that set it meanwhile knows better.
        if (!leaving_.compare_exchange_strong(unknown, state))
            state = unknown;
    }
    return state == 1;
}

void LibraryConnection::setLeavingRows(bool leaving) const
{
    leaving_.store(leaving ? 1 : 0);
}

std::optional<LibraryConnection::RowSpans> LibraryConnection::leavingSpans(int64_t changes) const
{
    std::lock_guard lock(mutex_);
    // The spans hold for one change count only: spans kept at 120 changes and asked for at 121
    // give none.
    if (!leavingSpans_ || leavingSpans_->first != changes)
        return std::nullopt;
    return leavingSpans_->second;
}

void LibraryConnection::keepLeavingSpans(int64_t changes, const RowSpans& spans) const
{
    std::lock_guard lock(mutex_);
    // Only one entry is kept; each call replaces the last.
    leavingSpans_.emplace(changes, spans);
}

std::shared_ptr<SQLiteDatabase> LibraryConnection::current() const
{
    std::lock_guard lock(mutex_);
    return db_;
}

std::optional<QString> LibraryConnection::damagedCopy() const
{
    std::lock_guard lock(mutex_);
    return damagedCopy_;
}

void LibraryConnection::adopt(LibraryConnection& library)
{
    std::unique_lock lock(mutex_);
    // The stand-in is empty: what runs on it ends at once.
    idle_.wait(lock, [this] { return operations_ == 0; });
    // A reference from db() may still be used by whoever took it.
    replaced_.push_back(std::move(db_));
    // `library` is left with nothing to point at; its file now lives here alone.
    db_ = std::move(library.db_);
    damagedCopy_ = std::move(library.damagedCopy_);
    ownFiles_ = std::move(library.ownFiles_);
    merger_ = std::move(library.merger_);
    leaving_.store(library.leaving_.load());
    leavingSpans_ = std::move(library.leavingSpans_);
}
