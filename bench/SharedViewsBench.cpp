// How fast thumbnails are made and how a grid of thousands of file tiles
// scrolls: thumbnails per second from camera-sized JPEGs, and the time to
// lay out and draw each screenful of a 3,000-tile grid scrolled top to bottom
// (the offscreen software renderer: a real screen draws faster).
#include "views/Appearance.h"
#include "views/FileItem.h"
#include "views/SharedViews.h"
#include "views/Theme.h"
#include "views/Thumbnail.h"
#include "views/ThumbnailCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Every third tile of the grid shows a photo and picks one by tile number modulo kPhotos; since
// 120 is a multiple of 3, only the 40 photos with indices 0, 3, …, 117 ever reach the grid.
constexpr int kPhotos = 120;
constexpr int kTiles = 3000;

// Paints a gradient over the whole 2400 × 1800 image and scatters 40 rectangles over it, with hues
// taken from `index`, so each photo differs and takes real work to decode. It returns the path
// whether or not the save succeeded.
QString makePhoto(const QString& folder, int index)
{
    QImage image(2400, 1800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 2400, 1800);
    gradient.setColorAt(0, QColor::fromHsv(index * 7 % 360, 180, 230));
    gradient.setColorAt(1, QColor::fromHsv(index * 13 % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    // The offsets stay in the image: x is at most 2199 and the rectangle is 200 wide, ending at
    // 2399; y is at most 1599 and the rectangle is 150 high, ending at 1749.
    for (int i = 0; i < 40; ++i)
        painter.fillRect((i * 97 + index) % 2200, (i * 53) % 1600, 200, 150,
                         QColor::fromHsv(i * 9 % 360, 160, 200));
    painter.end();
    const QString path = folder + QStringLiteral("/photo-%1.jpg").arg(index);
    image.save(path, "JPEG", 88);
    return path;
}

// Runs the event loop in slices of up to 5 ms, with a 1 ms sleep between them, until `done` holds
// or the time runs out. Queued replies and window updates are delivered only through these calls.
// It returns a last check of `done`, so a caller can tell success from timeout.
bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}
} // namespace

