/*
 * Keeps decoded thumbnails in a mutex-guarded QCache that drops the least recently used entry
 * first, and turns requests into shared decode jobs run by at most workerLimit_ workers. request
 * records a Waiter for each id on the cache's thread, then posts an answer at once (unusable size
 * or cache hit) or adds the id to the Job for that key and pixel edge. Workers take the newest
 * queued job and skip any that nobody waits for. They render outside the lock, store the picture
 * and post deliver back. deliver answers only ids still in waiters_, so a cancelled request gets
 * no reply.
 */
#include "ThumbnailCache.h"

#include "ViewsLog.h"

#include "index/IsolatedExtractor.h"
#include "platform/ThumbnailReaders.h"
#include "platform/UserError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMimeDatabase>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {
// For example "/a.pdf#128" at edge 256 gives "/a.pdf#128@256". Scales get separate jobs, but the
// picture is stored under the bare key, so any later scale finds it in the cache.
QString jobKeyOf(const QString& key, int pixelEdge)
{
    return key + QLatin1Char('@') + QString::number(pixelEdge);
}
} // namespace

// QCache's default insert cost is 1, so its max cost caps the number of pictures. Worker limit:
// half the ideal thread count, bounded to 2..4 (12 threads give 4, 2 threads give 2).
ThumbnailCache::ThumbnailCache(int countLimit, QObject* parent)
    : QObject(parent), countLimit_(std::max(1, countLimit)), pictures_(std::max(1, countLimit)),
      renderer_(defaultRenderer()), workerLimit_(std::clamp(QThread::idealThreadCount() / 2, 2, 4))
{}

// Setting stopping_ and emptying queue_ under the lock makes every worker find nothing left and
// return. Cancelling closing_ ends PDF drawing the default renderer still has running. wait()
// returns only after the last worker has left work().
ThumbnailCache::~ThumbnailCache()
{
    posts_.close();
    {
        QMutexLocker locker(&mutex_);
        stopping_ = true;
        queue_.clear();
    }
    closing_.cancel();
    workerJobs_.wait();
}

std::optional<QString> ThumbnailCache::cacheKey(const QString& path, double size)
{
    // 9.2e18 stays below 2^63, so the truncated value fits in qint64. Negative sizes still get a
    // key: -3.7 gives "path#-3".
    if (!std::isfinite(size) || std::fabs(size) >= 9.2e18)
        return std::nullopt;
    return path + QLatin1Char('#') + QString::number(qint64(std::trunc(size)));
}

// For example, size 128 at scale 1.5 gives 192, and 100.2 at scale 1 rounds up to 101. 4000 is
// capped at 2048. A size of zero, a negative size or a NaN yields 1.
int ThumbnailCache::pixelEdge(double size, double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1;
    const double edge = size * scale;
    if (!std::isfinite(edge) || edge <= 1)
        return 1;
    return int(std::min(std::ceil(edge), double(kMaxPixelEdge)));
}

ThumbnailCache::Renderer ThumbnailCache::defaultRenderer() const
{
    // closing_ is passed as the token, so the destructor's cancel reaches PDF drawing; the header
    // orders closing_ before renderer_ so it exists here.
    return [closing = closing_](const QString& path, int pixelEdge) {
        return render(path, pixelEdge, IsolatedExtractor::previews(), &closing);
    };
}

ThumbnailCache::Picture ThumbnailCache::render(const QString& path, int pixelEdge)
{
    return render(path, pixelEdge, IsolatedExtractor::previews());
}

