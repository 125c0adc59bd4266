/*
 * Sets up the shared Reader and runs its thread. The constructor fills the Reader before any
 * thread exists. start() opens the inotify instance, launches the thread and blocks until the
 * reader signals it is ready. stop() and the destructor ask the reader to end and join it. The
 * thread captures its own shared_ptr copy, so the Reader outlives a watcher that is destroyed from
 * inside the handler.
 */
#include "InotifyWatcher.h"
#include "InotifyReader.h"

#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <algorithm>

using InotifyPaths::cleanRoot;
using InotifyPaths::encode;

InotifyWatcher::InotifyWatcher(const QStringList& roots, std::chrono::milliseconds latency, Handler handler,
                               Options options)
    : reader_(std::make_shared<Reader>())
{
    // Roots are cleaned, and empty or repeated ones are dropped, so roots_ and reader_->roots stay
    // index-aligned; two roots that clean to the same path keep only the first.
    for (const QString& root : roots) {
        QString clean = cleanRoot(root);
        if (clean.isEmpty() || roots_.contains(clean))
            continue;
        roots_.append(clean);
        reader_->roots.push_back(encode(clean));
    }
    reader_->rootNames = roots_;
    reader_->latency = std::max(latency, std::chrono::milliseconds(0));
    reader_->handler = std::move(handler);
    for (const QString& path : options.ignoredPaths)
        reader_->ignored.insert(encode(cleanRoot(path)));
    reader_->skipFolder = std::move(options.skipFolder);
    reader_->watchLimit = options.watchLimit;
    // Clamped to at least 1 ms, as latency is clamped to zero above.
    reader_->unwatchedRetry = std::max(options.unwatchedRetry, std::chrono::milliseconds(1));
    // A failed eventfd leaves wake below zero, and start() then refuses to run.
    reader_->wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

InotifyWatcher::~InotifyWatcher()
{
    reader_->requestStop();
    running_ = false;
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // destroyed from inside the handler; the thread ends on return
        else
            thread_.join();
    }
}

bool InotifyWatcher::start()
{
    std::future<void> ready;
    {
        std::lock_guard lock(mutex_);
        // started_ is set even when inotify_init1 then fails, so a watcher gets one attempt and
        // any later call returns false.
        if (started_ || stopped_ || reader_->roots.empty() || reader_->stopRequested ||
            reader_->wake.get() < 0)
            return false;
        started_ = true;
        int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0)
            return false;
        reader_->inotify.reset(fd);
        ready = reader_->ready.get_future();
        thread_ = std::thread([reader = reader_] { reader->run(); });
        readerThread_ = thread_.get_id();
    }
    // The wait comes after the lock is released, so stop() can take mutex_ while the thread is
    // still placing its first watches.
    ready.wait();
    // Running only once every folder is watched: a change made after this
    // answers true is never missed.
    running_ = !reader_->stopRequested;
    return running_;
}

void InotifyWatcher::stop(bool handOver)
{
    reader_->requestStop(handOver);
    running_ = false;
    if (readerThread_.load() == std::this_thread::get_id())
        return; // inside the handler: the thread ends when it returns
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (thread_.joinable()) {
        thread_.join();
        reader_->inotify.reset(); // hand the instance back to the kernel now
    }
}

std::size_t InotifyWatcher::watchCount() const
{
    return reader_->watchCount.load();
}

std::size_t InotifyWatcher::unwatchedCount() const
{
    return reader_->unwatchedCount.load();
}

std::size_t InotifyWatcher::foldersListed() const
{
    return reader_->foldersListed.load();
}
