// Times, inside one process, what taking the rows of a removed folder out of
// the library costs: a library of a listed folder (300 files) and of a removed
// one (20,000 files by default, each with three passages of text, as a folder
// of documents leaves them), copied afresh for each measurement.
//
// - all at once: the removed folder's rows taken out in one transaction
//   (FileRowStore::removeRoot), as the library's opening did before its rows
//   went in a sweep; nothing could stop it, so a quit waited for all of it;
// - marking: what the opening does now (FolderSweep::leaveOutside);
// - the whole sweep (FolderSweep::sweepLeaving), its batches and the longest;
// - a quit during the sweep: from the cancel to the sweep's end, at several
//   points of it;
// - a search (a listing and a full-text search, as the first screens make
//   them) while the sweep runs, and over the same library with nothing to sweep.
//
// Usage: library_sweep_bench [--files N] [--runs N] [--work DIR]
// Figures mean most from a build without sanitizers.
#include "RemovedFolderLibrary.h"

#include "index/ContentTypes.h"
#include "index/FileFilter.h"
#include "index/FileKind.h"
#include "index/IndexStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace {
constexpr int kListedFiles = RemovedFolderLibrary::listedFiles;
constexpr int kPassagesPerFile = RemovedFolderLibrary::passagesPerFile;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Options {
    int64_t files = 20'000;
    int runs = 3;
    QString work = QDir::tempPath() + QStringLiteral("/ondrel-library-sweep-bench-") + QString::number(getuid());
};

std::optional<Options> parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments[++i];
        if (name == QLatin1String("--files"))
            options.files = std::max<int64_t>(1, value.toLongLong());
        else if (name == QLatin1String("--runs"))
            options.runs = std::max(1, value.toInt());
        else if (name == QLatin1String("--work"))
            options.work = QFileInfo(value).absoluteFilePath();
        else
            return std::nullopt;
    }
    return options;
}

const QString kListed = QStringLiteral("/bench/listed");
const QString kRemoved = QStringLiteral("/bench/removed");

QString library(const Options& options)
{
    const QString path = options.work + QStringLiteral("/library-%1.sqlite").arg(options.files);
    RemovedFolderLibrary::make(path, options.files, kListed, kRemoved);
    return path;
}

// A fresh copy of the library to work on.
QString copyOf(const Options& options, const QString& source)
{
    const QString path = options.work + QStringLiteral("/work.sqlite");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    QFile::copy(source, path);
    return path;
}

// What the first screens read: the library's listing, its counts and a search of a word.
double firstReads(const IndexStore& store)
{
    const Clock::time_point start = Clock::now();
    store.fileRows().files(FileFilter{}, FileSort::Recent, 200);
    store.fileRows().kindStats();
    store.fullText().searchFiles(QStringLiteral("quarterly"), FileFilter{}, 50);
    return msSince(start);
}

struct Spread {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    QString text() const
    {
        if (values.empty())
            return QStringLiteral("none");
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return QStringLiteral("p50 %1 ms, max %2 ms (%3)")
            .arg(sorted[(sorted.size() - 1) / 2], 0, 'f', 1)
            .arg(sorted.back(), 0, 'f', 1)
            .arg(sorted.size());
    }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> parsed = parse(app.arguments());
    if (!parsed) {
        std::fprintf(stderr, "usage: library_sweep_bench [--files N] [--runs N] [--work DIR]\n");
        return 2;
    }
    const Options& options = *parsed;
    QDir().mkpath(options.work);
    const QString source = library(options);

    Spread allAtOnce, marking, sweep, longestBatch, quit, readsSweeping, readsNothing;
    for (int run = 0; run < options.runs; ++run) {
        {
            IndexStore store(copyOf(options, source));
            const Clock::time_point start = Clock::now();
            store.fileRows().removeRoot(kRemoved);
            allAtOnce.add(msSince(start));
        }
        {
            IndexStore store(copyOf(options, source));
            readsNothing.add(firstReads(store));
            Clock::time_point start = Clock::now();
            store.sweep().leaveOutside({kListed});
            marking.add(msSince(start));
            // The sweep on its own thread, as the application runs it; the
            // first screens' reads meanwhile, every 100 ms.
            std::atomic_bool done = false;
            double longest = 0;
            start = Clock::now();
            std::thread sweeper([&] {
                Clock::time_point batch = Clock::now();
                store.sweep().sweepLeaving(CancellationToken(), [&] {
                    longest = std::max(longest, msSince(batch));
                    batch = Clock::now();
                });
                done = true;
            });
            while (!done) {
                readsSweeping.add(firstReads(store));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            sweeper.join();
            sweep.add(msSince(start));
            longestBatch.add(longest);
        }
        // A quit a tenth, a third and two thirds of the way through the sweep.
        for (double at : {0.1, 0.33, 0.66}) {
            IndexStore store(copyOf(options, source));
            store.sweep().leaveOutside({kListed});
            CancellationToken token;
            std::thread sweeper([&] {
                try {
                    store.sweep().sweepLeaving(token);
                } catch (const TaskCancelled&) {
                }
            });
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(sweep.values.back() * at));
            const Clock::time_point asked = Clock::now();
            token.cancel();
            sweeper.join();
            quit.add(msSince(asked));
        }
    }
    std::printf("%lld rows (%d passages each) of a removed folder beside %d listed\n", (long long)options.files,
                kPassagesPerFile, kListedFiles);
    std::printf("  in one transaction, as the opening took them before: %s\n", qPrintable(allAtOnce.text()));
    std::printf("  marking them, as the opening does now:               %s\n", qPrintable(marking.text()));
    std::printf("  the sweep after it, whole:                           %s\n", qPrintable(sweep.text()));
    std::printf("  its longest batch:                                   %s\n", qPrintable(longestBatch.text()));
    std::printf("  a quit during the sweep, to its end:                 %s\n", qPrintable(quit.text()));
    std::printf("  first reads (listing, counts, search) while it runs: %s\n", qPrintable(readsSweeping.text()));
    std::printf("  first reads with nothing to sweep:                   %s\n", qPrintable(readsNothing.text()));
    std::fflush(stdout);
    return 0;
}
