#include "SearchEngine.h"

#include "index/FTSQuery.h"
#include "index/IndexStore.h"
#include "platform/Cancellation.h"

#include <QSet>

#include <optional>

namespace {
// An all-keywords search that finds this many files or fewer is topped up
// with files holding any of the keywords.
constexpr qsizetype kTopUpThreshold = 7;

// Binds the running statements to the caller's token, when there is one.
class Interruptible {
public:
    Interruptible(const IndexStore& store, const CancellationToken* token)
    {
        if (token) {
            token->throwIfCancelled();
            scope_.emplace(store.db(), *token);
        }
    }

private:
    std::optional<SQLiteDatabase::InterruptScope> scope_;
};

void checkCancelled(const CancellationToken* token)
{
    if (token)
        token->throwIfCancelled();
}
} // namespace

QList<FileHit> SearchEngine::listing(const FileFilter& filter, int64_t limit) const
{
    QList<FileHit> hits;
    const QList<FileRecord> files = store_.fileRows().files(filter, FileSort::Recent, limit, 0);
    hits.reserve(files.size());
    for (const FileRecord& file : files)
        hits.append(FileHit{file, 0, std::nullopt, std::nullopt, std::nullopt});
    return hits;
}

QList<FileHit> SearchEngine::search(const SearchQuery& query, int64_t limit,
                                    const CancellationToken* token) const
{
    if (limit <= 0)
        return {};
    // Its several statements run one after the other, no housekeeping between.
    const LibraryConnection::Awaited awaited = store_.fullText().awaited();
    const Interruptible interruptible(store_, token);
    if (query.keywords.isEmpty()) {
        // Related terms without keywords come only from Claude's plan; they
        // are searched for as alternatives rather than finding nothing.
        if (!query.relatedTerms.isEmpty())
            return searchBroad(query, limit, token);
        return listing(query.filter, limit);
    }

    // A word typed in part is also matched by the whole words it begins
    // whose stems the index holds cut back past what was typed. Where it
    // begins no longer word the index holds, it is matched whole: the same
    // passages, read from one list rather than merged from every word it
    // begins. Three letters are one list already (the index's own of first
    // letters).
    QStringList forms;
    bool whole = false;
    if (const std::optional<QString> prefix = FTSQuery::prefixToken(query.keywords)) {
        forms = store_.fullText().prefixForms(*prefix);
        whole = !FTSQuery::isServedPrefix(*prefix) && store_.fullText().beginsNoLongerWord(*prefix);
    }
    QList<FileHit> hits;
    if (const std::optional<QString> match = FTSQuery::allTerms(query.keywords, true, forms, whole))
        hits = store_.fullText().searchFiles(*match, query.filter, limit);
    checkCancelled(token);

    // Then the files that hold every word, but not in one passage together.
    const QStringList terms = FTSQuery::terms(query.keywords, true, forms, whole);
    if (hits.size() < limit && terms.size() >= 2) {
        QSet<int64_t> listed;
        for (const FileHit& hit : hits)
            listed.insert(hit.file.id);
        hits += store_.fullText().searchFilesAcross(terms, query.filter, limit - hits.size(), listed);
        checkCancelled(token);
    }

    // A top-up cannot change a list that is already full.
    if (hits.size() <= kTopUpThreshold && hits.size() < limit && query.keywords.size() >= 2) {
        if (const std::optional<QString> match = FTSQuery::anyPhrase(query.keywords)) {
            QSet<int64_t> listed;
            for (const FileHit& hit : hits)
                listed.insert(hit.file.id);
            const QList<FileHit> more = store_.fullText().searchFiles(*match, query.filter, limit);
            checkCancelled(token);
            for (const FileHit& hit : more) {
                if (hits.size() >= limit)
                    break;
                if (!listed.contains(hit.file.id))
                    hits.append(hit);
            }
        }
    }
    return hits;
}

QList<FileHit> SearchEngine::searchBroad(const SearchQuery& query, int64_t limit,
                                         const CancellationToken* token) const
{
    if (limit <= 0)
        return {};
    const Interruptible interruptible(store_, token);
    const std::optional<QString> match = FTSQuery::anyPhrase(query.keywords + query.relatedTerms);
    QList<FileHit> hits =
        match ? store_.fullText().searchFiles(*match, query.filter, limit) : listing(query.filter, limit);
    checkCancelled(token);
    return hits;
}

void SearchEngine::cutSnippets(QList<FileHit>& hits, qsizetype from, qsizetype count) const
{
    store_.fullText().cutSnippets(hits, from, count);
}
