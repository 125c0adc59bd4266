#include "ExtractionLoop.h"

#include "ContentTypes.h"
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

QList<FileRecord> ExtractionLoop::nextFiles(qsizetype wanted, bool& mayProbe, const QSet<int64_t>& excluded)
{
    for (;;) {
        QSet<int64_t> unwritable;
        {
            std::lock_guard guard(mutex_);
            unwritable = unwritable_;
        }
        // Files whose state could not be written at all are left out, or every
        // pass would take them again; so are those already chosen.
        QList<FileRecord> files;
        for (const FileRecord& file : store_.pendingText(wanted + unwritable.size() + excluded.size()))
            if (!unwritable.contains(file.id) && !excluded.contains(file.id) && files.size() < wanted)
                files.append(file);
        if (!files.isEmpty() || unwritable.isEmpty() || !mayProbe || !excluded.isEmpty())
            return files;
        mayProbe = false;
        // The state a left-out file has already: a write that changes nothing
        // but fails as long as the disk is full.
        try {
            store_.setTextState(*unwritable.cbegin(), TextState::Waiting);
        } catch (...) {
            return files;
        }
        writesWork();
    }
}

int64_t ExtractionLoop::waitingCount(const QSet<int64_t>& inFlight, qsizetype chosenNow, bool afresh)
{
    // Often enough for the status to follow files added meanwhile.
    constexpr auto recount = std::chrono::milliseconds(500);
    const auto now = std::chrono::steady_clock::now();
    if (afresh || now - countedAt_ >= recount) {
        qsizetype unwritable = 0;
        {
            std::lock_guard guard(mutex_);
            unwritable = unwritable_.size();
        }
        uncounted_ = store_.pendingTextCount() - unwritable - inFlight.size();
        countedAt_ = now;
    } else {
        uncounted_ -= chosenNow;
    }
    return std::max<int64_t>(0, uncounted_);
}

void ExtractionLoop::runPass(const CancellationToken& token)
{
    bool mayProbe = true;
    // The texts of the last group are stored on a thread of their own while
    // the next batches are read. The merging those writes owe fills the time
    // the loop does not wait for the store: once it does, merging stops, and
    // what is left is owed to a later store with time to spare (pictures take
    // long to read) or to the pass's last.
    std::thread storing;
    std::atomic<bool> stored = false;
    std::atomic<bool> awaited = false;
    // However the pass ends, its last store has ended before it does.
    struct Joined {
        std::thread& thread;
        std::atomic<bool>& awaited;
        ~Joined()
        {
            awaited = true;
            if (thread.joinable())
                thread.join();
        }
    } joined{storing, awaited};
    QSet<int64_t> beingStored;
    // `merged`: whether the store may merge all it owes before it ends.
    const auto finishStoring = [&](bool merged) {
        if (!merged)
            awaited = true;
        if (storing.joinable())
            storing.join();
        beingStored.clear();
    };
    const auto storeRunning = [&] { return storing.joinable() && !stored; };

    // Read and not stored yet.
    QList<IndexStore::FileText> group;
    QSet<int64_t> groupIDs;
    int groupSize = 0;
    // Pictures take long to read: a group that holds any is stored as soon as
    // the one before it is, so that a document saved meanwhile never waits
    // behind more than the batch being stored and the one being read.
    bool groupHasPictures = false;
    // How many files wait besides the batch chosen and those read and not stored.
    int64_t notChosen = 0;
    bool firstCount = true;

    const auto startStoring = [&] {
        beingStored = groupIDs;
        stored = false;
        awaited = false;
        storing = std::thread([this, &stored, &awaited, texts = std::move(group)] {
            storeTexts(texts, [&awaited] { return !awaited; });
            status_.postRevisionIncrease();
            stored = true;
        });
        group.clear();
        groupIDs.clear();
        groupSize = 0;
        groupHasPictures = false;
    };
    // Documents (and files of no known type) chosen ahead, read while a store
    // holds the library (they are quick to read, and the store would hold up
    // a look at the queue).
    // Pictures never wait here.
    QList<FileRecord> ahead;
    // The next batch. Unless a store runs and documents were chosen ahead, it
    // is the front of the queue as it stands now: a file that came to wait
    // meanwhile takes its place by the queue's order, not behind files chosen
    // before it came. None when the waiting files could not be read: the
    // pass ends.
    const auto choose = [&]() -> std::optional<QList<FileRecord>> {
        QSet<int64_t> excluded = beingStored + groupIDs;
        try {
            QList<FileRecord> files;
            qsizetype chosenNow = 0;
            bool afresh = firstCount;
            if (storeRunning() && !ahead.isEmpty()) {
                files = ahead.mid(0, batchSize);
                ahead.remove(0, files.size());
            } else {
                const qsizetype wanted = groupBatches * batchSize;
                const qsizetype before = ahead.size();
                QList<FileRecord> more = nextFiles(wanted, mayProbe, excluded);
                // Near the end a fresh count costs little, and the last batches show it exactly.
                afresh = afresh || more.size() < wanted;
                files = more.mid(0, batchSize);
                ahead.clear();
                for (qsizetype i = files.size(); i < more.size() && more[i].kind != FileKind::Image; ++i)
                    ahead.append(more[i]);
                chosenNow = files.size() + ahead.size() - before;
            }
            for (const QList<FileRecord>* list : {&files, &ahead})
                for (const FileRecord& file : *list)
                    excluded.insert(file.id);
            notChosen = waitingCount(excluded, chosenNow, afresh) + ahead.size();
            firstCount = false;
            return files;
        } catch (...) {
            qCWarning(indexLog) << "Text extraction paused: the waiting files could not be read:"
                                << currentFailure();
            return std::nullopt;
        }
    };
    // The pass ends early: what was read is stored, and nothing more merged.
    const auto storeLastAndEnd = [&] {
        finishStoring(false);
        if (!groupIDs.isEmpty()) {
            startStoring();
            finishStoring(false);
        }
    };

    for (;;) {
        if (token.isCancelled()) {
            storeLastAndEnd();
            status_.postPhase(IndexingStatus::Ready{});
            return;
        }
        // A group is stored once the store before it is done; while that one
        // runs, more batches of documents are read into the group, up to its size.
        const bool pending = groupSize > 0;
        bool mustStore = pending && (!storeRunning() || groupSize >= groupBatches || groupHasPictures);
        if (mustStore || (!pending && !storeRunning()))
            finishStoring(false);
        const std::optional<QList<FileRecord>> chosen = choose();
        if (!chosen) {
            storeLastAndEnd();
            return;
        }
        const QList<FileRecord>& files = *chosen;
        if (pending && !mustStore && files.isEmpty()) {
            finishStoring(false);
            mustStore = true;
        }
        if (mustStore)
            startStoring();
        if (files.isEmpty()) {
            if (storing.joinable()) {
                // Only the files being stored were left: once they are, look
                // again. A last store merges all that is owed.
                finishStoring(true);
                continue;
            }
            status_.postPhase(IndexingStatus::Ready{});
            return;
        }
        const int64_t remaining = notChosen + files.size();
        status_.postPhase(IndexingStatus::Reading{remaining});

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
        for (std::optional<IndexStore::FileText>& text : texts)
            if (text)
                group.append(std::move(*text));
        for (const FileRecord& file : files) {
            groupIDs.insert(file.id);
            groupHasPictures = groupHasPictures || file.kind == FileKind::Image;
        }
        ++groupSize;
    }
}

