/*
 * Tests ThumbnailPicture, the item that shows a cached or freshly rendered thumbnail, against a
 * real ThumbnailCache whose renders can be held at a gate. The fixture builds pictures parented to
 * a window's content item. Tests then change the path, size, modified time or held state and check
 * when the picture is ready, which path it shows and what colour sits at its middle. Two further
 * tests load QML scenes through SharedViews. One checks that document pages get a hairline edge
 * and images none. The other scrolls a list of 240 tiles with slow, out-of-order renders to check
 * that no reply lands on a reused tile.
 */
#include "views/ThumbnailPicture.h"
#include "ViewFixtures.h"
#include "views/Appearance.h"
#include "views/FileItem.h"
#include "views/SharedViews.h"
#include "views/Theme.h"
#include "views/ThumbnailCache.h"
#include "support/Gate.h"
#include "support/QmlTestLoader.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>

namespace {
using namespace ViewFixtures;

// A one-colour RGB32 image, 40 by 40 unless a size is given, used to seed the cache so a picture
// can be ready without any render.
QImage solid(const QColor& color, QSize size = QSize(40, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The colour at the middle of the picture a ThumbnailPicture draws.
QColor middleOf(const ThumbnailPicture& picture)
{
    // An empty image yields an invalid QColor, so a picture that shows nothing never compares
    // equal to a real colour.
    const QImage image = picture.shownImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// The pictures each test makes are locals of the test body, so they are destroyed before the
// fixture's cache and window they point at.
class ThumbnailPictureTest : public ::testing::Test {
protected:
    // The cache, size and corner radius are set before setPath, and parenting to the window comes
    // last; the caller owns the returned picture.
    std::unique_ptr<ThumbnailPicture> make(const QString& path, double size)
    {
        auto picture = std::make_unique<ThumbnailPicture>();
        picture->setCache(&cache);
        picture->setSize(size);
        picture->setCornerRadius(10);
        picture->setPath(path);
        picture->setParentItem(window.contentItem());
        return picture;
    }
    void gateRenders()
    {
        // Swaps in a renderer that goes through gate.pass() before calling the stock
        // ThumbnailCache::render, so a test can wait for a render to begin and choose when it
        // finishes; renders asked before this call are not gated.
        cache.setRenderer([this](const QString& path, int edge) {
            gate.pass();
            return ThumbnailCache::render(path, edge);
        });
    }

    TempDir dir;
    QQuickWindow window;
    ThumbnailCache cache;
    Gate gate;
};

// The cache holds pictures under path#size, so second#64 is found at once while first has to be
// rendered.
TEST_F(ThumbnailPictureTest, ALateReplyForTheFileShownBeforeNeverLands)
{
    gateRenders();
    const QString first = png(dir, QStringLiteral("first.png"), QSize(40, 40), Qt::red);
    const QString second = dir.file(QStringLiteral("second.png"));
    cache.insert(second + QStringLiteral("#64"), solid(Qt::green));

    auto picture = make(first, 64);
    // The render for first has reached the gate, so nothing is shown yet.
    ASSERT_TRUE(gate.waitForArrivals(1));
    EXPECT_FALSE(picture->ready());

    // A list reuses the item for another file whose picture is at hand.
    picture->setPath(second);
    EXPECT_TRUE(picture->ready());
    EXPECT_EQ(picture->shownPath(), second);

    // Only now does the stale render for first finish, after the picture has moved on to second.
    gate.release();
    ASSERT_TRUE(waitForIdle(cache));
    waitUntil([&] { return cache.cached(first + QStringLiteral("#64")).has_value(); });
    // Events are pumped twice so the late reply has every chance to be delivered before the
    // picture is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(picture->shownPath(), second);
    EXPECT_EQ(middleOf(*picture), QColor(Qt::green));
    // The answer still went into the cache for the next time the file shows.
    EXPECT_TRUE(cache.cached(first + QStringLiteral("#64")).has_value());
}

// A new path drops the shown picture at once instead of keeping the old file's image, unlike a
// size or date change in the next test.
TEST_F(ThumbnailPictureTest, AnotherFileDropsThePictureAtOnce)
{
    const QString first = dir.file(QStringLiteral("first.png"));
    cache.insert(first + QStringLiteral("#64"), solid(Qt::red));
    auto picture = make(first, 64);
    ASSERT_TRUE(picture->ready());
    EXPECT_EQ(middleOf(*picture), QColor(Qt::red));

    // Gated only now: the red picture was seeded without rendering, while the blue one must wait
    // at the gate.
    gateRenders();
    const QString third = png(dir, QStringLiteral("third.png"), QSize(40, 40), Qt::blue);
    picture->setPath(third);
    EXPECT_FALSE(picture->ready()) << "the kind icon shows while the new file loads";
    EXPECT_TRUE(picture->shownPath().isEmpty());
    ASSERT_TRUE(gate.waitForArrivals(1));
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return picture->ready(); }));
    EXPECT_EQ(picture->shownPath(), third);
    EXPECT_EQ(middleOf(*picture), QColor(Qt::blue));
}

// loadingKey is path#modified#size: with no date it is path#0#64, and after both changes below it
// becomes path#1700000000#128, while the cache key leaves the date out.
TEST_F(ThumbnailPictureTest, ANewSizeOrDateKeepsThePictureUntilTheNewOneComes)
{
    const QString path = png(dir, QStringLiteral("photo.png"), QSize(200, 200), Qt::yellow);
    cache.insert(path + QStringLiteral("#64"), solid(Qt::red));
    auto picture = make(path, 64);
    ASSERT_TRUE(picture->ready());
    const QString smallKey = picture->loadingKey();
    EXPECT_EQ(smallKey, path + QStringLiteral("#0#64"));

    gateRenders();
    // Nothing is cached at 128, so the red 64 picture stays shown and ready while the 128 render
    // is held at the gate.
    picture->setSize(128);
    EXPECT_TRUE(picture->ready());
    EXPECT_EQ(middleOf(*picture), QColor(Qt::red));
    ASSERT_TRUE(gate.waitForArrivals(1));
    gate.release();
    // Yellow is the file's real colour, so seeing it proves the new render replaced the seeded red
    // picture.
    ASSERT_TRUE(waitUntil([&] { return middleOf(*picture) == QColor(Qt::yellow); }));

    // A changed file at the same path finds the picture already cached under path and size.
    picture->setModified(1700000000);
    EXPECT_EQ(picture->loadingKey(), path + QStringLiteral("#1700000000#128"));
    // Ready at once: the path#128 entry left by the render above serves the new date without
    // another decode.
    EXPECT_TRUE(picture->ready());
    EXPECT_EQ(middleOf(*picture), QColor(Qt::yellow));
}

TEST_F(ThumbnailPictureTest, SizesThatAreNotNumbersShowThePlaceholderAndAskNothing)
{
    const QString path = png(dir, QStringLiteral("a.png"), QSize(20, 20), Qt::red);
    // NaN, zero, negative and infinite sizes must each give an empty loadingKey, and across all
    // four the cache starts no decode.
    for (const double size : {std::nan(""), 0.0, -3.0, std::numeric_limits<double>::infinity()}) {
        auto picture = make(path, size);
        EXPECT_FALSE(picture->ready());
        EXPECT_TRUE(picture->loadingKey().isEmpty());
    }
    ASSERT_TRUE(waitForIdle(cache));
    EXPECT_EQ(cache.decodesStarted(), 0);
}

TEST_F(ThumbnailPictureTest, AHeldPictureAsksForNothingUntilReleasedAndShowsWhatIsMadeAlready)
{
    const QString path = png(dir, QStringLiteral("a.png"), QSize(20, 20), Qt::red);
    // setHeld(true) comes before setPath, so the path never prompts a request; a held picture can
    // only take what the cache already holds.
    const auto makeHeld = [&] {
        auto picture = std::make_unique<ThumbnailPicture>();
        picture->setCache(&cache);
        picture->setSize(64);
        picture->setHeld(true);
        picture->setPath(path);
        picture->setParentItem(window.contentItem());
        return picture;
    };
    auto picture = makeHeld();
    ASSERT_TRUE(waitForIdle(cache));
    // A short wait gives any stray request time to show up in decodesStarted before asserting that
    // none began.
    QTest::qWait(50);
    EXPECT_EQ(cache.decodesStarted(), 0);
    EXPECT_FALSE(picture->ready());

    picture->setHeld(false);
    ASSERT_TRUE(waitUntil([&] { return picture->ready(); }));
    // Exactly one decode after release; the second tile below reuses its result, so the count
    // stays at 1.
    EXPECT_EQ(cache.decodesStarted(), 1);
    // Held again, as when scrolled away: the picture stays.
    picture->setHeld(true);
    EXPECT_TRUE(picture->ready());

    // Another tile of the same file, held, shows the picture made already.
    auto second = makeHeld();
    EXPECT_TRUE(second->ready());
    ASSERT_TRUE(waitForIdle(cache));
    EXPECT_EQ(cache.decodesStarted(), 1);
}

TEST_F(ThumbnailPictureTest, AMissingFileKeepsThePlaceholder)
{
    // gone.png does not exist: after the cache goes idle the picture is still not ready and
    // nothing is cached for the file.
    auto picture = make(dir.file(QStringLiteral("gone.png")), 64);
    ASSERT_TRUE(waitForIdle(cache));
    QTest::qWait(50);
    EXPECT_FALSE(picture->ready());
    EXPECT_FALSE(cache.cached(dir.file(QStringLiteral("gone.png#64"))).has_value());
}

// A page's picture, white on a white card, is set off by a hairline edge;
// a picture is not.
TEST(ThumbnailEdgeTest, APageHasAnEdgeAndAPictureNone)
{
    TempDir dir;
    QVariantMap fixtures;
    fixtures[QStringLiteral("page")] =
        QVariant::fromValue(FileItem(record(1, pdf(dir, QStringLiteral("page.pdf"), Qt::white), FileKind::Document)));
    fixtures[QStringLiteral("picture")] = QVariant::fromValue(
        FileItem(record(2, png(dir, QStringLiteral("white.png"), QSize(60, 80), Qt::white), FileKind::Image)));
    // Each appearance gets its own Appearance, Theme, loader and SharedViews, built after
    // ONDREL_APPEARANCE is set for that pass; the variable is unset after the loop.
    for (const char* appearanceName : {"light", "dark"}) {
        SCOPED_TRACE(appearanceName);
        qputenv("ONDREL_APPEARANCE", appearanceName);
        Appearance appearance(nullptr, false);
        Theme theme(appearance);
        QmlTestLoader loader;
        SharedViews* views = SharedViews::install(loader.engine(), theme, nullptr);
        loader.engine().rootContext()->setContextProperty(QStringLiteral("fixtures"), fixtures);
        auto* window = qobject_cast<QQuickWindow*>(
            loader.load(QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/views/qml/PageEdge.qml"))));
        ASSERT_NE(window, nullptr) << loader.warnings().join('\n').toStdString();
        // settled is a property set by the QML scene; waiting on it and then on the shared cache
        // going idle means both thumbnails have had their renders.
        ASSERT_TRUE(waitUntil([&] { return window->property("settled").toBool(); }));
        ASSERT_TRUE(waitForIdle(views->thumbnails()));
        // Looks up the named thumbnail item, then the ThumbnailPicture under it; yields null when
        // either is missing, which the ASSERT below catches.
        const auto pictureOf = [&](const char* name) {
            auto* thumbnail = window->findChild<QQuickItem*>(QString::fromUtf8(name));
            return thumbnail ? thumbnail->findChild<ThumbnailPicture*>() : nullptr;
        };
        ThumbnailPicture* page = pictureOf("page");
        ThumbnailPicture* picture = pictureOf("picture");
        ASSERT_TRUE(page && picture);
        EXPECT_EQ(page->edge(), theme.pageEdgeNow());
        // An edge alpha of 0 is a fully transparent edge colour, so a picture shows no edge.
        EXPECT_EQ(picture->edge().alpha(), 0);

        EXPECT_NO_QML_WARNINGS(loader);
        // On a dark card a white page shows its own edge.
        if (theme.dark())
            continue;
        // Along the middle row, from the left: the first opaque pixel is the
        // edge, darker than the white page inside.
        const auto edgeAndInside = [](const ThumbnailPicture& item) {
            // Scans the middle row left to right past pixels under half opaque (alpha below 128),
            // takes the first opaque one as the edge and the pixel 8 further right as inside; with
            // 6 clear columns, x stops at 6 and inside is read at 14.
            const QImage image = item.shownImage();
            const int y = image.height() / 2;
            int x = 0;
            while (x < image.width() && image.pixelColor(x, y).alpha() < 128)
                ++x;
            return std::pair(image.pixelColor(x, y), image.pixelColor(x + 8, y));
        };
        const auto [pageEdge, pageInside] = edgeAndInside(*page);
        EXPECT_EQ(pageInside.rgb(), QColor(Qt::white).rgb());
        EXPECT_LT(pageEdge.lightness(), 235) << "a page's edge shows on white";
        const auto [pictureEdge, pictureInside] = edgeAndInside(*picture);
        EXPECT_EQ(pictureEdge.rgb(), pictureInside.rgb()) << "a picture has no edge";
    }
    qunsetenv("ONDREL_APPEARANCE");
}

// Files as the screens' list models hand them to delegates: one role, "fileItem".
class FileListModel : public QAbstractListModel {
public:
    explicit FileListModel(QVariantList files) : files_(std::move(files)) {}
    // A flat list: rows exist only under the invalid root index, and a valid parent has no
    // children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(files_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only Qt::UserRole, named fileItem for QML, carries data; a row past the end gets an
        // empty QVariant from value().
        return role == Qt::UserRole && index.isValid() ? files_.value(index.row()) : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "fileItem"}}; }

private:
    QVariantList files_;
};

