#include "SegmentMerger.h"

#include "IndexLog.h"
#include "SQLiteDatabase.h"

#include <QByteArray>
#include <QScopeGuard>

#include <algorithm>

#include <thread>

namespace {
// An SQLite varint: big-endian groups of seven bits, the high bit set on
// every byte but the last; a ninth byte gives all its eight bits.
std::optional<int64_t> readVarint(const QByteArray& block, qsizetype& at)
{
    uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= block.size())
            return std::nullopt;
        const auto byte = uint8_t(block[at++]);
        if (i == 8)
            return int64_t((value << 8) | byte);
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return int64_t(value);
    }
    return std::nullopt;
}

// The structure record: a four-byte cookie; in newer releases a four-byte
// mark of its second form; the levels, the segments and the write counter
// (in the second form also an origin counter); then for each level the
// segments it is merging and those it holds, and for each segment its id and
// its first and last leaf page (in the second form five more numbers).
std::optional<SegmentMerger::Structure> decode(const QByteArray& block)
{
    static const QByteArray secondForm("\xff\x00\x00\x01", 4);
    qsizetype at = 4;
    const bool second = block.mid(at, 4) == secondForm;
    if (second)
        at += 4;
    SegmentMerger::Structure result;
    const std::optional<int64_t> levels = readVarint(block, at);
    const std::optional<int64_t> segments = readVarint(block, at);
    if (!levels || !segments || !readVarint(block, at) || (second && !readVarint(block, at)))
        return std::nullopt;
    result.levels = *levels;
    result.segments = *segments;
    for (int64_t level = 0; level < *levels; ++level) {
        const std::optional<int64_t> merging = readVarint(block, at);
        const std::optional<int64_t> count = readVarint(block, at);
        if (!merging || !count)
            return std::nullopt;
        for (int64_t segment = 0; segment < *count; ++segment) {
            const std::optional<int64_t> id = readVarint(block, at);
            const std::optional<int64_t> first = readVarint(block, at);
            const std::optional<int64_t> last = readVarint(block, at);
            if (!id || !first || !last)
                return std::nullopt;
            for (int extra = 0; second && extra < 5; ++extra)
                if (!readVarint(block, at))
                    return std::nullopt;
            result.leaves += std::max<int64_t>(0, *last - *first + 1);
        }
        result.fullestLevel = std::max(result.fullestLevel, *count);
    }
    return result;
}
} // namespace

SegmentMerger::SegmentMerger(std::shared_ptr<SQLiteDatabase> db)
    : db_(std::move(db)), tables_{{QStringLiteral("passages")}, {QStringLiteral("passage_titles")}}
{}

std::optional<SegmentMerger::Structure> SegmentMerger::structure(SQLiteDatabase& db, const QString& table)
{
    // The table names are the store's own, never the caller's text.
    const SQLValue block = db.scalar(QStringLiteral("SELECT block FROM %1_data WHERE id = 10").arg(table));
    if (!block.isBlob())
        return std::nullopt;
    return decode(std::get<QByteArray>(block.storage()));
}

void SegmentMerger::mergeOwed(int maxSteps, const std::function<bool()>& more)
{
    // A write that changed nothing since the last look, as a rescan that
    // found every file as it was, adds no leaf: nothing to read the
    // structure for while no step is owed from before.
    const bool unchanged = db_->unbroken([&] {
        return db_->totalChanges() == lookedAt_ &&
               std::all_of(std::begin(tables_), std::end(tables_), [](const Table& table) {
                   return table.owed < stepPages && table.fullestLevel < crowdedLevel;
               });
    });
    if (unchanged)
        return;
    const auto looked = qScopeGuard([&] { db_->unbroken([&] { lookedAt_ = db_->totalChanges(); }); });
    for (bool merged = true; merged;) {
        merged = false;
        for (Table& table : tables_) {
            if (maxSteps <= 0)
                return;
            try {
                // Held back, the debt is still reckoned; a crowded level is merged regardless.
                if (more && !more()) {
                    db_->unbroken([&] { return account(table); });
                    if (table.fullestLevel < crowdedLevel)
                        continue;
                }
                if (step(table)) {
                    --maxSteps;
                    merged = true;
                    db_->yieldToWaiting();
                }
            } catch (const SQLiteError& error) {
                // Merging is upkeep: the write it follows is done, and the next write tries again.
                qCWarning(indexLog) << "Merging the segments of" << table.name
                                    << "was put off:" << error.errorDescription();
            }
        }
    }
}

bool SegmentMerger::account(Table& table)
{
    const std::optional<Structure> now = structure(*db_, table.name);
    if (!now)
        return false;
    // The engine owes a page of merging per level for every leaf written;
    // the leaves merged away, and those before the first look, owe nothing.
    if (table.leaves >= 0 && now->leaves > table.leaves)
        table.owed += (now->leaves - table.leaves) * now->levels;
    table.leaves = now->leaves;
    table.fullestLevel = now->fullestLevel;
    return table.owed >= stepPages;
}

bool SegmentMerger::step(Table& table)
{
    // Most writes owe no step yet: that is found without a transaction.
    if (!db_->unbroken([&] { return account(table); }))
        return false;
    return db_->transaction([&] {
        if (!account(table))
            return false;
        const int64_t before = db_->totalChanges();
        db_->run(QStringLiteral("INSERT INTO %1(%1, rank) VALUES('merge', ?)").arg(table.name),
                 {SQLValue::integer(stepPages)});
        // A merge that found nothing to merge changes at most one row.
        const bool merged = db_->totalChanges() - before >= 2;
        table.owed = merged ? table.owed - stepPages : 0;
        if (const std::optional<Structure> after = structure(*db_, table.name))
            table.leaves = after->leaves;
        return merged;
    });
}
