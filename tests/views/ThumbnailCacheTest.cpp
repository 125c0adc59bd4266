/*
 * Tests ThumbnailCache from key building and least-recently-used eviction through decoding
 * pictures, PDFs, movies and HEIC files, down to failures, cancellation and shared decodes. Most
 * tests go through requestAndWait, which makes a request the way a view does and spins until the
 * reply callback runs. Several tests swap in a renderer lambda that stops at a Gate, which holds a
 * worker mid-decode while the test deletes the file or cancels requests, then releases it.
 * decodesStarted counts decodes the cache began, so tests can show that failures are not
 * remembered and that sizes that are not numbers start none.
 */
#include "views/ThumbnailCache.h"
#include "ViewFixtures.h"
#include "support/Gate.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "views/Thumbnail.h"
#include "index/IsolatedExtractor.h"
#include "platform/UserError.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <condition_variable>

namespace {
using namespace ViewFixtures;

// The picture the cache's service makes, through a request as a view makes it.
ThumbnailCache::Picture requestAndWait(ThumbnailCache& cache, const QString& path, double size, double scale = 1)
{
    // The receiver stays on the stack until the wait ends, so it outlives the reply that the
    // lambda writes into the locals by reference.
    QObject receiver;
    bool replied = false;
    ThumbnailCache::Picture result;
    cache.request(path, size, scale, &receiver, [&](const ThumbnailCache::Picture& picture) {
        replied = true;
        result = picture;
    });
    // EXPECT rather than ASSERT, so a missed reply is a non-fatal failure and the caller gets the
    // empty Picture that result started as.
    EXPECT_TRUE(waitUntil([&] { return replied; }, [&] { return cache.decodesStarted(); }))
        << "no reply for " << path.toStdString();
    return result;
}

// Compares red, green and blue channels only, each within the tolerance, because scaling and lossy
// formats shift colours. For example (0,200,0) against (10,190,5) passes at the default of 40.
bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}


// cacheKey truncates the size toward zero, so 127.9 keys as "#127". NaN, infinity and 1e30 give no
// key at all.
TEST(ThumbnailCacheTest, KeysArePathAndTruncatedSize)
{
    EXPECT_EQ(ThumbnailCache::cacheKey(QStringLiteral("/Users/a/b.pdf"), 128), QStringLiteral("/Users/a/b.pdf#128"));
    EXPECT_EQ(ThumbnailCache::cacheKey(QStringLiteral("/a/b.png"), 127.9), QStringLiteral("/a/b.png#127"));
    EXPECT_EQ(ThumbnailCache::cacheKey(QStringLiteral("/a/b.png"), 64), QStringLiteral("/a/b.png#64"));
    EXPECT_EQ(ThumbnailCache::cacheKey(QStringLiteral("/a/b.png"), 0), QStringLiteral("/a/b.png#0"));
    EXPECT_EQ(ThumbnailCache::cacheKey(QStringLiteral("/a/b.png"), std::nan("")), std::nullopt);
    EXPECT_EQ(ThumbnailCache::cacheKey(QStringLiteral("/a/b.png"), std::numeric_limits<double>::infinity()),
              std::nullopt);
    EXPECT_EQ(ThumbnailCache::cacheKey(QStringLiteral("/a/b.png"), 1e30), std::nullopt);

    // pixelEdge rounds size times scale instead of truncating, so 127.9 draws 128 pixels while its
    // key says 127. A NaN scale counts as 1, and 1e9 times 2 is clamped to kMaxPixelEdge.
    EXPECT_EQ(ThumbnailCache::pixelEdge(127.9, 1), 128);
    EXPECT_EQ(ThumbnailCache::pixelEdge(128, 2), 256);
    EXPECT_EQ(ThumbnailCache::pixelEdge(128, std::nan("")), 128);
    EXPECT_EQ(ThumbnailCache::pixelEdge(1e9, 2), ThumbnailCache::kMaxPixelEdge);
}

TEST(ThumbnailCacheTest, LoadingKeysFollowPathDateAndSize)
{
    // 1700000000500 ms appears in the key as 1700000000.5 seconds, and the size 128.7 truncates to
    // 128.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000500, Qt::UTC);
    EXPECT_EQ(Thumbnail::loadingKey(QStringLiteral("/a/b.png"), date, 128.7), QStringLiteral("/a/b.png#1700000000.5#128"));
    // A missing date is written as 0, while a NaN or zero size gives an empty key instead of a
    // key.
    EXPECT_EQ(Thumbnail::loadingKey(QStringLiteral("/a/b.png"), std::nullopt, 64), QStringLiteral("/a/b.png#0#64"));
    EXPECT_TRUE(Thumbnail::loadingKey(QStringLiteral("/a/b.png"), std::nullopt, std::nan("")).isEmpty());
    EXPECT_TRUE(Thumbnail::loadingKey(QStringLiteral("/a/b.png"), std::nullopt, 0).isEmpty());
}

