#include "IsolatedExtractor.h"

#include "ExtractionMessages.h"

#include "platform/HelperProgram.h"

#include <algorithm>
#include <stop_token>

IsolatedExtractor::IsolatedExtractor() : IsolatedExtractor(Options{}) {}

IsolatedExtractor::IsolatedExtractor(Options options) : options_(std::move(options)) {}

IsolatedExtractor::~IsolatedExtractor() = default;

QString IsolatedExtractor::defaultHelperPath()
{
    return HelperProgram::locate("ONDREL_EXTRACT_HELPER", QStringLiteral("ondrel-extract"),
                                 QStringLiteral(ONDREL_EXTRACT_BUILD_PATH));
}

IsolatedExtractor& IsolatedExtractor::previews()
{
    // A page is drawn in a fraction of a helper's start: a second helper
    // starts only once the first has held a request back for a while, as
    // when a folder of PDFs is shown, not for the two on Home.
    static IsolatedExtractor extractor(
        Options{.idleHelpers = 2, .mostHelpers = 2, .spareAfter = std::chrono::milliseconds(500)});
    return extractor;
}

std::unique_ptr<WorkerProcess> IsolatedExtractor::take(const CancellationToken* token)
{
    {
        std::unique_lock lock(mutex_);
        const auto spareFrom = std::chrono::steady_clock::now() + options_.spareAfter;
        const auto mayGo = [&] {
            const bool room = options_.mostHelpers <= 0 || busy_ < options_.mostHelpers;
            return room && (!idle_.empty() || busy_ == 0 || std::chrono::steady_clock::now() >= spareFrom);
        };
        const std::stop_token stop = token ? token->stopToken() : std::stop_token();
        // Past the wait for a helper to come free, only a place is waited for.
        if (!given_.wait_until(lock, stop, spareFrom, mayGo) && !given_.wait(lock, stop, mayGo))
            throw TaskCancelled();
        ++busy_;
        if (!idle_.empty()) {
            std::unique_ptr<WorkerProcess> helper = std::move(idle_.back());
            idle_.pop_back();
            return helper;
        }
    }
    WorkerProcess::Options process;
    process.program = options_.helperPath;
    // The helper's own guard, a little past ours.
    const std::chrono::milliseconds longest =
        std::max({options_.extractionTimeout, options_.extractionBackstop, options_.headersTimeout,
                  options_.previewTimeout});
    process.arguments = {QStringLiteral("--request-limit-ms"),
                         QString::number((longest + std::chrono::seconds(10)).count()),
                         QStringLiteral("--reader-work-ms"), QString::number(options_.readerWork.count())};
    if (options_.recognitionHelpers >= 0)
        process.arguments << QStringLiteral("--recognition-helpers")
                          << QString::number(options_.recognitionHelpers);
    // A page drawn at the largest size a preview asks for, with room to spare.
    process.maxReplyBytes = 80 * 1024 * 1024;
    // Tesseract's own threads are slower, and collapse when several helpers
    // recognise at once; the variable is read when the process starts.
    process.environment = {QStringLiteral("OMP_THREAD_LIMIT=1")};
    return std::make_unique<WorkerProcess>(process);
}

void IsolatedExtractor::giveBack(std::unique_ptr<WorkerProcess> helper)
{
    {
        std::lock_guard lock(mutex_);
        --busy_;
        if (int(idle_.size()) < options_.idleHelpers)
            idle_.push_back(std::move(helper));
    }
    // Those waiting for a place and those waiting for a helper to come free.
    given_.notify_all();
}

int IsolatedExtractor::endWaitingHelpers()
{
    std::vector<std::unique_ptr<WorkerProcess>> ending;
    {
        std::lock_guard lock(mutex_);
        ending.swap(idle_);
    }
    // Stopped as they go, outside the lock: a request meanwhile starts a helper of its own.
    return int(std::count_if(ending.cbegin(), ending.cend(),
                             [](const std::unique_ptr<WorkerProcess>& helper) { return helper->isRunning(); }));
}

