#pragma once

#include "IndexerSources.h"

#include <QString>

#include <optional>

class IndexStore;
class IndexingStatus;

// Reads folders into the store with the sources' walk. Holds no state of its
// own between calls; any number of threads may use it at once.
class ScanJob {
public:
    static constexpr int batchSize = 400;

    ScanJob(IndexStore& store, const IndexerSources& sources, IndexingStatus& status);

    // Walks a root in full and stores its records in batches, publishing the
    // count found after each one, and a new revision after each batch and
    // removal that changed rows, never for one that did not. Unless the walk was cancelled, the root's rows
    // it did not meet are removed, those files are gone, save the rows at or
    // below a path it could not read: one closed folder keeps its own rows only.
    // A failure of the walk or of the store ends the root, keeps its unseen
    // rows and is logged; the result is then false. A root with nothing
    // mounted on it (isUnmounted()) is missing, like a root that is not
    // there: it is not read, its rows stay, and the log says so; one whose
    // disk went while it was read keeps its rows as well. Files found in a
    // folder whose disk went are the folder's own now: it is read as it is.
    bool scanRoot(const QString& root, const CancellationToken& token);

    // Whether the root is a folder whose disk or share is not mounted on it
    // now (RootMount::isUnmounted(), with where it was last read).
    bool isUnmounted(const QString& root) const;

    // Walks a folder that appeared inside `root` and stores what it finds,
    // publishing nothing and removing nothing. Each batch is stored with the
    // time it is written, so a full scan that started meanwhile never takes
    // these rows for older than itself. Throws the walk's or the store's failure.
    void addFolder(const QString& folder, const QString& root, const CancellationToken& token);

    // Walks a folder of `root` again in full, as a full scan walks a root:
    // what it finds is stored, and the rows below it it did not meet go
    // (save those at or below a path it could not read; none when cancelled).
    // Publishes nothing. Throws the walk's or the store's failure.
    void rescanFolder(const QString& folder, const QString& root, const CancellationToken& token);

    // The name the status line shows for a root.
    static QString displayName(const QString& root);

private:
    // Where the root was last read in full (LibraryFacts), or none.
    std::optional<QString> readOn(const QString& root) const;
    // Since when the root's rows hold its files' origins (LibraryFacts), or none.
    std::optional<double> originsKnownBefore(const QString& root) const;
    // What the store recorded of files' headers.
    HeaderLookup recordedHeaders() const;

    IndexStore& store_;
    const IndexerSources& sources_;
    IndexingStatus& status_;
};