// The MIME type picks the reader. Any type inheriting PDF draws page 0 in `pdfs`' helper, and only
// cancellation is turned into none here; other exceptions reach the caller (work() catches them).
// HEIF files are tried before the generic picture reader.
ThumbnailCache::Picture ThumbnailCache::render(const QString& path, int pixelEdge, IsolatedExtractor& pdfs,
                                               const CancellationToken* token)
{
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(path);
    const QString name = type.name();
    if (type.inherits(QStringLiteral("application/pdf"))) {
        try {
            return pdfs.pdfPage(path, 0, pixelEdge, token);
        } catch (const TaskCancelled&) {
            return std::nullopt;
        }
    }
    if (name.startsWith(QLatin1String("image/"))) {
        if (ThumbnailReaders::isHeif(path))
            return ThumbnailReaders::heif(path, pixelEdge);
        return ThumbnailReaders::picture(path, pixelEdge);
    }
    if (name.startsWith(QLatin1String("video/")))
        return ThumbnailReaders::videoFrame(path, pixelEdge);
    return std::nullopt;
}

ThumbnailCache::Picture ThumbnailCache::cached(const QString& key) const
{
    QMutexLocker locker(&mutex_);
    // QCache moves a found entry to the front, which a lookup should do.
    auto& pictures = const_cast<QCache<QString, QImage>&>(pictures_);
    if (const QImage* picture = pictures.object(key))
        return *picture;
    return std::nullopt;
}

void ThumbnailCache::insert(const QString& key, const QImage& picture)
{
    // Null pictures are never stored, so a failure is retried next time. QCache owns the new copy
    // and may evict the oldest entry.
    if (picture.isNull())
        return;
    QMutexLocker locker(&mutex_);
    pictures_.insert(key, new QImage(picture));
}

int ThumbnailCache::count() const
{
    QMutexLocker locker(&mutex_);
    return int(pictures_.count());
}

// Runs only on the cache's thread: waiters_ and nextID_ are unlocked. A missing key or a size that
// is not positive (NaN included) still gets a reply of none, always posted, never run inside this
// call.
uint64_t ThumbnailCache::request(const QString& path, double size, double scale, QObject* receiver,
                                 Reply reply)
{
    const uint64_t id = nextID_++;
    const std::optional<QString> key = cacheKey(path, size);
    if (!key || !(size > 0)) {
        waiters_.emplace(id, Waiter{QString(), receiver, std::move(reply)});
        deliverLater(id, std::nullopt);
        return id;
    }
    if (Picture hit = cached(*key)) {
        waiters_.emplace(id, Waiter{QString(), receiver, std::move(reply)});
        deliverLater(id, hit);
        return id;
    }
    const int edge = pixelEdge(size, scale);
    const QString jobKey = jobKeyOf(*key, edge);
    // An empty jobKey in a Waiter marks a request with no job, which cancel skips.
    waiters_.emplace(id, Waiter{jobKey, receiver, std::move(reply)});
    QMutexLocker locker(&mutex_);
    std::shared_ptr<Job> job = jobs_.value(jobKey);
    if (!job) {
        job = std::make_shared<Job>(Job{*key, path, edge, {}});
        jobs_.insert(jobKey, job);
        queue_.push_back(job);
        // Workers loop until the queue is empty, so one already running also takes this job; a new
        // worker starts only below the limit.
        if (workers_ < workerLimit_) {
            ++workers_;
            // A worker decodes until the line is empty: it runs long, so not
            // on the global pool the short reads share.
            workerJobs_.run(
                this, [this](const CancellationToken&) { work(); }, [](auto&) {}, TaskPools::lengthy());
        }
    } else {
        // Asked again: it moves to the front of the line.
        const auto queued = std::find(queue_.begin(), queue_.end(), job);
        // Workers pop from the back, so the job moves there. A job no longer queued is running
        // already and is just joined.
        if (queued != queue_.end()) {
            queue_.erase(queued);
            queue_.push_back(job);
        }
    }
    // jobs_ removal and taking the waiters happen in one locked step in work(), so a job found
    // here still answers this id.
    job->waiters.push_back(id);
    return id;
}

