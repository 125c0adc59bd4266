// The store's own ranking functions as an SQLite extension, so the statements
// a search runs can be run bare in the sqlite3 shell (`.load`) and on a plain
// connection: without it they fail there for want of bm25_counted.
#include "index/CountedRanking.h"

#include <sqlite3.h>

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** error,
                                                                             const void* /*routines*/)
{
    // FTS5 hands out its interface through a pointer bound to this statement.
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (!api || api->iVersion < 2) {
        *error = sqlite3_mprintf("full-text search is not available");
        return SQLITE_ERROR;
    }
    rc = api->xCreateFunction(api, "bm25_counted", nullptr, bm25Counted, nullptr);
    // A search's statement that counts a match and notes the parts of the
    // passages it scores runs bare here as the count it is.
    if (rc == SQLITE_OK)
        rc = api->xCreateFunction(api, "bm25_parts", RankingParts::bare(), RankingParts::function, nullptr);
    return rc;
}
