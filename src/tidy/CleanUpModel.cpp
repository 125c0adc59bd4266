#include "CleanUpModel.h"
#include "TidyLog.h"

#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "library/LibraryModel.h"
#include "platform/FileStatus.h"
#include "platform/SetIfChanged.h"

#include <utility>

CleanUpModel::CleanUpModel(IndexStore& store, QObject* parent)
    : CleanUpModel(store, &CleanUpRules::current, parent)
{}

CleanUpModel::CleanUpModel(IndexStore& store, RulesMaker rules, QObject* parent)
    : QObject(parent), store_(store), rules_(std::move(rules))
{}

CleanUpModel::~CleanUpModel()
{
    tasks_.wait();
}

qint64 CleanUpModel::bytes() const
{
    qint64 total = 0;
    for (const CleanUpCategory& category : categories_)
        total += category.bytes();
    return total;
}

void CleanUpModel::refresh()
{
    compute(false);
}

void CleanUpModel::compute(bool onlyIfWritten)
{
    if (!storeReady_) {
        waiting_ = true;
        return;
    }
    const IndexStore* store = &store_;
    RulesMaker makeRules = rules_;
    // Only over a published read: one still running may be the one the user asked for.
    const std::optional<int64_t> since =
        onlyIfWritten && settledJob_ == tasks_.latest() ? readAtChanges_ : std::nullopt;
    tasks_.supersede(
        this,
        [store, makeRules, since](const CancellationToken&) {
            // The computation runs to its end; a newer call only drops its publication.
            Computed computed;
            // Taken before the read: a write made during it is one the next computation reads.
            computed.changes = store->db().totalChanges();
            // Nothing written since the last read, as after a rescan that found
            // every file as it was: the whole table is not read again for it.
            if (since && *since == computed.changes)
                return computed;
            const CleanUpRules rules = makeRules();
            QList<FileRecord> candidates;
            try {
                candidates = store->fileRows().cleanupCandidates(rules.downloadsFolder,
                                                                 CleanUpRules::installerExtensions());
            } catch (const std::exception& error) {
                qCWarning(tidyLog) << "The clean-up candidates couldn't be read:" << error.what();
                candidates.clear();
            }
            QList<CleanUpCategory> categories = rules.categorize(candidates);
            // As listed now: what the user sees and may choose to move.
            for (CleanUpCategory& category : categories) {
                for (const FileRecord& file : category.files) {
                    if (const std::optional<FileStatus> status = FileStatus::of(file.path))
                        category.listedAs.insert(file.id, *status);
                }
            }
            computed.categories = std::move(categories);
            return computed;
        },
        [this](TaskOutcome<Computed>& outcome, uint64_t number, bool latest) {
            if (!latest)
                return;
            settledJob_ = number;
            Computed& computed = outcome.get();
            // Nothing read, because nothing was written: what is shown is current, and
            // whoever waits for the computation hears that it ended all the same.
            if (computed.categories) {
                readAtChanges_ = computed.changes;
                setIfChanged(this, categories_, std::move(*computed.categories),
                             &CleanUpModel::categoriesChanged);
            }
            emit finished();
        },
        TaskPools::utility());
}

void CleanUpModel::follow(const IndexingStatus& indexing, const LibraryModel& library)
{
    connect(&indexing, &IndexingStatus::phaseChanged, this, [this, &indexing, &library] {
        if (library.isShown() && std::holds_alternative<IndexingStatus::Ready>(indexing.phase()))
            compute(true);
    });
}

void CleanUpModel::setStoreReady(bool ready)
{
    storeReady_ = ready;
    if (ready && std::exchange(waiting_, false))
        refresh();
}
