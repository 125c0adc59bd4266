/*
 * Collects file-system changes from any thread into one waiting batch under a mutex. The first add
 * after a take posts a single-shot timer onto the queue's own thread, and that timer emits ready.
 * take() swaps the batch out and clears scheduled_, so the next add starts a fresh wait.
 */
#include "ChangeQueue.h"

#include <QTimer>

ChangeQueue::ChangeQueue(std::chrono::milliseconds delay, QObject* parent) : QObject(parent), delay_(delay) {}

ChangeQueue::~ChangeQueue()
{
    posts_.close();
}

void ChangeQueue::add(const QStringList& paths, const QStringList& rescanRoots,
                      const QStringList& rescanFolders)
{
    // An empty add schedules nothing.
    if (paths.isEmpty() && rescanRoots.isEmpty() && rescanFolders.isEmpty())
        return;
    {
        std::lock_guard guard(mutex_);
        for (const QString& path : paths)
            waiting_.paths.insert(path);
        for (const QString& root : rescanRoots)
            waiting_.rescanRoots.insert(root);
        for (const QString& folder : rescanFolders)
            waiting_.rescanFolders.insert(folder);
        // A wait is already pending. These changes simply join the batch it will report.
        if (scheduled_)
            return;
        scheduled_ = true;
    }
    // The timer starts on the queue's own thread, whichever thread this is;
    // the wait is monotonic, whatever happens to the wall clock meanwhile.
    posts_.post([this] { QTimer::singleShot(delay_, Qt::PreciseTimer, this, &ChangeQueue::ready); });
}

ChangeQueue::Batch ChangeQueue::take()
{
    std::lock_guard guard(mutex_);
    Batch batch;
    // Swapping leaves waiting_ empty, and scheduled_ is cleared under the same lock. A concurrent
    // add therefore either joins this batch or starts the next wait.
    std::swap(batch, waiting_);
    scheduled_ = false;
    return batch;
}

QSet<QString> ChangeQueue::waitingRescans() const
{
    std::lock_guard guard(mutex_);
    return waiting_.rescanRoots;
}

bool ChangeQueue::isWaiting() const
{
    std::lock_guard guard(mutex_);
    return scheduled_;
}