WorkerProcess::Reply IsolatedExtractor::call(const QCborMap& request, const WorkerProcess::TimeLimit& limit,
                                             const CancellationToken* token)
{
    ++requests_;
    std::unique_ptr<WorkerProcess> helper = take(token);
    WorkerProcess::Reply reply;
    try {
        reply = helper->call(request, limit, token);
    } catch (...) {
        // Cancelled: the helper was stopped; a stopped one starts afresh.
        giveBack(std::move(helper));
        throw;
    }
    giveBack(std::move(helper));
    return reply;
}

ExtractionOutcome IsolatedExtractor::extract(const FileRecord& record, const CancellationToken* token)
{
    ExtractionOutcome outcome;
    const WorkerProcess::Reply reply =
        call(ExtractionMessages::extractRequest(record),
             WorkerProcess::TimeLimit{std::max(options_.extractionBackstop, options_.extractionTimeout),
                                      options_.extractionTimeout, options_.extractionStall},
             token);
    if (reply.status != WorkerProcess::Status::Ok) {
        outcome.status = ExtractionOutcome::Status::Failed;
        return outcome;
    }
    const std::optional<std::optional<ExtractedText>> extracted = ExtractionMessages::extractReply(reply.value);
    if (!extracted) {
        outcome.status = ExtractionOutcome::Status::Failed;
        return outcome;
    }
    outcome.headers = ExtractionMessages::extractedHeaders(reply.value).value_or(HeaderFacts{});
    if (!*extracted) {
        outcome.status = ExtractionOutcome::Status::NoText;
        return outcome;
    }
    outcome.status = ExtractionOutcome::Status::Text;
    outcome.text = (*extracted)->text;
    outcome.pages = (*extracted)->pages;
    return outcome;
}

std::optional<QList<HeaderFacts>> IsolatedExtractor::readHeaders(const QList<HeaderRequest>& files,
                                                                 const CancellationToken* token)
{
    if (files.isEmpty())
        return QList<HeaderFacts>();
    const WorkerProcess::Reply reply =
        call(ExtractionMessages::headersRequest(files),
             WorkerProcess::TimeLimit{options_.headersTimeout, std::nullopt, std::nullopt}, token);
    if (reply.status != WorkerProcess::Status::Ok)
        return std::nullopt;
    return ExtractionMessages::headersReply(reply.value, files.size());
}

std::optional<HeaderFacts> IsolatedExtractor::readHeaders(const QString& path, FileKind kind, bool isPDF,
                                                          const CancellationToken* token)
{
    const WorkerProcess::Reply reply =
        call(ExtractionMessages::headersRequest(path, kind, isPDF),
             WorkerProcess::TimeLimit{options_.headersTimeout, std::nullopt, std::nullopt}, token);
    if (reply.status != WorkerProcess::Status::Ok)
        return std::nullopt;
    return ExtractionMessages::headersReply(reply.value);
}

std::optional<int> IsolatedExtractor::pdfPageCount(const QString& path, const CancellationToken* token)
{
    const WorkerProcess::Reply reply =
        call(ExtractionMessages::pdfPagesRequest(path),
             WorkerProcess::TimeLimit{options_.previewTimeout, std::nullopt, std::nullopt}, token);
    if (reply.status != WorkerProcess::Status::Ok)
        return std::nullopt;
    return ExtractionMessages::pdfPagesReply(reply.value);
}

std::optional<QImage> IsolatedExtractor::pdfPage(const QString& path, int page, int maxEdge,
                                                 const CancellationToken* token)
{
    const WorkerProcess::Reply reply =
        call(ExtractionMessages::pdfPageRequest(path, page, maxEdge),
             WorkerProcess::TimeLimit{options_.previewTimeout, std::nullopt, std::nullopt}, token);
    if (reply.status != WorkerProcess::Status::Ok)
        return std::nullopt;
    return ExtractionMessages::pdfPageReply(reply.value);
}
