// The duplicate finders on a folder, as duplicate finders are run, and the
// calibration of the feature prints.
//
//   dupes_bench identical DIR   index DIR into a temporary library, then find
//                               the identical files; the groups go to standard
//                               output as jdupes prints them (one path a line,
//                               a blank line between groups), the figures to
//                               standard error: the finder alone, first scan
//                               (every digest made) and repeated scan (every
//                               digest stored)
//   dupes_bench similar DIR [LIMIT]
//                               the same for similar photos (after the identical
//                               pass, whose files the similar pass leaves out),
//                               among the LIMIT most recent pictures (the app's
//                               4000 unless given; "all" for every one)
//   dupes_bench calibrate [N] [PHOTOS...]
//                               feature-print distances of N generated photos
//                               (200) and their near-copies, and of the corpora
//                               made by gen-photos.sh that are given (with their
//                               PHOTOS.expected), all taken together;
//                               prints the scale that centres the threshold
//                               between near-copies and different photos, and
//                               fails when the two overlap, when the colours of
//                               near-copies would tell them apart, or when the
//                               built-in scale does not separate them
//   dupes_bench hash [MB]       SHA-256 of a file of MB megabytes (512) in the
//                               page cache, one thread
//   dupes_bench lookalikes [drawn|painted|photos|named|unseen|fresh|held2|held3|
//                           held4|held5|held6|held7|held8|held9|held10] [SEED]
//                           [PER_KIND]
//                               different pictures of one layout (notes on
//                               white, template pages, colour fields with a
//                               word, slides, editor and app screenshots,
//                               scans, forms, charts, receipts, product shots)
//                               and a few near-copies of them, drawn by
//                               ImageMagick (drawn, the default) or painted by
//                               Qt with other layouts and seeds (painted), or
//                               generated photos and their near-copies
//                               (photos); indexed and grouped as "similar"
//                               does, then scored: planted near-copies found
//                               whole, groups holding different pictures, and
//                               different pictures ticked for the Trash; fails
//                               when any group holds different pictures or a
//                               planted set is split. "named" holds the kinds
//                               the copy check was tuned on (star fields, codes,
//                               memes, glyphs in colours, ...) and photos with
//                               sepia, warm and cool copies; "unseen" holds
//                               kinds made only after it was settled, "fresh"
//                               kinds made only once it laid pictures over
//                               each other (cheques, badges, gauges, dice, ...),
//                               "held2" kinds made only once it weighed small
//                               patches (traffic lights, abacuses, ...),
//                               "held3" kinds made only once it undid a
//                               filter's cast (map pins, flags, mazes, ...),
//                               "held4" kinds made only once it compared the
//                               colour of places laid over each other (swatches,
//                               status lights, ballots, padlocks, ...), "held5"
//                               kinds made only once it weighed the grey of
//                               places (mugs, cones, lift panels, keypads, ...),
//                               "held6" kinds made only once it weighed the hue
//                               of a place that stands out in colour (smoke
//                               alarms, rings, status bars, dental charts, ...),
//                               "held7" kinds made only once it held each pixel
//                               against the greys around its place in the other
//                               (carousel dots, braille, stamps, socks, ...),
//                               "held8" kinds made only once it took a closer
//                               look at the pictures it confirms, "held9" kinds
//                               kept from its shaping since (kettles, kites,
//                               chargers, faders, crayons, raffle tickets, ...),
//                               "held10" kinds made only once it had met the
//                               ninth (front doors, fireworks, pool tables,
//                               the moon, ultrasound scans, payslips, ...)
//   dupes_bench firstrun [SET] [SEED] [PER_KIND]
//                               the same as lookalikes, but grouped before any
//                               text is read, as on a library's first run
//   dupes_bench pairs [SET] [SEED] [PER_KIND]
//                               the same set judged pair by pair: every two
//                               pictures whose prints link, checked by the copy
//                               check; near-copy pairs confirmed, different
//                               pairs passing, and how far apart the colours and
//                               the greys of their places lie
//   dupes_bench layout [N]      N pictures of one layout (receipts of one shop,
//                               1000): the similar pass's first and repeated
//                               scans, and how long a cancel at points across
//                               the pass takes to be obeyed
#include "BenchTiming.h"
#include "DupesLibrary.h"
#include "LookAlikes.h"
#include "platform/SHA256.h"
#include "tidy/DuplicateScanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {
using namespace DupesLibrary;

int identical(const QString& root)
{
    Library library(root);
    QElapsedTimer timer;
    timer.start();
    int64_t hashed = 0;
    const QList<DuplicateGroup> groups = identicalPass(library.store, &hashed);
    const double first = seconds(timer);
    timer.restart();
    int64_t rehashed = 0;
    const QList<DuplicateGroup> again = identicalPass(library.store, &rehashed);
    const double repeated = seconds(timer);
    printGroups(groups);
    int64_t waste = 0;
    for (const DuplicateGroup& group : groups)
        waste += group.wastedBytes();
    std::fprintf(stderr,
                 "indexed %lld files in %.3f s\n"
                 "identical: %lld groups, %.1f MB reclaimable%s\n"
                 "finder, first scan:    %.3f s (%.1f MB hashed, %.2f GB/s on %d threads)\n"
                 "finder, repeated scan: %.3f s (%.1f MB hashed) = %.3f x first scan\n",
                 static_cast<long long>(library.files), library.indexSeconds,
                 static_cast<long long>(groups.size()), double(waste) / 1e6,
                 idsOf(again) == idsOf(groups) ? "" : " (the repeated scan found other groups!)", first,
                 double(hashed) / 1e6, double(hashed) / 1e9 / std::max(first, 1e-9),
                 DuplicateScanner::Options::defaultThreads(), repeated, double(rehashed) / 1e6,
                 repeated / std::max(first, 1e-9));
    return idsOf(again) == idsOf(groups) ? 0 : 1;
}

