#pragma once

#include "UniqueFd.h"

#include <QString>

#include <functional>
#include <mutex>
#include <thread>

// Tells when a file system is mounted or unmounted anywhere: the kernel marks
// the process's mount table (/proc/self/mountinfo) with a priority event at
// each change, which a thread of its own waits for. It says only that the
// table changed; what changed is for the handler to read.
//
// The handler runs on that thread, never twice at once and never after
// stop() has returned.
class MountTableWatcher {
public:
    using Handler = std::function<void()>;

    explicit MountTableWatcher(Handler handler, QString table = QStringLiteral("/proc/self/mountinfo"));
    ~MountTableWatcher();
    MountTableWatcher(const MountTableWatcher&) = delete;
    MountTableWatcher& operator=(const MountTableWatcher&) = delete;

    // Starts waiting for changes made from now on. False, and idle, when the
    // table cannot be opened or it was started before.
    bool start();
    // Ends waiting; once it returns the handler is not called again. Not
    // from inside the handler.
    void stop();

private:
    void run();

    const Handler handler_;
    const QString table_;
    std::mutex mutex_; // guards thread_
    std::thread thread_;
    UniqueFd tableFd_;
    UniqueFd wake_;
};