TEST(ThumbnailListTest, NoPictureLandsOnAnotherFilesTileWhileTheListScrolls)
{
    TempDir dir;
    QVariantList files;
    QHash<QString, QColor> colors;
    // Red is i % 256 and green is 40 + 100 × (i / 256), so with fewer than 256 files every file
    // has its own red, e.g. file 7 is (7, 40, 160), and a picture on the wrong tile shows a wrong
    // middle colour.
    constexpr int kFiles = 240;
    for (int i = 0; i < kFiles; ++i) {
        const QColor color(i % 256, 40 + 100 * (i / 256), 160);
        const QString path = png(dir, QStringLiteral("%1.png").arg(i), QSize(16, 16), color);
        colors.insert(path, color);
        files.append(QVariant::fromValue(FileItem(record(i + 1, path, FileKind::Image))));
    }
    qputenv("ONDREL_APPEARANCE", "light");
    Appearance appearance(nullptr, false);
    Theme theme(appearance);
    QmlTestLoader loader;
    ThumbnailCache& cache = SharedViews::install(loader.engine(), theme, nullptr)->thumbnails();
    // Replies come back slowly and out of order, long after tiles were reused.
    cache.setRenderer([](const QString& path, int edge) {
        // Each render thread keeps its own generator and sleeps 0 to 12 ms before rendering, so
        // replies come back in a shuffled order.
        thread_local std::mt19937 random(std::random_device{}());
        QThread::msleep(std::uniform_int_distribution<int>(0, 12)(random));
        return ThumbnailCache::render(path, edge);
    });
    FileListModel model(files);
    loader.engine().rootContext()->setContextProperty(QStringLiteral("files"), &model);
    auto* window = qobject_cast<QQuickWindow*>(
        loader.load(QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/views/qml/ThumbnailList.qml"))));
    ASSERT_NE(window, nullptr) << loader.warnings().join('\n').toStdString();
    auto* list = window->findChild<QQuickItem*>(QStringLiteral("list"));
    ASSERT_NE(list, nullptr);

    const double maxY = list->property("contentHeight").toDouble() - list->height();
    // More than 1000 scrollable pixels makes sure the jumps below push rows out of view and force
    // delegates to be reused.
    ASSERT_GT(maxY, 1000);
    // Fifty jumps in steps of 173 wrapped by maxY, settling briefly after each; step 10 goes to
    // 1730 mod maxY.
    for (int step = 0; step < 50; ++step) {
        list->setProperty("contentY", std::fmod(step * 173.0, maxY));
        loader.settle(4);
    }
    // Comes to rest mid-list, then waits for every decode to end and for the scene to settle
    // before checking.
    list->setProperty("contentY", maxY / 2);
    ASSERT_TRUE(waitForIdle(cache));
    loader.settle(100);

    // Delegates hang from the list's items, not from its objects.
    QList<ThumbnailPicture*> pictures;
    // Walks childItems recursively from the list, collecting every ThumbnailPicture however deep
    // its delegate sits.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (auto* picture = qobject_cast<ThumbnailPicture*>(item))
            pictures.append(picture);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(list);
    int checked = 0;
    for (ThumbnailPicture* picture : pictures) {
        // Only visible tiles that overlap the list's own rectangle are checked; pooled or
        // scrolled-out delegates are skipped.
        const QQuickItem* tile = picture->parentItem();
        if (!tile || !tile->isVisible())
            continue;
        const QRectF onScreen = tile->mapRectToItem(list, QRectF(0, 0, tile->width(), tile->height()));
        if (!onScreen.intersects(QRectF(0, 0, list->width(), list->height())))
            continue;
        ++checked;
        // Each on-screen tile must be ready, show its own path and hold that file's colour at its
        // middle.
        EXPECT_TRUE(picture->ready()) << picture->path().toStdString();
        EXPECT_EQ(picture->shownPath(), picture->path());
        EXPECT_EQ(middleOf(*picture), colors.value(picture->path())) << picture->path().toStdString();
    }
    // At least 8 tiles checked and more than 50 reuses counted by the QML list, so the run really
    // exercised recycling.
    EXPECT_GE(checked, 8);
    EXPECT_GT(list->property("reuses").toInt(), 50) << "the list reused its rows";
    qunsetenv("ONDREL_APPEARANCE");
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
