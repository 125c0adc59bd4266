#include "BackgroundTask.h"

#include "UtilityThreadPool.h"

#include <QCoreApplication>
#include <QPointer>

void TaskPool::start(std::function<void()> job) const
{
    if (utility_)
        utility_->start(std::move(job));
    else
        qt_->start(std::move(job));
}

namespace {
// The running application's mailbox.
struct ApplicationMailbox {
    std::mutex mutex;
    // Set until the application's object is gone, so that another one made
    // later at the same address gets a mailbox of its own.
    QPointer<QCoreApplication> application;
    std::optional<PostChannel> mailbox;

    static ApplicationMailbox& instance()
    {
        static ApplicationMailbox shared;
        return shared;
    }
    // Runs first as the application goes, before any of it is freed.
    static void close()
    {
        ApplicationMailbox& shared = instance();
        std::lock_guard lock(shared.mutex);
        if (shared.mailbox)
            shared.mailbox->close();
    }
};
} // namespace

PostChannel detail::mailboxOf(QObject* context)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!context || !application || context->thread() != application->thread())
        // A context on a thread of its own has an owner that waits for its jobs.
        return PostChannel(context);
    ApplicationMailbox& shared = ApplicationMailbox::instance();
    std::lock_guard lock(shared.mutex);
    if (shared.application.data() != application || !shared.mailbox) {
        shared.application = application;
        shared.mailbox.emplace(application);
        qAddPostRoutine(&ApplicationMailbox::close);
    }
    return *shared.mailbox;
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
