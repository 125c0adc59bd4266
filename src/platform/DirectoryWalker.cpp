#include "DirectoryWalker.h"

#include "NativePath.h"
#include "UniqueFd.h"
#include "UserError.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
struct Frame {
    UniqueFd fd;
    QString path;
    std::size_t pathBytes = 0;
    // Who the folder is, taken when its descriptor is given up.
    dev_t device = 0;
    ino_t inode = 0;
    // The names of the folder, each ended by a NUL, and where each begins.
    std::string nameBytes;
    std::vector<uint32_t> nameStarts;
    // The type the listing gave each name (DT_UNKNOWN when it gave none).
    std::vector<unsigned char> nameTypes;
    std::size_t next = 0;
    int depth = 0;
};

// Reads every name of the open folder into `frame`, straight from the
// system's listing into one buffer: no second descriptor, no stream, no
// allocation per name. False when the listing broke off; the names read until
// then are kept.
bool listNames(Frame& frame, bool skipHidden, std::vector<char>& buffer, int64_t& skipped)
{
    for (;;) {
        const ssize_t size = ::getdents64(frame.fd.get(), buffer.data(), buffer.size());
        if (size == 0)
            return true;
        if (size < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t at = 0; at < size;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (skipHidden && name[0] == '.')
                continue;
            const std::size_t length = std::strlen(name);
            if (frame.pathBytes + 1 + length >= PATH_MAX) {
                ++skipped;
                continue;
            }
            frame.nameStarts.push_back(uint32_t(frame.nameBytes.size()));
            frame.nameTypes.push_back(entry->d_type);
            frame.nameBytes.append(name, length + 1);
        }
    }
}

QString childPath(const QString& folder, const QString& name)
{
    QString path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    path.append(name);
    return path;
}

// The type the listing told, or none.
std::optional<FileType> listedType(unsigned char type)
{
    switch (type) {
    case DT_REG:
        return FileType::Regular;
    case DT_DIR:
        return FileType::Directory;
    case DT_LNK:
        return FileType::SymbolicLink;
    case DT_UNKNOWN:
        return std::nullopt;
    default:
        return FileType::Other;
    }
}

bool identify(int fd, Frame& frame)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    frame.device = st.st_dev;
    frame.inode = st.st_ino;
    return true;
}
} // namespace

WalkSummary DirectoryWalker::walk(const QString& root, const Options& options, const Visitor& visit)
{
    WalkSummary summary;
    const QByteArray nativeRoot = NativePath::toNative(root);
    // The root itself may be reached through a link the user chose; nothing
    // below it is.
    UniqueFd rootFd(::open(nativeRoot.constData(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC));
    if (!rootFd.valid()) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            summary.rootMissing = true;
            return summary;
        }
        throw FileSystemError(QStringLiteral("Couldn't read the folder “%1”: %2")
                                  .arg(root, QString::fromLocal8Bit(std::strerror(error))));
    }

    // One listing buffer for the whole walk, as large as the C library's own.
    std::vector<char> listing(32 * 1024);
    std::vector<Frame> frames;
    frames.reserve(64);
    {
        Frame top;
        top.fd = std::move(rootFd);
        top.path = root;
        top.pathBytes = std::size_t(nativeRoot.size());
        if (!listNames(top, options.skipHidden, listing, summary.skippedNames))
            throw FileSystemError(QStringLiteral("Couldn't read the folder “%1”.").arg(root));
        frames.push_back(std::move(top));
    }
    int openFolders = 1;
    const int maxOpen = std::max(2, options.maxOpenFolders);

    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next >= frame.nameStarts.size()) {
            Frame done = std::move(frames.back());
            frames.pop_back();
            if (done.fd.valid())
                --openFolders;
            if (!frames.empty() && !frames.back().fd.valid()) {
                // The parent's descriptor was given up on the way down: come
                // back through "..", and only if it is still the same folder.
                UniqueFd parent(::openat(done.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC));
                struct stat st;
                if (parent.valid() && ::fstat(parent.get(), &st) == 0 && st.st_dev == frames.back().device &&
                    st.st_ino == frames.back().inode) {
                    frames.back().fd = std::move(parent);
                    ++openFolders;
                } else {
                    // Moved away meanwhile: what is left of these folders
                    // cannot be reached from here.
                    while (!frames.empty() && !frames.back().fd.valid()) {
                        summary.unreadPaths.append(frames.back().path);
                        frames.pop_back();
                    }
                }
            }
            continue;
        }
        if (options.token && options.token->isCancelled()) {
            summary.cancelled = true;
            break;
        }

        const std::size_t nameStart = frame.nameStarts[frame.next];
        ++frame.next;
        // Up to the next name, less this one's NUL.
        const std::size_t nextStart =
            frame.next < frame.nameStarts.size() ? frame.nameStarts[frame.next] : frame.nameBytes.size();
        const char* rawName = frame.nameBytes.data() + nameStart;
        const std::size_t rawSize = nextStart - nameStart - 1;
        int error = 0;
        std::optional<FileStatus> status;
        bool statusRead = false;
        if (const std::optional<FileType> type =
                options.typesFromListing ? listedType(frame.nameTypes[frame.next - 1]) : std::nullopt) {
            status.emplace();
            status->type = *type;
        } else {
            status = FileStatus::at(frame.fd.get(), rawName, &error);
            statusRead = true;
        }
        const QString name = NativePath::fromNative(rawName, rawSize);
        const QString path = childPath(frame.path, name);
        if (!status) {
            // An item that vanished since the listing is simply gone.
            if (error != ENOENT)
                summary.unreadPaths.append(path);
            continue;
        }
        const int depth = frame.depth + 1;
        const WalkStep step = visit(WalkEntry{path, name, *status, depth, statusRead});
        if (status->type != FileType::Directory || step == WalkStep::SkipDescendants)
            continue;

        // `frame` may move when a frame is pushed: take what is needed first.
        const std::size_t parentBytes = frame.pathBytes;
        UniqueFd fd(
            ::openat(frame.fd.get(), rawName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (!fd.valid()) {
            const int openError = errno;
            // Gone, or replaced by a link or a file since it was looked at.
            if (openError != ENOENT && openError != ENOTDIR && openError != ELOOP)
                summary.unreadPaths.append(path);
            continue;
        }
        Frame child;
        child.fd = std::move(fd);
        child.path = path;
        child.pathBytes = parentBytes + 1 + rawSize;
        child.depth = depth;
        if (!listNames(child, options.skipHidden, listing, summary.skippedNames))
            summary.unreadPaths.append(path);
        frames.push_back(std::move(child));
        if (++openFolders > maxOpen) {
            // Give up the descriptor of the shallowest open folder below the
            // root; it is reopened through ".." on the way back up.
            for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
                if (frames[i].fd.valid()) {
                    // Who it is, to know it again through "..": a folder
                    // that cannot say is given up all the same, and is then
                    // not walked on from the way back.
                    if (!identify(frames[i].fd.get(), frames[i]))
                        frames[i].device = frames[i].inode = 0;
                    frames[i].fd.reset();
                    --openFolders;
                    break;
                }
            }
        }
    }
    return summary;
}
