#include "FolderSweep.h"

#include "FileRowStore.h"
#include "LibrarySchema.h"
#include "SegmentMerger.h"
#include "StoreSQL.h"

#include "platform/NativePath.h"

#include <QDir>

#include <algorithm>
#include <thread>

using StoreSQL::pathsBelow;

namespace {
using Cached = SQLiteDatabase::Cached;
} // namespace

QStringList FolderSweep::storedRoots() const
{
    // A hop from each root to the next in the root index: as many lookups as
    // there are roots, where DISTINCT would read every row's entry.
    static const Cached lookup(QStringLiteral(
        "WITH RECURSIVE roots(root) AS (SELECT MIN(root) FROM files\n"
        "    UNION ALL SELECT (SELECT MIN(root) FROM files WHERE root > roots.root) FROM roots\n"
        "    WHERE roots.root IS NOT NULL)\n"
        "SELECT root FROM roots WHERE root IS NOT NULL"));
    QStringList roots;
    for (const SQLRow& row : db().query(lookup))
        if (const std::optional<QString> root = row.string(QStringLiteral("root")))
            roots.append(*root);
    return roots;
}

namespace {
QString cleanedFolder(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}
} // namespace

bool FolderSweep::marksHeldHere() const
{
    // Asked of the schema as the statement runs, not as it was prepared.
    static const Cached held(QStringLiteral(
        "SELECT EXISTS(SELECT 1 FROM pragma_table_info('roots_leaving', 'temp')) AS held"));
    const QList<SQLRow> rows = db().query(held);
    return !rows.isEmpty() && rows.first().integer(QStringLiteral("held")) == 1;
}

void FolderSweep::holdMarksHere()
{
    if (marksHeldHere())
        return;
    // Of the same name, it stands in for the library's table in every
    // statement of this connection, the reads that leave the rows out among
    // them; it starts with what the library's holds.
    db().exec(QStringLiteral("CREATE TEMP TABLE roots_leaving(root TEXT PRIMARY KEY)"));
    db().exec(QStringLiteral(
        "INSERT INTO temp.roots_leaving(root) SELECT root FROM main.roots_leaving WHERE root >= ''"));
}

void FolderSweep::keepMarks()
{
    if (!marksHeldHere())
        return;
    db().exec(QStringLiteral("DELETE FROM main.roots_leaving WHERE root >= ''"));
    db().exec(QStringLiteral(
        "INSERT INTO main.roots_leaving(root) SELECT root FROM temp.roots_leaving WHERE root >= ''"));
    db().exec(QStringLiteral("DROP TABLE temp.roots_leaving"));
}

int64_t FolderSweep::leaveOutside(const QStringList& folders)
{
    const InUse inUse(connection_);
    LibrarySchema::addLeavingRoots(db());
    QStringList listed;
    for (const QString& folder : folders)
        if (const QString clean = cleanedFolder(folder); !clean.isEmpty())
            listed.append(clean);
    static const Cached leave(QStringLiteral("INSERT OR IGNORE INTO roots_leaving(root) VALUES(?)"));
    static const Cached keep(QStringLiteral("DELETE FROM roots_leaving WHERE root = ?"));
    static const Cached reroot(
        QStringLiteral("UPDATE files SET root = ? WHERE root = ? AND (path = ? OR (path >= ? AND path < ?))"));
    static const Cached waiting(QStringLiteral("SELECT COUNT(*) AS n FROM files WHERE root = ?"));
    return db().transaction([&] {
        // The marks are this connection's until the sweep's first batch
        // keeps them in the library: a mark made there now would be the
        // run's first write to it, which waits for the disk, ahead of the
        // first screens' reads. A quit before that batch loses nothing, for
        // each open works them out again.
        holdMarksHere();
        for (const QString& root : storedRoots()) {
            const QString clean = cleanedFolder(root);
            if (std::any_of(listed.begin(), listed.end(),
                            [&](const QString& folder) { return NativePath::isWithin(clean, folder); })) {
                db().run(keep, {SQLValue::text(root)});
                continue;
            }
            for (const QString& folder : listed) {
                if (!NativePath::isWithin(folder, clean))
                    continue;
                const auto [lower, upper] = pathsBelow(folder);
                db().run(reroot, {SQLValue::text(folder), SQLValue::text(root), SQLValue::text(folder), lower, upper});
            }
            db().run(leave, {SQLValue::text(root)});
        }
        int64_t count = 0;
        const QStringList leavingRoots = rootsLeaving();
        for (const QString& root : leavingRoots) {
            const QList<SQLRow> rows = db().query(waiting, {SQLValue::text(root)});
            count += rows.isEmpty() ? 0 : rows.first().integer(QStringLiteral("n")).value_or(0);
        }
        // Marked roots whose rows are all gone wait for the sweep to clear them.
        connection_.setLeavingRows(!leavingRoots.isEmpty());
        return count;
    });
}