// Eviction is by least recent use: after 800 inserts f0 is looked up, which moves it to the newest
// end. The next 200 inserts then push out f1 to f200, and f0 and f999 remain.
TEST(ThumbnailCacheTest, HoldsAtMostEightHundredPicturesLeastRecentlyUsedLeavingFirst)
{
    ThumbnailCache cache;
    EXPECT_EQ(cache.countLimit(), 800);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    for (int i = 0; i < 800; ++i)
        cache.insert(QStringLiteral("/f%1#64").arg(i), picture);
    EXPECT_EQ(cache.count(), 800);
    // Seen again: it stays while newer ones push the rest out.
    EXPECT_TRUE(cache.cached(QStringLiteral("/f0#64")).has_value());
    for (int i = 800; i < 1000; ++i)
        cache.insert(QStringLiteral("/f%1#64").arg(i), picture);
    EXPECT_EQ(cache.count(), 800);
    EXPECT_TRUE(cache.cached(QStringLiteral("/f0#64")).has_value());
    EXPECT_FALSE(cache.cached(QStringLiteral("/f1#64")).has_value());
    EXPECT_TRUE(cache.cached(QStringLiteral("/f999#64")).has_value());
    // A freshly built cache reports the same limit of 800, so the limit does not depend on what
    // another instance holds.
    EXPECT_EQ(ThumbnailCache().countLimit(), 800);
}

