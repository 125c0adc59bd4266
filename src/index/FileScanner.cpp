#include "FileScanner.h"

#include "ContentTypes.h"
#include "DownloadSource.h"
#include "IndexLog.h"
#include "IsolatedExtractor.h"
#include "NameTypes.h"

#include "platform/BoundedCache.h"
#include "platform/DesktopEntry.h"
#include "platform/DirectoryWalker.h"
#include "platform/ExtendedAttributes.h"
#include "platform/NativePath.h"
#include "platform/UniqueFd.h"
#include "platform/UserError.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>

namespace {
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot + 1 >= name.size())
        return {};
    return name.mid(dot + 1).toLower();
}

// What the metadata index would hold by kind: picture size, movie size and
// length, sound length, a PDF's pages.
std::optional<HeaderRequest> headerRequest(const QString& path, FileKind kind, bool isPDF)
{
    if (kind != FileKind::Image && kind != FileKind::Video && kind != FileKind::Audio && !isPDF)
        return std::nullopt;
    return HeaderRequest{path, kind, isPDF};
}

// The headers a record is built with: those of movies and sound. A picture's
// size and a PDF's pages are read with their text by the extraction pass,
// which opens those files anyway; a walk that read them itself would spend
// most of its time waiting on helpers.
std::optional<HeaderRequest> recordHeaderRequest(const QString& path, FileKind kind)
{
    if (kind != FileKind::Video && kind != FileKind::Audio)
        return std::nullopt;
    return headerRequest(path, kind, false);
}

void applyHeaders(FileRecord& record, const HeaderFacts& headers)
{
    record.width = headers.width;
    record.height = headers.height;
    record.duration = headers.duration;
    record.pages = headers.pages;
    record.kind = kindTold(record.kind, headers);
}

bool sameSeconds(const std::optional<double>& recorded, const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return !recorded;
    return recorded && std::fabs(*recorded - double(date->toMSecsSinceEpoch()) / 1000.0) < 0.001;
}

// Whether the file is still the one whose headers were recorded.
bool isSameVersion(const RecordedHeaders& recorded, const FileRecord& record)
{
    return recorded.size == record.size && recorded.changed &&
           sameSeconds(recorded.modified, record.modified) && sameSeconds(recorded.changed, record.added);
}

// Builds a walk's records and reads their headers on several threads at
// once, while the walk goes on through the folders. Each batch of items the
// walk met is one job: its records are built, the headers already recorded
// are taken, and the rest are read in a few requests to one helper. A request
// that fails (a file that crashed its helper or ran it out of time) is made
// again one file at a time, so the others keep their headers. Lanes start
// with the first job and end with the object.
class RecordLanes {
public:
    struct Item {
        QString path;
        QString name;
        // Its type alone, as the folder's listing told it, until read.
        FileStatus status;
        bool statusRead = true;
    };
    struct Job {
        QList<Item> items;
        QList<FileRecord> records;
        // Items whose status could not be read, for another reason than
        // having vanished.
        QStringList unreadPaths;
        std::exception_ptr failure;
        // Stopped before its headers were all read.
        bool cutShort = false;
        bool done = false;
    };
    using Build = std::function<void(Job&, const CancellationToken& stop)>;

    RecordLanes(int lanes, Build build) : lanes_(std::max(1, lanes)), build_(std::move(build)) {}
    ~RecordLanes()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        stop_.cancel();
        work_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    RecordLanes(const RecordLanes&) = delete;
    RecordLanes& operator=(const RecordLanes&) = delete;

    std::shared_ptr<Job> submit(QList<Item> items)
    {
        auto job = std::make_shared<Job>();
        job->items = std::move(items);
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(job);
            if (int(threads_.size()) < lanes_ && idle_ == 0)
                threads_.emplace_back([this] { run(); });
        }
        work_.notify_one();
        return job;
    }
    bool isDone(const Job& job)
    {
        std::lock_guard lock(mutex_);
        return job.done;
    }
    // Waits for the job: false when `token` is cancelled first.
    bool wait(const Job& job, const CancellationToken& token)
    {
        // The cancel wakes the wait itself.
        std::unique_lock lock(mutex_);
        return done_.wait(lock, token.stopToken(), [&] { return job.done; });
    }
    // Header reads in flight end at once.
    void cancel() { stop_.cancel(); }