void FolderSweep::leaveRoot(const QString& root)
{
    const InUse inUse(connection_);
    LibrarySchema::addLeavingRoots(db());
    static const Cached leave(QStringLiteral("INSERT OR IGNORE INTO roots_leaving(root) VALUES(?)"));
    db().transaction([&] {
        // No open marks it again: it is kept in the library at once, with
        // the marks held on the connection.
        keepMarks();
        db().run(leave, {SQLValue::text(root)});
        connection_.setLeavingRows(true);
    });
}

void FolderSweep::keepRoots(const QStringList& roots)
{
    const InUse inUse(connection_);
    if (roots.isEmpty() || !leaving())
        return;
    static const Cached keep(QStringLiteral("DELETE FROM roots_leaving WHERE root = ?"));
    // The library's own too, while the connection holds the marks: a mark
    // an earlier run left there would otherwise outlive its folder's return.
    // It writes nothing when there is none.
    static const Cached keepKept(QStringLiteral("DELETE FROM main.roots_leaving WHERE root = ?"));
    db().transaction([&] {
        const bool held = marksHeldHere();
        for (const QString& root : roots) {
            for (const QString& named : {root, cleanedFolder(root)}) {
                db().run(keep, {SQLValue::text(named)});
                if (held)
                    db().run(keepKept, {SQLValue::text(named)});
            }
        }
        connection_.setLeavingRows(!rootsLeaving().isEmpty());
    });
}

QStringList FolderSweep::rootsLeaving() const
{
    static const Cached lookup(QStringLiteral("SELECT root FROM roots_leaving WHERE root >= '' ORDER BY root"));
    QStringList roots;
    for (const SQLRow& row : db().query(lookup))
        if (const std::optional<QString> root = row.string(QStringLiteral("root")))
            roots.append(*root);
    return roots;
}

int FolderSweep::waitingForSearches() const
{
    return connection_.waitingForAwaitedReads();
}

bool FolderSweep::hasLeavingRows() const
{
    const InUse inUse(connection_);
    return leaving();
}

int64_t FolderSweep::sweepLeaving(const CancellationToken& token, const std::function<void()>& afterBatch)
{
    static const Cached firstRoot(
        QStringLiteral("SELECT root FROM roots_leaving WHERE root >= '' ORDER BY root LIMIT 1"));
    static const Cached next(QStringLiteral("SELECT id FROM files WHERE root = ? LIMIT ?"));
    static const Cached cleared(QStringLiteral("DELETE FROM roots_leaving WHERE root = ?"));
    // What a batch costs is mostly its passages, which vary from one title
    // to a long document's hundred: the batch is sized by the time the last
    // one took, so that a search or a quit never waits long for one.
    int64_t batch = 32;
    int64_t removed = 0;
    for (;;) {
        token.throwIfCancelled();
        // A search someone waits for goes first, whole: a batch meanwhile
        // would hold it up, and change the rows it leaves out.
        connection_.waitForAwaitedReads(token);
        const auto started = std::chrono::steady_clock::now();
        bool done = false;
        {
            const InUse inUse(connection_);
            if (!leaving())
                return removed;
            const SQLiteDatabase::InterruptScope interruptible(db(), token);
            removed += db().transaction([&]() -> int64_t {
                // From the first batch on, a sweep cut short goes on at the next open.
                keepMarks();
                const QList<SQLRow> first = db().query(firstRoot);
                const std::optional<QString> root =
                    first.isEmpty() ? std::nullopt : first.first().string(QStringLiteral("root"));
                if (!root) {
                    connection_.setLeavingRows(false);
                    done = true;
                    return 0;
                }
                const QList<SQLRow> rows = db().query(next, {SQLValue::text(*root), SQLValue::integer(batch)});
                // A root's last rows went with the batch before: the next batch takes the next root.
                if (rows.isEmpty())
                    db().run(cleared, {SQLValue::text(*root)});
                return rows_.removeIDs(rows);
            });
        }
        // The passages' indexes owe merging for what went; a step or two,
        // the rest after a later write.
        connection_.merger().mergeOwed(2, [&] { return !token.isCancelled(); });
        if (done)
            return removed;
        if (afterBatch)
            afterBatch();
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
        const double scale = double(std::chrono::microseconds(batchTime).count()) / double(std::max<int64_t>(took, 1));
        batch = std::clamp<int64_t>(int64_t(double(batch) * std::clamp(scale, 0.5, 2.0)), 4, 2000);
        // A thread waiting for the connection takes it before the next batch does.
        db().yieldToWaiting();
    }
}

int64_t FolderSweep::removeOutside(const QStringList& folders)
{
    leaveOutside(folders);
    return sweepLeaving(CancellationToken());
}
