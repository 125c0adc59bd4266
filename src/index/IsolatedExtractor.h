#pragma once

#include "ContentExtractor.h"
#include "FileKind.h"
#include "FileRecord.h"
#include "HeaderFacts.h"

#include "platform/Cancellation.h"
#include "platform/UserError.h"
#include "platform/WorkerProcess.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// How reading one file's text ended.
struct ExtractionOutcome {
    enum class Status {
        Text,   // text (possibly empty) and maybe a page count
        NoText, // the file holds no text that can be read
        Failed, // the reader crashed, ran out of time or memory: a hostile or damaged file
    };
    Status status = Status::NoText;
    QString text;
    std::optional<int64_t> pages;
    // A picture's pixel size and a PDF's page count, read with the text (also
    // when the file holds none).
    HeaderFacts headers;

    bool operator==(const ExtractionOutcome&) const = default;
};

// A reader failed on a file: it crashed, ran out of time or memory, or could
// not be started.
class ExtractionFailed : public UserError {
public:
    using UserError::UserError;
};

// Reads file contents in "ondrel-extract" helper processes, so that a parser
// that crashes, loops or eats memory on a hostile file costs that file only:
// every request has a time limit, the helper a memory limit, and a helper that
// failed is replaced for the next request. Helpers are kept between requests
// (a recognition engine is slow to load) and each serves one caller at a time.
// Safe to call from any thread; calls on different threads run in parallel.
class IsolatedExtractor {
public:
    struct Options {
        QString helperPath = defaultHelperPath();
        // One file's text, recognition of three scanned pages included: the
        // processor time the helper (its busiest thread, and the programs
        // it runs) may spend on it. A
        // machine busy with other work keeps the helper waiting for its turn
        // at the processor; that wait is not counted, or a loaded machine
        // would give up on files it reads whole when idle.
        std::chrono::milliseconds extractionTimeout{90000};
        // One file's text: how long the helper, and the programs it runs,
        // may go without doing any work at all, stuck (on a file whose mount
        // stopped answering). A helper merely kept waiting for its turn on a
        // loaded machine still gets some work done.
        std::chrono::milliseconds extractionStall{90000};
        // One file's text on the wall clock, a last resort: long enough that
        // a helper kept waiting on a heavily loaded machine reaches the
        // limits above first. Where the helper's work cannot be read (the
        // process tree hidden), `extractionTimeout` counts on the wall clock.
        std::chrono::milliseconds extractionBackstop{900000};
        // One file's text: the processor time each reader in the helper
        // (a converter, a recognition pass) may spend on it. A file a
        // reader gave up on at this limit failed, and is tried again later.
        std::chrono::milliseconds readerWork = ContentExtractor::kRecognitionDeadline;
        // One file's headers, or one request of several files' headers.
        std::chrono::milliseconds headersTimeout{15000};
        // A PDF's page count or one page drawn, for a preview.
        std::chrono::milliseconds previewTimeout{15000};
        // Helpers kept waiting for work: enough for a scan's lanes of
        // headers and the two extractions that may run beside them.
        int idleHelpers = 6;
        // The most helpers running requests at once; a request beyond them
        // waits for one to be free. 0: as many as there are callers.
        int mostHelpers = 0;
        // A request that finds every helper busy waits this long for one to
        // come free before it starts one more: a helper's start costs more
        // than a short request takes. 0: it starts one at once.
        std::chrono::milliseconds spareAfter{0};
        // Threads in each helper that help the one recognising a picture
        // (TextRecognizer::setHelpingThreads); negative: the helper's default.
        // Helpers kept as busy as there are cores want none.
        int recognitionHelpers = -1;
    };

    IsolatedExtractor();
    explicit IsolatedExtractor(Options options);
    ~IsolatedExtractor();
    IsolatedExtractor(const IsolatedExtractor&) = delete;
    IsolatedExtractor& operator=(const IsolatedExtractor&) = delete;

    // The helper beside the running program, else the one the build made;
    // $ONDREL_EXTRACT_HELPER overrides both.
    static QString defaultHelperPath();

    // The process's helpers for thumbnails and Quick Look, apart from the
    // indexer's so that a folder being shown never waits for indexing. Two
    // helpers draw them all: a page is drawn in a moment, while each helper
    // started costs far more, its readers loaded anew; and a file that holds
    // one up (a hostile PDF, a share that stopped answering) leaves the other.
    static IsolatedExtractor& previews();

    // ContentExtractor::extract of the record, in a helper. Throws
    // TaskCancelled when `token` is cancelled meanwhile.
    ExtractionOutcome extract(const FileRecord& record, const CancellationToken* token = nullptr);

    // The headers of one file, in a helper; none when the helper failed on it.
    std::optional<HeaderFacts> readHeaders(const QString& path, FileKind kind, bool isPDF,
                                           const CancellationToken* token = nullptr);
    // The headers of several files in one request to one helper, in their
    // order; none when the helper failed on any (crashed, ran out of time).
    std::optional<QList<HeaderFacts>> readHeaders(const QList<HeaderRequest>& files,
                                                  const CancellationToken* token = nullptr);

    // How many requests went to helpers so far (for tests and benchmarks).
    int64_t requestCount() const { return requests_.load(); }

    // Ends the helpers kept waiting for work, each holding its readers in
    // memory: a caller with nothing to ask for a while lets them go. Helpers
    // serving a request go on; the next request starts one again. Returns
    // how many ended.
    int endWaitingHelpers();

    // The page count of a PDF, in a helper; none for a locked or unreadable
    // one, or when the helper failed on it.
    std::optional<int> pdfPageCount(const QString& path, const CancellationToken* token = nullptr);
    // One page of a PDF drawn on white with its longest side at most
    // `maxEdge` pixels, in a helper; none when it cannot be drawn or the
    // helper failed on it.
    std::optional<QImage> pdfPage(const QString& path, int page, int maxEdge,
                                  const CancellationToken* token = nullptr);

private:
    // Throws TaskCancelled when `token` is cancelled while it waits for a helper to be free.
    std::unique_ptr<WorkerProcess> take(const CancellationToken* token);
    void giveBack(std::unique_ptr<WorkerProcess> helper);
    WorkerProcess::Reply call(const QCborMap& request, const WorkerProcess::TimeLimit& limit,
                              const CancellationToken* token);

    Options options_;
    std::mutex mutex_;
    std::condition_variable_any given_;
    std::vector<std::unique_ptr<WorkerProcess>> idle_;
    // Helpers taken and not yet given back.
    int busy_ = 0;
    std::atomic<int64_t> requests_ = 0;
};
