#pragma once

#include "CopyCheck.h"
#include "DuplicateGroup.h"
#include "ListedFile.h"

#include "index/FileRecord.h"
#include "platform/Cancellation.h"
#include "platform/FeaturePrint.h"
#include "platform/FileStatus.h"
#include "platform/SHA256.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class IndexStore;

// Finds groups of identical files and of similar photos in the library and
// chooses the copy of each group to keep. Stateless: every function may run
// on any thread. The passes read the library through the store and write only
// the digests and feature prints they make, so that a later scan need not
// read those files again.
namespace DuplicateScanner {

// Files smaller than this are never compared.
inline constexpr int64_t minimumSize = 4096;
// The most recent pictures the similar pass looks at.
inline constexpr int imageLimit = 4000;
// Two prints closer than this make their photos worth checking as copies.
inline constexpr float similarityThreshold = 0.45f;

// Takes a fraction from 0 to 1; called on the scanning thread.
using Progress = std::function<void(double)>;
using Print = FeaturePrint::Print;

// How a pass runs, beyond what it finds: the threads that read files and
// check pictures at once (results are still taken in order, so the outcome
// does not depend on it), and a token that stops it early (a stopped pass
// returns no groups).
struct Options {
    int threads = defaultThreads();
    CancellationToken token;
    // The copy check the similar pass runs on a pair of pictures it holds no
    // verdict on; none: CopyCheck::answer. Called on any of `threads`; a
    // call in flight when the pass is stopped may still run after the pass
    // returned, so it must hold what it reads.
    std::function<CopyCheck::Answer(const CopyCheck::Prepared&, const CopyCheck::Prepared&)> copyCheck;
    static int defaultThreads();
};

// MARK: Identical files

// The SHA-256 digest of the file's contents in lower-case hexadecimal. Throws
// FileSystemError when it cannot be opened or read.
QString sha256(const QString& path);

// The identical groups of the same-size buckets, largest waste first.
// `count` is the number of files handled so far, updated in place; every 20th
// file reports progress(count ÷ total). A stored digest is used as it is;
// others are computed and stored. A file that cannot be read joins no group.
// The names of one file (hard links) count as one file: a group's member is
// the one the keeper rule prefers, and the group lists the others, and how
// many names the file has outside the library, under it; so they never make
// a group of their own, and a copy's bytes count as freed only when every
// name goes. Every member carries the group's digest.
// Never throws.
QList<DuplicateGroup> identicalGroups(const QList<QList<FileRecord>>& sizeBuckets, int64_t& count,
                                      const Progress& progress, int64_t total, IndexStore& store,
                                      const Options& options = {});

// The member to keep: a name that is not copy-like, then outside the
// Downloads folder, then the earlier date (created, else modified), then the
// shorter path; else the earlier in the list. `among` must not be empty.
FileRecord chooseKeeper(const QList<FileRecord>& among);
FileRecord chooseKeeper(const QList<FileRecord>& among, const QString& downloadsFolder);
// The picture to keep of a group of copies, as a position in `among`: the
// most pixels; of equal pixels a lossless file over a lossy one, then the
// earlier date (created, else modified), then the larger file; else the
// earlier in the list. `among` must not be empty.
qsizetype choosePictureKeeper(const QList<FileRecord>& among);
// Whether the name's stem ends like a copy: " copy", " copy 2", " (1)", "-copy", "_copy".
bool isCopyLikeName(const QString& name);
// The user's Downloads folder as the system reports it, else "~/Downloads".
QString downloadsFolder();

// MARK: Similar photos

// The similar groups among the `limit` most recent pictures not in
// `excluding`, largest waste first; none when the pass was stopped. Two
// pictures whose prints lie closer than `threshold` only look alike: a
// group holds the picture to keep (choosePictureKeeper) and the pictures the
// copy check confirms to be copies of it, and beside them, marked
// (DuplicateGroup::onlyAlike), those it cannot tell from the keeper or
// cannot trust it on (CopyGroups); a group holds one confirmed copy at least. What recognition read
// in them plays no part. What the check says of a pair is kept in the
// library (CopyVerdicts), so a pass over pictures that did not change checks
// nothing again. Of the names of one file (hard links) only the first listed
// is looked at, the group lists the others under it, and none is when
// another of them is excluded. Progress every 25th picture and a final 1.
// A cancel ends it at once: the picture being read stops at its next read,
// and the pictures and checks other threads have in flight are not waited
// for. Throws the database error when the listing or the stored prints
// cannot be read.
QList<DuplicateGroup> similarPhotoGroups(const QSet<int64_t>& excluding, IndexStore& store, int limit,
                                         float threshold, const Progress& progress,
                                         const Options& options = {});

// The picture's print, or none when it cannot be read as a picture or gives none.
std::optional<Print> featurePrint(const QString& path);
// Euclidean distance of the prints' shapes (the whole of a print of another
// length than FeaturePrint's); infinity when the first print is empty or the
// lengths differ.
float distance(const Print& a, const Print& b);
// Single-link clusters of n items: each a list of 2 or more positions in
// ascending order, the lists ordered by their first position. Two items are
// linked when their distance is below the threshold (NaN never links).
QList<QList<int>> clusters(int count, const std::function<float(int, int)>& distance, float threshold);

// MARK: Before a Move to Trash

// The files of one group the user chose to move, with the copy to keep.
struct TrashRequest {
    DuplicateGroup::Kind kind = DuplicateGroup::Kind::Identical;
    FileRecord keeper;
    QList<FileRecord> files;
};
// One group found still to be what the scan saw: its keeper and the files
// that are still copies of it, each as it was when it was checked.
struct CheckedGroup {
    FileRecord keeper;
    FileStatus keeperSeen;
    QList<FileRecord> files;
    QList<FileStatus> seen;
    // The keeper's contents when checked (SHA-256), kept where its times
    // cannot tell a rewrite in place (timesMissRewrites); empty otherwise.
    QString keeperDigest;
};
// How the check reads an item's status (FileStatus::of).
using StatusReader = std::function<std::optional<FileStatus>(const QString& path)>;
// How a move reads a keeper's contents again: their SHA-256 (SHA256::ofFile;
// throws FileSystemError when they cannot be read).
using DigestReader = std::function<QString(const QString& path)>;
// Whether a file system that shows `status` so cannot tell a file rewritten
// in place from the one checked by its times: it keeps no birth time and
// times in whole seconds (ext2, FAT, ext4 made with small inodes), so a
// rewrite within the second of the check leaves every time as it was.
bool timesMissRewrites(const FileStatus& status);
// Whether the group's keeper still holds the contents it was checked with,
// where its times cannot tell; always where they can. Reads the whole keeper
// then: never on the window's thread.
bool keeperContentsAsChecked(const CheckedGroup& group, const DigestReader& digestOf);
struct TrashCheck {
    // Still copies of their keeper: safe to move, as long as nothing changes.
    QList<FileRecord> safe;
    // Changed since the scan, or their keeper is gone, changed or unreadable.
    QList<FileRecord> leftInPlace;
    // Keepers no longer there (as regular files).
    QStringList missingKeepers;
    // The groups of the safe files.
    QList<CheckedGroup> groups;

