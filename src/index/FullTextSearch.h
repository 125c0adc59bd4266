#pragma once

#include "FileFilter.h"
#include "FileSnippets.h"
#include "LibraryConnection.h"
#include "QueryTypes.h"
#include "SQLRow.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class FileRowStore;

// The searches of the full-text index: files by their text and title, and
// passages of any owner. A very common match is scored in part (CommonWordScoring).
class FullTextSearch {
public:
    FullTextSearch(const LibraryConnection& connection, const FileRowStore& fileRows)
        : connection_(connection), fileRows_(fileRows)
    {}

    // Held by a caller whose searches someone waits for, over all of them:
    // the library's housekeeping waits meanwhile. Each search holds one too.
    LibraryConnection::Awaited awaited() const { return LibraryConnection::Awaited(connection_); }

    // Files whose text or title holds `match`, best first; each hit's
    // snippet is left to cutSnippets().
    QList<FileHit> searchFiles(const QString& match, const FileFilter& filter, int64_t limit) const;
    // Cuts the snippets of `hits` from `from` on, `count` of them, that a
    // search left to be cut: those of the rows a list shows.
    static constexpr qsizetype snippetsAtOnce = 16; // the rows a list shows first, and a few more
    void cutSnippets(QList<FileHit>& hits, qsizetype from, qsizetype count) const;
    // Whole words that begin with `prefix` and whose stems the index holds
    // where the prefix's own stem does not begin them (hyphenation, held as
    // hyphen, for "hyphenat"): a prefix term alone misses them. One word per stem.
    QStringList prefixForms(const QString& prefix) const;
    // Whether the index holds no word that begins with the stem of `prefix`
    // but that stem itself: the prefix then matches just what its whole word
    // matches (FTSQuery::allTerms()'s `lastWhole`).
    bool beginsNoLongerWord(const QString& prefix) const;
    // Files that hold each of `terms` (FTS5 terms, or alternatives of terms in
    // parentheses, as FTSQuery::terms makes them) in their text or title,
    // though perhaps in no one passage together, best first: scored, and
    // their snippets to be cut, by their best passage. The files of `skip` are left
    // out. The files looked at are those of the rarest term, the newest first
    // and a bounded number of them.
    QList<FileHit> searchFilesAcross(const QStringList& terms, const FileFilter& filter, int64_t limit,
                                     const QSet<int64_t>& skip = {}) const;
    QList<PassageHit> searchPassages(const QString& match, const QSet<QString>& ownerTypes,
                                     const std::optional<QString>& excluding, int64_t limit) const;

    // Folds passage rows, best first, into one hit per passage.
    static QList<PassageHit> foldPassages(const QList<std::pair<double, SQLRow>>& rows, int64_t limit);

private:
    using InUse = LibraryConnection::InUse;
    SQLiteDatabase& db() const { return connection_.db(); }
    // searchPassages() with the owner types sorted, under the connection's lock.
    QList<PassageHit> searchPassagesUnbroken(const QString& match, const QStringList& types,
                                             const std::optional<QString>& excluding, int64_t limit) const;
    // The spans of row ids of the passages of rows that wait to be swept, the
    // largest of them, one reaching the newest passage open-ended; under the
    // connection's lock. Where they cost more to work out than finding the
    // match common, none unless `common` says it is: a match that is not
    // common is scored in full, whatever the spans.
    LibraryConnection::RowSpans leavingPassageSpans(const std::function<bool()>& common) const;
    // searchFiles() under the connection's lock.
    QList<FileHit> searchFilesUnbroken(const QString& match, const FileFilter& filter, int64_t limit) const;
    // searchFilesUnbroken() for the files that pass `condition`, the passages
    // of `skipped` not scored; none when a file chosen has no row and the
    // condition did not read the files' rows (CommonWordScoring::takeFilesOfRanked).
    std::optional<QList<FileHit>> searchFilesWhere(const QString& match, const FileFilter::Condition& condition,
                                                   const LibraryConnection::RowSpans& skipped, int64_t limit,
                                                   int64_t breadth) const;
    // The files of the passages that hold `match`, best first, of at most
    // `limit` files that pass `condition`; none as searchFilesWhere(). Under
    // the connection's lock. Every passage ranked is read unless `ranked`
    // holds them.
    std::optional<FileSnippets::Found>
    rankedFiles(const QString& match, const FileFilter::Condition& condition, int64_t limit,
                const std::optional<QList<std::pair<int64_t, double>>>& ranked = std::nullopt) const;
    // searchFilesAcross() under the connection's lock.
    QList<FileHit> searchFilesAcrossUnbroken(const QStringList& terms, const FileFilter& filter,
                                             int64_t limit, const QSet<int64_t>& skip) const;

    const LibraryConnection& connection_;
    const FileRowStore& fileRows_;
};
