#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class SQLiteDatabase;

// Merges the segments of the passages' full-text indexes in short steps, each
// a transaction of its own, in place of the engine's automatic merge.
//
// Left to itself the engine merges inside the commit of whatever wrote the
// passages: every 64 leaf pages written it merges 64 pages per level of the
// index, a tenth of a second and more that the commit holds the connection's
// lock, and every search and every save waits for it. The library turns that
// off (automerge = 0) and the store, after each of its writes, merges as much
// as the engine would have, a few dozen pages at a time, letting go of the
// lock between steps.
class SegmentMerger {
public:
    // Leaf pages merged by one step: about as long a hold as a search.
    static constexpr int64_t stepPages = 64;

    explicit SegmentMerger(std::shared_ptr<SQLiteDatabase> db);

    // Call after a write of passages, outside any transaction, on the thread
    // that wrote. Merges what the writes since the last call owe, in at most
    // `maxSteps` steps, the tables taking turns; `more`, when given, is asked
    // before every step and holds the merging back when it says no, save on a
    // table with a crowded level. What is left undone stays owed, for the next
    // call. Never fails.
    void mergeOwed(int maxSteps = std::numeric_limits<int>::max(), const std::function<bool()>& more = {});

    // What a full-text table's structure record says of its index: the number
    // of levels its segments are sorted into, and the leaf pages of all its
    // segments; none when the record cannot be read.
    struct Structure {
        int64_t levels = 0;
        int64_t segments = 0;
        int64_t leaves = 0;
        // The segments of the level that holds the most.
        int64_t fullestLevel = 0;
    };
    // Segments in one level past which merging goes on even when held back:
    // at 16 the engine merges the whole level inside the next commit.
    static constexpr int64_t crowdedLevel = 8;
    static std::optional<Structure> structure(SQLiteDatabase& db, const QString& table);

private:
    struct Table {
        QString name;
        // The leaves of the index after the last look, or -1 before the first.
        int64_t leaves = -1;
        // Pages of merging owed.
        int64_t owed = 0;
        // The segments of its fullest level at the last look.
        int64_t fullestLevel = 0;
    };
    // Adds what the leaves written since the last look owe; whether a step is
    // owed now. Under the connection's lock.
    bool account(Table& table);
    // One step on `table` when one is owed; whether it merged anything.
    bool step(Table& table);

    std::shared_ptr<SQLiteDatabase> db_;
    // Read and written under the connection's lock.
    Table tables_[2];
    // The connection's changes at the end of the last call, -1 before the first.
    int64_t lookedAt_ = -1;
};
