/*
 * Stores text groups on one extra thread. That thread waits on a condition variable for a group
 * handed over, runs the store outside the lock, then clears storing_ and wakes any waiters. The
 * reader gathers batches, hands a group over with storeGathered, and must call finish before it
 * hands over the next. The store reads mergeMore_ under the mutex through a callback; finish and
 * the destructor clear it to stop the merging early.
 */
#include "TextStorer.h"

#include <cassert>
#include <utility>

TextStorer::TextStorer(Store store, int groupBatches) : store_(std::move(store)), groupBatches_(groupBatches)
{}

// Setting quitting_ under the lock wakes run; a group still in next_ is stored first, because run
// returns only once next_ is empty.
TextStorer::~TextStorer()
{
    {
        std::lock_guard guard(mutex_);
        mergeMore_ = false;
        quitting_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TextStorer::gather(const QList<FileRecord>& files, QList<PassageStore::FileText> texts,
                        bool picturesHurry)
{
    for (PassageStore::FileText& text : texts)
        gathered_.append(std::move(text));
    for (const FileRecord& file : files) {
        gatheredIDs_.insert(file.id);
        hasPictures_ = hasPictures_ || (picturesHurry && file.kind == FileKind::Image);
    }
    ++batches_;
}

bool TextStorer::groupDue() const
{
    return hasGathered() && (!isStoring() || batches_ >= groupBatches_ || hasPictures_);
}

void TextStorer::storeGathered()
{
    assert(!handedOver_);
    beingStored_ = std::exchange(gatheredIDs_, {});
    handedOver_ = true;
    {
        std::lock_guard guard(mutex_);
        next_ = std::exchange(gathered_, {});
        storing_ = true;
        mergeMore_ = true;
    }
    changed_.notify_all();
    // These counters belong to the group gathered next, so they are reset only after the
    // hand-over.
    batches_ = 0;
    hasPictures_ = false;
    // Started with the first group: a pass with nothing to store has no thread.
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

bool TextStorer::isStoring() const
{
    // Before any hand-over, or after finish, the answer needs no lock: handedOver_ belongs to the
    // reader alone.
    if (!handedOver_)
        return false;
    std::lock_guard guard(mutex_);
    return storing_;
}

void TextStorer::finish(bool mergeAll)
{
    {
        std::unique_lock guard(mutex_);
        if (!mergeAll)
            mergeMore_ = false;
        // mergeMore_ is cleared before the wait, so the store's next check stops its merging; the
        // wait ends once run marks the group done.
        changed_.wait(guard, [&] { return !storing_; });
    }
    handedOver_ = false;
    beingStored_.clear();
}

void TextStorer::storeRemaining()
{
    finish(false);
    if (!hasGathered())
        return;
    storeGathered();
    finish(false);
}

void TextStorer::run()
{
    const std::function<bool()> mergeMore = [this] {
        std::lock_guard guard(mutex_);
        return mergeMore_;
    };
    std::unique_lock guard(mutex_);
    for (;;) {
        changed_.wait(guard, [&] { return quitting_ || next_; });
        if (!next_)
            return;
        // The group is taken out of next_ under the lock; the lock is then dropped during the
        // store, so isStoring, finish and the mergeMore callback can take it.
        const QList<PassageStore::FileText> texts = std::move(*next_);
        next_.reset();
        guard.unlock();
        store_(texts, mergeMore);
        guard.lock();
        storing_ = false;
        changed_.notify_all();
    }
}
