/*
 * Keeps the duplicate scan's facts in the files table and in copy_verdicts, each method holding
 * the shared connection in use while it reads or writes. Same-size groups come from one joined
 * query whose sorted rows are cut into groups; feature prints and verdicts are read 500 ids at a
 * time. Digests, prints and verdicts are written by plain statements, verdicts in one transaction.
 * Version adoption compares a number kept in library_facts and, when it differs, clears the facts
 * that depend on it in the same transaction before recording the new number.
 */
#include "DuplicateFactStore.h"

#include "LibrarySchema.h"
#include "ListedRows.h"
#include "StoreSQL.h"

#include <QSet>

using StoreSQL::joinIDs;
using Cached = SQLiteDatabase::Cached;

QList<QList<FileRecord>> DuplicateFactStore::sameSizeGroups(int64_t minSize) const
{
    const InUse inUse(connection_);
    // Rows of folders no longer listed, waiting to be swept, are no copies.
    static const ListedRows::Statement groups(
        QStringLiteral("SELECT ") + StoreSQL::fileColumns + QStringLiteral(" FROM files f JOIN (\n"
                       "    SELECT size FROM files f WHERE size >= ? AND kind != 'app'{listed}\n"
                       "    GROUP BY size HAVING COUNT(*) > 1\n"
                       ") s ON s.size = f.size{where listed} ORDER BY f.size DESC, f.path"));
    // The statement is picked by whether rows wait to be swept; the inner query keeps only sizes
    // held by two or more rows of at least minSize bytes.
    const QList<SQLRow> rows =
        db().query(groups(connection_.hasLeavingRows()), {SQLValue::integer(minSize)});
    QList<QList<FileRecord>> bySize;
    for (const SQLRow& row : rows) {
        FileRecord record = FileRecord::fromRow(row);
        // Rows come sorted by size, largest first, so a group starts wherever the size changes:
        // sizes 900, 900, 400, 400, 400 give a group of two, then one of three.
        if (bySize.isEmpty() || bySize.last().first().size != record.size)
            bySize.append(QList<FileRecord>());
        bySize.last().append(std::move(record));
    }
    return bySize;
}

QHash<int64_t, QByteArray> DuplicateFactStore::featurePrints(const QList<int64_t>& ids) const
{
    const InUse inUse(connection_);
    QHash<int64_t, QByteArray> prints;
    // The ids are written into the SQL text, so each IN list is capped at 500; an empty id list
    // runs no query and returns an empty hash.
    constexpr qsizetype kChunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const QList<SQLRow> rows = db().query(
            QStringLiteral(
                "SELECT id, feature_print FROM files WHERE feature_print IS NOT NULL AND id IN (") +
            joinIDs(ids.mid(start, kChunk)) + QLatin1Char(')'));
        for (const SQLRow& row : rows) {
            const auto id = row.integer(QStringLiteral("id"));
            const SQLValue* print = row.value(QStringLiteral("feature_print"));
            // Only blob values are kept, and a row lacking either column is passed over.
            if (id && print && print->isBlob())
                prints.insert(*id, std::get<QByteArray>(print->storage()));
        }
    }
    return prints;
}

void DuplicateFactStore::storeDigest(int64_t id, int64_t size, const QString& sha256)
{
    const InUse inUse(connection_);
    // If the row's size changed since the digest was made, no row matches and nothing is written,
    // with no error.
    db().run(QStringLiteral("UPDATE files SET sha256 = ? WHERE id = ? AND size = ?"),
             {SQLValue::text(sha256), SQLValue::integer(id), SQLValue::integer(size)});
}

void DuplicateFactStore::storeFeaturePrint(int64_t id, const QByteArray& print)
{
    const InUse inUse(connection_);
    db().run(QStringLiteral("UPDATE files SET feature_print = ? WHERE id = ?"),
             {SQLValue::blob(print), SQLValue::integer(id)});
}

