#pragma once

#include "FileFilter.h"
#include "FileRecord.h"
#include "HeaderFacts.h"
#include "LibraryConnection.h"
#include "QueryTypes.h"
#include "SQLRow.h"
#include "TextState.h"
#include "platform/Cancellation.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class PassageStore;
struct StoredFileRow;

// The rows of `files`: one per file and folder the indexer met, with what it
// learnt of each and whether its text waits to be read. A row's title passage
// is written with it and its passages go with it (PassageStore).
class FileRowStore {
public:
    FileRowStore(const LibraryConnection& connection, PassageStore& passages)
        : connection_(connection), passages_(passages)
    {}

    // MARK: Writing
    // Records the items of `root`, seen at `seenAt`. The library's own files
    // (LibraryFiles) are left out: they are never rows. With `untouched`
    // given, a row that holds its record already is not written at all, not
    // even its seen time: its id goes into `untouched` instead, for
    // removeUnseen() (a rescan that finds nothing changed writes nothing).
    // A record whose origins the walk left unread (FileRecord::originsUnread)
    // keeps its row's when the row holds its record already; any other is
    // written once `readOrigins` has read them into a copy of it.
    // Whether any row changed more than its seen time.
    bool upsert(const QList<FileRecord>& records, const QString& root, double seenAt,
                QSet<int64_t>* untouched = nullptr, const std::function<void(FileRecord&)>& readOrigins = {});
    // False when the file has no row.
    bool setTextState(int64_t fileID, TextState state);
    // The same, only while the row still waits and holds the version `read`
    // (see PassageStore::FileText::onlyOverReadVersion); false otherwise.
    bool setTextStateOfVersion(const FileRecord& read, TextState state);
    // Files whose reading or storing failed wait for their text again. Returns how many.
    int64_t retryFailedText();
    // The rows of exactly these paths.
    void removeFiles(const QStringList& paths);
    // Paths that are gone, whether they were files or folders: the row of each
    // and every row below it, all in one transaction. Returns the rows removed.
    int64_t removePaths(const QStringList& paths);
    // The rows of `root` last seen before `before`, save those at or below any
    // of `kept` (paths a walk could not read) and those in `untouched` (seen,
    // see upsert()). Returns the rows removed.
    int64_t removeUnseen(const QString& root, double before, const QStringList& kept = {},
                         const QSet<int64_t>& untouched = {});
    // The same for the rows below `folder`, whatever their root.
    int64_t removeUnseenBelow(const QString& folder, double before, const QStringList& kept = {},
                              const QSet<int64_t>& untouched = {});
    // Every row below the folder, not the folder's own.
    void removeFolder(const QString& path);
    void removeRoot(const QString& root);
    // Removes the files of `rows` (their "id"), or of `ids`, and their
    // passages, inside the caller's transaction; how many there were.
    int64_t removeIDs(const QList<SQLRow>& rows);
    int64_t removeIDs(QList<int64_t> ids);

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
    // The applications' desktop entries: files of kind app with the extension "desktop".
    QList<FileRecord> appDesktopEntries() const;
    QList<SourceStat> sourceStats() const;
    // The next files waiting for their text: documents, then files of no
    // known type waiting for a look at their first bytes, then pictures;
    // screenshots first, then the most recently modified.
    QList<FileRecord> pendingText(int64_t limit) const;
    // The next pictures waiting for their text, in the same order.
    QList<FileRecord> pendingPictures(int64_t limit) const;
    int64_t pendingTextCount() const;
    // What was recorded of the headers of those of `paths` that have rows,
    // with the size and dates that tell whether a file is still the one read.
    QHash<QString, RecordedHeaders> recordedHeaders(const QStringList& paths) const;
    // The files a clean-up rule may suggest: those with one of
    // `installerExtensions` (lower case, without the dot), applications,
    // screenshots, videos of 500 MB or more and everything below `downloadsPath`.
    QList<FileRecord> cleanupCandidates(const QString& downloadsPath,
                                        const QSet<QString>& installerExtensions) const;

private:
    using InUse = LibraryConnection::InUse;
    SQLiteDatabase& db() const { return connection_.db(); }
    static QList<SQLValue> metadataBinds(const FileRecord& record);
    // What the stored row of each record (in the same place) says of it,
    // for an upsert into `root`: none for a path without a row.
    QList<std::optional<StoredFileRow>> storedRows(const QList<FileRecord>& records,
                                                   const QString& root) const;
    void markSeen(const QList<int64_t>& ids, double seenAt);
    // The ids of the rows that `statement` finds ("id", and "path" second
    // when `kept` is not empty), save those in `untouched` and those at or
    // below any of `kept`.
    QList<int64_t> unseenIDs(const SQLiteDatabase::Cached& statement, const QList<SQLValue>& binds,
                             const QStringList& kept, const QSet<int64_t>& untouched) const;
    QList<SQLRow> exactPathRows(const QString& path) const;
    QList<SQLRow> rowsBelow(const QString& folder) const;
    // The rows of `root` ("id" and "path"), save those at or below any of `kept`.
    QList<SQLRow> rootRows(const QString& root, const QStringList& kept = {}) const;
    // Whether reads must leave out rows waiting to be swept (ListedRows); ask it holding an InUse.
    bool leaving() const { return connection_.hasLeavingRows(); }
    // The filter's condition for a listing or a count, as leaving() wants it.
    FileFilter::Condition listingCondition(const FileFilter& filter) const;

    const LibraryConnection& connection_;
    PassageStore& passages_;
};
