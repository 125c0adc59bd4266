#include "TextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// Pixels kept around a line cut out of its picture: what the engine keeps
// around a line it reads within the page.
constexpr int kLinePadding = 4;
// The height fast reading works at, in pixels (see recognize()).
constexpr int kFastHeight = 768;

bool cancelRequested(void* token, int)
{
    return token && static_cast<const CancellationToken*>(token)->isCancelled();
}

struct Engines {
    std::unique_ptr<TextRecognizer> accurate;
    std::unique_ptr<TextRecognizer> fast;
    bool accurateFailed = false;
    bool fastFailed = false;
};
} // namespace

TextRecognizer::TextRecognizer(Mode mode) : mode_(mode), api_(std::make_unique<tesseract::TessBaseAPI>()) {}

TextRecognizer::~TextRecognizer()
{
    if (api_)
        api_->End();
}

TextRecognizer* TextRecognizer::forCurrentThread(Mode mode)
{
    thread_local Engines engines;
    std::unique_ptr<TextRecognizer>& engine = mode == Mode::Accurate ? engines.accurate : engines.fast;
    bool& failed = mode == Mode::Accurate ? engines.accurateFailed : engines.fastFailed;
    if (!engine && !failed) {
        std::unique_ptr<TextRecognizer> made(new TextRecognizer(mode));
        if (made->start())
            engine = std::move(made);
        else
            failed = true;
    }
    return engine.get();
}

bool TextRecognizer::start()
{
    // Dictionaries can only be chosen when the engine is made.
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (mode_ == Mode::Fast) {
        for (const char* dictionary : {"load_system_dawg", "load_freq_dawg", "load_punc_dawg",
                                       "load_number_dawg", "load_unambig_dawg", "load_bigram_dawg"}) {
            names.emplace_back(dictionary);
            values.emplace_back("0");
        }
    }
    if (api_->Init(nullptr, "eng", tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false) != 0)
        return false;
    // Its progress and warnings ("Estimating resolution...") are not ours to print.
    api_->SetVariable("debug_file", "/dev/null");
    return true;
}

namespace {
// A picture's text lines, found by one engine's layout analysis, each cut out
// of the grey picture with a little margin.
struct LineImage {
    Pix* pix = nullptr;
    ~LineImage() { pixDestroy(&pix); }
    LineImage() = default;
    LineImage(const LineImage&) = delete;
    LineImage& operator=(const LineImage&) = delete;
};

// One picture's lines, read by whichever threads take them.
struct LineJob {
    TextRecognizer::Mode mode;
    int resolution = 0;
    std::vector<std::unique_ptr<LineImage>> lines;
    std::vector<std::optional<QList<RecognizedLine>>> results;
    std::chrono::steady_clock::time_point deadline;
    const CancellationToken* token = nullptr;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable done;
    size_t finished = 0; // guarded by mutex

    // Takes lines until none is left.
    void work(TextRecognizer* engine)
    {
        for (;;) {
            const size_t index = next++;
            if (index >= lines.size())
                return;
            if (!failed) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                results[index] = engine->recognizeLine(lines[index]->pix, resolution,
                                                       std::max(left, std::chrono::milliseconds(1)), token);
            }
            if (!results[index])
                failed = true;
            std::lock_guard guard(mutex);
            if (++finished == lines.size())
                done.notify_all();
        }
    }
};

// Threads that help read the lines of one picture. A recognition is one of
// the two extractions the indexer runs at once; its lines are independent, so
// a picture full of text is read on several cores instead of one.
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

    // Offers the job to every helper thread; each takes lines while any is left.
    void offer(const std::shared_ptr<LineJob>& job)
    {
        {
            std::lock_guard guard(mutex_);
            if (threads_.empty()) {
                const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
                const int helpers = std::clamp(int(cores / 2) - 1, 0, 3);
                for (int i = 0; i < helpers; ++i)
                    threads_.emplace_back([this] { run(); });
            }
            for (size_t i = 0; i < threads_.size(); ++i)
                queue_.push_back(job);
        }
        wake_.notify_all();
    }

