/*
 * Keeps the whole-library figures that several screens share, reading them with `read` on a
 * background task through `loads_` and handing the latest result to `publish` on the main thread.
 * Every path to a load ends in `load`: directly, through `setShown` when a view appears, through
 * `setStoreReady` when a load waited, or through the single-shot `refreshTimer_`, whose timeout
 * goes to `refreshDue`. `scheduleRefresh` folds a burst of requests into one timer run, capped by
 * `refreshRun_`. Revision changes from `follow` only schedule while `shownViews_` is non-empty.
 */
#include "LibraryModel.h"
#include "LibraryLog.h"

#include "index/FileFilter.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(libraryLog, "ondrel.library", QtCriticalMsg)

LibraryModel::LibraryModel(IndexStore& store, QObject* parent) : QObject(parent), store_(store)
{
    // A precise timer keeps the `maxRefreshWait_` cap close to its value. The timeout goes through
    // `refreshDue`, not `load`, so the revision check applies.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setTimerType(Qt::PreciseTimer);
    connect(&refreshTimer_, &QTimer::timeout, this, &LibraryModel::refreshDue);
}

LibraryModel::~LibraryModel()
{
    // Drops the views' `destroyed` connections first, so no view's destruction reaches the lambda
    // while this object's members are being torn down.
    for (const QMetaObject::Connection& connection : std::as_const(shownViews_))
        disconnect(connection);
    // No refresh may start now, and reads still running use `store_` and `apps_`, so they are
    // waited for.
    refreshTimer_.stop();
    loads_.wait();
}

std::optional<KindStat> LibraryModel::kindStat(FileKind kind) const
{
    const auto it = kindStats_.constFind(kind);
    if (it == kindStats_.constEnd())
        return std::nullopt;
    return *it;
}

QVariantMap LibraryModel::kindCounts() const
{
    QVariantMap counts;
    for (auto it = kindStats_.constBegin(); it != kindStats_.constEnd(); ++it)
        counts.insert(FileKinds::toString(it.key()), qint64(it->count));
    return counts;
}

qint64 LibraryModel::countOf(const QString& kind) const
{
    const std::optional<FileKind> parsed = FileKinds::fromString(kind);
    if (!parsed)
        return 0;
    const std::optional<KindStat> stat = kindStat(*parsed);
    return stat ? stat->count : 0;
}

void LibraryModel::countShownApps(const IndexStore& store, AppEntries& apps, QList<KindStat>& kinds)
{
    // An index with no App stat has nothing to subtract.
    const auto stat = std::find_if(kinds.begin(), kinds.end(), [](const KindStat& s) { return s.kind == FileKind::App; });
    if (stat == kinds.end())
        return;
    try {
        for (const FileRecord& entry : store.fileRows().appDesktopEntries()) {
            if (!apps.isHidden(entry))
                continue;
            // Clamped at zero: a count of 3 with 5 hidden entries gives 0, not -2.
            stat->count = std::max<int64_t>(0, stat->count - 1);
            stat->bytes = std::max<int64_t>(0, stat->bytes - entry.size);
        }
    } catch (const std::exception& error) {
        // The store's own count stands: better one too many than none.
        qCWarning(libraryLog) << "The applications' entries couldn't be read:" << error.what();
    }
}

LibraryModel::Snapshot LibraryModel::read(const IndexStore& store, AppEntries& apps)
{
    Snapshot snapshot;
    // Each read stands alone: one that fails leaves the others' values.
    try {
        snapshot.kinds = store.fileRows().kindStats();
        // The sidebar and Home count what Apps lists.
        countShownApps(store, apps, *snapshot.kinds);
    } catch (const std::exception& error) {
        qCWarning(libraryLog) << "The kinds of the library couldn't be counted:" << error.what();
    }
    try {
        snapshot.sources = store.fileRows().sourceStats();
    } catch (const std::exception& error) {
        qCWarning(libraryLog) << "The download sources couldn't be counted:" << error.what();
    }
    try {
        FileFilter recent;
        recent.kinds = {FileKind::Image, FileKind::Video, FileKind::Audio, FileKind::Document,
                        FileKind::Archive};
        // Only these five kinds enter the recent files: at most `recentLimit`, from offset 0.
        snapshot.recents = store.fileRows().files(recent, FileSort::Recent, recentLimit, 0);
    } catch (const std::exception& error) {
        qCWarning(libraryLog) << "The recent files couldn't be read:" << error.what();
    }
    return snapshot;
}

