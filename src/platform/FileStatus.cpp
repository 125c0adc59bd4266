/*
 * Fills FileStatus from a single statx call on the item itself, never on a link's target, and
 * turns its timestamps into FileTime; `of` resolves a path against the current folder, `at`
 * against an open folder.
 */
#include "FileStatus.h"

#include "NativePath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
constexpr unsigned int kMask =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_CTIME | STATX_BTIME;

FileTime fromStatx(const statx_timestamp& t)
{
    return FileTime{t.tv_sec, t.tv_nsec};
}

FileStatus fromStatx(const struct statx& sx)
{
    FileStatus status;
    const mode_t mode = sx.stx_mode;
    if (S_ISREG(mode))
        status.type = FileType::Regular;
    else if (S_ISDIR(mode))
        status.type = FileType::Directory;
    else if (S_ISLNK(mode))
        status.type = FileType::SymbolicLink;
    else
        status.type = FileType::Other;
    status.mode = mode;
    status.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    status.inode = sx.stx_ino;
    status.links = sx.stx_nlink;
    status.size = int64_t(sx.stx_size);
    // stx_blocks counts 512-byte units: 8 blocks are 4096 bytes.
    status.allocated = int64_t(sx.stx_blocks) * 512;
    status.modified = fromStatx(sx.stx_mtime);
    status.changed = fromStatx(sx.stx_ctime);
    // Birth time counts only when the kernel reports it filled it in and it is not zero, which is
    // taken as unknown.
    if ((sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0))
        status.born = fromStatx(sx.stx_btime);
    return status;
}
} // namespace

QDateTime FileTime::toDateTime() const
{
    // Nanoseconds are cut down to whole milliseconds: 10 s and 1,999,999 ns give 10001 ms.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

std::optional<FileStatus> FileStatus::at(int folderFd, const char* name, int* error)
{
    struct statx sx;
    // No automount: walking past an autofs point must not mount it.
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT, kMask, &sx) !=
        0) {
        // `error` receives errno only when statx fails; on success it is left untouched.
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return fromStatx(sx);
}

std::optional<FileStatus> FileStatus::of(const QString& path, int* error)
{
    const QByteArray native = NativePath::toNative(path);
    return at(AT_FDCWD, native.constData(), error);
}
