#include "FlushJob.h"

#include "IndexLog.h"
#include "IndexStore.h"
#include "ScanJob.h"

#include "platform/NativePath.h"

#include <QDateTime>
#include <QHash>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace {
// Extensions of the package folders a changed path is cut back to, compared lowercased.
const QStringList& packageExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("app"),          QStringLiteral("pages"),     QStringLiteral("key"),
        QStringLiteral("numbers"),      QStringLiteral("rtfd"),      QStringLiteral("photoslibrary"),
        QStringLiteral("musiclibrary"), QStringLiteral("xcodeproj"), QStringLiteral("bundle"),
    };
    return extensions;
}

double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The first root, in order, that holds `path` strictly inside it.
std::optional<QString> rootOf(const QString& path, const QStringList& roots)
{
    for (const QString& root : roots) {
        const QString prefix = root == QLatin1String("/") ? root : root + QLatin1Char('/');
        if (path.startsWith(prefix) && path.size() > prefix.size())
            return root;
    }
    return std::nullopt;
}

// lstat: a dangling link still exists as an item.
bool itemExists(const QString& path)
{
    struct stat info {};
    return ::lstat(NativePath::toNative(path).constData(), &info) == 0;
}

bool isFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(NativePath::toNative(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

// The writes of one batch, gathered and sent in batches. The removals that
// wait go before anything is written, so a removal never takes away a record
// that was read after its path was found gone.
class FlushJob::Writes {
public:
    explicit Writes(IndexStore& store) : store_(store) {}

    void remove(const QString& path)
    {
        gone_.append(path);
        if (gone_.size() >= ScanJob::batchSize)
            removeGone();
    }
    void record(const QString& root, FileRecord record)
    {
        QList<FileRecord>& batch = records_[root];
        batch.append(std::move(record));
        if (batch.size() >= ScanJob::batchSize)
            store(root);
    }
    void removeGone()
    {
        if (gone_.isEmpty())
            return;
        store_.fileRows().removePaths(gone_);
        gone_.clear();
    }
    void finish()
    {
        removeGone();
        for (auto it = records_.begin(); it != records_.end(); ++it)
            store(it.key());
    }

private:
    void store(const QString& root)
    {
        removeGone();
        QList<FileRecord>& batch = records_[root];
        if (batch.isEmpty())
            return;
        // Each write takes the time it is made, so a full scan that started
        // meanwhile never sees these rows as older than itself.
        store_.fileRows().upsert(batch, root, now());
        batch.clear();
    }

    IndexStore& store_;
    QStringList gone_;
    QHash<QString, QList<FileRecord>> records_;
};

FlushJob::FlushJob(IndexStore& store, const IndexerSources& sources, ScanJob& scan)
    : store_(store), sources_(sources), scan_(scan)
{}

QString FlushJob::packagePath(const QString& path)
{
    const QStringList components = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString& component = components[i];
        const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        if (packageExtensions().contains(component.mid(dot + 1).toLower()))
            return components.mid(0, i + 1).join(QLatin1Char('/'));
    }
    return path;
}

void FlushJob::apply(const ChangeQueue::Batch& batch, const QStringList& roots,
                     const CancellationToken& token, const std::function<QSet<QString>()>& laterRescans)
{
    // Roots whose changes were lost are read again in full, as a full scan does.
    QStringList rescanned;
    for (const QString& root : roots) {
        if (!batch.rescanRoots.contains(root) || token.isCancelled())
            continue;
        ++rescanCount_;
        if (scan_.scanRoot(root, token))
            rescanned.append(root);
    }

    // A root whose disk or share went from under it keeps its rows: what
    // looks gone there is only not mounted. Asked once per root and flush.
    QHash<QString, bool> unmounted;
    const auto isUnmounted = [&](const QString& root) {
        auto found = unmounted.constFind(root);
        if (found == unmounted.constEnd())
            found = unmounted.insert(root, scan_.isUnmounted(root));
        return *found;
    };

    // Folders that have no watch are read again in full, as their root would be.
    for (const QString& folder : batch.rescanFolders) {
        const std::optional<QString> root = rootOf(folder, roots);
        if (token.isCancelled())
            break;
        if (roots.contains(folder)) {
            if (!rescanned.contains(folder) && scan_.scanRoot(folder, token))
                rescanned.append(folder);
            continue;
        }
        if (!root || std::any_of(rescanned.begin(), rescanned.end(),
                                 [&](const QString& done) { return NativePath::isWithin(folder, done); }) ||
            isUnmounted(*root))
            continue;
        try {
            if (isFolder(folder))
                scan_.rescanFolder(folder, *root, token);
            else
                store_.fileRows().removePaths({folder});
        } catch (...) {
            qCWarning(indexLog) << "Reading" << folder << "again ended:" << currentFailure();
        }
    }

    QSet<QString> paths;
    for (const QString& path : batch.paths)
        paths.insert(packagePath(path));
    Writes writes(store_);
    QSet<QString> rescanNext;
    qsizetype handled = 0;
    qsizetype met = 0;
    try {
        for (const QString& path : paths) {
            ++met;
            const std::optional<QString> root = rootOf(path, roots);
            if (!root)
                continue;
            if (handled++ % ScanJob::batchSize == 0)
                rescanNext.unite(laterRescans());
            if (rescanNext.contains(*root))
                continue;
            if (std::any_of(rescanned.begin(), rescanned.end(),
                            [&](const QString& done) { return NativePath::isWithin(path, done); }))
                continue;
            if (isUnmounted(*root))
                continue;
            if (!itemExists(path)) {
                // Gone: it may have been a file or a folder.
                writes.remove(path);
            } else if (std::optional<FileRecord> record = sources_.record(path)) {
                writes.record(*root, std::move(*record));
            } else if (isFolder(path) && !sources_.isPackage(path)) {
                writes.removeGone();
                // A plain folder is never a row: one put where a file was takes its row away.
                store_.fileRows().removeFiles({path});
                scan_.addFolder(path, *root, token);
            } else {
                // A link, a FIFO, a socket or a device put in a file's place, or
                // an item the walk leaves out: no row, as after a walk, and no text.
                writes.remove(path);
            }
        }
        writes.finish();
    } catch (...) {
        qCWarning(indexLog) << "Applying changes ended at path" << met << "of" << paths.size()
                            << "(the rest are dropped):" << currentFailure();
    }
}