bool DuplicateFactStore::adoptVersion(const QString& key, int version, const std::function<void()>& drop)
{
    const InUse inUse(connection_);
    // The transaction's result is the lambda's: false when the version was already recorded, true
    // after a drop.
    return db().transaction([&] {
        LibrarySchema::addLibraryFacts(db());
        LibrarySchema::addCopyVerdicts(db());
        const SQLValue stored = db().scalar(QStringLiteral("SELECT value FROM library_facts WHERE key = ?"),
                                            {SQLValue::text(key)});
        // Only an exact integer match skips the drop; any other stored value, of another number or
        // type, leads to the drop and a rewrite.
        if (stored == SQLValue::integer(version))
            return false;
        drop();
        // INSERT OR REPLACE keeps a single value per key.
        db().run(QStringLiteral("INSERT OR REPLACE INTO library_facts(key, value) VALUES(?, ?)"),
                 {SQLValue::text(key), SQLValue::integer(version)});
        return true;
    });
}

bool DuplicateFactStore::adoptFeaturePrintVersion(int version)
{
    return adoptVersion(QStringLiteral("feature_print_version"), version, [&] {
        // Verdicts carry digests of the prints they were made from, so they are cleared along with
        // the prints.
        db().run(QStringLiteral("UPDATE files SET feature_print = NULL WHERE feature_print IS NOT NULL"));
        db().run(QStringLiteral("DELETE FROM copy_verdicts"));
    });
}

bool DuplicateFactStore::adoptCopyCheckVersion(int version)
{
    return adoptVersion(QStringLiteral("copy_check_version"), version,
                        [&] { db().run(QStringLiteral("DELETE FROM copy_verdicts")); });
}

QList<CopyVerdict> DuplicateFactStore::copyVerdicts(const QList<int64_t>& ids) const
{
    const InUse inUse(connection_);
    // The query filters only first_id by the current chunk, so the second id is checked against
    // the whole set: a pair (3, 7) is found even when 7 falls in a later chunk.
    const QSet<int64_t> among(ids.begin(), ids.end());
    QList<CopyVerdict> verdicts;
    constexpr qsizetype kChunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const QList<SQLRow> rows = db().query(
            QStringLiteral("SELECT first_id, second_id, first_print, second_print, copy FROM copy_verdicts "
                           "WHERE first_id IN (") +
            joinIDs(ids.mid(start, kChunk)) + QLatin1Char(')'));
        for (const SQLRow& row : rows) {
            const auto first = row.integer(QStringLiteral("first_id"));
            const auto second = row.integer(QStringLiteral("second_id"));
            const auto firstPrint = row.integer(QStringLiteral("first_print"));
            const auto secondPrint = row.integer(QStringLiteral("second_print"));
            const auto copy = row.integer(QStringLiteral("copy"));
            // A row with any null column is passed over.
            if (first && second && firstPrint && secondPrint && copy && among.contains(*second))
                verdicts.append({*first, *second, *firstPrint, *secondPrint, int(*copy)});
        }
    }
    return verdicts;
}

void DuplicateFactStore::storeCopyVerdicts(const QList<CopyVerdict>& verdicts)
{
    // An empty list takes no lock and opens no transaction.
    if (verdicts.isEmpty())
        return;
    const InUse inUse(connection_);
    // Without both rows the foreign keys would fail the whole transaction.
    static const Cached keep(QStringLiteral(
        "INSERT OR REPLACE INTO copy_verdicts(first_id, second_id, first_print, second_print, copy)\n"
        "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM files WHERE id = ?1)\n"
        "    AND EXISTS (SELECT 1 FROM files WHERE id = ?2)"));
    db().transaction([&] {
        // A verdict whose file row is gone inserts nothing, so the other verdicts still commit.
        for (const CopyVerdict& verdict : verdicts)
            db().run(keep, {SQLValue::integer(verdict.first), SQLValue::integer(verdict.second),
                            SQLValue::integer(verdict.firstPrint), SQLValue::integer(verdict.secondPrint),
                            SQLValue::integer(verdict.answer)});
    });
}
