// Time from a change on disk to its row in the library database, next to the
// time `inotifywait -m -r` and our FileSystemWatcher take to see the same change.
//
//   change-latency-bench [rounds]
//
// Three pipelines are measured for each new file: inotifywait (the kernel's
// events as fast as a plain reader gets them), FileSystemWatcher at the
// indexer's 1.5 s coalescing window, and the indexer end to end (watcher, 1 s
// flush delay, scanner, database). A second indexer run with no window and no
// flush delay shows what the pipeline itself costs.
#include "index/FileSystemWatcher.h"
#include "index/IndexStore.h"
#include "index/Indexer.h"
#include "index/IndexingStatus.h"

#include "BenchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Figures {
    std::vector<double> samples;
    void print(const char* label) const
    {
        if (samples.empty()) {
            std::printf("%-46s no samples\n", label);
            return;
        }
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-46s median %8.1f ms   min %8.1f ms   max %8.1f ms   (%zu changes)\n", label,
                    sorted[sorted.size() / 2], sorted.front(), sorted.back(), sorted.size());
    }
};

struct Round {
    Clock::time_point written;
    std::optional<Clock::time_point> inotifywait, watcher, row;
};

// One indexer over `root` with the given delays; measures rounds of new files.
void measure(const QString& root, const QString& databasePath, IndexerOptions options, int rounds,
             bool withOthers, Figures& inotifyFigures, Figures& watcherFigures, Figures& rowFigures)
{
    IndexStore store(databasePath);
    IndexingStatus status;
    Indexer indexer(store, status, IndexerSources::standard(), options);

    std::mutex mutex;
    std::map<QString, Round> pending;

    // inotifywait, started first; it says when its watches are in place.
    QProcess inotifywait;
    bool established = false;
    if (withOthers) {
        QObject::connect(&inotifywait, &QProcess::readyReadStandardError, [&] {
            if (inotifywait.readAllStandardError().contains("Watches established"))
                established = true;
        });
        QObject::connect(&inotifywait, &QProcess::readyReadStandardOutput, [&] {
            const auto now = Clock::now();
            while (inotifywait.canReadLine()) {
                const QString path = QString::fromUtf8(inotifywait.readLine()).trimmed();
                std::lock_guard lock(mutex);
                auto it = pending.find(path);
                if (it != pending.end() && !it->second.inotifywait)
                    it->second.inotifywait = now;
            }
        });
        inotifywait.start("inotifywait",
                          {"-m", "-r", "-e", "create,close_write,moved_to", "--format", "%w%f", root});
        if (!inotifywait.waitForStarted() || !runUntil([&] { return established; })) {
            std::printf("inotifywait is not available (scripts/setup installs inotify-tools)\n");
            withOthers = false;
        }
    }
    std::unique_ptr<FileSystemWatcher> watcher;
    if (withOthers) {
        watcher = std::make_unique<FileSystemWatcher>(QStringList{root}, 1.5, [&](const WatchReport& report) {
            const auto now = Clock::now();
            std::lock_guard lock(mutex);
            for (const QString& path : report.paths) {
                auto it = pending.find(path);
                if (it != pending.end() && !it->second.watcher)
                    it->second.watcher = now;
            }
        });
        watcher->start();
    }

    indexer.start({root});
    if (!runUntil([&] {
            return indexer.isWatching() && std::holds_alternative<IndexingStatus::Ready>(status.phase());
        })) {
        std::printf("the indexer did not settle\n");
        return;
    }
    const auto rowExists = [&](const QString& path) {
        return !store.db().query("SELECT id FROM files WHERE path = ?", {SQLValue::text(path)}).isEmpty();
    };
    for (int i = 0; i < rounds; ++i) {
        const QString path = root + QString("/change-%1-%2.bin").arg(options.watcherLatency).arg(i);
        {
            std::lock_guard lock(mutex);
            pending[path].written = Clock::now();
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("change") != 6)
            return;
        file.close();
        // The row is looked for at each revision, as the screens reload.
        const bool seen = runUntil([&] {
            std::lock_guard lock(mutex);
            Round& round = pending[path];
            if (!round.row && rowExists(path))
                round.row = Clock::now();
            return round.row && (!withOthers || (round.inotifywait && round.watcher));
        });
        if (!seen) {
            std::printf("change %d was not seen in time\n", i);
            continue;
        }
        std::lock_guard lock(mutex);
        const Round& round = pending[path];
        rowFigures.samples.push_back(millisecondsBetween(round.written, *round.row));
        if (withOthers) {
            inotifyFigures.samples.push_back(millisecondsBetween(round.written, *round.inotifywait));
            watcherFigures.samples.push_back(millisecondsBetween(round.written, *round.watcher));
        }
    }
    if (watcher)
        watcher->stop();
    if (inotifywait.state() != QProcess::NotRunning) {
        inotifywait.terminate();
        inotifywait.waitForFinished(5000);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir work;
    const QString root = work.path() + "/root";
    QDir().mkpath(root);
    for (int i = 0; i < 200; ++i) {
        QFile file(root + QString("/existing-%1.bin").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
    }

    Figures inotifyFigures, watcherFigures, rowFigures, bareRowFigures, unused1, unused2;
    measure(root, work.path() + "/standard.sqlite", IndexerOptions{}, rounds, true, inotifyFigures,
            watcherFigures, rowFigures);
    IndexerOptions bare;
    bare.watcherLatency = 0;
    bare.flushDelay = std::chrono::milliseconds(0);
    measure(root, work.path() + "/bare.sqlite", bare, rounds, false, unused1, unused2, bareRowFigures);

    std::printf("From writing a new file to:\n");
    inotifyFigures.print("  inotifywait -m -r printing it");
    watcherFigures.print("  FileSystemWatcher reporting it (1.5 s window)");
    rowFigures.print("  its row in the database (1.5 s + 1 s)");
    bareRowFigures.print("  its row with no window and no flush delay");
    return 0;
}
