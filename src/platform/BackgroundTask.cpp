#include "BackgroundTask.h"

#include "UtilityThreadPool.h"

#include <QCoreApplication>

void TaskPool::start(std::function<void()> job) const
{
    if (utility_)
        utility_->start(std::move(job));
    else
        qt_->start(std::move(job));
}

QObject* detail::mailboxOf(QObject* context)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (context && application && context->thread() == application->thread())
        return application;
    // A context on a thread of its own has an owner that waits for its jobs.
    return context;
}

PostChannel::PostChannel(QObject* context) : link_(std::make_shared<Link>())
{
    link_->context = context;
}

void PostChannel::post(std::function<void()> call) const
{
    // Held while posting: the context cannot be closed, and so cannot go,
    // between the test and the post.
    std::lock_guard lock(link_->mutex);
    if (!link_->context)
        return;
    QMetaObject::invokeMethod(
        link_->context,
        [link = link_, call = std::move(call)] {
            {
                std::lock_guard lock(link->mutex);
                if (!link->context)
                    return;
            }
            call();
        },
        Qt::QueuedConnection);
}

void PostChannel::close() const
{
    std::lock_guard lock(link_->mutex);
    link_->context = nullptr;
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
