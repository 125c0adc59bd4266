// Times the library browser over a library of 200,000 files (or as many as
// asked): for each destination and sort order, the listing of the first
// 3,000 files with the count and size of all matches and the model reset
// that publishes them (p50 and p95 of 20 loads), then a scroll through a
// grid of 3,000 tiles, frame by frame, offscreen.
// Usage: library_browser_bench [files]
#include "BenchTiming.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "library/LibraryBrowserModel.h"
#include "library/LibraryModel.h"
#include "library/LibraryScreens.h"
#include "settings/AppSettings.h"
#include "views/Appearance.h"
#include "views/FileActions.h"
#include "views/QmlSingleton.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// One load into a new model (so that it resets), from the call to the published rows.
double timedLoad(IndexStore& store, const FileFilter& filter, FileSort sort, int* rows)
{
    // A new model per call means each load starts empty and includes the reset. The loop is
    // connected before load starts and exits on loadFinished, so the time covers the whole load
    // through to the published rows.
    LibraryBrowserModel model(filter, sort, &store);
    QEventLoop loop;
    QObject::connect(&model, &LibraryBrowserModel::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    model.load(store);
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *rows = model.rowCount();
    return ms;
}
} // namespace

int main(int argc, char** argv)
{
    // The platform is set before QGuiApplication is constructed, because it picks its platform
    // then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int64_t files = argc > 1 ? std::max<int64_t>(1, QByteArray(argv[1]).toLongLong()) : 200'000;
    QTemporaryDir temporary;
    IndexStore store(temporary.filePath(QStringLiteral("Library.sqlite")));
    // Kinds, sizes and dates spread as a person's folders spread them.
    store.db().run(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)\n"
            "INSERT INTO files(path, root, name, ext, kind, size, modified, source, is_screenshot)\n"
            "SELECT CASE WHEN i % 10 = 0 THEN '/home/me/Downloads/f' ELSE '/home/me/Documents/f' END || i || "
            "'.dat',\n"
            "       '/home/me', 'File ' || ((i * 7919) % 1000003) || '.dat', 'dat',\n"
            "       CASE i % 7 WHEN 0 THEN 'image' WHEN 1 THEN 'video' WHEN 2 THEN 'audio' WHEN 3 THEN "
            "'document'\n"
            "                  WHEN 4 THEN 'archive' WHEN 5 THEN 'app' ELSE 'other' END,\n"
            "       (i * 7919) % 400000000, 1600000000 + (i * 104729) % 100000000,\n"
            "       CASE WHEN i % 13 = 0 THEN 'gmail' WHEN i % 17 = 0 THEN 'web:example.com' END, i % 50 = "
            "0\n"
            "FROM n"),
        {SQLValue::integer(files)});

    struct Destination {
        const char* name;
        FileFilter filter;
    };
    std::vector<Destination> destinations;
    {
        FileFilter images;
        images.kinds = {FileKind::Image};
        FileFilter recents;
        recents.kinds = {FileKind::Image,    FileKind::Video,   FileKind::Audio,
                         FileKind::Document, FileKind::Archive, FileKind::Other};
        FileFilter large;
        large.minSize = 100'000'000;
        FileFilter screenshots;
        screenshots.screenshotsOnly = true;
        FileFilter folder;
        folder.folder = QStringLiteral("/home/me/Downloads");
        destinations = {{"Images", images},
                        {"Recents", recents},
                        {"Large Files", large},
                        {"Screenshots", screenshots},
                        {"Downloads folder", folder}};
    }
    std::printf("library of %lld files; listing + count + model reset, 20 loads each\n", (long long)files);
    std::printf("%-18s %-6s %8s %9s %9s\n", "destination", "sort", "rows", "p50 ms", "p95 ms");
    double worst = 0;
    for (const Destination& destination : destinations) {
        for (FileSort sort : FileSorts::all()) {
            std::vector<double> times;
            int rows = 0;
            for (int run = 0; run < 20; ++run)
                times.push_back(timedLoad(store, destination.filter, sort, &rows));
            // The worst p95 is tracked across every destination and sort; with 20 runs the p95 is
            // the 19th of the sorted times.
            const double p95 = percentile(times, 0.95);
            worst = std::max(worst, p95);
            std::printf("%-18s %-6s %8d %9.1f %9.1f\n", destination.name,
                        qPrintable(FileSorts::toString(sort)), rows, percentile(times, 0.5), p95);
        }
    }
    std::printf("worst p95 %.1f ms (target under 100 ms)\n", worst);

    // The grid: 3,000 tiles scrolled through, 120 points a frame.
    auto defaults = std::make_shared<PreferencesStore>(temporary.filePath(QStringLiteral("Ondrel.json")));
    AppSettings settings(defaults);
    IndexingStatus indexing;
    LibraryModel library(store);
    NoFileActions actions;
    // The host callbacks are stubs that return empty values or false, enough for the grid to load.
    LibraryScreens screens(
        LibraryScreens::Host{store, indexing, settings, library, actions,
                             [](const QString&) { return std::optional<FileFilter>{}; }, [] { return false; },
                             [](bool) {}, [] { return std::optional<QString>{}; },
                             [](const std::optional<QString>&) {}, [](const FileRecord&) {}});
    Appearance appearance(nullptr, false);
    Theme theme(appearance);
    QQmlEngine engine;
    SharedViews::install(engine, theme, &actions);
    QmlSingleton::provide(engine, screens);
    // The Recents listing is loaded and published before the grid is created, so the grid starts
    // with all its rows.
    LibraryBrowserModel model(destinations[1].filter, FileSort::Recent, &store);
    {
        QEventLoop loop;
        QObject::connect(&model, &LibraryBrowserModel::loadFinished, &loop, &QEventLoop::quit);
        model.load(store);
        loop.exec();
    }
    QQuickWindow window;
    window.resize(1100, 800);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Library/LibraryGrid.qml")));
    // The same model is passed as both the browser and the model properties.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("browser"), QVariant::fromValue(static_cast<QObject*>(&model))},
         {QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&model))}}));
    auto* grid = qobject_cast<QQuickItem*>(object.get());
    if (!grid) {
        std::printf("grid failed to load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    grid->setParentItem(window.contentItem());
    grid->setSize(QSizeF(1100, 800));
    window.show();
    // The first grab renders once before timing begins, so first-frame setup is not counted as a
    // scroll frame.
    window.grabWindow();
    std::vector<double> frames;
    // The scroll ends one 800-point viewport short of the content: a content height of 80,800
    // gives 667 frames at 0, 120, … 79,920.
    const double end = grid->property("contentHeight").toDouble() - 800;
    for (double y = 0; y < end; y += 120) {
        QElapsedTimer timer;
        timer.start();
        // Each frame moves contentY and then grabs the window, which renders it, so the time
        // covers both the layout and the drawing.
        grid->setProperty("contentY", y);
        window.grabWindow();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("grid of %d tiles, %zu frames of 120 points: p50 %.1f ms, p95 %.1f ms, worst %.1f ms\n",
                model.rowCount(), frames.size(), percentile(frames, 0.5), percentile(frames, 0.95),
                *std::max_element(frames.begin(), frames.end()));
    return 0;
}
