// Ends its application while a job that nobody waits for is about to hand
// its outcome back, then lets the job go on. The application's memory is
// made unreadable as soon as it is gone, so that a post to it ends this
// program (a plain freed block could go unnoticed). Prints whether the
// outcome was dropped.
#include "platform/BackgroundTask.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <atomic>
#include <cstdio>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t size = (sizeof(QCoreApplication) + page - 1) / page * page;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return 2;
    // A model of the GUI thread that outlives the application, so that the
    // job still finds it there.
    QObject model;
    auto* application = new (memory) QCoreApplication(argc, argv);
    QSemaphore working;
    QSemaphore goOn;
    std::atomic_bool done = false;
    runInBackground(
        &model,
        [&](const CancellationToken&) {
            working.release();
            goOn.acquire();
            return 1;
        },
        [&](TaskOutcome<int>&) { done = true; }, TaskPools::lengthy());
    working.acquire();
    application->~QCoreApplication();
    ::mprotect(memory, size, PROT_NONE);
    goOn.release();
    TaskPools::lengthy()->waitForDone();
    std::puts(done ? "delivered" : "dropped");
    return 0;
}
