#pragma once

#include "DuplicateFactStore.h"
#include "FileRowStore.h"
#include "FolderSweep.h"
#include "FullTextSearch.h"
#include "LibraryConnection.h"
#include "LibraryFacts.h"
#include "PassageStore.h"
#include "SQLiteDatabase.h"

#include <QString>

#include <memory>
#include <optional>

// The library database: one connection, which the meeting store shares for its
// own tables, and a small store over it for each concern (file rows, the sweep of
// folders no longer listed, facts about the folders, passages and their
// merging, duplicate facts, full-text search). Synchronous; callable
// from any thread.
//
// Every store and model holds the library by reference, so the library file,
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
    std::shared_ptr<SQLiteDatabase> connection() const { return connection_->current(); }
    // Where the damaged library found at open was moved, when one was.
    std::optional<QString> damagedCopy() const { return connection_->damagedCopy(); }
    // The database file's absolute path; ":memory:" for a database in memory.
    const QString& path() const { return db().path(); }
    // Puts `library`'s connection in this one's place, for every holder of this
    // store. Waits for the operations running on the connection it replaces;
    // those that begin after it run on the library.
    void adopt(IndexStore&& library);

    FileRowStore& fileRows() { return *fileRows_; }
    const FileRowStore& fileRows() const { return *fileRows_; }
    FolderSweep& sweep() { return *sweep_; }
    const FolderSweep& sweep() const { return *sweep_; }
    LibraryFacts& facts() { return *facts_; }
    const LibraryFacts& facts() const { return *facts_; }
    PassageStore& passages() { return *passages_; }
    const PassageStore& passages() const { return *passages_; }
    DuplicateFactStore& duplicateFacts() { return *duplicateFacts_; }
    const DuplicateFactStore& duplicateFacts() const { return *duplicateFacts_; }
    const FullTextSearch& fullText() const { return *fullText_; }

private:
    explicit IndexStore(std::unique_ptr<LibraryConnection> connection);

    // On the heap, so that the stores' references to it and to each other
    // stay good when the library is moved.
    std::unique_ptr<LibraryConnection> connection_;
    std::unique_ptr<PassageStore> passages_;
    std::unique_ptr<FileRowStore> fileRows_;
    std::unique_ptr<FolderSweep> sweep_;
    std::unique_ptr<LibraryFacts> facts_;
    std::unique_ptr<DuplicateFactStore> duplicateFacts_;
    std::unique_ptr<FullTextSearch> fullText_;
};
