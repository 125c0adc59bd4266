#pragma once

#include "FileRecord.h"
#include "LibraryConnection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// What the copy check said of two pictures, each known by its row and a
// digest of the print it had then (the smaller row id first).
struct CopyVerdict {
    int64_t first = 0;
    int64_t second = 0;
    int64_t firstPrint = 0;
    int64_t secondPrint = 0;
    // What the check made of the pair, as the check numbers its answers
    // (0: not a copy).
    int answer = 0;

    bool operator==(const CopyVerdict&) const = default;
};

// What the duplicate scan learns of the files and keeps in their rows: content
// digests and the feature prints of pictures, and the copy check's verdicts
// on pairs of pictures.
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
    // The kept verdicts go with the prints.
    bool adoptFeaturePrintVersion(int version);

    // The kept verdicts on pairs of rows both among `ids`.
    QList<CopyVerdict> copyVerdicts(const QList<int64_t>& ids) const;
    // Keeps the verdicts, each in place of any kept on its pair, in one
    // transaction; a verdict on a row that has gone meanwhile is not kept.
    void storeCopyVerdicts(const QList<CopyVerdict>& verdicts);
    // Makes `version` the version of the check behind the kept verdicts: when
    // they were made by another, all of them are dropped, once. Returns
    // whether verdicts were dropped.
    bool adoptCopyCheckVersion(int version);

private:
    using InUse = LibraryConnection::InUse;
    SQLiteDatabase& db() const { return connection_.db(); }
    // Records `version` under `key` in library_facts; when another was
    // recorded, calls `drop` first, in the same transaction.
    bool adoptVersion(const QString& key, int version, const std::function<void()>& drop);

    const LibraryConnection& connection_;
};
