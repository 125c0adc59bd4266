#pragma once

#include "FileFilter.h"
#include "FileRecord.h"
#include "QueryTypes.h"
#include "SQLiteDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The facade of the library database: every statement on `files` and on the
// file passages is one of its operations. It owns the connection whose lock the
// meeting store and the root model also take. Synchronous; callable from any thread.
class IndexStore {
public:
    // <XDG data home>/Ondrel/Library.sqlite
    static QString defaultPath();

    // Makes the file's folder, opens the file and installs the schema.
    explicit IndexStore(const QString& path);
    // Over an already open (and migrated) connection.
    explicit IndexStore(std::shared_ptr<SQLiteDatabase> db);

    SQLiteDatabase& db() const { return *db_; }
    const std::shared_ptr<SQLiteDatabase>& connection() const { return db_; }

    // MARK: Writing
    void upsert(const QList<FileRecord>& records, const QString& root, double seenAt);
    // Deletes one owner's passages (no transaction of its own).
    void deletePassages(const QString& ownerType, const QString& ownerID);
    void replacePassages(const QString& ownerType, const QString& ownerID, const QString& title,
                         const QStringList& bodies);
    static QString searchableTitle(const FileRecord& record);
    static QList<SQLValue> metadataBinds(const FileRecord& record);
    // False when the file's row is gone (removed while its text was extracted):
    // nothing is stored then.
    bool storeText(int64_t fileID, const FileRecord& record, const QString& text, std::optional<int64_t> pages);
    void removeFiles(const QStringList& paths);
    int64_t removeUnseen(const QString& root, double before);
    void removeFolder(const QString& path);
    void removeRoot(const QString& root);

    // MARK: Reading
    std::optional<FileRecord> file(int64_t id) const;
    QHash<int64_t, FileRecord> files(const QList<int64_t>& ids) const;
    QList<FileRecord> files(const FileFilter& filter, FileSort sort, int64_t limit, int64_t offset = 0) const;
    struct Count {
        int64_t files = 0;
        int64_t bytes = 0;
        bool operator==(const Count&) const = default;
    };
    Count count(const FileFilter& filter) const;
    QList<KindStat> kindStats() const;
    QList<SourceStat> sourceStats() const;
    QList<FileHit> searchFiles(const QString& match, const FileFilter& filter, int64_t limit) const;
    QList<PassageHit> searchPassages(const QString& match, const QSet<QString>& ownerTypes,
                                     const std::optional<QString>& excluding, int64_t limit) const;
    QList<FileRecord> pendingText(int64_t limit) const;
    int64_t pendingTextCount() const;
    QList<QList<FileRecord>> sameSizeGroups(int64_t minSize) const;
    QHash<int64_t, QByteArray> featurePrints(const QList<int64_t>& ids) const;

    // MARK: Duplicate scan
    // Keeps a file's content digest; only while the row still has the size
    // the digest was made for (a row rewritten meanwhile keeps no stale digest).
    void storeDigest(int64_t id, int64_t size, const QString& sha256);
    void storeFeaturePrint(int64_t id, const QByteArray& print);
    // Makes `version` the descriptor version of the stored feature prints:
    // when the library last held prints of another version, all of them are
    // dropped, once, so that they are made again. Returns whether prints were dropped.
    bool adoptFeaturePrintVersion(int version);
    QList<FileRecord> cleanupCandidates(const QString& downloadsPath) const;

private:
    void removeFileRow(int64_t id);
    void removeIDs(const QList<SQLRow>& rows);

    std::shared_ptr<SQLiteDatabase> db_;
};
