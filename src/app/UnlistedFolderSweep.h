#pragma once

#include "index/IndexStore.h"
#include "platform/BackgroundTask.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

// The sweep of the rows of folders no longer listed out of the library, one
// at a time, on the lengthy pool: a newer start takes over what is left.
// A start may wait a while first, on a timer of this object's thread: the
// first screens and the first search read a library nothing writes to, and a
// quit meanwhile has nothing to stop. Destroying it stops the wait and the
// sweep, whose batch rolls back; the next start goes on with the rest.
class UnlistedFolderSweep : public QObject {
    Q_OBJECT
public:
    using Sweeper = std::function<int64_t(IndexStore& store, const CancellationToken& cancel)>;

    explicit UnlistedFolderSweep(QObject* parent = nullptr);

    // What sweeps: the store's own sweep (FolderSweep::sweepLeaving) unless
    // a test put another in its place.
    void setSweeper(Sweeper sweeper) { sweeper_ = std::move(sweeper); }
    // Stops the sweep under way, or its wait, and sweeps `store` after
    // `settle`; `store` outlives this object.
    void start(IndexStore& store, std::chrono::milliseconds settle = std::chrono::milliseconds(0));
    // Stops the wait and the sweep under way.
    void cancel();

private:
    void sweepNow();

    Sweeper sweeper_;
    IndexStore* store_ = nullptr;
    QTimer settle_;
    // Goes first, waiting for its batch to stop.
    LatestTask sweep_;
};
