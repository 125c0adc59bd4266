/*
 * Opens regular files for reading without following links and without opening devices, FIFOs or
 * sockets, and reads their bytes. open and openInside both end in openAt, which stats the name
 * first, opens it with O_NOFOLLOW and O_NONBLOCK, and then checks that the descriptor's inode and
 * device match what the stat saw. A RegularFile owns its descriptor alone: a move hands it over
 * and leaves -1 behind, and the destructor closes it.
 */
#include "RegularFile.h"

#include "NativePath.h"
#include "UniqueFd.h"

#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::optional<RegularFile> RegularFile::open(const QString& path)
{
    const QByteArray native = NativePath::toNative(path);
    return openAt(AT_FDCWD, native.constData());
}

std::optional<RegularFile> RegularFile::openAt(int folderFd, const char* name)
{
    // Look before opening, so a device is never opened at all (opening some
    // has side effects); then check that what was opened is what was seen.
    const std::optional<FileStatus> seen = FileStatus::at(folderFd, name);
    if (!seen || seen->type != FileType::Regular)
        return std::nullopt;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    // A mismatch means the name was replaced between the stat and the open. The size comes from
    // this fstat, because it describes the descriptor that is actually open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != seen->inode ||
        uint64_t(st.st_dev) != seen->device) {
        ::close(fd);
        return std::nullopt;
    }
    // Regular files ignore O_NONBLOCK, but clear it for the libraries that
    // receive the descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FileStatus status = *seen;
    status.size = int64_t(st.st_size);
    return RegularFile(fd, status);
}

std::optional<RegularFile> RegularFile::openInside(const QString& folder, const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Skipping empty parts makes "a//b" or a leading slash harmless, and any ".." is refused so
    // the walk cannot leave folder. Each middle part is opened as a directory relative to the
    // previous one with O_NOFOLLOW, and the loop stops at the first failure.
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return std::nullopt;
    UniqueFd current(
        ::open(NativePath::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    for (qsizetype i = 0; current.valid() && i + 1 < parts.size(); ++i)
        current = UniqueFd(::openat(current.get(), NativePath::toNative(parts[i]).constData(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!current.valid())
        return std::nullopt;
    return openAt(current.get(), NativePath::toNative(parts.last()).constData());
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_)
{}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        status_ = other.status_;
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString RegularFile::procPath() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd_);
}

std::optional<QByteArray> RegularFile::read(int64_t offset, int64_t maxBytes) const
{
    QByteArray buffer;
    if (maxBytes <= 0)
        return buffer;
    // The file may have grown or shrunk since it was opened: read until the
    // limit or the end, whichever comes first.
    const int64_t chunk = 1 << 16;
    int64_t done = 0;
    // The first buffer fits the recorded size, at least 64 KiB, capped by maxBytes; when it fills,
    // it grows by its own size. A 200 KiB file recorded with size 0 goes 64, 128, then 256 KiB,
    // and the final truncate trims the buffer to 200 KiB.
    buffer.resize(qsizetype(std::min(maxBytes, std::max<int64_t>(status_.size, chunk))));
    while (done < maxBytes) {
        if (done == buffer.size())
            buffer.resize(qsizetype(std::min(maxBytes, done + std::max<int64_t>(done, chunk))));
        const ssize_t n = ::pread(fd_, buffer.data() + done, size_t(buffer.size() - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    buffer.truncate(qsizetype(done));
    return buffer;
}
