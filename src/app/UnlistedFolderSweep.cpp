/*
 * Runs the store's sweep of unlisted folders as a cancellable background task, optionally after a
 * single-shot timer. start cancels any pending wait and running sweep before recording the store,
 * so at most one is waiting or running. Both the timer's timeout and a zero settle lead to
 * sweepNow.
 */
#include "UnlistedFolderSweep.h"

#include "index/IndexLog.h"
#include "platform/UserError.h"

UnlistedFolderSweep::UnlistedFolderSweep(QObject* parent)
    : QObject(parent), sweeper_([](IndexStore& store, const CancellationToken& cancel) {
          return store.sweep().sweepLeaving(cancel);
      })
{
    settle_.setSingleShot(true);
    settle_.setTimerType(Qt::CoarseTimer);
    connect(&settle_, &QTimer::timeout, this, &UnlistedFolderSweep::sweepNow);
}

void UnlistedFolderSweep::start(IndexStore& store, std::chrono::milliseconds settle)
{
    cancel();
    store_ = &store;
    if (settle > std::chrono::milliseconds(0))
        settle_.start(settle);
    else
        sweepNow();
}

void UnlistedFolderSweep::cancel()
{
    settle_.stop();
    sweep_.cancel();
}

void UnlistedFolderSweep::sweepNow()
{
    sweep_.start(
        this,
        [store = store_, sweeper = sweeper_](const CancellationToken& cancel) {
            return sweeper(*store, cancel);
        },
        [](TaskOutcome<int64_t>& outcome) {
            // get() rethrows the sweep's failure, which is then only logged.
            try {
                qCInfo(indexLog) << "Rows of folders no longer indexed removed:" << outcome.get();
            } catch (const std::exception&) {
                qCWarning(indexLog).noquote()
                    << "The rows of folders no longer indexed stay until the next start:" << currentFailure();
            }
        },
        TaskPools::lengthy());
}
