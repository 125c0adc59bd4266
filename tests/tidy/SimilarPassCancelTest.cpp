// How soon the similar-photo pass ends once it is cancelled, wherever the
// cancel falls: in the reading of a large picture, or while copy checks run
// on other threads. Measured against the pass's own work, never a clock.
#include "tidy/DuplicateScanner.h"
#include "tidy/DuplicatesModel.h"

#include "IndexedFolder.h"
#include "platform/FeaturePrint.h"
#include "platform/Photos.h"
#include "platform/ThumbnailReaders.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

namespace {

// What a wait gives up after when nothing moves: only a fault gets there.
constexpr int kStuckMilliseconds = 60000;

double processSeconds()
{
    timespec spent{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

double threadSeconds()
{
    timespec spent{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

// Tells when a file is opened, through the kernel's file events.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, path.toLocal8Bit().constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Whether the file was opened since the watch began; waits while `meanwhile`
    // (run between looks) has work to do, up to the limit of a stuck test.
    bool waitForOpen(const std::function<void()>& meanwhile = {})
    {
        QElapsedTimer waited;
        waited.start();
        while (fd_ >= 0 && waited.elapsed() < kStuckMilliseconds) {
            pollfd look{fd_, POLLIN, 0};
            if (::poll(&look, 1, meanwhile ? 1 : 100) > 0) {
                alignas(inotify_event) char events[4096];
                if (::read(fd_, events, sizeof events) > 0)
                    return true;
            }
            if (meanwhile)
                meanwhile();
        }
        return false;
    }

private:
    int fd_;
};

// A photo large enough that reading it is most of the work of its print.
QByteArray largePicture(const QString& format)
{
    const QImage photo = Photos::photo(11, QSize(4800, 3600));
    return format == QLatin1String("png") ? Photos::png(photo) : Photos::jpeg(photo, 95);
}

// The processor time one print of the picture at `path` takes on this thread.
double oneDescription(const QString& path)
{
    const double before = threadSeconds();
    EXPECT_TRUE(FeaturePrint::describeFile(path));
    return threadSeconds() - before;
}

} // namespace

// The pass makes prints on one thread here, its own: only the reading of the
// picture itself can end early. Without that, the pass went on for the whole
// of the picture after the cancel.
TEST(SimilarPassCancelTest, ACancelWhileALargePictureIsReadEndsItsReading)
{
    for (const QString& format : {QStringLiteral("png"), QStringLiteral("jpg")}) {
        SCOPED_TRACE(format.toStdString());
        IndexedFolder folder;
        const QString path = folder.write(QStringLiteral("large.") + format, largePicture(format));
        folder.index();
        const double oneRead = oneDescription(path);

        OpenWatch watch(path);
        DuplicateScanner::Options options;
        options.threads = 1;
        std::atomic_bool returned{false};
        std::thread pass([&] {
            DuplicateScanner::similarPhotoGroups({}, folder.store(), DuplicateScanner::imageLimit,
                                                 DuplicateScanner::similarityThreshold, {}, options);
            returned = true;
        });
        const bool opened = watch.waitForOpen();
        const double cancelledAt = processSeconds();
        options.token.cancel();
        pass.join();
        const double afterCancel = processSeconds() - cancelledAt;
        ASSERT_TRUE(opened);
        EXPECT_TRUE(returned);
        // The whole picture takes `oneRead`; what is left of it after the
        // cancel is one read of a few kilobytes and the pass's own ending.
        EXPECT_LT(afterCancel, 0.5 * oneRead) << "one print " << oneRead << " s";
    }
}

// The model goes, as at a Quit, while the similar pass reads a large picture.
TEST(SimilarPassCancelTest, AQuitWhileALargePictureIsReadDoesNotWaitForTheWholePicture)
{
    IndexedFolder folder;
    const QString path = folder.write(QStringLiteral("large.png"), largePicture(QStringLiteral("png")));
    folder.index();
    const double oneRead = oneDescription(path);

    OpenWatch watch(path);
    auto model = std::make_unique<DuplicatesModel>(folder.store());
    model->scan();
    // The identical pass ends on this thread's events before the similar one starts.
    ASSERT_TRUE(watch.waitForOpen([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }));
    const double quitAt = processSeconds();
    model.reset();
    const double afterQuit = processSeconds() - quitAt;
    EXPECT_LT(afterQuit, 0.5 * oneRead) << "one print " << oneRead << " s";
}

namespace {
// A copy check that holds the first pair it is given until it is let go,
// cancelling the pass as it starts: the check in flight at the cancel.
struct HeldCheck {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool letGo = false;
    bool ended = false;
    std::atomic<int> calls{0};

    // Waits while the pass has not reached the check; false if it never does.
    bool waitUntilStarted()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kStuckMilliseconds), [&] { return started; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
    bool waitUntilEnded()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kStuckMilliseconds), [&] { return ended; });
    }
};
} // namespace

