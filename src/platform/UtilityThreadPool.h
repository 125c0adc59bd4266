#pragma once

#include <QThreadPool>

#include <functional>

// A thread pool for background work the user did not ask to wait for (indexing):
// each of its threads runs at a lowered CPU priority (nice 10) and the lowest
// best-effort I/O priority, so a scan or a text extraction yields the disk and
// the processor to everything in the foreground.
class UtilityThreadPool {
public:
    explicit UtilityThreadPool(int maxThreads);
    // Waits for every job that was started.
    ~UtilityThreadPool();
    UtilityThreadPool(const UtilityThreadPool&) = delete;
    UtilityThreadPool& operator=(const UtilityThreadPool&) = delete;

    void start(std::function<void()> job);
    void waitForDone();

    // Lowers the calling thread as the pool's threads are lowered. Returns false
    // when the system refused (the thread keeps its priority then).
    static bool lowerCurrentThread();

private:
    QThreadPool pool_;
};
