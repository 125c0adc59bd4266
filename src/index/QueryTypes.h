#pragma once

#include "DownloadSource.h"
#include "FileFilter.h"
#include "FileRecord.h"

#include <QList>
#include <QString>
#include <optional>

// One parsed search request.
struct SearchQuery {
    QString raw;
    QList<QString> keywords;
    QList<QString> relatedTerms;
    FileFilter filter;
    std::optional<QString> dateLabel;
    std::optional<QString> summary;

    bool operator==(const SearchQuery& other) const = default;
};

// Where a found file's snippet is to be cut from, until it is: the match
// and the file's passages (row ids) that hold it, best first.
struct SnippetSource {
    QString match;
    QList<int64_t> passages;
    // How many passages the words typed in part of `match` begin words of,
    // where the search counted them (0 where not): what expanding them costs.
    int64_t expandedRows = 0;

    bool operator==(const SnippetSource& other) const = default;
};

// One file found by a search: score is the negated bm25 (higher is better);
// the snippet marks matched words between "⟦" and "⟧". A search leaves the
// snippet to be cut when the hit is shown (FullTextSearch::cutSnippets()).
struct FileHit {
    FileRecord file;
    double score = 0;
    std::optional<QString> snippet;
    std::optional<QString> reason;
    std::optional<SnippetSource> snippetSource;

    bool operator==(const FileHit& other) const = default;
};

// One passage found by a passage search; score is the raw bm25 (lower is better).
struct PassageHit {
    QString ownerType;
    QString ownerID;
    int64_t ord = 0;
    QString title;
    QString body;
    QString snippet;
    double score = 0;

    bool operator==(const PassageHit& other) const = default;
};

struct KindStat {
    FileKind kind = FileKind::Other;
    int64_t count = 0;
    int64_t bytes = 0;

    bool operator==(const KindStat& other) const = default;
};

struct SourceStat {
    DownloadSource source;
    int64_t count = 0;
    int64_t bytes = 0;

    bool operator==(const SourceStat& other) const = default;
};
