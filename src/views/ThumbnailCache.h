#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "platform/BackgroundTask.h"
#include "platform/Cancellation.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

// A cache of file thumbnails, and the service that makes them; the shared
// views of an engine hold one for all their views. Pictures are keyed by the file's path and the size in points
// ("/home/a/b.pdf#128") and at most 800 are held, the least recently used
// leaving first; nothing is written to disk. A picture is made on a small
// thread pool of its own, newest request first (what a scrolling grid shows
// now comes before what scrolled past); requests for the same picture share
// one decode, and a decode that nobody waits for any more is skipped. A
// failure is not cached: the next request tries again.
//
// Requests, cancellations and replies belong to the thread the cache lives on
// (the GUI thread); lookups and inserts may come from any thread.
class IsolatedExtractor;

class ThumbnailCache : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr int kCountLimit = 800;
    // The longest edge, in pixels, a thumbnail is made at.
    static constexpr int kMaxPixelEdge = 2048;

    using Picture = std::optional<QImage>;
    // Makes the picture of a file with its longest side at most `pixelEdge`.
    using Renderer = std::function<Picture(const QString& path, int pixelEdge)>;
    using Reply = std::function<void(const Picture& picture)>;

    explicit ThumbnailCache(int countLimit = kCountLimit, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // "path#size" with the size truncated toward zero; none for a size that
    // is not finite or out of range.
    static std::optional<QString> cacheKey(const QString& path, double size);
    // The pixel edge asked of the renderer: size × scale rounded up, bounded.
    static int pixelEdge(double size, double scale);
    // The file's picture as the platform readers make it: pictures, PDFs and
    // movies; none for every other file and for any failure. A PDF's page is
    // drawn by `pdfs`' helpers (the previews' by default): a PDF that hangs
    // or crashes its parser costs a helper, never the app.
    // A cancelled `token` ends a PDF's drawing at once, with none.
    static Picture render(const QString& path, int pixelEdge);
    static Picture render(const QString& path, int pixelEdge, IsolatedExtractor& pdfs,
                          const CancellationToken* token = nullptr);

    // MARK: Any thread
    Picture cached(const QString& key) const;
    void insert(const QString& key, const QImage& picture);
    int count() const;
    int countLimit() const { return countLimit_; }

    // MARK: The cache's thread
    // Asks for the picture of `path` at `size` points and `scale` pixels per
    // point. `reply` runs later on this thread, with the picture or none,
    // unless the request was cancelled or `receiver` is gone by then.
    // Returns the request's number for `cancel`.
    uint64_t request(const QString& path, double size, double scale, QObject* receiver, Reply reply);
    // Withdraws a request: its reply will not run. Unknown numbers are ignored.
    void cancel(uint64_t requestID);

    // Replaces what makes pictures (tests make slow or counting renderers).
    void setRenderer(Renderer renderer);
    // Whether no decode is queued or running (tests wait for it).
    bool isIdle() const;
    // Decodes started since the cache was made (tests).
    int decodesStarted() const;

private:
    struct Job {
        QString key;
        QString path;
        int pixelEdge = 0;
        std::vector<uint64_t> waiters;
    };
    struct Waiter {
        QString jobKey;
        QPointer<QObject> receiver;
        Reply reply;
    };

    Renderer defaultRenderer() const;
    void work();
    void deliver(const std::vector<uint64_t>& waiters, const Picture& picture);
    void deliverLater(uint64_t requestID, const Picture& picture);

    const int countLimit_;
    mutable QMutex mutex_;
    QCache<QString, QImage> pictures_;
    // Cancelled when the cache goes: what the default renderer still draws
    // in a helper is dropped rather than waited for. Made before the renderer.
    CancellationToken closing_;
    Renderer renderer_;
    std::deque<std::shared_ptr<Job>> queue_;
    QHash<QString, std::shared_ptr<Job>> jobs_;
    int workers_ = 0;
    int decodes_ = 0;
    bool stopping_ = false;
    // Only on the cache's thread.
    std::unordered_map<uint64_t, Waiter> waiters_;
    uint64_t nextID_ = 1;
    // How many workers may decode at once.
    const int workerLimit_;
    PostChannel posts_{this};
    // Last: destroyed first, once no worker is left.
    TaskGroup workerJobs_;
};
