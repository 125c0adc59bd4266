#pragma once

#include "AppEntries.h"

#include "index/FileRecord.h"
#include "index/QueryTypes.h"
#include "platform/BackgroundTask.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <optional>

class IndexStore;
class IndexingStatus;

// The summary of the whole library that several screens show: files and
// bytes per kind and in all, the download sources with their counts and the
// 24 most recent files. Reads run in background
// tasks and publish on the main thread; a property notifies only when a
// publication changes its value. The model never writes to the library.
//
// Loads are never cancelled once begun, but when loads overlap only the one
// started last publishes, whichever ends last: older statistics never replace
// newer ones.
//
// While a view shows the statistics, they follow the index on their own
// (see `follow`).
class LibraryModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // Kind name → number of files, only for kinds that have files.
    Q_PROPERTY(QVariantMap kindCounts READ kindCounts NOTIFY kindStatsChanged)
    // The totals as QML reads numbers (exact below 2^53).
    Q_PROPERTY(double totalCount READ totalCountNumber NOTIFY totalCountChanged)
    Q_PROPERTY(double totalBytes READ totalBytesNumber NOTIFY totalBytesChanged)
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY sourcesChanged)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY recentsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    using KindStats = QMap<FileKind, KindStat>;

    static constexpr int64_t recentLimit = 24;

    // Empty statistics, no sources, no recent files; reads nothing until
    // asked and cannot fail.
    explicit LibraryModel(IndexStore& store, QObject* parent = nullptr);
    // Waits for the reads still running: they use the store.
    ~LibraryModel() override;

    IndexStore& store() const { return store_; }

    const KindStats& kindStats() const { return kindStats_; }
    std::optional<KindStat> kindStat(FileKind kind) const;
    qint64 totalCount() const { return totalCount_; }
    qint64 totalBytes() const { return totalBytes_; }
    const QList<SourceStat>& sources() const { return sources_; }
    const QList<FileRecord>& recents() const { return recents_; }
    // Whether a load has published.
    bool loaded() const { return loaded_; }

    double totalCountNumber() const { return double(totalCount_); }
    double totalBytesNumber() const { return double(totalBytes_); }

    QVariantMap kindCounts() const;
    int sourceCount() const { return int(sources_.size()); }
    int recentCount() const { return int(recents_.size()); }
    // The number of files of a kind by its name; 0 for none or an unknown name.
    Q_INVOKABLE qint64 countOf(const QString& kind) const;

    // Reads the kind and source statistics and the recent files in a
    // background task and publishes them together; returns at once and
    // signals `loadFinished` when this load has ended. A read that fails
    // leaves what the last good read published (nothing before the first):
    // a passing failure must not show an empty library for a moment.
    Q_INVOKABLE void load();
    // Loads once `delay` has passed, replacing a refresh still waiting: a
    // burst of calls gives one load, `delay` after the last. A run of calls
    // that never pauses still loads once `maxRefreshWait` after its first
    // call, so the figures move on during a long indexing run.
    void refresh(std::chrono::milliseconds delay);
    static constexpr std::chrono::milliseconds defaultMaxRefreshWait{5000};
    void setMaxRefreshWait(std::chrono::milliseconds wait) { maxRefreshWait_ = wait; }
    Q_INVOKABLE void refreshAfter(int milliseconds) { refresh(std::chrono::milliseconds(milliseconds)); }
    // Whether a refresh waits for its delay.
    bool refreshPending() const { return refreshTimer_.isActive(); }
    // Keeps the statistics in step with `indexing` while any view shows them:
    // each change of its revision refreshes them `reloadDelay` later (a run
    // of changes gives one load), unless the figures published by then were
    // read at that revision or later. What `indexing` says while no view is
    // shown triggers nothing. Call once; `indexing` outlives the model.
    void follow(const IndexingStatus& indexing);
    static constexpr std::chrono::milliseconds reloadDelay{1200};
    // Whether `view` (a window's content) shows the statistics now. A view
    // that becomes shown loads them; one that goes away shows them no more.
    Q_INVOKABLE void setShown(QObject* view, bool shown);
    // Whether any view shows the statistics.
    bool isShown() const { return !shownViews_.isEmpty(); }

    // Whether the store may be read (true unless set otherwise). While it may
    // not, as before a library that opens after the window's first frame is
    // open, loads asked for wait: one runs when it may.
    void setStoreReady(bool ready);
    bool isStoreReady() const { return storeReady_; }

    // How many loads have started; the generation of the latest.
    uint64_t loadGeneration() const { return loads_.latest(); }
    // The revision of the followed status when the published figures began
    // to be read: they hold every change made up to it. -1 before the first
    // load publishes, 0 while following nothing.
    qint64 figuresRevision() const { return figuresRevision_; }

signals:
    void kindStatsChanged();
    void totalCountChanged();
    void totalBytesChanged();
    void sourcesChanged();
    void recentsChanged();
    void loadedChanged();
    // A load has ended; `published` is false when a later load had started.
    void loadFinished(quint64 generation, bool published);

private:
    // Each read that failed is empty (std::nullopt).
    struct Snapshot {
        std::optional<QList<KindStat>> kinds;
        std::optional<QList<SourceStat>> sources;
        std::optional<QList<FileRecord>> recents;
    };
    static Snapshot read(const IndexStore& store, AppEntries& apps);
    // Takes the entries Apps leaves out from the count and size of apps.
    static void countShownApps(const IndexStore& store, AppEntries& apps, QList<KindStat>& kinds);
    void publish(const Snapshot& snapshot, qint64 revision);
    // Starts or moves the waiting refresh; refresh() asks for a load whatever
    // the revision, the index's changes only for one their figures lack.
    void scheduleRefresh(std::chrono::milliseconds delay);
    void refreshDue();

    IndexStore& store_;
    KindStats kindStats_;
    qint64 totalCount_ = 0;
    qint64 totalBytes_ = 0;
    QList<SourceStat> sources_;
    QList<FileRecord> recents_;
    bool loaded_ = false;
    qint64 figuresRevision_ = -1;
    const IndexingStatus* indexing_ = nullptr;
    bool storeReady_ = true;
    bool loadWaiting_ = false;

    QTimer refreshTimer_;
    // A refresh() waits: the load runs even if the figures are of the revision now.
    bool refreshAnyway_ = false;
    // When the first call of the waiting run of refreshes came.
    QElapsedTimer refreshRun_;
    std::chrono::milliseconds maxRefreshWait_ = defaultMaxRefreshWait;
    // The views shown, with the connection that forgets each when it goes.
    QHash<QObject*, QMetaObject::Connection> shownViews_;
    // Used by the reads: declared before them.
    AppEntries apps_;
    // Declared last: destroyed first, so the jobs are done before the fields they publish to go.
    LatestTask loads_;
};
