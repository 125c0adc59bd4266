#include "LibraryModel.h"

#include "index/IndexStore.h"

LibraryModel::LibraryModel(IndexStore& store, QObject* parent) : QObject(parent), store_(store)
{
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &LibraryModel::load);
}

LibraryModel::~LibraryModel() { loadTask_.cancel(); }

std::optional<KindStat> LibraryModel::kindStat(FileKind kind) const
{
    for (const KindStat& stat : kindStats_) {
        if (stat.kind == kind)
            return stat;
    }
    return std::nullopt;
}

void LibraryModel::load()
{
    struct Stats {
        QList<KindStat> kinds;
        QList<SourceStat> sources;
    };
    loadTask_.cancel();
    IndexStore* store = &store_;
    loadTask_ = runInBackground(
        this,
        [store](const CancellationToken& token) {
            Stats stats;
            stats.kinds = store->kindStats();
            token.throwIfCancelled();
            stats.sources = store->sourceStats();
            return stats;
        },
        [this](TaskOutcome<Stats>& outcome) {
            if (!outcome.ok())
                return;
            Stats& stats = outcome.get();
            kindStats_.clear();
            totalCount_ = 0;
            totalBytes_ = 0;
            for (const KindStat& stat : stats.kinds) {
                if (stat.count <= 0)
                    continue;
                kindStats_.append(stat);
                totalCount_ += stat.count;
                totalBytes_ += stat.bytes;
            }
            sources_ = stats.sources;
            loaded_ = true;
            emit statsChanged();
        });
}

void LibraryModel::refresh(std::chrono::milliseconds delay) { refreshTimer_.start(delay); }

void LibraryModel::refreshCleanup() {}
