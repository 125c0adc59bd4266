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
    if (!storeReady_) {
        waiting_ = true;
        return;
    }
    const IndexStore* store = &store_;
    RulesMaker makeRules = rules_;
    tasks_.supersede(
        this,
        [store, makeRules](const CancellationToken&) {
            // The computation runs to its end; a newer call only drops its publication.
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
            return categories;
        },
        [this](TaskOutcome<QList<CleanUpCategory>>& categories, uint64_t, bool latest) {
            if (!latest)
                return;
            setIfChanged(this, categories_, categories.get(), &CleanUpModel::categoriesChanged);
            emit finished();
        },
        TaskPools::utility());
}

void CleanUpModel::follow(const IndexingStatus& indexing, const LibraryModel& library)
{
    connect(&indexing, &IndexingStatus::phaseChanged, this, [this, &indexing, &library] {
        if (library.isShown() && std::holds_alternative<IndexingStatus::Ready>(indexing.phase()))
            refresh();
    });
}

void CleanUpModel::setStoreReady(bool ready)
{
    storeReady_ = ready;
    if (ready && std::exchange(waiting_, false))
        refresh();
}