private:
    void run()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                --idle_;
                if (stopping_)
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                build_(*job, stop_);
            } catch (...) {
                job->failure = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            job->done = true;
            done_.notify_all();
        }
    }

    const int lanes_;
    const Build build_;
    CancellationToken stop_;
    std::mutex mutex_; // guards the fields below and each job's `done`
    std::condition_variable work_;
    std::condition_variable_any done_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stopping_ = false;
};

// The folder of the items a job meets one after another, open once for all
// of them: what is read of each item is then looked up from there, not along
// its whole path again.
class OpenFolder {
public:
    // A descriptor of the folder of the item at `path` named `name`, or -1.
    int of(const QString& path, const QString& name)
    {
        const QStringView folder = QStringView(path).chopped(name.size());
        if (folder != path_) {
            path_ = folder.toString();
            fd_.reset(::open(NativePath::toNative(path_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        return fd_.get();
    }

private:
    QString path_;
    UniqueFd fd_;
};

} // namespace

FileScanner::FileScanner(IsolatedExtractor& extractor, RecentlyUsedCache& recentlyUsed)
    : extractor_(extractor), recentlyUsed_(recentlyUsed)
{}

const QSet<QString>& FileScanner::skippedFolderNames()
{
    static const QSet<QString> names{
        QStringLiteral("node_modules"), QStringLiteral("DerivedData"), QStringLiteral("Pods"),
        QStringLiteral(".build"),       QStringLiteral("build"),       QStringLiteral("__pycache__"),
        QStringLiteral("venv"),         QStringLiteral(".venv"),       QStringLiteral("Library"),
        QStringLiteral("Caches"),       QStringLiteral("vendor"),      QStringLiteral("target"),
        QStringLiteral("dist"),
    };
    return names;
}

const QStringList& FileScanner::packageExtensions()
{
    static const QStringList extensions{
        QStringLiteral("app"),          QStringLiteral("pages"),     QStringLiteral("key"),
        QStringLiteral("numbers"),      QStringLiteral("rtfd"),      QStringLiteral("photoslibrary"),
        QStringLiteral("musiclibrary"), QStringLiteral("xcodeproj"), QStringLiteral("bundle"),
    };
    return extensions;
}

bool FileScanner::isPackageName(const QString& name)
{
    const QString ext = extensionOf(name);
    return !ext.isEmpty() && packageExtensions().contains(ext);
}

ScanResult FileScanner::walk(const QString& root, int batchSize, const BatchHandler& onBatch,
                             const CancellationToken& token, const HeaderLookup& recorded,
                             std::optional<double> originsKnownBefore) const
{
    const std::shared_ptr<const RecentlyUsedList> recent = recentlyUsed_.current();
    const qsizetype size = std::max(1, batchSize);
    ScanResult result;

    const bool fromFolders = ExtendedAttributes::readsFromFolders();
    // Only the root's own file system is known to stamp as the caller's
    // time was taken: a disk or share mounted below it is read in full.
    std::optional<uint64_t> knownDevice;
    if (originsKnownBefore)
        if (const std::optional<FileStatus> top = FileStatus::of(root))
            knownDevice = top->device;
    const auto build = [&](RecordLanes::Job& job, const CancellationToken& stop) {
        QList<qsizetype> read;
        QList<HeaderRequest> requests;
        job.records.reserve(job.items.size());
        OpenFolder folder;
        for (const RecordLanes::Item& item : job.items) {
            std::optional<HeaderRequest> headers;
            const int folderFd = fromFolders || !item.statusRead ? folder.of(item.path, item.name) : -1;
            const QByteArray nativeName = folderFd >= 0 ? NativePath::toNative(item.name) : QByteArray();
            FileStatus status = item.status;
            if (!item.statusRead) {
                int error = 0;
                const std::optional<FileStatus> current =
                    folderFd >= 0 ? FileStatus::at(folderFd, nativeName.constData(), &error)
                                  : FileStatus::of(item.path, &error);
                if (!current) {
                    // An item that vanished since the listing is simply gone.
                    if (error != ENOENT)
                        job.unreadPaths.append(item.path);
                    continue;
                }
                // Replaced since the listing by something the walk leaves out.
                if (current->type != FileType::Regular &&
                    (current->type != FileType::Directory || !isPackageName(item.name)))
                    continue;
                status = *current;
            }
            const double changedAt =
                double(status.changed.seconds) + double(status.changed.nanoseconds) / 1e9;
            const bool originsKnown =
                knownDevice && status.device == *knownDevice && changedAt < *originsKnownBefore;
            if (std::optional<FileRecord> record =
                    recordWithoutHeaders(item.path, item.name, status, *recent, headers,
                                         fromFolders ? folderFd : -1, nativeName, originsKnown)) {
                if (headers) {
                    read.append(job.records.size());
                    requests.append(*headers);
                }
                job.records.append(std::move(*record));
            }
        }
        if (recorded && !read.isEmpty()) {
            QStringList paths;
            paths.reserve(read.size());
            for (const qsizetype at : read)
                paths.append(job.records[at].path);
            const QHash<QString, RecordedHeaders> known = recorded(paths);
            QList<qsizetype> unknown;
            QList<HeaderRequest> asked;
            for (qsizetype i = 0; i < read.size(); ++i) {
                FileRecord& record = job.records[read[i]];
                const auto found = known.constFind(record.path);
                if (found != known.constEnd() && isSameVersion(*found, record)) {
                    applyHeaders(record, found->headers);
                } else {
                    unknown.append(read[i]);
                    asked.append(requests[i]);
                }
            }
            read = std::move(unknown);
            requests = std::move(asked);
        }
        for (qsizetype first = 0; first < requests.size(); first += kHeadersPerRead) {
            const QList<HeaderRequest> part = requests.mid(first, kHeadersPerRead);
            const std::optional<QList<HeaderFacts>> facts = readHeaders(part, stop);
            if (!facts) {
                job.cutShort = true;
                return;
            }
            for (qsizetype i = 0; i < part.size(); ++i)
                applyHeaders(job.records[read[first + i]], (*facts)[i]);
        }
    };

    // Records go out in batches of `size`, in the order the walk met them.
    QList<FileRecord> out;
    out.reserve(size);
    const auto pass = [&](QList<FileRecord>& records) {
        for (FileRecord& record : records) {
            out.append(std::move(record));
            if (out.size() >= size) {
                result.count += out.size();
                onBatch(out);
                out.clear();
            }
        }
    };
    std::optional<RecordLanes> lanes;
    std::deque<std::shared_ptr<RecordLanes::Job>> jobs;
    // Hands over the jobs done at the front, waiting while more than `ahead` are left.
    const auto handOver = [&](std::size_t ahead) {
        while (!jobs.empty() && !token.isCancelled()) {
            RecordLanes::Job& job = *jobs.front();
            if (!lanes->isDone(job) && (jobs.size() <= ahead || !lanes->wait(job, token)))
                return;
            if (job.failure)
                std::rethrow_exception(job.failure);
            if (job.cutShort)
                return;
            result.unreadPaths.append(job.unreadPaths);
            pass(job.records);
            jobs.pop_front();
        }
    };
    QList<RecordLanes::Item> items;
    const auto submit = [&] {
        if (items.isEmpty())
            return;
        if (!lanes)
            lanes.emplace(kLanes, build);
        jobs.push_back(lanes->submit(std::move(items)));
        items = QList<RecordLanes::Item>();
        items.reserve(size);
        handOver(std::size_t(kLanes) * 2);
    };
    items.reserve(size);

    DirectoryWalker::Options options;
    options.skipHidden = true;
    options.token = &token;
    // The status of each item is read by the lanes, from its folder, beside
    // the walk: the walk itself only lists folders.
    options.typesFromListing = true;
    const WalkSummary summary = DirectoryWalker::walk(root, options, [&](const WalkEntry& entry) {
        switch (entry.status.type) {
        case FileType::SymbolicLink:
        case FileType::Other:
            return WalkStep::Continue;
        case FileType::Directory:
            // A package is one item: recorded (when its kind is known) and never entered.
            if (!isPackageName(entry.name))
                return skippedFolderNames().contains(entry.name) ? WalkStep::SkipDescendants
                                                                 : WalkStep::Continue;
            break;
        case FileType::Regular:
            break;
        }
        items.append(RecordLanes::Item{entry.path, entry.name, entry.status, entry.statusRead});
        if (items.size() >= size)
            submit();
        return entry.status.type == FileType::Directory ? WalkStep::SkipDescendants : WalkStep::Continue;
    });
    submit();
    handOver(0);
    // Cancelled: what was built before goes, nothing after it.
    if (lanes && token.isCancelled())
        lanes->cancel();
    if (!out.isEmpty()) {
        result.count += out.size();
        onBatch(out);
    }
    result.cancelled = summary.cancelled || token.isCancelled();
    result.unreadPaths.append(summary.unreadPaths);
    result.complete = !result.cancelled && result.unreadPaths.isEmpty();
    return result;
}

std::optional<QList<HeaderFacts>> FileScanner::readHeaders(const QList<HeaderRequest>& files,
                                                           const CancellationToken& stop) const
{
    try {
        if (std::optional<QList<HeaderFacts>> facts = extractor_.readHeaders(files, &stop))
            return facts;
        // One of them failed its helper: each alone, so the others keep theirs.
        QList<HeaderFacts> facts;
        for (const HeaderRequest& file : files) {
            if (files.size() == 1)
                facts.append(HeaderFacts{});
            else
                facts.append(
                    extractor_.readHeaders(file.path, file.kind, file.isPDF, &stop).value_or(HeaderFacts{}));
        }
        return facts;
    } catch (const TaskCancelled&) {
        // A cancelled walk is no failure; it drops these records and stops.
        return std::nullopt;
    }
}

std::optional<FileRecord> FileScanner::record(const QString& path) const
{
    const std::optional<FileStatus> status = FileStatus::of(path);
    if (!status)
        return std::nullopt;
    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.section(QLatin1Char('/'), -1);
    if (status->type == FileType::Directory && !isPackageName(name))
        return std::nullopt;
    if (status->type != FileType::Regular && status->type != FileType::Directory)
        return std::nullopt;
    return makeRecord(path, name, *status, *recentlyUsed_.current());
}

std::optional<FileRecord> FileScanner::makeRecord(const QString& path, const QString& name,
                                                  const FileStatus& status,
                                                  const RecentlyUsedList& recentlyUsed,
                                                  const CancellationToken* token) const
{
    std::optional<HeaderRequest> headers;
    std::optional<FileRecord> record = recordWithoutHeaders(path, name, status, recentlyUsed, headers);
    if (record && headers)
        applyHeaders(*record, headersOf(path, record->kind, record->uti, token));
    return record;
}

std::optional<FileRecord>
FileScanner::recordWithoutHeaders(const QString& path, const QString& name, const FileStatus& status,
                                  const RecentlyUsedList& recentlyUsed, std::optional<HeaderRequest>& headers,
                                  int folderFd, const QByteArray& nativeName, bool originsKnown) const
{
    headers.reset();
    const bool package = status.type == FileType::Directory;
    if (!package && status.type != FileType::Regular)
        return std::nullopt;
    NameTypes::Answer type = NameTypes::shared().of(name);
    // A name that gives two types (*.pm: a Perl module or a PageMaker
    // document) says no more than one that gives none: the file is recorded
    // unread, of no type, and its first bytes are read by the extraction
    // pass (see ContentTypes::awaitsContent). One that pass never looks at
    // (empty, or too large) keeps the type its name stands for.
    if (!type.rivals.isEmpty() && !package && ContentTypes::judgedByContent(status.size))
        type = NameTypes::Answer{};
    const std::optional<QString>& contentType = type.contentType;
    const FileKind kind = type.kind;
    if (package && kind == FileKind::Other)
        return std::nullopt;

    FileRecord record;
    record.path = path;
    // A name that is no text is shown with U+FFFD; the path keeps its bytes.
    record.name = NativePath::displayed(name);
    record.ext = extensionOf(name);
    record.uti = contentType;
    record.kind = kind;
    record.size = status.size;
    if (status.born)
        record.created = status.born->toDateTime();
    record.modified = status.modified.toDateTime();
    // Linux keeps no date of arrival in a folder; a move into one sets this.
    record.added = status.changed.toDateTime();

    QStringList origins;
    if (originsKnown)
        record.originsUnread = true;
    else if (folderFd >= 0)
        origins = ExtendedAttributes::whereFromsAt(folderFd, nativeName.constData(), path);
    else
        origins = whereFroms(path);
    const QStringList froms = DownloadSource::webAddresses(origins);
    if (!froms.isEmpty()) {
        // Linux records no downloading application.
        if (const std::optional<QString> source = DownloadSource::classify(froms, std::nullopt)) {
            record.sourceID = source;
            record.sourceURL = froms.size() >= 2 ? froms[1] : froms[0];
        }
    }

    record.opened = recentlyUsed.lastUsed(path);
    // A file that is mostly holes has no headers worth a read.
    if (!status.isMostlyHoles())
        headers = recordHeaderRequest(path, kind);

    // No screen-capture attribute on Linux: the name alone decides.
    if (kind == FileKind::Image)
        record.isScreenshot = FileRecord::isScreenshotName(name);
    if (kind == FileKind::App && !package && contentType == QLatin1String("application/x-desktop"))
        record.bundleID = DesktopEntry::idOf(path);
    if (package)
        record.size = bundleAllocatedSize(path);
    return record;
}

FileMetadata FileScanner::metadata(const QString& path, FileKind kind,
                                   const std::optional<QString>& contentType,
                                   const CancellationToken* token) const
{
    return FileMetadata{recentlyUsed_.current()->lastUsed(path), headersOf(path, kind, contentType, token)};
}

HeaderFacts FileScanner::headersOf(const QString& path, FileKind kind,
                                   const std::optional<QString>& contentType,
                                   const CancellationToken* token) const
{
    const std::optional<HeaderRequest> request =
        headerRequest(path, kind, kind == FileKind::Document && contentType && ContentTypes::isPDF(*contentType));
    if (!request)
        return {};
    try {
        return extractor_.readHeaders(path, kind, request->isPDF, token).value_or(HeaderFacts{});
    } catch (const TaskCancelled&) {
        // A cancelled walk is no failure; it drops this record and stops.
        return {};
    }
}

QStringList FileScanner::whereFroms(const QString& path)
{
    return ExtendedAttributes::whereFroms(path);
}

int64_t FileScanner::bundleAllocatedSize(const QString& path)
{
    int64_t total = 0;
    DirectoryWalker::Options options;
    options.skipHidden = false;
    try {
        DirectoryWalker::walk(path, options, [&](const WalkEntry& entry) {
            if (entry.status.type != FileType::Directory)
                total += entry.status.allocated;
            return WalkStep::Continue;
        });
    } catch (const UserError&) {
        qCWarning(indexLog) << "The size of the package" << path << "could not be read:" << currentFailure();
        return 0;
    }
    return total;
}