// Erasing the Waiter alone stops the reply. Removing the id from the job lets work() skip the
// decode once no id is left.
void ThumbnailCache::cancel(uint64_t requestID)
{
    const auto found = waiters_.find(requestID);
    if (found == waiters_.end())
        return;
    const QString jobKey = found->second.jobKey;
    waiters_.erase(found);
    if (jobKey.isEmpty())
        return;
    QMutexLocker locker(&mutex_);
    if (const std::shared_ptr<Job> job = jobs_.value(jobKey))
        job->waiters.erase(std::remove(job->waiters.begin(), job->waiters.end(), requestID),
                           job->waiters.end());
}

void ThumbnailCache::setRenderer(Renderer renderer)
{
    QMutexLocker locker(&mutex_);
    // A null renderer restores the default. Workers copy renderer_ per job, so a swap affects only
    // later jobs.
    renderer_ = renderer ? std::move(renderer) : defaultRenderer();
}

bool ThumbnailCache::isIdle() const
{
    QMutexLocker locker(&mutex_);
    // workers_ counts a worker until it returns, so a running decode keeps this false even with
    // the queue empty.
    return workers_ == 0 && queue_.empty();
}

int ThumbnailCache::decodesStarted() const
{
    QMutexLocker locker(&mutex_);
    return decodes_;
}

void ThumbnailCache::work()
{
    for (;;) {
        std::shared_ptr<Job> job;
        Renderer renderer;
        {
            QMutexLocker locker(&mutex_);
            // Newest first. Stale or stopping jobs leave jobs_ too, so a later request builds a
            // fresh job.
            while (!queue_.empty() && !job) {
                std::shared_ptr<Job> candidate = queue_.back();
                queue_.pop_back();
                if (candidate->waiters.empty() || stopping_) {
                    // Nobody waits for it any more: the tile scrolled away.
                    jobs_.remove(jobKeyOf(candidate->key, candidate->pixelEdge));
                    continue;
                }
                job = candidate;
            }
            if (!job) {
                // Decremented under the same lock that saw the queue empty, so a request pushing
                // afterwards sees room and starts a worker.
                --workers_;
                return;
            }
            ++decodes_;
            renderer = renderer_;
        }
        // Another job for the same key at a different edge may have stored the picture meanwhile;
        // then no render is needed.
        Picture picture = cached(job->key);
        if (!picture) {
            try {
                picture = renderer(job->path, job->pixelEdge);
            } catch (const TaskCancelled&) {
                // Quitting: nobody will look at the picture.
                picture.reset();
            } catch (...) {
                // A reader that throws has failed like any other: no picture.
                qCWarning(viewsLog).noquote() << "No thumbnail of" << job->path << "could be made:"
                                              << failureText(std::current_exception());
                picture.reset();
            }
        }
        // A null image counts as a failure, like none.
        if (picture && picture->isNull())
            picture.reset();
        std::vector<uint64_t> waiters;
        {
            QMutexLocker locker(&mutex_);
            jobs_.remove(jobKeyOf(job->key, job->pixelEdge));
            waiters = std::move(job->waiters);
            if (picture)
                pictures_.insert(job->key, new QImage(*picture));
        }
        if (!waiters.empty()) {
            posts_.post([this, waiters = std::move(waiters), picture] { deliver(waiters, picture); });
        }
    }
}

// Even immediate answers are posted, so the caller has the id before its reply runs.
void ThumbnailCache::deliverLater(uint64_t requestID, const Picture& picture)
{
    posts_.post([this, requestID, picture] { deliver({requestID}, picture); });
}

void ThumbnailCache::deliver(const std::vector<uint64_t>& waiters, const Picture& picture)
{
    for (const uint64_t id : waiters) {
        const auto found = waiters_.find(id);
        if (found == waiters_.end())
            continue;
        // The Waiter is removed before its reply runs, so the reply can request or cancel without
        // disturbing this lookup. A gone receiver drops the reply but still clears the Waiter.
        Waiter waiter = std::move(found->second);
        waiters_.erase(found);
        if (waiter.receiver)
            waiter.reply(picture);
    }
}
