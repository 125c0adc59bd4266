/*
 * Moves an item into a freedesktop-style Trash by renaming it, never copying. move() picks a Trash
 * folder: the home one when the item shares its device, else the one under the top folder of the
 * item's file system, made through ofTopFolder and usable. put() then claims a free name by
 * creating the ".trashinfo" exclusively, checks that "files" has no entry of that name, writes and
 * syncs the info, and renames the item in without replacing anything. When a step fails, the info
 * entry made for that attempt is removed, so no info is left without its item.
 */
#include "TrashCan.h"

#include "NativePath.h"
#include "StandardLocations.h"
#include "UniqueFd.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// put() tries names 1 to this count, then reports that no free name is left.
constexpr int kMaxAttempts = 10000;
const QByteArray kInfoSuffix = QByteArrayLiteral(".trashinfo");

QString shown(const QByteArray& path)
{
    return NativePath::displayed(NativePath::fromNative(path));
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A null `failure` records nothing; `error` stays 0 where no system call is to blame.
void fail(TrashCan::Failure* failure, const QString& description, int error = 0)
{
    if (failure)
        *failure = TrashCan::Failure{description, error};
}

// A folder of ours at `path`: made 0700 when missing; it must be a real folder
// (no link) and belong to this user.
bool ownFolder(const QByteArray& path)
{
    // EEXIST is tolerated; lstat rather than stat makes a link to a folder fail the S_ISDIR test.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Only "files" and "info" are checked here; each caller decides whether `path` itself is
// acceptable.
std::optional<TrashCan::Folder> usable(const QByteArray& path, const QByteArray& topFolder)
{
    if (!ownFolder(path + "/files") || !ownFolder(path + "/info"))
        return std::nullopt;
    return TrashCan::Folder{path, topFolder};
}

// "/a/b" gives "/a"; "/a" (slash at 0) and a name with no slash both give "/".
QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// A path ending in "/" gives an empty name, which move() refuses.
QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// "report.txt", "report.2.txt", "report.3.txt"…, short enough that its
// ".trashinfo" is still a valid name.
QByteArray candidateName(const QByteArray& name, int attempt)
{
    // "report.txt" at attempt 3: number ".3", stem "report", ext ".txt", room 255−10−2−4 = 239
    // with NAME_MAX 255, giving "report.3.txt". A leading dot is not an extension: ".bashrc"
    // becomes ".bashrc.2".
    const QByteArray number = attempt <= 1 ? QByteArray() : "." + QByteArray::number(attempt);
    const qsizetype dot = name.lastIndexOf('.');
    QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray ext = dot > 0 ? name.mid(dot) : QByteArray();
    const qsizetype room = NAME_MAX - kInfoSuffix.size() - number.size() - ext.size();
    // An extension too long to keep whole is dropped: the start of the whole name is kept,
    // followed by the number.
    if (room < 1)
        return name.left(NAME_MAX - kInfoSuffix.size() - number.size()) + number;
    if (stem.size() > room)
        stem.truncate(room);
    return stem + number + ext;
}

// EINTR retries; a zero-byte write counts as failure so the loop cannot spin.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// Renames without replacing what is there; a file system that cannot promise
// that gets a plain rename after the look that found the name free.
int renameNew(const QByteArray& from, int folderFd, const QByteArray& name)
{
    // RENAME_NOREPLACE fails with EEXIST when the name is taken. EINVAL comes from a file system
    // without the flag and ENOSYS from a kernel without renameat2; only then is the plain rename
    // used.
    if (::renameat2(AT_FDCWD, from.constData(), folderFd, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    return ::renameat(AT_FDCWD, from.constData(), folderFd, name.constData()) == 0 ? 0 : errno;
}

// The top folder of the file system `device` that holds `folder` (a real path).
QByteArray topFolderOf(QByteArray folder, dev_t device)
{
    // Climbs while the parent is on `device`, stopping below a mount point: "/mnt/usb/docs" on its
    // own device under a root-device "/mnt" gives "/mnt/usb".
    while (folder != "/") {
        const QByteArray parent = parentOf(folder);
        struct stat st {};
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

QByteArray realPath(const QByteArray& path)
{
    // realpath allocates the result with malloc when given no buffer, hence the free; an empty
    // result means failure.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}
} // namespace

std::optional<TrashCan::Folder> TrashCan::home(Failure* failure)
{
    const QByteArray data = NativePath::toNative(StandardLocations::dataHome());
    // Its result is ignored: a missing parent shows up as the mkdir failure below.
    QDir().mkpath(StandardLocations::dataHome());
    const QByteArray path = data + "/Trash";
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        // errno is saved before the message is built, since later calls may overwrite it.
        const int error = errno;
        fail(failure,
             QStringLiteral("Couldn't make the Trash folder “%1”: %2").arg(shown(path), systemText(error)),
             error);
        return std::nullopt;
    }
    if (std::optional<Folder> folder = usable(path, {}))
        return folder;
    fail(failure, QStringLiteral("The Trash folder “%1” can't be used.").arg(shown(path)));
    return std::nullopt;
}

std::optional<TrashCan::Folder> TrashCan::ofTopFolder(const QByteArray& topFolder, Failure* failure)
{
    // One trailing slash is dropped except from "/", and root becomes an empty base so the paths
    // read "/.Trash", not "//.Trash".
    const QByteArray top = topFolder.endsWith('/') && topFolder.size() > 1 ? topFolder.chopped(1) : topFolder;
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(uint(::getuid()));
    // A shared ".Trash" counts only when an administrator made it sticky (so
    // users cannot remove each other's folders) and it is no link.
    struct stat shared {};
    // lstat keeps a link named ".Trash" from counting.
    if (::lstat((base + "/.Trash").constData(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX)) {
        const QByteArray own = base + "/.Trash/" + uid;
        if (ownFolder(own)) {
            if (std::optional<Folder> folder = usable(own, top))
                return folder;
        }
    }
    // Also reached when the shared Trash exists but this user's folder inside it cannot be used.
    const QByteArray own = base + "/.Trash-" + uid;
    if (ownFolder(own)) {
        if (std::optional<Folder> folder = usable(own, top))
            return folder;
    }
    fail(failure, QStringLiteral("The disk at “%1” has no Trash that can be used.").arg(shown(top)));
    return std::nullopt;
}

QByteArray TrashCan::infoText(const QByteArray& originalPath, const QDateTime& deleted)
{
    // Escaped as in URLs: a newline cannot break the entry, and "%" in a name
    // is "%25", so restoring decodes to the very bytes.
    return "[Trash Info]\nPath=" + originalPath.toPercentEncoding("/") +
           "\nDeletionDate=" + deleted.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
}

std::optional<QByteArray> TrashCan::put(const Folder& folder, const QByteArray& item, Failure* failure)
{
    // Both folders are held as descriptors with O_NOFOLLOW, and every later name operation is
    // relative to them.
    const UniqueFd files(
        ::open((folder.path + "/files").constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const UniqueFd info(
        ::open((folder.path + "/info").constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files.valid() || !info.valid()) {
        fail(failure, QStringLiteral("The Trash folder “%1” can't be opened.").arg(shown(folder.path)));
        return std::nullopt;
    }
    QByteArray original = item;
    // In a top folder's Trash the path is written relative: item "/mnt/usb/a/b.txt" with top
    // "/mnt/usb" is recorded as "a/b.txt".
    if (!folder.topFolder.isEmpty()) {
        const QByteArray prefix = folder.topFolder.endsWith('/') ? folder.topFolder : folder.topFolder + "/";
        if (original.startsWith(prefix))
            original = original.mid(prefix.size());
    }
    // The text is built once, so every attempt records the same deletion time.
    const QByteArray text = infoText(original, QDateTime::currentDateTime());
    const QByteArray name = nameOf(item);
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const QByteArray candidate = candidateName(name, attempt);
        const QByteArray infoName = candidate + kInfoSuffix;
        // O_EXCL makes creating the info entry the claim on a name: EEXIST means another entry
        // holds it.
        const UniqueFd entry(::openat(info.get(), infoName.constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!entry.valid()) {
            const int error = errno;
            if (error == EEXIST)
                continue;
            fail(failure,
                 QStringLiteral("Couldn't write to the Trash folder “%1”: %2")
                     .arg(shown(folder.path), systemText(error)),
                 error);
            return std::nullopt;
        }
        struct stat taken {};
        // A leftover in "files" without its info keeps its name too.
        if (::fstatat(files.get(), candidate.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            continue;
        }
        // fsync puts the info on disk before the item moves; errno is saved before unlinkat can
        // change it.
        if (!writeAll(entry.get(), text) || ::fsync(entry.get()) != 0) {
            const int error = errno;
            ::unlinkat(info.get(), infoName.constData(), 0);
            fail(failure,
                 QStringLiteral("Couldn't write to the Trash folder “%1”: %2")
                     .arg(shown(folder.path), systemText(error)),
                 error);
            return std::nullopt;
        }
        const int error = renameNew(item, files.get(), candidate);
        if (error == 0)
            return folder.path + "/files/" + candidate;
        ::unlinkat(info.get(), infoName.constData(), 0);
        // The name was taken between the check and the rename (ENOTEMPTY from the plain rename
        // over a non-empty folder), so the next name is tried.
        if (error == EEXIST || error == ENOTEMPTY)
            continue;
        fail(failure,
             QStringLiteral("Couldn't move “%1” to the Trash: %2").arg(shown(item), systemText(error)),
             error);
        return std::nullopt;
    }
    fail(failure, QStringLiteral("The Trash folder “%1” has no free name for “%2”.")
                      .arg(shown(folder.path), shown(name)));
    return std::nullopt;
}

std::optional<QByteArray> TrashCan::move(const QByteArray& item, Failure* failure)
{
    struct stat st {};
    // lstat, so an item that is a link is itself moved, not its target.
    if (!item.startsWith('/') || ::lstat(item.constData(), &st) != 0) {
        fail(failure, QStringLiteral("“%1” is gone.").arg(shown(item)));
        return std::nullopt;
    }
    // "/a/", "/a/." and "/a/.." are refused.
    if (nameOf(item).isEmpty() || item.endsWith("/.") || item.endsWith("/..")) {
        fail(failure, QStringLiteral("“%1” can't be moved to the Trash.").arg(shown(item)));
        return std::nullopt;
    }
    // Only the parent is resolved, so a link item keeps its own name.
    const QByteArray parent = realPath(parentOf(item));
    if (parent.isEmpty()) {
        fail(failure, QStringLiteral("The folder of “%1” can't be read.").arg(shown(item)));
        return std::nullopt;
    }
    // The item as its real folder names it: the top folder's Trash records
    // the path below that folder.
    const QByteArray real = (parent == "/" ? QByteArray() : parent) + "/" + nameOf(item);

    Failure homeFailure;
    // The home failure is reported only if the home Trash turns out to share the item's device.
    const std::optional<Folder> home = TrashCan::home(&homeFailure);
    struct stat homeStatus {};
    const QByteArray homePath = home ? home->path : NativePath::toNative(StandardLocations::dataHome());
    // When the home Trash could not be made, the data folder stands in for comparing devices with
    // the item.
    if (::stat(homePath.constData(), &homeStatus) == 0 && homeStatus.st_dev == st.st_dev) {
        if (!home) {
            fail(failure, homeFailure.description, homeFailure.error);
            return std::nullopt;
        }
        Failure moveFailure;
        if (std::optional<QByteArray> moved = put(*home, item, &moveFailure))
            return moved;
        // The same device through another mount refuses the rename (EXDEV);
        // its top folder's Trash may still take it.
        if (moveFailure.error != EXDEV) {
            fail(failure, moveFailure.description, moveFailure.error);
            return std::nullopt;
        }
    }
    // Another file system: its own Trash, never a copy into the home one.
    const std::optional<Folder> top = ofTopFolder(topFolderOf(parent, st.st_dev), failure);
    if (!top)
        return std::nullopt;
    return put(*top, real, failure);
}
