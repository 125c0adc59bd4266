#include "BackgroundTask.h"

#include "UtilityThreadPool.h"

void TaskPool::start(std::function<void()> job) const
{
    if (utility_)
        utility_->start(std::move(job));
    else
        qt_->start(std::move(job));
}

namespace TaskPools {

namespace {
struct NamedPool {
    NamedPool(const char* name, int threads)
    {
        pool.setObjectName(QString::fromLatin1(name));
        pool.setMaxThreadCount(threads);
    }
    QThreadPool pool;
};
} // namespace

QThreadPool* lengthy()
{
    // Its threads mostly wait, on a disk or on the network; the limit only
    // bounds a burst.
    static NamedPool named("Ondrel lengthy", 16);
    return &named.pool;
}

QThreadPool* serial()
{
    static NamedPool named("Ondrel serial", 1);
    return &named.pool;
}

QThreadPool* preview()
{
    static NamedPool named("Ondrel preview", 1);
    return &named.pool;
}

UtilityThreadPool& utility()
{
    static UtilityThreadPool pool(1);
    return pool;
}

} // namespace TaskPools