// Several threads check pairs; the one whose check is in flight when the pass
// is cancelled is not waited for. The test lets the check go only once the
// pass has returned, or after a long wait if it never does.
TEST(SimilarPassCancelTest, ACancelDoesNotWaitForTheCopyChecksInFlight)
{
    IndexedFolder folder;
    const QImage photo = Photos::photo(4);
    folder.write(QStringLiteral("photo.jpg"), Photos::jpeg(photo));
    folder.write(QStringLiteral("q40.jpg"), Photos::jpeg(photo, 40));
    folder.write(QStringLiteral("small.png"), Photos::png(Photos::half(photo)));
    folder.write(QStringLiteral("brighter.jpg"), Photos::jpeg(Photos::brighter(photo)));
    folder.index();

    // Shared with the check, which may outlive the pass.
    const auto held = std::make_shared<HeldCheck>();
    DuplicateScanner::Options options;
    options.threads = 3;
    options.copyCheck = [held, token = options.token](const CopyCheck::Prepared& a,
                                                      const CopyCheck::Prepared& b) {
        if (held->calls++ == 0) {
            std::unique_lock lock(held->mutex);
            held->started = true;
            token.cancel();
            held->changed.notify_all();
            held->changed.wait_for(lock, std::chrono::milliseconds(kStuckMilliseconds),
                                   [&] { return held->letGo; });
            held->ended = true;
            held->changed.notify_all();
        }
        return CopyCheck::answer(a, b);
    };
    std::mutex mutex;
    std::condition_variable passEnded;
    bool returned = false;
    QList<DuplicateGroup> found;
    std::thread pass([&] {
        QList<DuplicateGroup> groups =
            DuplicateScanner::similarPhotoGroups({}, folder.store(), DuplicateScanner::imageLimit,
                                                 DuplicateScanner::similarityThreshold, {}, options);
        std::lock_guard lock(mutex);
        found = std::move(groups);
        returned = true;
        passEnded.notify_all();
    });
    ASSERT_TRUE(held->waitUntilStarted());
    bool returnedWhileHeld = false;
    {
        std::unique_lock lock(mutex);
        returnedWhileHeld =
            passEnded.wait_for(lock, std::chrono::milliseconds(kStuckMilliseconds), [&] { return returned; });
    }
    held->release();
    pass.join();
    EXPECT_TRUE(held->waitUntilEnded());
    EXPECT_TRUE(returnedWhileHeld);
    EXPECT_TRUE(found.isEmpty());

    // Nothing of the stopped pass stays in the way of the next.
    options.token = {};
    options.copyCheck = {};
    const QList<DuplicateGroup> groups = DuplicateScanner::similarPhotoGroups(
        {}, folder.store(), DuplicateScanner::imageLimit, DuplicateScanner::similarityThreshold, {}, options);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().files.size(), 4);
}

// A JPEG is decoded where its reading can stop between rows; its pixels are
// still those Qt's reader gives, so the prints made of it stay as they were.
TEST(SimilarPassCancelTest, AJpegReadWhereItCanStopHasThePixelsOfQtsReader)
{
    TempDir dir;
    const QImage photo = Photos::photo(5, QSize(1200, 900));
    const QList<std::pair<QString, QByteArray>> files{
        {QStringLiteral("colour.jpg"), Photos::jpeg(photo, 95)},
        {QStringLiteral("low.jpg"), Photos::jpeg(Photos::half(photo), 30)},
        {QStringLiteral("grey.jpg"), Photos::jpeg(Photos::grey(photo))}};
    for (const auto& [name, bytes] : files) {
        const QString path = dir.write(name, bytes);
        for (int edge : {FeaturePrint::thumbnailEdge, 100, 700, 2000}) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(edge));
            QBuffer buffer;
            buffer.setData(bytes);
            ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            if (std::max(size.width(), size.height()) > edge)
                reader.setScaledSize(size.scaled(edge, edge, Qt::KeepAspectRatio));
            const QImage expected = reader.read();
            const std::optional<QImage> read = ThumbnailReaders::picture(path, edge);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->size(), expected.size());
            EXPECT_TRUE(read->convertToFormat(expected.format()) == expected);
        }
    }
}
