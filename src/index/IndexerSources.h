#pragma once

#include "FileRecord.h"
#include "HeaderFacts.h"
#include "ScanResult.h"
#include "platform/Cancellation.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// What the indexer reads the disk with: the folder scanner and text extraction.
// `standard()` binds the real ones; a test may wrap them (to count or to hold
// extractions) but keeps them real.
struct IndexerSources {
    using Batch = std::function<void(const QList<FileRecord>&)>;
    // The text of one file and its page count when it has pages; and the
    // headers its reader tells (a picture's size, a PDF's pages), which the
    // walk leaves to it.
    struct Text {
        QString text;
        std::optional<int64_t> pages;
        HeaderFacts headers{};
        bool operator==(const Text& other) const = default;
    };
    // Walks a folder and hands its records over in batches of `batchSize`.
    // Says whether it was cancelled and which paths it could not read: rows it
    // did not meet are gone, except after a cancelled walk and at or below the
    // unread paths. A folder that does not exist walks empty and complete; one
    // that exists but cannot be read throws, as does `onBatch`. `recorded`
    // tells the headers already recorded, so files still as they were need
    // no new read; files whose status last changed before
    // `originsKnownBefore` have their download origins left unread (see
    // FileScanner::walk).
    std::function<ScanResult(const QString& root, int batchSize, const Batch& onBatch,
                             const CancellationToken& token, const HeaderLookup& recorded,
                             std::optional<double> originsKnownBefore)>
        walk;
    // The record of one item, or none (a plain folder, an item left out, an unreadable one).
    std::function<std::optional<FileRecord>(const QString& path)> record;
    // Whether the folder at `path` is a package (recorded whole, never walked).
    std::function<bool(const QString& path)> isPackage;
    // The text of one file, or none when it has none and its reader told no
    // headers (an empty text carries those it told). Throws ExtractionFailed
    // when its reader failed on it (crashed, ran out of time or memory): that
    // says nothing of the file for certain, so it is tried again later.
    // Throws TaskCancelled once `token` is cancelled, without waiting for
    // the reader to end.
    std::function<std::optional<Text>(const FileRecord&, const CancellationToken& token)> extract;
    // The headers of a file by its record's kind and content type: for one
    // whose kind only its first bytes told (its name giving two), which the
    // walk recorded without them. Empty facts for a kind that has none.
    std::function<HeaderFacts(const FileRecord&)> headers;
    // Lets go of what reading keeps ready between files (helper processes
    // waiting for work, each with its readers loaded): called once nothing
    // has been read for a while. The next read makes them again. None: nothing kept.
    std::function<void()> rest;
    // Folder names that scans never descend into.
    QSet<QString> skippedFolderNames;

    static IndexerSources standard();
};