TEST(ThumbnailCacheTest, MakesPicturesOfPicturesDocumentsAndMovies)
{
    TempDir dir;
    ThumbnailCache cache;

    // Size 64 at scale 2 gives an edge of 128 pixels. The 300-wide side becomes 128, and the
    // height becomes 200 times 128 over 300, which is 85.33 truncated to 85. The sample at (64,
    // 42) sits in the middle.
    const QString square = png(dir, QStringLiteral("green.png"), QSize(300, 200), QColor(0, 200, 0));
    const ThumbnailCache::Picture fromPng = requestAndWait(cache, square, 64, 2);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->size(), QSize(128, 85));
    EXPECT_TRUE(near(fromPng->pixelColor(64, 42), QColor(0, 200, 0)));
    // Stored under the path and the size in points, not the scale.
    EXPECT_TRUE(cache.cached(square + QStringLiteral("#64")).has_value());

    // One colour, stored as a one-bit palette, as image tools write it.
    QImage mono(300, 200, QImage::Format_Mono);
    // Both palette entries are coral, so every pixel must come out coral whichever index it holds.
    // The samples at the centre and near three edges check the whole image was expanded.
    mono.setColorTable({qRgb(255, 127, 80), qRgb(255, 127, 80)});
    mono.fill(0);
    ASSERT_TRUE(mono.save(dir.file(QStringLiteral("coral.png"))));
    const ThumbnailCache::Picture fromPalette = requestAndWait(cache, dir.file(QStringLiteral("coral.png")), 64, 2);
    ASSERT_TRUE(fromPalette);
    for (const QPoint at : {QPoint(64, 42), QPoint(3, 80), QPoint(127, 1)})
        EXPECT_TRUE(near(fromPalette->pixelColor(at), QColor(255, 127, 80)))
            << fromPalette->pixelColor(at).name().toStdString();

    // Stored 80 wide and 40 high, red left; turned a quarter clockwise, red is on top.
    const QString turned = orientedJpeg(dir, QStringLiteral("turned.jpg"), QSize(80, 40), 6);
    const ThumbnailCache::Picture fromJpeg = requestAndWait(cache, turned, 32);
    ASSERT_TRUE(fromJpeg);
    // 80 by 40 turned is 40 by 80, and fitted to 32 it becomes 16 by 32. This size, and red at the
    // top with blue at the bottom, show the orientation tag was applied before fitting.
    EXPECT_EQ(fromJpeg->size(), QSize(16, 32));
    EXPECT_TRUE(near(fromJpeg->pixelColor(8, 4), Qt::red)) << fromJpeg->pixelColor(8, 4).name().toStdString();
    EXPECT_TRUE(near(fromJpeg->pixelColor(8, 28), Qt::blue)) << fromJpeg->pixelColor(8, 28).name().toStdString();

    const QString document = pdf(dir, QStringLiteral("page.pdf"), QColor(0, 0, 255));
    const ThumbnailCache::Picture fromPdf = requestAndWait(cache, document, 100);
    ASSERT_TRUE(fromPdf);
    EXPECT_EQ(fromPdf->height(), 100);
    EXPECT_NEAR(fromPdf->width(), 71, 1); // A4 stands 1.414 times as high as wide
    EXPECT_TRUE(near(fromPdf->pixelColor(35, 50), QColor(0, 0, 255)));
    // A corner pixel comes out white, unlike the blue middle.
    EXPECT_TRUE(near(fromPdf->pixelColor(2, 2), Qt::white));

    const QString clip = movie(dir, QStringLiteral("clip.mp4"), QSize(96, 64), QColor(255, 0, 0));
    // The fixture returns an empty path when ffmpeg could not make the clip, and the ASSERT then
    // ends the test.
    ASSERT_FALSE(clip.isEmpty()) << "the ffmpeg program made no movie";
    const ThumbnailCache::Picture fromMovie = requestAndWait(cache, clip, 48);
    ASSERT_TRUE(fromMovie);
    EXPECT_EQ(fromMovie->size(), QSize(48, 32));
    // The tolerance is raised to 60 because video compression moves colours further than still
    // images.
    EXPECT_TRUE(near(fromMovie->pixelColor(24, 16), QColor(255, 0, 0), 60));

    // The clip is stored 96 by 48 with a rotation of 90, so it shows 48 by 96 and fits 48 high as
    // 24 by 48.
    const QString upright = movie(dir, QStringLiteral("upright.mp4"), QSize(96, 48), QColor(0, 0, 255), 90);
    ASSERT_FALSE(upright.isEmpty());
    const ThumbnailCache::Picture fromUpright = requestAndWait(cache, upright, 48);
    ASSERT_TRUE(fromUpright);
    EXPECT_EQ(fromUpright->size(), QSize(24, 48));

    const QString heif = heic(dir, QStringLiteral("phone.heic"), QSize(120, 80), QColor(0, 160, 0));
    // No encoder gives an empty path. ADD_FAILURE reports that, but the text-file check below
    // still runs.
    if (!heif.isEmpty()) {
        const ThumbnailCache::Picture fromHeif = requestAndWait(cache, heif, 60);
        ASSERT_TRUE(fromHeif);
        EXPECT_EQ(fromHeif->size(), QSize(60, 40));
        EXPECT_TRUE(near(fromHeif->pixelColor(30, 20), QColor(0, 160, 0)));
    } else {
        ADD_FAILURE() << "libheif has no HEVC encoder here: HEIC pictures went untested";
    }

    // No picture for other kinds: the view keeps the kind icon.
    EXPECT_FALSE(requestAndWait(cache, dir.write(QStringLiteral("notes.txt"), "plain words"), 64));
}