std::optional<FileRecord> ExtractionLoop::toldByContent(const FileRecord& file)
{
    const std::optional<QByteArray> head = ContentTypes::headOf(file.path);
    if (!head)
        return std::nullopt;
    FileRecord told = file;
    const std::optional<QString> type = ContentTypes::forData(*head, ContentTypes::rivalsForFileName(file.name));
    told.kind = FileKinds::fromContentType(type);
    // Found of no known type, it keeps one all the same: the look is not taken again.
    told.uti = type.value_or(QString(ContentTypes::unknownContent));
    return told;
}

std::optional<IndexStore::FileText> ExtractionLoop::readText(const FileRecord& chosen)
{
    FileRecord file = chosen;
    const bool judged = ContentTypes::awaitsContent(chosen);
    if (judged) {
        std::optional<FileRecord> told;
        try {
            told = toldByContent(chosen);
            if (!told)
                qCWarning(indexLog) << "The first bytes of" << chosen.path << "could not be read";
        } catch (...) {
            qCWarning(indexLog) << "Reading the first bytes of" << chosen.path << "failed:" << currentFailure();
        }
        if (!told) {
            markFailed(chosen);
            return std::nullopt;
        }
        file = std::move(*told);
    }
    std::optional<IndexerSources::Text> extracted;
    try {
        if (file.kind == FileKind::Document || file.kind == FileKind::Image)
            extracted = extract_(file);
    } catch (...) {
        qCWarning(indexLog) << "Reading the text of" << file.path << "failed:" << currentFailure();
        markFailed(chosen);
        return std::nullopt;
    }
    IndexStore::FileText text{file.id, file, {}, std::nullopt};
    text.typeToldByContent = judged;
    // The file may change before its text is stored: then it waits to be read again.
    text.onlyOverReadVersion = true;
    if (extracted && !extracted->text.isEmpty()) {
        text.passages = TextChunker::chunks(extracted->text);
        text.pages = extracted->pages;
    }
    return text;
}

void ExtractionLoop::storeTexts(const QList<IndexStore::FileText>& texts, const std::function<bool()>& mergeMore)
{
    if (texts.isEmpty())
        return;
    try {
        store_.storeTexts(texts, mergeMore);
        writesWork();
        return;
    } catch (...) {
        // One of them could not be stored: each alone, so the others are kept.
    }
    for (const IndexStore::FileText& text : texts) {
        try {
            store_.storeTexts({text}, mergeMore);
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
        // A version of the file written since its reader failed is read anew.
        store_.setTextStateOfVersion(file, TextState::Failed);
        writesWork();
    } catch (...) {
        qCWarning(indexLog) << "Marking" << file.path << "as failed failed as well:" << currentFailure();
        std::lock_guard guard(mutex_);
        unwritable_.insert(file.id);
    }
}
