#include "ExtractionLoop.h"

#include "IndexLog.h"
#include "IndexStore.h"
#include "IndexingStatus.h"
#include "TextChunker.h"
#include "platform/UtilityThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

ExtractionLoop::ExtractionLoop(IndexStore& store, IndexingStatus& status, Extract extract,
                               UtilityThreadPool& pool)
    : store_(store), status_(status), extract_(std::move(extract)), pool_(pool)
{}

void ExtractionLoop::request(const CancellationToken& token)
{
    {
        std::lock_guard guard(mutex_);
        wanted_ = true;
        token_ = token;
        if (alive_)
            return;
        alive_ = true;
    }
    pool_.start([this] { loop(); });
}

void ExtractionLoop::dropRequest()
{
    std::lock_guard guard(mutex_);
    wanted_ = false;
}

void ExtractionLoop::forgetUnwritable()
{
    std::lock_guard guard(mutex_);
    unwritable_.clear();
}

void ExtractionLoop::writesWork()
{
    std::lock_guard guard(mutex_);
    unwritable_.clear();
}

void ExtractionLoop::loop()
{
    for (;;) {
        CancellationToken token;
        {
            std::lock_guard guard(mutex_);
            if (!wanted_) {
                alive_ = false;
                return;
            }
            wanted_ = false;
            token = token_;
        }
        runPass(token);
    }
}

std::pair<QList<FileRecord>, int64_t> ExtractionLoop::nextBatch(bool& mayProbe, const QSet<int64_t>& storing)
{
    for (;;) {
        QSet<int64_t> unwritable;
        {
            std::lock_guard guard(mutex_);
            unwritable = unwritable_;
        }
        // Files whose state could not be written at all are left out, or every
        // pass would take them again; so are those whose texts are being stored.
        QList<FileRecord> files;
        for (const FileRecord& file : store_.pendingText(batchSize + unwritable.size() + storing.size()))
            if (!unwritable.contains(file.id) && !storing.contains(file.id) && files.size() < batchSize)
                files.append(file);
        const int64_t remaining =
            std::max<int64_t>(0, store_.pendingTextCount() - unwritable.size() - storing.size());
        if (!files.isEmpty() || unwritable.isEmpty() || !mayProbe || !storing.isEmpty())
            return {files, remaining};
        mayProbe = false;
        // The state a left-out file has already: a write that changes nothing
        // but fails as long as the disk is full.
        try {
            store_.setTextState(*unwritable.cbegin(), TextState::Waiting);
        } catch (...) {
            return {files, remaining};
        }
        writesWork();
    }
}

void ExtractionLoop::runPass(const CancellationToken& token)
{
    bool mayProbe = true;
    // The texts of the batch read last are stored on a thread of their own
    // while the next batch is read: storing takes about as long as reading.
    // The next batch is chosen before that store starts, so the choice never
    // waits for the store's hold on the library.
    std::thread storing;
    // However the pass ends, its last store has ended before it does.
    struct Joined {
        std::thread& thread;
        ~Joined()
        {
            if (thread.joinable())
                thread.join();
        }
    } joined{storing};
    const auto finishStoring = [&] {
        if (storing.joinable())
            storing.join();
    };
    QList<FileRecord> files;
    int64_t remaining = 0;
    QSet<int64_t> beingStored;
    bool chosen = false;
    for (;;) {
        if (token.isCancelled()) {
            finishStoring();
            status_.postPhase(IndexingStatus::Ready{});
            return;
        }
        if (!chosen) {
            try {
                std::tie(files, remaining) = nextBatch(mayProbe, beingStored);
            } catch (...) {
                finishStoring();
                qCWarning(indexLog) << "Text extraction paused: the waiting files could not be read:"
                                    << currentFailure();
                return;
            }
            if (files.isEmpty() && storing.joinable()) {
                // Only the files being stored were left: once they are, look again.
                finishStoring();
                beingStored.clear();
                continue;
            }
            if (remaining > 0)
                status_.postPhase(IndexingStatus::Reading{remaining});
            else
                status_.postPhase(IndexingStatus::Ready{});
            if (files.isEmpty()) {
                status_.postPhase(IndexingStatus::Ready{});
                return;
            }
        }
        chosen = false;

        // This thread and one helper take the files in order.
        std::atomic<qsizetype> next = 0;
        QList<std::optional<IndexStore::FileText>> texts(files.size());
        auto work = [&] {
            for (;;) {
                if (token.isCancelled())
                    return;
                const qsizetype index = next++;
                if (index >= files.size())
                    return;
                texts[index] = readText(files[index]);
            }
        };
        std::mutex helperMutex;
        std::condition_variable helperDone;
        bool helperFinished = files.size() < atOnce;
        if (!helperFinished) {
            pool_.start([&] {
                work();
                std::lock_guard guard(helperMutex);
                helperFinished = true;
                helperDone.notify_all();
            });
        }
        work();
        {
            std::unique_lock guard(helperMutex);
            helperDone.wait(guard, [&] { return helperFinished; });
        }
        QList<IndexStore::FileText> read;
        for (std::optional<IndexStore::FileText>& text : texts)
            if (text)
                read.append(std::move(*text));
        finishStoring();
        beingStored.clear();
        for (const FileRecord& file : files)
            beingStored.insert(file.id);
        // The batch after this one, unless this pass ends here.
        if (!token.isCancelled()) {
            try {
                std::tie(files, remaining) = nextBatch(mayProbe, beingStored);
                chosen = !files.isEmpty();
            } catch (...) {
                // Chosen again, and the failure reported, once this batch is stored.
            }
        }
        storing = std::thread([this, read = std::move(read)] {
            storeTexts(read);
            status_.postRevisionIncrease();
        });
        if (chosen) {
            if (remaining > 0)
                status_.postPhase(IndexingStatus::Reading{remaining});
            else
                status_.postPhase(IndexingStatus::Ready{});
        } else {
            finishStoring();
            beingStored.clear();
        }
    }
}

std::optional<IndexStore::FileText> ExtractionLoop::readText(const FileRecord& file)
{
    std::optional<IndexerSources::Text> extracted;
    try {
        extracted = extract_(file);
    } catch (...) {
        qCWarning(indexLog) << "Reading the text of" << file.path << "failed:" << currentFailure();
        markFailed(file);
        return std::nullopt;
    }
    IndexStore::FileText text{file.id, file, {}, std::nullopt};
    if (extracted && !extracted->text.isEmpty()) {
        text.passages = TextChunker::chunks(extracted->text);
        text.pages = extracted->pages;
    }
    return text;
}

void ExtractionLoop::storeTexts(const QList<IndexStore::FileText>& texts)
{
    if (texts.isEmpty())
        return;
    try {
        store_.storeTexts(texts);
        writesWork();
        return;
    } catch (...) {
        // One of them could not be stored: each alone, so the others are kept.
    }
    for (const IndexStore::FileText& text : texts) {
        try {
            store_.storeTexts({text});
            writesWork();
        } catch (...) {
            qCWarning(indexLog) << "Storing the text of" << text.record.path << "failed:" << currentFailure();
            markFailed(text.record);
        }
    }
}

void ExtractionLoop::markFailed(const FileRecord& file)
{
    try {
        store_.setTextState(file.id, TextState::Failed);
        writesWork();
    } catch (...) {
        qCWarning(indexLog) << "Marking" << file.path << "as failed failed as well:" << currentFailure();
        std::lock_guard guard(mutex_);
        unwritable_.insert(file.id);
    }
}
