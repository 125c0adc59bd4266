#pragma once

#include "FileRecord.h"
#include "LibraryConnection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

// What the duplicate scan learns of the files and keeps in their rows: content
// digests and the feature prints of pictures.
class DuplicateFactStore {
public:
    explicit DuplicateFactStore(const LibraryConnection& connection) : connection_(connection) {}

    // Files of `minSize` bytes or more that share their size with another,
    // applications left out: the largest size first, each group in path order.
    QList<QList<FileRecord>> sameSizeGroups(int64_t minSize) const;
    QHash<int64_t, QByteArray> featurePrints(const QList<int64_t>& ids) const;
    // Keeps a file's content digest; only while the row still has the size
    // the digest was made for (a row rewritten meanwhile keeps no stale digest).
    void storeDigest(int64_t id, int64_t size, const QString& sha256);
    void storeFeaturePrint(int64_t id, const QByteArray& print);
    // Makes `version` the descriptor version of the stored feature prints:
    // when the library last held prints of another version, all of them are
    // dropped, once, so that they are made again. Returns whether prints were dropped.
    bool adoptFeaturePrintVersion(int version);

private:
    using InUse = LibraryConnection::InUse;
    SQLiteDatabase& db() const { return connection_.db(); }

    const LibraryConnection& connection_;
};
