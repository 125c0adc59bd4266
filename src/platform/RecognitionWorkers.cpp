#include "RecognitionWorkers.h"

#include <algorithm>
#include <deque>
#include <thread>
#include <vector>

namespace RecognitionWorkers {
int defaultHelpers()
{
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    return std::clamp(int(cores / 2) - 1, 0, 3);
}

namespace {
// Set by TextRecognizer::setHelpingThreads; negative: the default.
std::atomic<int> helpingThreadsWanted{-1};

// Threads that help with one picture: they find the layout of its bands and
// read its lines. A recognition is one of the two extractions the indexer
// runs at once; bands and lines are independent, so a picture is worked on by
// several cores instead of one.
class LineWorkers {
public:
    static LineWorkers& shared()
    {
        static LineWorkers workers;
        return workers;
    }

    ~LineWorkers()
    {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // How many threads help, started on first use.
    int helpers()
    {
        std::lock_guard guard(mutex_);
        startLocked();
        return int(threads_.size());
    }

    // Offers the job to every helper thread; each works on it while any part is left.
    void offer(const std::shared_ptr<SharedJob>& job)
    {
        {
            std::lock_guard guard(mutex_);
            startLocked();
            for (size_t i = 0; i < threads_.size(); ++i)
                queue_.push_back(job);
        }
        wake_.notify_all();
    }

private:
    LineWorkers() = default;

    void startLocked()
    {
        if (started_)
            return;
        started_ = true;
        const int wanted = helpingThreadsWanted.load();
        const int helpers = wanted < 0 ? defaultHelpers() : wanted;
        for (int i = 0; i < helpers; ++i)
            threads_.emplace_back([this] { run(); });
    }

    void run()
    {
        for (;;) {
            std::shared_ptr<SharedJob> job;
            {
                std::unique_lock guard(mutex_);
                wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            // A thread whose engine cannot be made leaves the work to the others.
            if (job->wanted())
                if (TextRecognizer* engine = TextRecognizer::forCurrentThread(job->mode))
                    job->work(engine);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<SharedJob>> queue_;
    std::vector<std::thread> threads_;
    bool started_ = false;
    bool stopping_ = false;
};
} // namespace

void runShared(const std::shared_ptr<SharedJob>& job, TextRecognizer* engine)
{
    if (job->count > 1)
        LineWorkers::shared().offer(job);
    job->work(engine);
    job->waitForAll();
}

int helpers()
{
    return LineWorkers::shared().helpers();
}

void setHelpersWanted(int count)
{
    helpingThreadsWanted = count;
}
} // namespace RecognitionWorkers
