#include "ExtractionLoop.h"

#include "ContentTypes.h"
#include "IndexLog.h"
#include "IndexStore.h"
#include "IndexingStatus.h"
#include "TextChunker.h"
#include "platform/UtilityThreadPool.h"

#include <QThread>

#include <algorithm>
#include <atomic>

ExtractionLoop::ExtractionLoop(IndexStore& store, IndexingStatus& status, Extract extract,
                               UtilityThreadPool& pool, Headers headers, int laneCount,
                               std::chrono::milliseconds heldBackAfter)
    : store_(store), status_(status), extract_(std::move(extract)), pool_(pool), headers_(std::move(headers)),
      lanes_(std::max(1, laneCount)), holdBack_(heldBackAfter)
{}

int ExtractionLoop::lanes()
{
    static const int count = std::max(2, QThread::idealThreadCount());
    return count;
}

int ExtractionLoop::recognitionHelpers()
{
    return std::max(0, QThread::idealThreadCount() / lanes() - 1);
}

int ExtractionLoop::alongsideFor(int laneCount)
{
    return std::max(1, laneCount - 1);
}

int ExtractionLoop::threadsFor(int laneCount)
{
    return 1 + std::max(1, laneCount) + alongsideFor(std::max(1, laneCount));
}

void ExtractionLoop::request(const CancellationToken& token)
{
    {
        // A pass waiting for the last reads looks at the queue again.
        std::lock_guard guard(lanesMutex_);
        ++requests_;
    }
    readEnded_.notify_all();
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
        for (const FileRecord& file :
             store_.fileRows().pendingText(wanted + unwritable.size() + excluded.size()))
            if (!unwritable.contains(file.id) && !excluded.contains(file.id) && files.size() < wanted)
                files.append(file);
        if (!files.isEmpty() || unwritable.isEmpty() || !mayProbe || !excluded.isEmpty())
            return files;
        mayProbe = false;
        // The state a left-out file has already: a write that changes nothing
        // but fails as long as the disk is full.
        try {
            store_.fileRows().setTextState(*unwritable.cbegin(), TextState::Waiting);
        } catch (...) {
            qCWarning(indexLog) << "Writing still fails; the files that could not be marked stay left out:"
                                << currentFailure();
            return files;
        }
        writesWork();
    }
}

int64_t ExtractionLoop::waitingCount(const QSet<int64_t>& inFlight, qsizetype chosenNow, bool afresh,
                                     bool storing)
{
    // Often enough for the status to follow files added meanwhile.
    constexpr auto recount = std::chrono::milliseconds(500);
    const auto now = std::chrono::steady_clock::now();
    if (afresh || (!storing && now - countedAt_ >= recount)) {
        qsizetype unwritable = 0;
        {
            std::lock_guard guard(mutex_);
            unwritable = unwritable_.size();
        }
        uncounted_ = store_.fileRows().pendingTextCount() - unwritable - inFlight.size();
        countedAt_ = now;
    } else {
        uncounted_ -= chosenNow;
    }
    return std::max<int64_t>(0, uncounted_);
}

void ExtractionLoop::runPass(const CancellationToken& token)
{
    // The texts of the last group are stored while the next batches are read.
    TextStorer storer(
        [this](const QList<PassageStore::FileText>& texts, const std::function<bool()>& mergeMore) {
            storeTexts(texts, mergeMore);
            status_.postRevisionIncrease();
        },
        groupBatches);
    Front front;
    for (;;) {
        if (token.isCancelled()) {
            storer.storeRemaining();
            status_.postPhase(IndexingStatus::Ready{});
            return;
        }
        // A group is stored once the store before it is done; while that one
        // runs, more batches of documents are read into the group, up to its size.
        const bool pending = storer.hasGathered();
        bool mustStore = storer.groupDue();
        if (mustStore || (!pending && !storer.isStoring())) {
            if (storer.isStoring())
                readPicturesAlongside(front, storer, token);
            storer.finish(false);
        }
        {
            std::lock_guard guard(lanesMutex_);
            front.requestsSeen = requests_;
        }
        const std::optional<QList<FileRecord>> chosen = nextBatch(front, storer);
        if (!chosen) {
            storer.storeRemaining();
            return;
        }
        const QList<FileRecord>& files = *chosen;
        if (pending && !mustStore && files.isEmpty()) {
            storer.finish(false);
            mustStore = true;
        }
        if (mustStore)
            storer.storeGathered();
        if (files.isEmpty()) {
            // The files left are being read: their texts are stored as their
            // reads end, so one stuck on a file holds back none of the others.
            bool askedAgain = false;
            if (Read rest = finishReads(token, front, askedAgain); !rest.files.isEmpty()) {
                storer.gather(rest.files, std::move(rest.texts));
                continue;
            }
            if (askedAgain)
                continue;
            if (storer.hasHandedOver()) {
                // Only the files being stored were left: once they are, look
                // again. A last store merges all that is owed.
                storer.finish(true);
                continue;
            }
            status_.postPhase(IndexingStatus::Ready{});
            return;
        }
        status_.postPhase(IndexingStatus::Reading{front.notChosen + files.size()});
        Read read = readBatch(files, token);
        // Pictures read alongside documents do not shrink their groups.
        const bool documents = std::none_of(files.cbegin(), files.cend(), [](const FileRecord& file) {
            return file.kind == FileKind::Image;
        });
        storer.gather(read.files, std::move(read.texts), !documents);
    }
}

