#include "DuplicateFactStore.h"

#include "LibrarySchema.h"
#include "ListedRows.h"
#include "StoreSQL.h"

using StoreSQL::joinIDs;

QList<QList<FileRecord>> DuplicateFactStore::sameSizeGroups(int64_t minSize) const
{
    const InUse inUse(connection_);
    // Rows of folders no longer listed, waiting to be swept, are no copies.
    static const ListedRows::Statement groups(
        QStringLiteral("SELECT ") + StoreSQL::fileColumns + QStringLiteral(" FROM files f JOIN (\n"
                       "    SELECT size FROM files f WHERE size >= ? AND kind != 'app'{listed}\n"
                       "    GROUP BY size HAVING COUNT(*) > 1\n"
                       ") s ON s.size = f.size{where listed} ORDER BY f.size DESC, f.path"));
    const QList<SQLRow> rows =
        db().query(groups(connection_.hasLeavingRows()), {SQLValue::integer(minSize)});
    QList<QList<FileRecord>> bySize;
    for (const SQLRow& row : rows) {
        FileRecord record = FileRecord::fromRow(row);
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
    constexpr qsizetype kChunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const QList<SQLRow> rows = db().query(
            QStringLiteral(
                "SELECT id, feature_print FROM files WHERE feature_print IS NOT NULL AND id IN (") +
            joinIDs(ids.mid(start, kChunk)) + QLatin1Char(')'));
        for (const SQLRow& row : rows) {
            const auto id = row.integer(QStringLiteral("id"));
            const SQLValue* print = row.value(QStringLiteral("feature_print"));
            if (id && print && print->isBlob())
                prints.insert(*id, std::get<QByteArray>(print->storage()));
        }
    }
    return prints;
}

void DuplicateFactStore::storeDigest(int64_t id, int64_t size, const QString& sha256)
{
    const InUse inUse(connection_);
    db().run(QStringLiteral("UPDATE files SET sha256 = ? WHERE id = ? AND size = ?"),
             {SQLValue::text(sha256), SQLValue::integer(id), SQLValue::integer(size)});
}

void DuplicateFactStore::storeFeaturePrint(int64_t id, const QByteArray& print)
{
    const InUse inUse(connection_);
    db().run(QStringLiteral("UPDATE files SET feature_print = ? WHERE id = ?"),
             {SQLValue::blob(print), SQLValue::integer(id)});
}

bool DuplicateFactStore::adoptFeaturePrintVersion(int version)
{
    const InUse inUse(connection_);
    static const QString key = QStringLiteral("feature_print_version");
    return db().transaction([&] {
        LibrarySchema::addLibraryFacts(db());
        const SQLValue stored = db().scalar(QStringLiteral("SELECT value FROM library_facts WHERE key = ?"),
                                            {SQLValue::text(key)});
        if (stored == SQLValue::integer(version))
            return false;
        db().run(QStringLiteral("UPDATE files SET feature_print = NULL WHERE feature_print IS NOT NULL"));
        db().run(QStringLiteral("INSERT OR REPLACE INTO library_facts(key, value) VALUES(?, ?)"),
                 {SQLValue::text(key), SQLValue::integer(version)});
        return true;
    });
}
