#pragma once

#include "LibraryConnection.h"
#include "platform/Cancellation.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>

class FileRowStore;

// The rows of folders no longer listed. They go in a sweep of short
// transactions (sweepLeaving()), as many as there are, but from the moment
// they are marked no read shows them (ListedRows): not a listing, a count, a
// search nor the extraction queue. The marks of leaveOutside() are held on the
// connection until the sweep's first batch, which keeps them in the library
// with its own; from then on a sweep cut short by a quit or a crash goes on
// at the next open.
class FolderSweep {
public:
    FolderSweep(const LibraryConnection& connection, FileRowStore& rows) : connection_(connection), rows_(rows) {}

    // Marks the rows under none of `folders` to go, in one short
    // transaction: those of every root that is neither one of `folders` nor
    // inside one, save the rows at or below one of `folders` inside such a
    // root, which take that folder for their root (as its next scan would
    // give them). A root inside one of `folders` is kept, were it marked
    // before. Paths are compared as stored, cleaned, at "/" boundaries
    // ("/a/b2" is not inside "/a/b"); a folder counts whether or not it is
    // there now. Returns how many rows wait to go. The library holds the
    // marks only from the sweep's first batch on: call it at each open.
    int64_t leaveOutside(const QStringList& folders);
    // Marks every row of `root` to go, in the library at once.
    void leaveRoot(const QString& root);
    // Keeps the rows of `roots` that were marked to go and not swept yet:
    // the folders are listed again.
    void keepRoots(const QStringList& roots);
    // Whether rows wait to go.
    bool hasLeavingRows() const;
    // How many sweeps wait for a search someone waits for
    // (LibraryConnection::Awaited) to end before their next batch.
    int waitingForSearches() const;
    // Removes the rows marked to go, with their passages and what the
    // duplicate scan learnt of them, a batch of about `batchTime` at a time,
    // each batch a transaction of its own, until none is left. Stops soon
    // after `token` is cancelled, with TaskCancelled: a batch cut short is
    // rolled back whole and the rest wait for the next sweep. `afterBatch`,
    // when given, runs after each batch. No batch starts while a search
    // someone waits for runs. Returns the rows removed.
    static constexpr std::chrono::milliseconds batchTime{40};
    int64_t sweepLeaving(const CancellationToken& token, const std::function<void()>& afterBatch = {});
    // leaveOutside() and then the whole sweep.
    int64_t removeOutside(const QStringList& folders);

private:
    using InUse = LibraryConnection::InUse;
    SQLiteDatabase& db() const { return connection_.db(); }
    // Whether rows wait to go; ask it holding an InUse.
    bool leaving() const { return connection_.hasLeavingRows(); }
    // The roots the rows name, each once.
    QStringList storedRoots() const;
    // The roots whose rows go, in order.
    QStringList rootsLeaving() const;
    // Whether the marks are held on the connection (a table of its own), not
    // yet in the library.
    bool marksHeldHere() const;
    // Holds the marks on the connection from now on.
    void holdMarksHere();
    // Puts the marks held on the connection in the library; call it in a
    // transaction.
    void keepMarks();

    const LibraryConnection& connection_;
    FileRowStore& rows_;
};
