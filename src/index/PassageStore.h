#pragma once

#include "FileRecord.h"
#include "HeaderFacts.h"
#include "LibraryConnection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// The passages of the library's full-text index, their titles' index and the
// merging of both indexes' segments: every owner (a file, a meeting's
// transcript and notes) is stored as passages, replaced as a whole. A file's
// text is stored here, with what its row says of it.
class PassageStore {
public:
    explicit PassageStore(const LibraryConnection& connection) : connection_(connection) {}

    // Deletes one owner's passages (no transaction of its own).
    void deletePassages(const QString& ownerType, const QString& ownerID);
    // Deletes the passages of several owners of one type, in rowid order.
    void deletePassages(const QString& ownerType, const QStringList& ownerIDs);
    // An owner's new passages, its old ones deleted already, inside the caller's transaction.
    void insertPassages(const QString& ownerType, const QString& ownerID, const QString& title,
                        const QStringList& bodies);
    // Replaces them as one unit: inside the caller's transaction, or in one of
    // its own and then merges at most one step (SegmentMerger).
    void replacePassages(const QString& ownerType, const QString& ownerID, const QString& title,
                         const QStringList& bodies);
    // After a transaction of the caller's that wrote passages: the merging
    // it owes, in at most `maxSteps` short transactions (SegmentMerger). The
    // store's own writes merge by themselves.
    void mergeSegments(int maxSteps);
    // The title a file's passages are found by: its name, the name's words
    // spaced apart, and its two innermost folders.
    static QString searchableTitle(const FileRecord& record);

    // False when the file's row is gone (removed while its text was extracted):
    // nothing is stored then.
    bool storeText(int64_t fileID, const FileRecord& record, const QString& text,
                   std::optional<int64_t> pages);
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
        // The headers read with the text (a picture's size, a PDF's pages),
        // stored where known; with a type told so, those that type has (size,
        // length, pages), stored as they are.
        HeaderFacts headers{};
    };
    // The texts of several files in one transaction, all or none, each as
    // storeText() stores it. The full-text index takes a few files at once
    // in much less time than each alone. The merging the write owes follows
    // while `mergeMore` says so (all of it when none is given); the rest is
    // merged after a later write.
    void storeTexts(const QList<FileText>& texts, const std::function<bool()>& mergeMore = {});

    // The bodies of a file's passages in their order.
    QStringList filePassages(int64_t fileID) const;

private:
    using InUse = LibraryConnection::InUse;
    SQLiteDatabase& db() const { return connection_.db(); }
    // storeTexts() inside the caller's transaction: how many files still had a row.
    qsizetype storeTextUnits(const QList<FileText>& texts);

    const LibraryConnection& connection_;
};