int main(int argc, char** argv)
{
    // Both variables are set before QGuiApplication is constructed, since the platform plugin is
    // chosen during that construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ONDREL_APPEARANCE", "light");
    QGuiApplication app(argc, argv);
    // The photos live in this temporary folder, which is deleted when `folder` goes out of scope
    // at the end of main.
    QTemporaryDir folder;
    std::printf("Making %d photos of 2400 × 1800…\n", kPhotos);
    QStringList photos;
    for (int i = 0; i < kPhotos; ++i)
        photos.append(makePhoto(folder.path(), i));

    Appearance appearance(nullptr, false);
    Theme theme(appearance);
    QQmlEngine engine;
    // Thumbnails: every photo at 128 points and scale 2, through the service
    // of the cache the grid below draws from.
    ThumbnailCache& cache = SharedViews::install(engine, theme, nullptr)->thumbnails();
    // `receiver` is the context object for every request. The lambda counts replies through a
    // reference to `replies`, which the wait below polls.
    QObject receiver;
    int replies = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : photos)
        cache.request(path, 128, 2, &receiver, [&](const ThumbnailCache::Picture&) { ++replies; });
    // Ten minutes is only an upper bound. The timer has run since the first request, so the
    // measured time covers every decode and reply.
    waitUntil([&] { return replies == photos.size(); }, 600000);
    // For example, 120 thumbnails in 3.0 s give 3.0e9 ns / 1e9 = 3.0 s and 40.0 per second.
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("thumbnails: %d in %.2f s, %.1f per second (256 px from 2400 × 1800 JPEG)\n", kPhotos,
                seconds, kPhotos / seconds);

    {
        // 256 × 192 is the 4:3 photo at 128 points and scale 2. Each variant runs 200 times, and
        // the elapsed nanoseconds divided by 1e6 and then by 200 give milliseconds per call.
        QImage picture(256, 192, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (const bool shadow : {false, true}) {
            timer.restart();
            for (int i = 0; i < 200; ++i)
                Thumbnail::compose(picture, 128, 10, shadow, 2);
            std::printf("drawing a 256 × 192 thumbnail %s: %.3f ms\n",
                        shadow ? "with its shadow" : "without shadow", timer.nsecsElapsed() / 1e6 / 200);
        }
    }
    // The grid: tiles of the photos (cached now) and of files without pictures.
    QList<QVariant> files;
    for (int i = 0; i < kTiles; ++i) {
        FileRecord record;
        record.id = i + 1;
        // Tiles 0, 3, 6, … are images and point at already cached photos; the rest point at
        // document paths that are never created.
        record.path = i % 3 == 0 ? photos[i % photos.size()]
                                 : folder.path() + QStringLiteral("/document %1.pdf").arg(i);
        record.name = QStringLiteral("A file with a name long enough to wrap %1.pdf").arg(i);
        record.kind = i % 3 == 0 ? FileKind::Image : FileKind::Document;
        record.size = 1000 + i * 997;
        files.append(QVariant::fromValue(FileItem(record)));
    }
    // This is set before the component is created, so `model: files` in the QML below finds it.
    engine.rootContext()->setContextProperty(QStringLiteral("files"), files);
    QQmlComponent component(&engine);
    const QByteArray qml = R"(
        import QtQuick
        import QtQuick.Window
        import Ondrel.Views
        Window {
            width: 1200; height: 800; visible: true; color: Theme.background
            GridView {
                objectName: "grid"; anchors.fill: parent
                cellWidth: 160; cellHeight: 210
                model: files
                delegate: FileTile { required property var modelData; file: modelData; size: 128 }
            }
        })";
    component.setData(qml, QUrl());
    // `root` is declared after `engine`, so it is destroyed first, and the window never outlives
    // its engine.
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    auto* grid = root->findChild<QQuickItem*>(QStringLiteral("grid"));
    // The grid gets its 1200-wide size only once events have been processed; the wait gives up
    // after 2 s.
    waitUntil([&] { return grid->width() >= 1200; }, 2000);
    // This is the last contentY that still fills a screen. With 7 columns of 160 in 1200, 3000
    // tiles take 429 rows of 210, about 90,090 high, so `end` is about 89,290.
    const double end = grid->property("contentHeight").toDouble() - grid->height();
    std::printf("grid %.0f × %.0f, content %.0f high\n", grid->width(), grid->height(), end + grid->height());
    std::vector<double> steps;
    double layoutTotal = 0;
    // The loop moves one screen height per step. Only whole steps at or below `end` are visited:
    // 89,290 / 800 gives steps 0 to 111, which is 112 screenfuls.
    for (double y = 0; y <= end; y += grid->height()) {
        timer.restart();
        grid->setProperty("contentY", y);
        // The layout share covers the scroll, the queued events and the forced layout. The frame
        // drawn by grabWindow is added after that share is recorded.
        QCoreApplication::processEvents();
        QMetaObject::invokeMethod(grid, "forceLayout");
        layoutTotal += timer.nsecsElapsed() / 1e6;
        window->grabWindow();
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }
    // After sorting, the middle element is the median (the upper middle one for an even count) and
    // the last element is the slowest.
    std::sort(steps.begin(), steps.end());
    double total = 0;
    for (double step : steps)
        total += step;
    std::printf(
        "grid of %d tiles: %zu screenfuls, mean %.1f ms, median %.1f ms, slowest %.1f ms per screenful "
        "(layout, new tiles and a software-drawn frame)\n",
        kTiles, steps.size(), total / double(steps.size()), steps[steps.size() / 2], steps.back());
    std::printf("  of which making and laying out the new tiles: mean %.1f ms per screenful of %d tiles\n",
                layoutTotal / double(steps.size()),
                int(grid->width() / 160) * int(std::ceil(grid->height() / 210)));
    return 0;
}