void LibraryModel::load()
{
    if (!storeReady_) {
        loadWaiting_ = true;
        return;
    }
    const IndexStore* store = &store_;
    AppEntries* apps = &apps_;
    // Taken before the read starts, so the published figures claim only the changes made up to
    // that point. A change during the read raises the revision above `figuresRevision_`, and its
    // refresh then still loads.
    const qint64 revision = indexing_ ? indexing_->revision() : 0;
    loads_.supersede(
        this, [store, apps](const CancellationToken&) { return read(*store, *apps); },
        [this, revision](TaskOutcome<Snapshot>& snapshot, uint64_t generation, bool latest) {
            // A load started later publishes in its own time, even if it ended first.
            if (latest)
                publish(snapshot.get(), revision);
            emit loadFinished(generation, latest);
        });
}

void LibraryModel::publish(const Snapshot& snapshot, qint64 revision)
{
    // Starts from the current values, so a failed kinds read keeps the last figures and totals.
    KindStats kinds = kindStats_;
    qint64 count = totalCount_;
    qint64 bytes = totalBytes_;
    if (snapshot.kinds) {
        kinds.clear();
        count = 0;
        bytes = 0;
        for (const KindStat& stat : *snapshot.kinds) {
            // Kinds left with no files are dropped. An App stat of 2 with 2 hidden entries falls
            // to 0 and leaves `kindCounts`.
            if (stat.count <= 0)
                continue;
            kinds.insert(stat.kind, stat);
            count += stat.count;
            bytes += stat.bytes;
        }
    }
    const bool kindsChanged = kinds != kindStats_;
    const bool countChanged = count != totalCount_;
    const bool bytesChanged = bytes != totalBytes_;
    // A failed read (nullopt) counts as unchanged.
    const bool sourcesDiffer = snapshot.sources && *snapshot.sources != sources_;
    const bool recentsDiffer = snapshot.recents && *snapshot.recents != recents_;
    const bool firstLoad = !loaded_;
    // Every value is in place before anyone hears of one, so no reader sees
    // the statistics of one load beside the recent files of another.
    kindStats_ = std::move(kinds);
    totalCount_ = count;
    totalBytes_ = bytes;
    if (sourcesDiffer)
        sources_ = *snapshot.sources;
    if (recentsDiffer)
        recents_ = *snapshot.recents;
    loaded_ = true;
    // Figures a failed read left as they were are older than this load.
    if (snapshot.kinds)
        figuresRevision_ = revision;
    if (kindsChanged)
        emit kindStatsChanged();
    if (countChanged)
        emit totalCountChanged();
    if (bytesChanged)
        emit totalBytesChanged();
    if (sourcesDiffer)
        emit sourcesChanged();
    if (recentsDiffer)
        emit recentsChanged();
    if (firstLoad)
        emit loadedChanged();
}

void LibraryModel::refresh(std::chrono::milliseconds delay)
{
    refreshAnyway_ = true;
    scheduleRefresh(delay);
}

void LibraryModel::refreshDue()
{
    // Figures read since the last change the index told of hold it already,
    // as when the library opened and was read after the window first asked.
    if (!std::exchange(refreshAnyway_, false) && indexing_ && figuresRevision_ >= indexing_->revision())
        return;
    load();
}

void LibraryModel::scheduleRefresh(std::chrono::milliseconds delay)
{
    using std::chrono::milliseconds;
    // Starts only when no refresh waits, so `refreshRun_` marks the first call of a burst.
    if (!refreshTimer_.isActive())
        refreshRun_.start();
    const milliseconds left = maxRefreshWait_ - milliseconds(refreshRun_.elapsed());
    // With a 5000 ms cap, a burst begun 4700 ms ago and a delay of 1200 ms, `left` is 300 and the
    // timer fires in 300 ms. Past the cap, `left` is negative and is clamped to 0.
    refreshTimer_.start(std::max(std::min(delay, left), milliseconds(0)));
}

void LibraryModel::setStoreReady(bool ready)
{
    storeReady_ = ready;
    if (!ready)
        return;
    // Any number of loads asked for while not ready collapse into this one.
    if (std::exchange(loadWaiting_, false))
        load();
}

void LibraryModel::follow(const IndexingStatus& indexing)
{
    indexing_ = &indexing;
    // Changes while no view is shown are dropped; the `load` in `setShown` catches up.
    connect(&indexing, &IndexingStatus::revisionChanged, this, [this] {
        if (isShown())
            scheduleRefresh(reloadDelay);
    });
}

void LibraryModel::setShown(QObject* view, bool shown)
{
    // A null view, or a state it already has, changes nothing.
    if (!view || shown == shownViews_.contains(view))
        return;
    if (!shown) {
        disconnect(shownViews_.take(view));
        return;
    }
    // The connection is kept so that hiding the view can disconnect it.
    shownViews_.insert(view, connect(view, &QObject::destroyed, this, [this, view] { shownViews_.remove(view); }));
    load();
}
