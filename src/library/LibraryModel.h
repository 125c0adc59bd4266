#pragma once

#include "index/QueryTypes.h"
#include "platform/BackgroundTask.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class IndexStore;

// The library's statistics: files and bytes per kind and per download
// source, read in the background and published on the main thread.
class LibraryModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY statsChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY statsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY statsChanged)

public:
    // Reads nothing until asked; cannot fail.
    explicit LibraryModel(IndexStore& store, QObject* parent = nullptr);
    ~LibraryModel() override;

    // One entry per kind that has files, in kind order.
    const QList<KindStat>& kindStats() const { return kindStats_; }
    const QList<SourceStat>& sources() const { return sources_; }
    std::optional<KindStat> kindStat(FileKind kind) const;
    qint64 totalCount() const { return totalCount_; }
    qint64 totalBytes() const { return totalBytes_; }
    bool loaded() const { return loaded_; }

    // Reads the statistics in a background task; a read that fails leaves
    // the last statistics in place.
    Q_INVOKABLE void load();
    // Loads after `delay`, replacing a refresh still waiting.
    void refresh(std::chrono::milliseconds delay);
    Q_INVOKABLE void refreshAfter(int milliseconds) { refresh(std::chrono::milliseconds(milliseconds)); }
    // The clean-up suggestions are computed by the library browsing subsystem.
    Q_INVOKABLE void refreshCleanup();

    IndexStore& store() const { return store_; }

signals:
    void statsChanged();

private:
    IndexStore& store_;
    QList<KindStat> kindStats_;
    QList<SourceStat> sources_;
    qint64 totalCount_ = 0;
    qint64 totalBytes_ = 0;
    bool loaded_ = false;
    TaskHandle loadTask_;
    QTimer refreshTimer_;
};