TEST(ThumbnailCacheTest, BadFilesGiveNoPictureAndAreAskedAgain)
{
    TempDir dir;
    ThumbnailCache cache;
    // The bad inputs are a missing file, random bytes named .jpg, a PDF with a dangling page
    // reference, noise named .mp4, a PNG header claiming 60000 by 60000, and a folder named .png.
    const QStringList bad{
        dir.file(QStringLiteral("missing.png")),
        dir.write(QStringLiteral("damaged.jpg"), QByteArray(4096, '\x5A')),
        dir.write(QStringLiteral("broken.pdf"), "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 9 0 R >>\nnot a pdf"),
        dir.write(QStringLiteral("noise.mp4"), QByteArray(20000, '\x11')),
        pngHeader(dir, QStringLiteral("giant.png"), QSize(60000, 60000)),
        dir.mkdir(QStringLiteral("folder.png")),
    };
    for (const QString& path : bad) {
        EXPECT_FALSE(requestAndWait(cache, path, 64)) << path.toStdString();
        EXPECT_FALSE(cache.cached(path + QStringLiteral("#64")).has_value()) << path.toStdString();
    }
    const int decodes = cache.decodesStarted();
    for (const QString& path : bad)
        requestAndWait(cache, path, 64);
    // The second round starts exactly one new decode per bad path, so failures are neither cached
    // nor remembered as failures.
    EXPECT_EQ(cache.decodesStarted(), decodes + bad.size());

    // A truncated JPEG may show what arrived, but never more than asked,
    // and a damaged picture is not news.
    static QStringList warnings;
    warnings.clear();
    // The handler is a lambda without captures so it converts to a function pointer; that is why
    // warnings is static.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings.append(text);
    });
    const ThumbnailCache::Picture truncated
        = requestAndWait(cache, truncatedJpeg(dir, QStringLiteral("half.jpg"), QSize(400, 300), 0.5), 64);
    // The previous handler goes back before any check, so a failing expectation below cannot leave
    // this handler installed.
    qInstallMessageHandler(previous);
    // A partial picture is allowed but not required; when one comes, its longer side must stay
    // within the 64 asked.
    if (truncated) {
        EXPECT_LE(std::max(truncated->width(), truncated->height()), 64);
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(ThumbnailCacheTest, AReaderThatThrowsGivesNoPictureAndIsLogged)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("odd.png"), QByteArray(100, 'o'));
    ThumbnailCache cache;
    // Every decode throws, which lets the test see that the cache turns the exception into an
    // empty reply and one log line naming the path and the message.
    cache.setRenderer([](const QString&, int) -> ThumbnailCache::Picture {
        throw UserError(QStringLiteral("The reader gave up."));
    });
    LogCapture log("ondrel.views");
    EXPECT_FALSE(requestAndWait(cache, path, 64));
    EXPECT_FALSE(cache.cached(path + QStringLiteral("#64")).has_value());
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_TRUE(log.captured().first().contains(path)) << log.captured().first().toStdString();
    EXPECT_TRUE(log.captured().first().contains(QStringLiteral("The reader gave up.")));
}

TEST(ThumbnailCacheTest, APdfThatHangsOrCrashesItsParserGivesNoPictureAndCostsTheAppNothing)
{
    TempDir dir;
    // Helpers that hang or crash on these names, given a short deadline.
    IsolatedExtractor::Options options;
    // The faulty helper is told apart by file name, and the 500 ms deadline keeps the hang case
    // short.
    options.helperPath = QStringLiteral(ONDREL_FAULTY_EXTRACT_HELPER);
    options.previewTimeout = std::chrono::milliseconds(500);
    IsolatedExtractor faulty(options);
    ThumbnailCache cache;
    cache.setRenderer(
        [&](const QString& path, int edge) { return ThumbnailCache::render(path, edge, faulty); });
    for (const QString& name : {QStringLiteral("hang.pdf"), QStringLiteral("crash.pdf")}) {
        const QString path = pdf(dir, name, QColor(0, 0, 255));
        EXPECT_FALSE(requestAndWait(cache, path, 64)) << name.toStdString();
    }

    // The same helper program draws a sound PDF, as the real one does.
    IsolatedExtractor::Options patient = options;
    patient.previewTimeout = IsolatedExtractor::Options().previewTimeout;
    IsolatedExtractor sound(patient);
    // This render goes straight through the static render with the patient extractor, not through
    // a cache.
    const ThumbnailCache::Picture drawn =
        ThumbnailCache::render(pdf(dir, QStringLiteral("sound.pdf"), QColor(0, 0, 255)), 100, sound);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->height(), 100);
    EXPECT_TRUE(near(drawn->pixelColor(35, 50), QColor(0, 0, 255)));
}

TEST(ThumbnailCacheTest, SizesThatAreNotNumbersGiveNoPicture)
{
    TempDir dir;
    ThumbnailCache cache;
    const QString path = png(dir, QStringLiteral("a.png"), QSize(10, 10), Qt::red);
    // NaN, zero and negative sizes all reply with no picture, and decodesStarted staying at 0
    // shows they are refused before any worker starts.
    EXPECT_FALSE(requestAndWait(cache, path, std::nan("")));
    EXPECT_FALSE(requestAndWait(cache, path, 0));
    EXPECT_FALSE(requestAndWait(cache, path, -5));
    EXPECT_EQ(cache.decodesStarted(), 0);
    // compose likewise returns a null image for a NaN or zero size.
    EXPECT_TRUE(Thumbnail::compose(QImage(4, 4, QImage::Format_RGB32), std::nan(""), 10, true, 1).isNull());
    EXPECT_TRUE(Thumbnail::compose(QImage(4, 4, QImage::Format_RGB32), 0, 10, true, 1).isNull());
}

