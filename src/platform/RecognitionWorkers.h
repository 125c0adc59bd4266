#pragma once

#include "PictureWorkBudget.h"
#include "TextRecognizer.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

// The threads that help one recognition: a picture's bands and lines are
// independent, so whichever helper threads are free take parts of them.
namespace RecognitionWorkers {
using PictureWork::Turn;
using PictureWork::WorkBudget;

// Work that the helper threads share with the thread that made it.
struct SharedJob {
    virtual ~SharedJob() = default;
    // Does part `index` of the job, as a turn of the calling thread.
    virtual void doPart(TextRecognizer* engine, size_t index, const Turn& turn) = 0;

    // Whether a thread taking the job now would find anything left to do.
    bool wanted() const { return next < count; }
    // Does parts of the job until none is left.
    void work(TextRecognizer* engine)
    {
        for (;;) {
            const size_t index = next++;
            if (index >= count)
                return;
            {
                const Turn turn(*budget);
                doPart(engine, index, turn);
            }
            finishPart();
        }
    }

    TextRecognizer::Mode mode = TextRecognizer::Mode::Accurate;
    std::shared_ptr<WorkBudget> budget;
    const CancellationToken* token = nullptr;
    TextRecognizer::Checkpoint checkpoint;
    std::atomic<bool> failed{false};
    // A thread gave up having spent its share.
    mutable std::atomic<bool> overBudget{false};

    bool cancelled() const { return token && token->isCancelled(); }
    // Whether the thread taking `turn` is to give up.
    bool stopped(const Turn& turn) const
    {
        if (checkpoint)
            checkpoint();
        if (cancelled())
            return true;
        if (!turn.exhausted())
            return false;
        overBudget = true;
        return true;
    }

    // Parts numbered 0 to count - 1, each taken by one thread.
    std::atomic<size_t> next{0};
    size_t count = 0;
    std::mutex mutex;
    std::condition_variable done;
    size_t finished = 0; // guarded by mutex

    void finishPart()
    {
        std::lock_guard guard(mutex);
        if (++finished == count)
            done.notify_all();
    }

    void waitForAll()
    {
        std::unique_lock guard(mutex);
        done.wait(guard, [this] { return finished == count; });
    }
};

// Runs the job on the calling thread and, when it has more than one part, on
// the helpers too; returns when every part is done.
void runShared(const std::shared_ptr<SharedJob>& job, TextRecognizer* engine);

// Threads that help with one picture unless told otherwise: about half the
// cores, at most three.
int defaultHelpers();
// How many threads help, started on first use.
int helpers();
// How many threads are to help, when they are started; negative: the default.
void setHelpersWanted(int count);
} // namespace RecognitionWorkers
