#pragma once

#include "FileRecord.h"
#include "HeaderFacts.h"
#include "ScanResult.h"

#include "platform/Cancellation.h"
#include "platform/FileStatus.h"
#include "platform/RecentlyUsed.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class IsolatedExtractor;

// What the scanner reads about a file besides its status: the date it was
// last used and what its headers say.
struct FileMetadata {
    std::optional<QDateTime> opened;
    HeaderFacts headers;

    bool operator==(const FileMetadata&) const = default;
};

// Turns the file system into file records: walks an indexed folder and hands
// the records over in batches, or builds the record of one path. It leaves out
// hidden items, symbolic links (never followed), FIFOs, sockets and devices,
// the contents of packages, the build and cache folders of
// skippedFolderNames(), packages of no known kind and names that are not UTF-8.
//
// Headers of movies and sound are read in the helper processes of
// `extractor`; a picture's size and a PDF's pages are left to the extraction
// pass, which reads them with the text (headersOf() still reads them all, for
// the inspector). The last-used dates come from the desktop's recently-used
// list, read once per walk. A walk reads headers in batches on several
// helpers at once while it goes on through the folders, and takes those of a
// file still as it was recorded (same size, modification time and inode
// change time) from the record instead.
//
// The walk itself only lists folders: the lanes that build its records read
// each item's status and attributes beside it, from the item's folder.
class FileScanner {
public:
    using BatchHandler = std::function<void(const QList<FileRecord>&)>;

    FileScanner(IsolatedExtractor& extractor, RecentlyUsedCache& recentlyUsed);

    // Folder names never descended into (exact, case-sensitive).
    static const QSet<QString>& skippedFolderNames();
    // Extensions of the folders that are one item (a package), lowercase.
    static const QStringList& packageExtensions();
    static bool isPackageName(const QString& name);

    // Walks `root`, calling `onBatch` with each full batch of `batchSize`
    // records and at the end with the last partial one. A root that does not
    // exist walks empty; one that exists but cannot be read throws
    // FileSystemError. An error thrown by `onBatch` ends the walk and is
    // rethrown. Cancelling returns what was handed over so far, incomplete:
    // batches whose headers were still being read are not handed over.
    // `recorded`, when given, tells the headers already recorded. A file
    // on the root's file system whose status last changed before
    // `originsKnownBefore` (seconds since 1970) has its download origins left
    // unread (FileRecord::originsUnread): every change of an extended
    // attribute changes the status time.
    ScanResult walk(const QString& root, int batchSize, const BatchHandler& onBatch,
                    const CancellationToken& token = CancellationToken(), const HeaderLookup& recorded = {},
                    std::optional<double> originsKnownBefore = std::nullopt) const;

    // Threads that build a walk's records and read their headers beside it,
    // each with a helper of its own, and the most files in one read.
    static constexpr int kLanes = 4;
    static constexpr int kHeadersPerRead = 32;

    // The record of the item at `path`; none for a plain folder, a link, an
    // item left out or one that cannot be looked at.
    std::optional<FileRecord> record(const QString& path) const;

    // The record of an item from its already-read status; none when it is left out.
    std::optional<FileRecord> makeRecord(const QString& path, const QString& name, const FileStatus& status,
                                         const RecentlyUsedList& recentlyUsed,
                                         const CancellationToken* token = nullptr) const;

    // The last-used date and the headers of a file of a kind (the inspector's details).
    FileMetadata metadata(const QString& path, FileKind kind, const std::optional<QString>& contentType,
                          const CancellationToken* token = nullptr) const;

    // The where-from addresses of a download (see ExtendedAttributes).
    static QStringList whereFroms(const QString& path);
    // The bytes allocated for everything inside a package.
    static int64_t bundleAllocatedSize(const QString& path);

    // The headers of a file of a kind and content type: nothing for a kind
    // without (see headerRequest), read by the isolated extractor otherwise.
    HeaderFacts headersOf(const QString& path, FileKind kind, const std::optional<QString>& contentType,
                          const CancellationToken* token = nullptr) const;

private:
    // The headers of `files` in one request, or each alone when that request
    // failed; none when `stop` was cancelled meanwhile.
    std::optional<QList<HeaderFacts>> readHeaders(const QList<HeaderRequest>& files,
                                                  const CancellationToken& stop) const;
    // The record without its headers, and what to read of those. `folderFd`,
    // when not -1, is the item's folder, open, to read its attributes from,
    // where it is named `nativeName`. With `originsKnown`, the download
    // origins are left unread.
    std::optional<FileRecord> recordWithoutHeaders(const QString& path, const QString& name,
                                                   const FileStatus& status,
                                                   const RecentlyUsedList& recentlyUsed,
                                                   std::optional<HeaderRequest>& headers, int folderFd = -1,
                                                   const QByteArray& nativeName = {},
                                                   bool originsKnown = false) const;

    IsolatedExtractor& extractor_;
    RecentlyUsedCache& recentlyUsed_;
};
