#include "ScanJob.h"

#include "IndexLog.h"
#include "IndexStore.h"
#include "IndexingStatus.h"
#include "RootMount.h"

#include "platform/NativePath.h"

#include <QDateTime>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace {
double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// A root that is there but cannot be listed: a walk of it finds nothing, which
// must not be taken for a root that was emptied.
bool isUnreadableFolder(const QString& path)
{
    const QByteArray encoded = NativePath::toNative(path);
    struct stat info {};
    return ::stat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(encoded.constData(), R_OK | X_OK) != 0;
}

// Whether the file system under `path` stamps status changes with this
// computer's own clock, to the second or finer: a network share's server
// may keep another time.
bool stampsWithOwnClock(const QString& path)
{
    static constexpr long local[] = {
        0xEF53,     // ext2, ext3, ext4
        0x58465342, // XFS
        0x9123683E, // Btrfs
        0x01021994, // tmpfs
        0xF2F52010, // F2FS
        0x794C7630, // overlayfs
    };
    struct statfs system {};
    return ::statfs(NativePath::toNative(path).constData(), &system) == 0 &&
           std::find(std::begin(local), std::end(local), long(system.f_type)) != std::end(local);
}

// A file whose status changed this long before a full read began had its
// origins read by it, whatever the file system's stamps round to.
constexpr double kOriginsMargin = 1.0;
// The time a full read records is moved on once it is this old: written
// after every read, an unchanged rescan would write to the library.
constexpr double kOriginsRenewal = 24 * 60 * 60;
} // namespace

ScanJob::ScanJob(IndexStore& store, const IndexerSources& sources, IndexingStatus& status)
    : store_(store), sources_(sources), status_(status)
{}

void ScanJob::rescanFolder(const QString& folder, const QString& root, const CancellationToken& token)
{
    const double start = now();
    QSet<int64_t> untouched;
    const ScanResult result = sources_.walk(
        folder, batchSize,
        [&](const QList<FileRecord>& batch) { store_.fileRows().upsert(batch, root, now(), &untouched); },
        token, recordedHeaders(), std::nullopt);
    if (!result.cancelled && !token.isCancelled() && !isUnreadableFolder(folder))
        store_.fileRows().removeUnseenBelow(folder, start, result.unreadPaths, untouched);
}

HeaderLookup ScanJob::recordedHeaders() const
{
    return [this](const QStringList& paths) { return store_.fileRows().recordedHeaders(paths); };
}

QString ScanJob::displayName(const QString& root)
{
    const QString name = NativePath::displayed(QFileInfo(root).fileName());
    return name.isEmpty() ? root : name;
}

namespace {
// A fact the library keeps of a root, or none where it cannot be read: the
// scan then does what it does without it, and the log says what that costs.
template <typename Read>
auto factOr(const QString& root, const char* without, Read read) -> decltype(read())
{
    try {
        return read();
    } catch (...) {
        qCWarning(indexLog).noquote() << QString::fromUtf8(without).arg(root) << currentFailure();
        return std::nullopt;
    }
}
} // namespace

std::optional<double> ScanJob::originsKnownBefore(const QString& root) const
{
    return factOr(root, "Every origin under %1 is read again:",
                  [&] { return store_.facts().originsKnownBefore(root); });
}

std::optional<QString> ScanJob::readOn(const QString& root) const
{
    return factOr(root, "Where %1 was read before is not known:", [&] { return store_.facts().readOn(root); });
}

bool ScanJob::isUnmounted(const QString& root) const
{
    return RootMount::isUnmounted(root, readOn(root));
}

bool ScanJob::scanRoot(const QString& root, const CancellationToken& token)
{
    const std::optional<QString> recorded = readOn(root);
    // A folder that fell through from the file system it was read on is
    // walked: its files on the outer one tell it from the empty folder a
    // disk leaves behind. Any other unmounted root has nothing to walk.
    const bool fellThrough = RootMount::fellThrough(root, recorded);
    if (!fellThrough && RootMount::isUnmounted(root, recorded)) {
        qCInfo(indexLog) << "Not read, as if missing: nothing is mounted on" << root << "now; its rows stay";
        return true;
    }
    // Where it is read from, taken before the walk and compared after it: a
    // disk that came or went meanwhile leaves a walk that says nothing sure.
    const std::optional<QString> mountPoint = RootMount::mountPointOf(root);
    const double scanStart = now();
    const QString folder = displayName(root);
    int64_t found = 0;
    // Rows that held their records already: not written, but seen.
    QSet<int64_t> untouched;
    // The origins of the files whose status has not changed since a full read
    // of this root on this file system are in their rows: reading every
    // file's extended attributes again is most of what an unchanged rescan
    // would read beside each file's status. A clock set back since then
    // tells nothing sure.
    std::optional<double> originsKnown;
    if (mountPoint && recorded == mountPoint && stampsWithOwnClock(root)) {
        originsKnown = originsKnownBefore(root);
        if (originsKnown && *originsKnown > scanStart)
            originsKnown.reset();
    }
    const auto readOrigins = [this](FileRecord& record) {
        if (const std::optional<FileRecord> now = sources_.record(record.path)) {
            record.sourceID = now->sourceID;
            record.sourceURL = now->sourceURL;
        }
    };
    try {
        const ScanResult result = sources_.walk(
            root, batchSize,
            [&](const QList<FileRecord>& batch) {
                const bool changed =
                    store_.fileRows().upsert(batch, root, scanStart, &untouched, readOrigins);
                found += batch.size();
                status_.postPhase(IndexingStatus::Scanning{folder, found});
                // A batch as it was shows nothing new: no screen reads again for it.
                if (changed)
                    status_.postRevisionIncrease();
            },
            token, recordedHeaders(), originsKnown);
        // A root that cannot be listed keeps its rows until it can be read again.
        if (result.cancelled || token.isCancelled() || isUnreadableFolder(root))
            return true;
        if (RootMount::mountPointOf(root) != mountPoint) {
            qCInfo(indexLog) << "A disk or share came or went on" << root << "while it was read; its rows stay";
            return true;
        }
        if (fellThrough && found == 0) {
            qCInfo(indexLog) << "Not read, as if missing: nothing is mounted on" << root << "now; its rows stay";
            return true;
        }
        if (store_.fileRows().removeUnseen(root, scanStart, result.unreadPaths, untouched) > 0)
            status_.postRevisionIncrease();
        // What it was read on, to tell it from the folder a disk leaves
        // behind. Files found where the disk was are the folder's own now,
        // on the outer file system: the disk's record goes, never to be
        // written over by the outer one's.
        if (fellThrough) {
            store_.facts().forgetReadOn(root);
        } else if (mountPoint) {
            store_.facts().setReadOn(root, *mountPoint);
            // A folder it could not read holds rows it did not read again.
            const double known = scanStart - kOriginsMargin;
            if (result.unreadPaths.isEmpty() && stampsWithOwnClock(root) &&
                (!originsKnown || *originsKnown > known || *originsKnown < known - kOriginsRenewal))
                store_.facts().setOriginsKnownBefore(root, known);
        }
        return true;
    } catch (...) {
        qCWarning(indexLog) << "Scan of" << root << "ended after" << found << "items:" << currentFailure();
        return false;
    }
}

void ScanJob::addFolder(const QString& folder, const QString& root, const CancellationToken& token)
{
    sources_.walk(
        folder, batchSize,
        [&](const QList<FileRecord>& batch) { store_.fileRows().upsert(batch, root, now()); }, token,
        recordedHeaders(), std::nullopt);
}