    void add(CheckedGroup group);
    // Asked right before `file` moves: whether it and its group's keeper are
    // still the very files that were checked (`ListedFile::sameFile`: same
    // device, inode, size, modification, change and birth times), but for
    // the change times `moves`, the action's own, gave. What changes after
    // the check is caught here, so the time a change can slip through is
    // that of one move, not of the whole check. False for a file that was
    // not found safe.
    // Where the keeper's times cannot tell a rewrite in place, its contents
    // are compared again too (keeperContentsAsChecked): ask it off the
    // window's thread.
    bool stillAsChecked(const FileRecord& file, const ListedFile::OwnMoves& moves = {}) const;

    StatusReader statusOf = [](const QString& path) { return FileStatus::of(path); };
    DigestReader digestOf = [](const QString& path) { return SHA256::ofFile(path); };

private:
    // Path of a safe file → its group and its place there.
    QHash<QString, std::pair<qsizetype, qsizetype>> places_;
};
// Checks each request against the disk as it is now. A group moves nothing
// when its keeper is not what the scan saw: gone, another size, for similar
// photos another modification time, for identical files another content than
// the scan's digest; so the last copy of anything is never trashed. A file
// that is the keeper's own file under another name stays; an identical file
// moves only while its content has the keeper's digest (a stored digest can be
// stale after a rewrite that kept the size and the time); a similar photo only
// while it has the size and modification time it was scanned with. Throws
// TaskCancelled when `token` is cancelled. Statuses are read through
// `statusOf` (none: FileStatus::of), then and right before each move.
TrashCheck checkBeforeTrash(const QList<TrashRequest>& requests, const CancellationToken& token = {},
                            StatusReader statusOf = {});

// A print as stored: 32-bit little-endian floats back to back.
QByteArray encodePrint(const Print& print);
// A stored print: its length ÷ 4 floats (rounded down).
Print decodePrint(const QByteArray& blob);
// A print with its detail as stored: the print as encodePrint writes it,
// then the detail's grey and colour bytes (storedDescriptionSize bytes in
// all). A print of another length, or without a whole detail, is stored
// alone.
extern const qsizetype storedDescriptionSize;
QByteArray encodeDescribed(const FeaturePrint::Described& described);
// A blob of storedDescriptionSize bytes back to a print and its detail; any
// other blob is a print alone, with an empty detail, which confirms no copy.
FeaturePrint::Described decodeDescribed(const QByteArray& blob);
// A digest of a stored print (the first 8 bytes of its SHA-256, little
// endian): what the kept verdicts know a print by.
int64_t printDigest(const QByteArray& stored);

} // namespace DuplicateScanner
