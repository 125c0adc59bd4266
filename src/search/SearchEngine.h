#pragma once

#include "index/QueryTypes.h"

#include <QList>

#include <cstdint>

class CancellationToken;
class IndexStore;

// Runs parsed requests against the library index; shared by the Search screen
// and the Ask assistant, which call it from their own threads. Holds nothing
// but the store, so concurrent calls only meet at the database's lock.
//
// Every operation may be given the token of the task it runs for: once that
// token is cancelled (because a newer search superseded this one), the running
// statement is interrupted and the call fails with TaskCancelled, so typing
// fast never queues stale searches behind the one connection. A database
// error fails the call with the store's SQLiteError; no partial list is ever
// returned as if it were the whole.
class SearchEngine {
public:
    explicit SearchEngine(IndexStore& store) : store_(store) {}

    IndexStore& store() const { return store_; }

    // At most `limit` hits, best first. Without keywords, the newest files
    // that pass the filter (score 0, no snippet). With keywords, the files
    // whose text holds every keyword (the last one as a prefix when it has
    // three or more characters); when two or more keywords found seven files
    // or fewer, the files holding any of them follow.
    QList<FileHit> search(const SearchQuery& query, int64_t limit,
                          const CancellationToken* token = nullptr) const;

    // Candidates for ranking: at most `limit` files holding any keyword or
    // related term, best first; the filtered listing when there are none.
    QList<FileHit> searchBroad(const SearchQuery& query, int64_t limit,
                               const CancellationToken* token = nullptr) const;

    // The hits come without their snippets: this cuts those of `hits` from
    // `from` on, `count` of them (the rows a list shows).
    void cutSnippets(QList<FileHit>& hits, qsizetype from, qsizetype count) const;

private:
    QList<FileHit> listing(const FileFilter& filter, int64_t limit) const;

    IndexStore& store_;
};
