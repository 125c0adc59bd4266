/*
 * Builds the benchmarks' temporary library by walking one folder into a fresh SQLite index, then
 * runs the identical pass over that index's same-size buckets. The groups it returns can be
 * printed as paths, reduced to sorted group ids, or reduced to the set of file ids they hold. A
 * Library must exist first, since identicalPass reads its store and the other helpers take the
 * groups that pass returns.
 */
#include "DupesLibrary.h"

#include "index/FileScanner.h"
#include "index/IsolatedExtractor.h"
#include "platform/NativePath.h"
#include "tidy/DuplicateScanner.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>

namespace DupesLibrary {

double seconds(const QElapsedTimer& timer)
{
    // Nanoseconds become seconds, so 1,500,000,000 ns reads as 1.5.
    return double(timer.nsecsElapsed()) / 1e9;
}

void printGroups(const QList<DuplicateGroup>& groups)
{
    QByteArray out;
    bool first = true;
    for (const DuplicateGroup& group : groups) {
        // The blank line goes before every group but the first, so groups {a, b} and {c, d} print
        // a, b, blank, c, d with no trailing blank line.
        if (!first)
            out += '\n';
        first = false;
        for (const FileRecord& file : group.files)
            out += NativePath::toNative(file.path) + '\n';
    }
    // The whole listing goes out in one write and is flushed, so it reaches standard output before
    // the caller prints its figures.
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

// The store opens a file inside `folder`, which works because the struct declares `folder` before
// `store` and members are constructed in declaration order.
Library::Library(const QString& root) : store(folder.filePath(QStringLiteral("Library.sqlite")))
{
    QElapsedTimer timer;
    timer.start();
    IsolatedExtractor extractor;
    RecentlyUsedCache recentlyUsed;
    FileScanner scanner(extractor, recentlyUsed);
    // Every batch is stamped with this one time, taken before the walk starts.
    const double seenAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // The walk upserts each batch under `root` as it arrives, and the count it reports becomes the
    // library's file total.
    files =
        scanner
            .walk(root, 500,
                  [&](const QList<FileRecord>& batch) { store.fileRows().upsert(batch, root, seenAt); })
            .count;
    indexSeconds = seconds(timer);
}

namespace {
int64_t bytesOf(const QList<QList<FileRecord>>& buckets, bool unhashedOnly)
{
    int64_t bytes = 0;
    for (const QList<FileRecord>& bucket : buckets) {
        // A bucket of one file cannot hold a duplicate, so its bytes are never counted.
        if (bucket.size() < 2)
            continue;
        for (const FileRecord& file : bucket) {
            // With `unhashedOnly`, files that already carry a digest are skipped, so a repeated
            // scan counts only files still missing one.
            if (!unhashedOnly || !file.sha256)
                bytes += file.size;
        }
    }
    return bytes;
}

} // namespace

QList<DuplicateGroup> identicalPass(IndexStore& store, int64_t* hashedBytes)
{
    const QList<QList<FileRecord>> buckets =
        store.duplicateFacts().sameSizeGroups(DuplicateScanner::minimumSize);
    int64_t total = 0;
    for (const QList<FileRecord>& bucket : buckets)
        total += bucket.size();
    // The bytes to hash are measured from the records as read, before the pass can store any new
    // digests.
    if (hashedBytes)
        *hashedBytes = bytesOf(buckets, true);
    int64_t count = 0;
    // The total is kept at least 1, so an empty library still passes a positive file count; the
    // counter the pass fills in is dropped.
    return DuplicateScanner::identicalGroups(buckets, count, {}, std::max<int64_t>(total, 1), store);
}

QStringList idsOf(const QList<DuplicateGroup>& groups)
{
    QStringList ids;
    for (const DuplicateGroup& group : groups)
        ids.append(group.id());
    // Sorting makes two scans that find the same groups in a different order compare equal.
    ids.sort();
    return ids;
}

QSet<int64_t> filesOf(const QList<DuplicateGroup>& groups)
{
    QSet<int64_t> ids;
    for (const DuplicateGroup& group : groups)
        for (const FileRecord& file : group.files)
            ids.insert(file.id);
    return ids;
}

} // namespace DupesLibrary