TEST(ThumbnailCacheTest, AFileDeletedWhileItsThumbnailLoadsGivesNone)
{
    TempDir dir;
    ThumbnailCache cache;
    Gate gate;
    cache.setRenderer([&gate](const QString& path, int edge) {
        // The gate sits before render, so the file is removed while the worker waits and render
        // then meets a missing file.
        gate.pass();
        return ThumbnailCache::render(path, edge);
    });
    const QString path = png(dir, QStringLiteral("going.png"), QSize(40, 40), Qt::blue);
    QObject receiver;
    bool replied = false;
    // result starts as a real 1 by 1 image, so the later EXPECT_FALSE proves the reply carried an
    // empty picture rather than never touching result.
    ThumbnailCache::Picture result = QImage(1, 1, QImage::Format_RGB32);
    cache.request(path, 64, 1, &receiver, [&](const ThumbnailCache::Picture& picture) {
        replied = true;
        result = picture;
    });
    ASSERT_TRUE(gate.waitForArrivals(1));
    ASSERT_TRUE(QFile::remove(path));
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return replied; }));
    EXPECT_FALSE(result);
    EXPECT_FALSE(cache.cached(path + QStringLiteral("#64")).has_value());
}

TEST(ThumbnailCacheTest, SameRequestsShareOneDecodeAndCancelledOnesGetNoReply)
{
    TempDir dir;
    ThumbnailCache cache;
    Gate gate;
    std::atomic_int renders = 0;
    cache.setRenderer([&](const QString& path, int edge) {
        // renders is atomic because the renderer runs on worker threads while the test thread
        // reads it.
        ++renders;
        gate.pass();
        return ThumbnailCache::render(path, edge);
    });
    const QString first = png(dir, QStringLiteral("1.png"), QSize(20, 20), Qt::red);
    const QString second = png(dir, QStringLiteral("2.png"), QSize(20, 20), Qt::green);
    QObject receiver;
    int replies = 0;
    bool cancelledReplied = false;
    // The first decode holds a worker at the gate; the rest wait in line.
    cache.request(first, 32, 1, &receiver, [&](const ThumbnailCache::Picture& p) { replies += p ? 1 : 0; });
    ASSERT_TRUE(gate.waitForArrivals(1));
    cache.request(second, 32, 1, &receiver, [&](const ThumbnailCache::Picture& p) { replies += p ? 1 : 0; });
    // The two live requests for the second file share one decode, so renders ends at 2 and replies
    // at 3 counting the first file.
    cache.request(second, 32, 1, &receiver, [&](const ThumbnailCache::Picture& p) { replies += p ? 1 : 0; });
    const uint64_t dropped = cache.request(second, 32, 1, &receiver, [&](const ThumbnailCache::Picture&) {
        cancelledReplied = true;
    });
    // request returns an id, and cancelling that id drops only this callback while its twins stay
    // wanted.
    cache.cancel(dropped);
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return replies == 3; }));
    ASSERT_TRUE(waitForIdle(cache));
    // Any reply queued for the cancelled callback would be delivered here, so cancelledReplied is
    // checked only after this.
    QCoreApplication::processEvents();
    EXPECT_EQ(renders.load(), 2);
    EXPECT_FALSE(cancelledReplied);
}

TEST(ThumbnailCacheTest, ADecodeNobodyWaitsForIsSkipped)
{
    TempDir dir;
    ThumbnailCache cache;
    Gate gate;
    QStringList rendered;
    // The mutex guards rendered, because several workers may append at once.
    std::mutex renderedMutex;
    cache.setRenderer([&](const QString& path, int edge) {
        {
            std::lock_guard lock(renderedMutex);
            rendered.append(path);
        }
        gate.pass();
        return ThumbnailCache::render(path, edge);
    });
    QObject receiver;
    QList<uint64_t> requests;
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths.append(png(dir, QStringLiteral("%1.png").arg(i), QSize(8, 8), Qt::gray));
        requests.append(cache.request(paths.last(), 16, 1, &receiver, [](const ThumbnailCache::Picture&) {}));
    }
    // Workers hold some; the grid scrolls on and the rest are not wanted now.
    ASSERT_TRUE(gate.waitForArrivals(1));
    // Every request is cancelled while at least one worker waits at the gate. The renders already
    // started still finish, but queued ones nobody wants are skipped, so fewer than 12 paths are
    // rendered.
    for (const uint64_t request : requests)
        cache.cancel(request);
    gate.release();
    ASSERT_TRUE(waitForIdle(cache));
    EXPECT_LT(rendered.size(), 12);
}
} // namespace