int similar(const QString& root, int limit)
{
    Library library(root);
    auto scan = [&](double* similarSeconds) {
        const QList<DuplicateGroup> identicalGroups = identicalPass(library.store, nullptr);
        QElapsedTimer timer;
        timer.start();
        QList<DuplicateGroup> groups = DuplicateScanner::similarPhotoGroups(
            filesOf(identicalGroups), library.store, limit, DuplicateScanner::similarityThreshold, {});
        *similarSeconds = seconds(timer);
        return groups;
    };
    QElapsedTimer timer;
    timer.start();
    double firstSimilar = 0;
    const QList<DuplicateGroup> groups = scan(&firstSimilar);
    const double first = seconds(timer);
    timer.restart();
    double repeatedSimilar = 0;
    const QList<DuplicateGroup> again = scan(&repeatedSimilar);
    const double repeated = seconds(timer);
    printGroups(groups);
    std::fprintf(stderr,
                 "indexed %lld files in %.3f s\n"
                 "similar: %lld groups among the %d most recent pictures%s\n"
                 "finder, first scan:    %.3f s (similar pass %.3f s)\n"
                 "finder, repeated scan: %.3f s (similar pass %.3f s)\n",
                 static_cast<long long>(library.files), library.indexSeconds,
                 static_cast<long long>(groups.size()), limit,
                 idsOf(again) == idsOf(groups) ? "" : " (the repeated scan found other groups!)", first,
                 firstSimilar, repeated, repeatedSimilar);
    return idsOf(again) == idsOf(groups) ? 0 : 1;
}

int hash(int megabytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("block.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(7);
        random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        for (int i = 0; i < megabytes; ++i)
            file.write(chunk);
    }
    SHA256::ofFile(path); // into the page cache
    const double ms = bestOf(3, [&] { SHA256::ofFile(path); });
    const double rate = megabytes * 1048576.0 / 1e9 / (ms / 1000.0);
    std::printf("SHA-256 of %d MB in the page cache, one thread: %.1f ms = %.2f GB/s (target 1.4 GB/s per "
                "core: %s)\n",
                megabytes, ms, rate, rate >= 1.4 ? "met" : "NOT met");
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: dupes_bench identical DIR | similar DIR [LIMIT|all] | calibrate [N] "
                         "[PHOTOS...] | hash [MB] | lookalikes "
                         "[drawn|painted|photos|named|unseen|fresh|held2|held3|held4|held5|held6|held7|held8|"
                         "held9|held10] [SEED] [PER_KIND] | "
                         "firstrun [SET] [SEED] [PER_KIND] | pairs [SET] [SEED] [PER_KIND] | layout [N]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("identical") && arguments.size() == 3)
        return identical(QDir(arguments[2]).absolutePath());
    if (mode == QLatin1String("similar") && (arguments.size() == 3 || arguments.size() == 4)) {
        int limit = DuplicateScanner::imageLimit;
        if (arguments.size() == 4)
            limit =
                arguments[3] == QLatin1String("all") ? std::numeric_limits<int>::max() : arguments[3].toInt();
        if (limit <= 0)
            return usage();
        return similar(QDir(arguments[2]).absolutePath(), limit);
    }
    if (mode == QLatin1String("calibrate")) {
        bool number = false;
        int count = arguments.value(2).toInt(&number);
        QStringList corpora;
        for (const QString& corpus : arguments.mid(number ? 3 : 2))
            corpora.append(QDir(corpus).absolutePath());
        return calibrate(number ? std::max(count, 2) : 200, corpora);
    }
    if (mode == QLatin1String("lookalikes") || mode == QLatin1String("firstrun") || mode == QLatin1String("pairs")) {
        QStringList rest = arguments.mid(2);
        QString which = QStringLiteral("drawn");
        if (!rest.isEmpty() && !rest.first().at(0).isDigit())
            which = rest.takeFirst();
        if (!LookAlikes::setNames().contains(which))
            return usage();
        const int seed = rest.isEmpty() ? 1 : rest.takeFirst().toInt();
        const int perKind =
            rest.isEmpty() ? (which == QLatin1String("photos") ? 60 : 6) : rest.takeFirst().toInt();
        if (perKind < 2)
            return usage();
        if (mode == QLatin1String("pairs"))
            return lookalikePairs(which, seed, perKind);
        return lookalikes(which, seed, perKind, mode == QLatin1String("lookalikes"));
    }
    if (mode == QLatin1String("layout")) {
        const int count = arguments.size() > 2 ? arguments[2].toInt() : 1000;
        if (count < 2)
            return usage();
        return oneLayout(count);
    }
    if (mode == QLatin1String("hash"))
        return hash(arguments.size() > 2 ? std::max(1, arguments[2].toInt()) : 512);
    return usage();
}