void ExtractionLoop::readPicturesAlongside(Front& front, const TextStorer& storer,
                                           const CancellationToken& token)
{
    if (token.isCancelled() || front.pictures.isEmpty())
        return;
    // Those already chosen, read or stored are not read again.
    const QSet<int64_t> taken = storer.filesHeld() + filesOnLanes();
    std::lock_guard guard(lanesMutex_);
    while (!front.pictures.isEmpty() && besideBusy_ < alongside()) {
        const FileRecord picture = front.pictures.takeFirst();
        if (!taken.contains(picture.id))
            startRead(picture, token, true);
    }
}

int ExtractionLoop::alongside() const
{
    return alongsideFor(lanes_);
}

std::optional<QList<FileRecord>> ExtractionLoop::nextBatch(Front& front, const TextStorer& storer)
{
    QSet<int64_t> excluded = storer.filesHeld() + filesOnLanes();
    try {
        QList<FileRecord> files;
        qsizetype chosenNow = 0;
        bool afresh = !front.counted;
        if (storer.isStoring() && !front.ahead.isEmpty()) {
            files = front.ahead.mid(0, batchSize);
            front.ahead.remove(0, files.size());
        } else {
            const qsizetype wanted = groupBatches * batchSize;
            const qsizetype before = front.ahead.size();
            QList<FileRecord> more = nextFiles(wanted, front.mayProbe, excluded);
            // Near the end a fresh count costs little, and the last batches show it exactly.
            afresh = afresh || more.size() < wanted;
            files = more.mid(0, batchSize);
            // A document saved meanwhile waits behind no more pictures than a
            // batch read and the group stored: pictures of earlier batches
            // still read, or read and not yet gathered, count against a batch
            // of pictures, and a batch that starts with documents holds no
            // picture to end before them.
            const auto picture = std::find_if(files.cbegin(), files.cend(), [](const FileRecord& file) {
                return file.kind == FileKind::Image;
            });
            if (picture != files.cbegin()) {
                files = files.mid(0, picture - files.cbegin());
            } else if (!files.isEmpty()) {
                std::lock_guard guard(lanesMutex_);
                files =
                    files.mid(0, std::max<qsizetype>(1, batchSize - reading_.size() - ended_.files.size()));
            }
            front.ahead.clear();
            for (qsizetype i = files.size(); i < more.size() && more[i].kind != FileKind::Image; ++i)
                front.ahead.append(more[i]);
            chosenNow = files.size() + front.ahead.size() - before;
            front.pictures.clear();
            // Documents still wait: the pictures to read alongside them.
            if (!files.isEmpty() && files.last().kind != FileKind::Image) {
                QSet<int64_t> left = excluded;
                {
                    std::lock_guard guard(mutex_);
                    left += unwritable_;
                }
                for (const FileRecord& file : store_.fileRows().pendingPictures(alongside() + left.size()))
                    if (!left.contains(file.id) && front.pictures.size() < alongside())
                        front.pictures.append(file);
            }
        }
        for (const QList<FileRecord>* list : {&files, &front.ahead})
            for (const FileRecord& file : *list)
                excluded.insert(file.id);
        front.notChosen = waitingCount(excluded, chosenNow, afresh, storer.isStoring()) + front.ahead.size();
        front.counted = true;
        return files;
    } catch (...) {
        qCWarning(indexLog) << "Text extraction paused: the waiting files could not be read:"
                            << currentFailure();
        return std::nullopt;
    }
}

ExtractionLoop::Read ExtractionLoop::readBatch(const QList<FileRecord>& files, const CancellationToken& token)
{
    // A file still read this long after the last other read ended no longer
    // holds the next batch back: the free lane goes on with it, and what
    // the file gives joins a later batch. Most files take far less, so a
    // batch is read whole as a rule.
    // A batch with pictures in it leaves no lane idle while its last reads
    // run: a picture is read on one thread, and takes from a tenth of a
    // second to many. Once each of its files is on a lane, a lane that
    // comes free goes on with the next batch; what the files still read
    // give joins a later one. Documents are read in a moment, and a batch
    // read whole keeps the groups they are stored in large.
    const bool keepLanesBusy = std::any_of(
        files.cbegin(), files.cend(), [](const FileRecord& file) { return file.kind == FileKind::Image; });
    const bool documents = !keepLanesBusy;
    std::unique_lock lock(lanesMutex_);
    QSet<int64_t> ours;
    qsizetype next = 0;
    uint64_t endedBefore = readsEnded_;
    auto lastEnded = std::chrono::steady_clock::now();
    for (;;) {
        if (token.isCancelled())
            break;
        for (; next < files.size() && lanesTaken(documents) < lanes_; ++next) {
            startRead(files[next], token);
            ours.insert(files[next].id);
        }
        if (readsEnded_ != endedBefore) {
            endedBefore = readsEnded_;
            lastEnded = std::chrono::steady_clock::now();
        }
        const bool allStarted = next == files.size();
        const bool oursRunning =
            std::any_of(ours.cbegin(), ours.cend(), [&](int64_t id) { return reading_.contains(id); });
        if (allStarted && !oursRunning)
            break;
        if (keepLanesBusy && allStarted && lanesTaken(documents) < lanes_ && !ended_.files.isEmpty())
            break;
        // Until a read ends, or the pass is cancelled: the cancel itself wakes this wait.
        const auto readEnded = [this, seen = readsEnded_] { return readsEnded_ != seen; };
        if (allStarted && lanesTaken(documents) < lanes_) {
            if (std::chrono::steady_clock::now() - lastEnded >= holdBack_)
                break;
            readEnded_.wait_until(lock, token.stopToken(), lastEnded + holdBack_, readEnded);
        } else {
            readEnded_.wait(lock, token.stopToken(), readEnded);
        }
    }
    return takeEnded(token);
}

