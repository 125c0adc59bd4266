#include "MountTableWatcher.h"

#include "NativePath.h"
#include "PlatformLog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

MountTableWatcher::MountTableWatcher(Handler handler, QString table)
    : handler_(std::move(handler)), table_(std::move(table))
{}

MountTableWatcher::~MountTableWatcher()
{
    stop();
}

bool MountTableWatcher::start()
{
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || tableFd_.valid())
        return false;
    // The table marks a change for each open file of it from the moment it
    // is opened: what was mounted before is not reported.
    UniqueFd table(::open(NativePath::toNative(table_).constData(), O_RDONLY | O_CLOEXEC));
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC));
    if (!table.valid() || !wake.valid()) {
        qCWarning(platformLog) << "Mounts are not followed: the mount table" << table_ << "cannot be read";
        return false;
    }
    tableFd_ = std::move(table);
    wake_ = std::move(wake);
    thread_ = std::thread([this] { run(); });
    return true;
}

void MountTableWatcher::stop()
{
    std::lock_guard lock(mutex_);
    if (!thread_.joinable())
        return;
    const uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
    thread_.join();
}

void MountTableWatcher::run()
{
    for (;;) {
        pollfd fds[2] = {{tableFd_.get(), POLLPRI, 0}, {wake_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(platformLog) << "Mounts are no longer followed: waiting on the mount table failed, errno" << errno;
            return;
        }
        if (fds[1].revents != 0)
            return;
        // Each poll that reports a change takes it: the next waits for another.
        if (fds[0].revents & (POLLPRI | POLLERR))
            handler_();
        else if (fds[0].revents & POLLNVAL)
            return;
    }
}
