#pragma once

#include "PassageStore.h"

#include <QList>
#include <QSet>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The storing half of text extraction: the texts of the batches read are
// gathered into a group, and a group, once handed over, is stored on a thread
// of its own while the reader goes on with the next batches. One group is
// stored at a time: the reader waits for the store before handing over the
// next group.
//
// The merging a store's writes owe fills the time the reader does not wait
// for it: once the reader waits, merging stops, and what is left is owed to a
// later store with time to spare, unless the reader lets it merge all.
//
// Used by one reader thread; only the store itself runs on the storer's thread.
class TextStorer {
public:
    // Stores one group's texts, merging while `mergeMore` says so. Runs on the
    // storer's thread and must not throw.
    using Store = std::function<void(const QList<PassageStore::FileText>& texts,
                                     const std::function<bool()>& mergeMore)>;

    // A group of documents holds at most `groupBatches` batches.
    TextStorer(Store store, int groupBatches);
    // Whatever was handed over is stored, with no more merging, before it returns.
    ~TextStorer();
    TextStorer(const TextStorer&) = delete;
    TextStorer& operator=(const TextStorer&) = delete;

    // Adds a batch to the group: the files chosen for it and the texts read of
    // them (none for a file whose reader failed). With `picturesHurry` off,
    // pictures in it (read alongside a batch of documents) do not make the
    // group due sooner.
    void gather(const QList<FileRecord>& files, QList<PassageStore::FileText> texts,
                bool picturesHurry = true);
    bool hasGathered() const { return batches_ > 0; }
    // Whether the group gathered is to be handed over now: the store before it
    // has ended, the group is full, or it holds pictures. Pictures take long to
    // read: a group that holds any is stored as soon as the one before it is,
    // so that a document saved meanwhile never waits behind more than the batch
    // being stored and the one being read.
    bool groupDue() const;
    // Hands the group gathered to the storer's thread and starts a new one.
    // The store handed over before must have been waited for (`finish`).
    void storeGathered();
    // Whether a store handed over has not ended yet.
    bool isStoring() const;
    // Whether a store was handed over and not waited for since (it may have ended).
    bool hasHandedOver() const { return handedOver_; }
    // Waits for the store handed over, if any. With `mergeAll` it merges all
    // its writes owe before it ends; otherwise its merging stops now.
    void finish(bool mergeAll);
    // The pass ends early: what was gathered is stored after the store
    // running, both with no more merging, and this waits for them.
    void storeRemaining();
    // The files gathered, or handed over and not waited for: they are not to be chosen again.
    QSet<int64_t> filesHeld() const { return beingStored_ + gatheredIDs_; }

private:
    void run();

    const Store store_;
    const int groupBatches_;

    // Used by the reader thread alone.
    QList<PassageStore::FileText> gathered_;
    QSet<int64_t> gatheredIDs_;
    int batches_ = 0;
    bool hasPictures_ = false;
    QSet<int64_t> beingStored_;
    bool handedOver_ = false;
    std::thread thread_;

    mutable std::mutex mutex_; // guards the fields below
    std::condition_variable changed_;
    // Handed over and not yet taken by the storer's thread.
    std::optional<QList<PassageStore::FileText>> next_;
    // Handed over and not ended.
    bool storing_ = false;
    bool mergeMore_ = true;
    bool quitting_ = false;
};