private:
    LineWorkers() = default;

    void run()
    {
        for (;;) {
            std::shared_ptr<LineJob> job;
            {
                std::unique_lock guard(mutex_);
                wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            // A thread whose engine cannot be made leaves the lines to the others.
            if (job->next < job->lines.size())
                if (TextRecognizer* engine = TextRecognizer::forCurrentThread(job->mode))
                    job->work(engine);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<LineJob>> queue_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

std::optional<QList<RecognizedLine>> readLines(tesseract::TessBaseAPI& api, tesseract::ETEXT_DESC& monitor,
                                               const CancellationToken* token)
{
    const int status = api.Recognize(&monitor);
    if (status != 0 || monitor.deadline_exceeded() || (token && token->isCancelled())) {
        api.Clear();
        return std::nullopt;
    }
    QList<RecognizedLine> lines;
    std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
    if (iterator && !iterator->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            const std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            const QString line = QString::fromUtf8(text.get()).trimmed();
            if (line.isEmpty())
                continue;
            lines.append(RecognizedLine{line, double(iterator->Confidence(tesseract::RIL_TEXTLINE)) / 100.0});
        } while (iterator->Next(tesseract::RIL_TEXTLINE));
    }
    iterator.reset();
    api.Clear();
    return lines;
}

tesseract::ETEXT_DESC monitorFor(std::chrono::milliseconds deadline, const CancellationToken* token)
{
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancelRequested;
    monitor.cancel_this = const_cast<CancellationToken*>(token);
    monitor.set_deadline_msecs(
        int32_t(std::min<std::chrono::milliseconds::rep>(deadline.count(), INT32_MAX)));
    return monitor;
}
} // namespace

std::optional<QList<RecognizedLine>> TextRecognizer::recognize(const QImage& image,
                                                               std::chrono::milliseconds deadline,
                                                               const CancellationToken* token)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::nullopt;
    const QImage grey = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + deadline;
    api_->SetPageSegMode(tesseract::PSM_AUTO);
    api_->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));

    // Fast reading looks for text at least 1/32 of the picture's height, as
    // the platform's fast recognisers do by default; such text stays 24
    // pixels tall at this height, and layout analysis of a large photo costs
    // a fraction of what it costs at full size.
    if (mode_ == Mode::Fast && grey.height() > kFastHeight) {
        const float scale = float(kFastHeight) / float(grey.height());
        Pix* smaller = pixScaleAreaMap(api_->GetInputImage(), scale, scale);
        if (smaller) {
            api_->SetImage(smaller);
            pixDestroy(&smaller);
        }
    }
    // The layout first: where the lines are. Each line is then read alone,
    // as the whole page's recognition would read it, by whichever thread is free.
    auto job = std::make_shared<LineJob>();
    job->mode = mode_;
    job->deadline = until;
    job->token = token;
    {
        std::unique_ptr<tesseract::PageIterator> layout(api_->AnalyseLayout());
        Pix* const original = api_->GetInputImage();
        if (layout && original && !layout->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                if (!PTIsTextType(layout->BlockType()))
                    continue;
                int left = 0;
                int top = 0;
                auto line = std::make_unique<LineImage>();
                line->pix = layout->GetImage(tesseract::RIL_TEXTLINE, kLinePadding, original, &left, &top);
                if (line->pix)
                    job->lines.push_back(std::move(line));
            } while (layout->Next(tesseract::RIL_TEXTLINE));
        }
        job->resolution = api_->GetSourceYResolution();
    }
    api_->Clear();
    if (token && token->isCancelled())
        return std::nullopt;
    if (std::chrono::steady_clock::now() >= until)
        return std::nullopt;
    if (job->lines.empty())
        return QList<RecognizedLine>();

    job->results.resize(job->lines.size());
    if (job->lines.size() > 1)
        LineWorkers::shared().offer(job);
    job->work(this);
    {
        std::unique_lock guard(job->mutex);
        job->done.wait(guard, [&] { return job->finished == job->lines.size(); });
    }
    if (job->failed)
        return std::nullopt;
    QList<RecognizedLine> lines;
    for (const std::optional<QList<RecognizedLine>>& result : job->results)
        lines.append(*result);
    return lines;
}

std::optional<QList<RecognizedLine>> TextRecognizer::recognizeLine(Pix* line, int resolution,
                                                                   std::chrono::milliseconds deadline,
                                                                   const CancellationToken* token)
{
    if (token && token->isCancelled())
        return std::nullopt;
    // A block, not a single line: a line found by the layout may still hold two.
    api_->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    api_->SetImage(line);
    if (resolution > 0)
        api_->SetSourceResolution(resolution);
    tesseract::ETEXT_DESC monitor = monitorFor(deadline, token);
    return readLines(*api_, monitor, token);
}
