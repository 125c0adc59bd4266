#pragma once

#include "FileFilter.h"
#include "FileRecord.h"
#include "HeaderFacts.h"
#include "LibraryFiles.h"
#include "QueryTypes.h"
#include "SQLiteDatabase.h"
#include "SegmentMerger.h"
#include "TextState.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The facade of the library database: every statement on `files` and on the
// file passages is one of its operations. It owns the connection, which the
// meeting store shares for its own tables. Synchronous; callable from any thread.
//
// Every store and model holds the store by reference, so the library file,
// opened once a window is on screen, can take the place of the stand-in in
// memory under all of them at once (adopt()): each operation runs whole on one
// connection, the one in place when it began.
class IndexStore {
public:
    // <XDG data home>/Ondrel/Library.sqlite
    static QString defaultPath();

    // Makes the file's folder, opens the file and installs the schema. A file
    // found damaged (SQLiteDatabase::verify) is set aside with its log, as
    // "<name>.damaged-<date>-<time>", and a new library made in its place.
    explicit IndexStore(const QString& path);
    // The same, stopped soon after `cancel` is cancelled (TaskCancelled): a
    // schema upgrade of a large library takes a while, and one cut short is
    // rolled back whole, to run again at the next open.
    IndexStore(const QString& path, const CancellationToken& cancel);
    // Over an already open (and migrated) connection.
    explicit IndexStore(std::shared_ptr<SQLiteDatabase> db);
    IndexStore(IndexStore&& other) noexcept = default;
    // Only for a store that nothing uses yet; adopt() replaces the connection of one in use.
    IndexStore& operator=(IndexStore&& other) noexcept = default;

    // The connection in place now. One that adopt() replaced stays open for
    // the store's life, so the reference stays good; the statements run on it
    // then reach only the connection replaced.
    SQLiteDatabase& db() const { return *connection(); }
    // Where the damaged library found at open was moved, when one was.
    std::optional<QString> damagedCopy() const;
    std::shared_ptr<SQLiteDatabase> connection() const;
    // The database file's absolute path; ":memory:" for a database in memory.
    const QString& path() const { return db().path(); }
    // Puts `library`'s connection in this one's place, for every holder of this
    // store. Waits for the operations running on the connection it replaces;
    // those that begin after it run on the library.
    void adopt(IndexStore&& library);