ExtractionLoop::Read ExtractionLoop::finishReads(const CancellationToken& token, const Front& front,
                                                bool& askedAgain)
{
    std::unique_lock lock(lanesMutex_);
    readEnded_.wait(lock, token.stopToken(), [&] {
        return lanesBusy_ == 0 || !ended_.files.isEmpty() || requests_ != front.requestsSeen;
    });
    askedAgain = requests_ != front.requestsSeen;
    return takeEnded(token);
}

ExtractionLoop::Read ExtractionLoop::takeEnded(const CancellationToken& token)
{
    // A pass that was stopped stores nothing more: what its reads gave waits
    // for the next pass, which takes it rather than read those files again.
    if (token.isCancelled())
        return {};
    return std::exchange(ended_, {});
}

void ExtractionLoop::startRead(const FileRecord& file, const CancellationToken& token, bool besideDocuments)
{
    ++lanesBusy_;
    besideBusy_ += besideDocuments ? 1 : 0;
    reading_.insert(file.id);
    pool_.start([this, file, token, besideDocuments] {
        std::optional<PassageStore::FileText> text = readText(file, token);
        std::lock_guard guard(lanesMutex_);
        --lanesBusy_;
        besideBusy_ -= besideDocuments ? 1 : 0;
        ++readsEnded_;
        reading_.remove(file.id);
        ended_.files.append(file);
        if (text)
            ended_.texts.append(std::move(*text));
        readEnded_.notify_all();
    });
}

QSet<int64_t> ExtractionLoop::filesOnLanes() const
{
    std::lock_guard guard(lanesMutex_);
    QSet<int64_t> files = reading_;
    for (const FileRecord& file : ended_.files)
        files.insert(file.id);
    return files;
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

std::optional<PassageStore::FileText> ExtractionLoop::readText(const FileRecord& chosen,
                                                               const CancellationToken& token)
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
            extracted = extract_(file, token);
    } catch (const TaskCancelled&) {
        // Stopped, not failed: it waits for the next pass.
        return std::nullopt;
    } catch (...) {
        qCWarning(indexLog) << "Reading the text of" << file.path << "failed:" << currentFailure();
        markFailed(chosen);
        return std::nullopt;
    }
    PassageStore::FileText text{file.id, file, {}, std::nullopt};
    text.typeToldByContent = judged;
    // A picture's size and a PDF's pages come with the text.
    if (extracted)
        text.headers = extracted->headers;
    // The walk read no headers of a file of no type: now it has one, a
    // sound gets its length and a picture its size like any other.
    if (judged && headers_ && !(extracted && extracted->headers != HeaderFacts{})) {
        try {
            text.headers = headers_(file);
        } catch (...) {
            qCWarning(indexLog) << "Reading the headers of" << file.path << "failed:" << currentFailure();
        }
    }
    // The file may change before its text is stored: then it waits to be read again.
    text.onlyOverReadVersion = true;
    if (extracted && !extracted->text.isEmpty()) {
        text.passages = TextChunker::chunks(extracted->text);
        text.pages = extracted->pages;
    }
    if (!text.pages)
        text.pages = text.headers.pages;
    return text;
}

void ExtractionLoop::storeTexts(const QList<PassageStore::FileText>& texts,
                                const std::function<bool()>& mergeMore)
{
    if (texts.isEmpty())
        return;
    try {
        store_.passages().storeTexts(texts, mergeMore);
        writesWork();
        return;
    } catch (...) {
        // One of them could not be stored: each alone, so the others are kept.
        qCWarning(indexLog) << "Storing" << texts.size() << "texts together failed; each is stored alone:"
                            << currentFailure();
    }
    for (const PassageStore::FileText& text : texts) {
        try {
            store_.passages().storeTexts({text}, mergeMore);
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
        store_.fileRows().setTextStateOfVersion(file, TextState::Failed);
        writesWork();
    } catch (...) {
        qCWarning(indexLog) << "Marking" << file.path << "as failed failed as well:" << currentFailure();
        std::lock_guard guard(mutex_);
        unwritable_.insert(file.id);
    }
}
