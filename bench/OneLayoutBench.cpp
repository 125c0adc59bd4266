// Many pictures of one layout, which all lie as close in outline as copies
// do: the similar pass's scans and how soon it obeys a cancel.
#include "DupesLibrary.h"
#include "LookAlikeParts.h"
#include "platform/OrderedWork.h"
#include "tidy/DuplicateScanner.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {
using namespace DupesLibrary;
using namespace LookAlikeParts;

// A receipt of one shop: its name and address, items and prices, a total.
QImage receipt(Random& r)
{
    QImage image = canvas(600, 900, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    write(p, kMono, 30, Qt::black, 150, 70, QStringLiteral("CORNER MARKET"), true);
    write(p, kMono, 18, Qt::black, 120, 105, QStringLiteral("12 Station Road, Millbrook"));
    const int items = between(r, 6, 16);
    int y = 170;
    for (int i = 0; i < items; ++i, y += 34) {
        write(p, kMono, 20, Qt::black, 40, y, lineOf(r, 18).left(22).toUpper());
        write(p, kMono, 20, Qt::black, 460, y, money(r));
    }
    write(p, kMono, 24, Qt::black, 40, y + 40, QStringLiteral("TOTAL"), true);
    write(p, kMono, 24, Qt::black, 440, y + 40, money(r), true);
    write(p, kMono, 18, Qt::black, 140, 860, QStringLiteral("THANK YOU FOR SHOPPING"));
    return image;
}

QList<DuplicateGroup> pass(IndexStore& store, const CancellationToken& token = {})
{
    DuplicateScanner::Options options;
    options.token = token;
    return DuplicateScanner::similarPhotoGroups({}, store, DuplicateScanner::imageLimit,
                                                DuplicateScanner::similarityThreshold, {}, options);
}

// Where in the pass a cancel falls: what the pass has to make again first.
enum class Point {
    // Nothing: its prints and verdicts are kept, so the cancels fall in the
    // grouping and the reading of what is kept.
    Stored,
    // The verdicts: the cancels fall in the copy checks and their writing.
    Checks,
    // Every print: the cancels fall in the decoding of pictures and the
    // making of their prints.
    Prints,
};

void forget(IndexStore& store, Point point)
{
    if (point == Point::Prints)
        store.duplicateFacts().adoptFeaturePrintVersion(FeaturePrint::version + 1);
    else if (point == Point::Checks)
        store.duplicateFacts().adoptCopyCheckVersion(CopyCheck::version + 1);
}

// How long a pass runs when it has to make again what `point` says.
double passLength(IndexStore& store, Point point)
{
    forget(store, point);
    QElapsedTimer timer;
    timer.start();
    pass(store);
    return seconds(timer);
}

// The longest wait from a cancel to the pass's return, over cancels spread
// across a pass of `length` seconds that has to make again what `point` says.
double longestWait(IndexStore& store, double length, Point point)
{
    double longest = 0;
    constexpr int points = 12;
    for (int k = 0; k < points; ++k) {
        forget(store, point);
        CancellationToken token;
        QElapsedTimer timer;
        std::thread worker([&] { pass(store, token); });
        timer.start();
        const double at = length * (k + 0.5) / points;
        std::this_thread::sleep_for(std::chrono::microseconds(int64_t(at * 1e6)));
        const double cancelledAt = seconds(timer);
        token.cancel();
        worker.join();
        longest = std::max(longest, seconds(timer) - cancelledAt);
    }
    return longest;
}
} // namespace

int oneLayout(int count)
{
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("receipts"));
    QDir().mkpath(root);
    QElapsedTimer timer;
    timer.start();
    bool made = true;
    OrderedWork::forEach<bool>(
        size_t(count), 4,
        [&](size_t i) {
            Random random(uint32_t(i) * 2654435761u + 17u);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            receipt(random).save(&buffer, "png");
            return save(root + QStringLiteral("/receipt %1.png").arg(i), bytes);
        },
        [&](size_t, bool saved) {
            made = made && saved;
            return true;
        });
    if (!made) {
        std::fprintf(stderr, "the receipts could not be written\n");
        return 1;
    }
    std::printf("%d receipts of one shop made in %.1f s\n", count, seconds(timer));
    Library library(root);
    timer.restart();
    const QList<DuplicateGroup> first = pass(library.store);
    const double firstSeconds = seconds(timer);
    timer.restart();
    const QList<DuplicateGroup> again = pass(library.store);
    const double repeatedSeconds = seconds(timer);
    int grouped = 0;
    for (const DuplicateGroup& group : first)
        grouped += int(group.files.size());
    std::printf("similar pass, first scan:    %.3f s (%lld groups holding %d receipts)\n", firstSeconds,
                static_cast<long long>(first.size()), grouped);
    std::printf("similar pass, repeated scan: %.3f s%s\n", repeatedSeconds,
                idsOf(again) == idsOf(first) ? "" : " (the repeated scan found other groups!)");
    const double checksSeconds = passLength(library.store, Point::Checks);
    std::printf("similar pass, checks made again: %.3f s\n", checksSeconds);
    const double stored = longestWait(library.store, repeatedSeconds, Point::Stored);
    const double checking = longestWait(library.store, checksSeconds, Point::Checks);
    const double making = longestWait(library.store, firstSeconds, Point::Prints);
    std::printf(
        "a cancel obeyed within %.3f s (prints stored), %.3f s (checks being made), %.3f s (prints being "
        "made)\n",
        stored, checking, making);
    return idsOf(again) == idsOf(first) && first.isEmpty() ? 0 : 1;
}