    // MARK: Writing
    // Records the items of `root`, seen at `seenAt`. The library's own files
    // (LibraryFiles) are left out: they are never rows. With `untouched`
    // given, a row that holds its record already is not written at all, not
    // even its seen time: its id goes into `untouched` instead, for
    // removeUnseen() (a rescan that finds nothing changed writes nothing).
    void upsert(const QList<FileRecord>& records, const QString& root, double seenAt,
                QSet<int64_t>* untouched = nullptr);
    // Deletes one owner's passages (no transaction of its own).
    void deletePassages(const QString& ownerType, const QString& ownerID);
    // Deletes the passages of several owners of one type, in rowid order.
    void deletePassages(const QString& ownerType, const QStringList& ownerIDs);
    // Replaces them as one unit: inside the caller's transaction, or in one of
    // its own and then merges at most one step (SegmentMerger).
    void replacePassages(const QString& ownerType, const QString& ownerID, const QString& title,
                         const QStringList& bodies);
    // After a transaction of the caller's that wrote passages: the merging
    // it owes, in at most `maxSteps` short transactions (SegmentMerger). The
    // store's own writes merge by themselves.
    void mergeSegments(int maxSteps);
    static QString searchableTitle(const FileRecord& record);
    static QList<SQLValue> metadataBinds(const FileRecord& record);
    // False when the file's row is gone (removed while its text was extracted):
    // nothing is stored then.
    bool storeText(int64_t fileID, const FileRecord& record, const QString& text, std::optional<int64_t> pages);
    // A file's text cut into passages (TextChunker), ready to store.
    struct FileText {
        int64_t fileID = 0;
        FileRecord record;
        QStringList passages;
        std::optional<int64_t> pages;
        // Stored only while the row still waits for its text and holds the
        // version `record` gives (size and modification time): a text read
        // before the file changed must not take the place of the new one's.
        // The row then stays waiting, to be read again.
        bool onlyOverReadVersion = false;
        // The kind and content type of `record` were told by the file's first
        // bytes, its name giving none (ContentTypes::awaitsContent): they are
        // stored with the text.
        bool typeToldByContent = false;
    };
    // The texts of several files in one transaction, all or none, each as
    // storeText() stores it. The full-text index takes a few files at once
    // in much less time than each alone. The merging the write owes follows
    // while `mergeMore` says so (all of it when none is given); the rest is
    // merged after a later write.
    void storeTexts(const QList<FileText>& texts, const std::function<bool()>& mergeMore = {});
    // False when the file has no row.
    bool setTextState(int64_t fileID, TextState state);
    // The same, only while the row still waits and holds the version `read`
    // (see FileText::onlyOverReadVersion); false otherwise.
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
    // Whole words that begin with `prefix` and whose stems the index holds
    // where the prefix's own stem does not begin them (hyphenation, held as
    // hyphen, for "hyphenat"): a prefix term alone misses them. One word per stem.
    QStringList prefixForms(const QString& prefix) const;
    // Files that hold each of `terms` (FTS5 terms, or alternatives of terms in
    // parentheses, as FTSQuery::terms makes them) in their text or title,
    // though perhaps in no one passage together, best first: scored, and
    // their snippets cut, by their best passage. The files of `skip` are left
    // out. The files looked at are those of the rarest term, the newest first
    // and a bounded number of them.
    QList<FileHit> searchFilesAcross(const QStringList& terms, const FileFilter& filter, int64_t limit,
                                     const QSet<int64_t>& skip = {}) const;
    QList<PassageHit> searchPassages(const QString& match, const QSet<QString>& ownerTypes,
                                     const std::optional<QString>& excluding, int64_t limit) const;
    // The next files waiting for their text: documents, then files of no
    // known type waiting for a look at their first bytes, then pictures;
    // screenshots first, then the most recently modified.
    QList<FileRecord> pendingText(int64_t limit) const;
    // What was recorded of the headers of those of `paths` that have rows,
    // with the size and dates that tell whether a file is still the one read.
    QHash<QString, RecordedHeaders> recordedHeaders(const QStringList& paths) const;
    int64_t pendingTextCount() const;
    // The bodies of a file's passages in their order.
    QStringList filePassages(int64_t fileID) const;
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
    // The files a clean-up rule may suggest: those with one of
    // `installerExtensions` (lower case, without the dot), applications,
    // screenshots, videos of 500 MB or more and everything below `downloadsPath`.
    QList<FileRecord> cleanupCandidates(const QString& downloadsPath, const QSet<QString>& installerExtensions) const;

private:
    // The lowest row id of the passages written last that a very common match
    // is scored in, or none when every passage of it is.
    std::optional<int64_t> newestScoredPassage(const QString& match, int64_t scoredCount) const;
    // The passages a very common match is scored in: those from `newest` on,
    // those whose title holds one of its `phrases`, and for an alternative
    // ("a" OR "b") the matches of its rare phrases; with each phrase's document
    // count, exact for a rare one and for a match of all phrases, or an
    // alternative's common phrase's share of the rows negated.
    struct ScoredPassages {
        int64_t newest = 0;
        QStringList phrases;
        QList<double> counts;
        // The alternative's rare phrases as one expression, and their counts.
        QString rare;
        QList<double> rareCounts;
    };
    // None when every passage of the match is to be scored, for `limit` results.
    std::optional<ScoredPassages> scoredPassages(const QString& match, int64_t limit) const;
    std::optional<ScoredPassages> scoredAlternatives(const QString& match, int64_t scoredCount) const;
    // A test of the passages' owners, as SQL and its values.
    struct OwnerTest {
        QString sql;
        QList<SQLValue> binds;
    };
    // Row ids of the best passages of a very common match with their bm25,
    // best first: at most `wide` of the newest and `few` of each other set.
    QList<std::pair<int64_t, double>> bestPassages(const QString& match, const ScoredPassages& scored, int64_t wide,
                                                   int64_t few, const OwnerTest* owners) const;
    // Passage rows of a very common match with their bm25, best first, for
    // at most `limit` files, from `breadth` times the usual share of passages.
    QList<std::pair<double, SQLRow>> searchCommon(const QString& match, const FileFilter::Condition& condition,
                                                  const ScoredPassages& scored, int64_t limit,
                                                  int64_t breadth) const;
    // Passage hits of a very common match, scored only in the passages chosen.
    QList<PassageHit> searchCommonPassages(const QString& match, const QStringList& types,
                                           const std::optional<QString>& excluding, const ScoredPassages& scored,
                                           int64_t limit) const;
    // searchPassages() with the owner types sorted, under the connection's lock.
    QList<PassageHit> searchPassagesUnbroken(const QString& match, const QStringList& types,
                                             const std::optional<QString>& excluding, int64_t limit) const;
    // searchFilesAcross() under the connection's lock.
    QList<FileHit> searchFilesAcrossUnbroken(const QStringList& terms, const FileFilter& filter, int64_t limit,
                                             const QSet<int64_t>& skip) const;
    // Folds passage rows, best first, into one hit per passage.
    static QList<PassageHit> foldPassages(const QList<std::pair<double, SQLRow>>& rows, int64_t limit);
    // The stored rows of the records' paths, by path.
    QHash<QString, SQLRow> storedRows(const QList<FileRecord>& records) const;
    void markSeen(const QList<int64_t>& ids, double seenAt);
    // storeTexts() inside the caller's transaction: how many files still had a row.
    qsizetype storeTextUnits(const QList<FileText>& texts);
    // An owner's new passages, its old ones deleted already.
    void insertPassages(const QString& ownerType, const QString& ownerID, const QString& title,
                        const QStringList& bodies);
    // Removes the files of `rows` (their "id") and their passages; how many there were.
    int64_t removeIDs(const QList<SQLRow>& rows);
    QList<SQLRow> exactPathRows(const QString& path) const;
    QList<SQLRow> rowsBelow(const QString& folder) const;

    // Who uses the connection: adopt() replaces it only while no operation runs.
    struct Handover {
        std::mutex mutex;
        std::condition_variable idle;
        int operations = 0; // guarded by mutex
        std::vector<std::shared_ptr<SQLiteDatabase>> replaced;
    };
    // Held by every operation for its whole length; one inside another counts twice.
    class InUse {
    public:
        explicit InUse(const IndexStore& store);
        ~InUse();
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;

    private:
        Handover& handover_;
    };

    // The four below change only in adopt(), while no operation runs.
    std::shared_ptr<SQLiteDatabase> db_;
    std::optional<QString> damagedCopy_;
    std::shared_ptr<const LibraryFiles> ownFiles_;
    // Every write of passages outside a transaction ends with its merging.
    std::shared_ptr<SegmentMerger> merger_;
    std::unique_ptr<Handover> handover_ = std::make_unique<Handover>();
};
