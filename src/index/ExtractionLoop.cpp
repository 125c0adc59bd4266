#include "ExtractionLoop.h"

#include "IndexLog.h"
#include "IndexStore.h"
#include "IndexingStatus.h"
#include "TextChunker.h"
#include "platform/UtilityThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>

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

std::pair<QList<FileRecord>, int64_t> ExtractionLoop::nextBatch(bool& mayProbe)
{
    for (;;) {
        QSet<int64_t> unwritable;
        {
            std::lock_guard guard(mutex_);
            unwritable = unwritable_;
        }
        // Files whose state could not be written at all are left out, or every
        // pass would take them again.
        QList<FileRecord> files;
        for (const FileRecord& file : store_.pendingText(batchSize + unwritable.size()))
            if (!unwritable.contains(file.id) && files.size() < batchSize)
                files.append(file);
        const int64_t remaining = std::max<int64_t>(0, store_.pendingTextCount() - unwritable.size());
        if (!files.isEmpty() || unwritable.isEmpty() || !mayProbe)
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
    for (;;) {
        if (token.isCancelled()) {
            status_.postPhase(IndexingStatus::Ready{});
            return;
        }
        QList<FileRecord> files;
        int64_t remaining = 0;
        try {
            std::tie(files, remaining) = nextBatch(mayProbe);
        } catch (...) {
            qCWarning(indexLog) << "Text extraction paused: the waiting files could not be read:"
                                << currentFailure();
            return;
        }
        if (remaining > 0)
            status_.postPhase(IndexingStatus::Reading{remaining});
        else
            status_.postPhase(IndexingStatus::Ready{});
        if (files.isEmpty()) {
            status_.postPhase(IndexingStatus::Ready{});
            return;
        }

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
        storeTexts(read);
        status_.postRevisionIncrease();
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
