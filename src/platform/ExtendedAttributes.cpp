#include "ExtendedAttributes.h"

#include "NativePath.h"
#include "Utf8.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

// The calls that look attributes up from a folder came with Linux 6.13, after
// the C library's headers; their numbers are the same on every architecture
// that has them.
#if !defined(SYS_getxattrat) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_getxattrat 464
#define SYS_listxattrat 465
#endif

namespace {
std::atomic<int64_t> pathCalls{0};
std::atomic<int64_t> listCalls{0};
#ifdef SYS_listxattrat
// Cleared the first time the system says it has no such calls.
std::atomic<bool> folderCalls{true};
#endif

// What `struct xattr_args` holds for getxattrat: where the value goes.
struct alignas(8) ValueArgs {
    uint64_t value = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
};

// One item, named either by its whole path or by its folder and name.
struct Item {
    const QByteArray* path = nullptr;
    int folderFd = -1;
    const char* name = nullptr;
    // Where the item named from its folder is, should the system refuse to
    // read a value from there.
    const QString* wholePath = nullptr;

    bool fromFolder() const { return path == nullptr; }

    ssize_t list(char* names, std::size_t size) const
    {
        listCalls.fetch_add(1, std::memory_order_relaxed);
#ifdef SYS_listxattrat
        if (fromFolder())
            return ::syscall(SYS_listxattrat, folderFd, name, AT_SYMLINK_NOFOLLOW, names, size);
#endif
        pathCalls.fetch_add(1, std::memory_order_relaxed);
        return ::llistxattr(path->constData(), names, size);
    }

    ssize_t get(const char* attribute, char* value, std::size_t size) const
    {
#ifdef SYS_getxattrat
        if (fromFolder()) {
            ValueArgs args;
            args.value = uint64_t(reinterpret_cast<uintptr_t>(value));
            args.size = uint32_t(size);
            const ssize_t got =
                ::syscall(SYS_getxattrat, folderFd, name, AT_SYMLINK_NOFOLLOW, attribute, &args, sizeof args);
            if (got >= 0 || (errno != ENOSYS && errno != EPERM) || !wholePath)
                return got;
            pathCalls.fetch_add(1, std::memory_order_relaxed);
            return ::lgetxattr(NativePath::toNative(*wholePath).constData(), attribute, value, size);
        }
#endif
        pathCalls.fetch_add(1, std::memory_order_relaxed);
        return ::lgetxattr(path->constData(), attribute, value, size);
    }
};

// Whether the NUL-separated list of names holds `name`.
bool listed(const char* list, ssize_t size, const char* name)
{
    const std::size_t length = std::strlen(name);
    ssize_t i = 0;
    while (i < size) {
        const std::size_t entry = ::strnlen(list + i, std::size_t(size - i));
        if (entry == length && std::memcmp(list + i, name, length) == 0)
            return true;
        i += ssize_t(entry) + 1;
    }
    return false;
}

std::optional<QByteArray> readValue(const Item& item, const char* name)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = item.get(name, nullptr, 0);
        if (size < 1)
            return std::nullopt;
        QByteArray value(qsizetype(size), Qt::Uninitialized);
        const ssize_t read = item.get(name, value.data(), std::size_t(size));
        if (read >= 1) {
            value.truncate(qsizetype(read));
            return value;
        }
        // The value grew between the two calls: ask its size again.
        if (read < 0 && errno == ERANGE)
            continue;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> textValue(const Item& item, const char* name)
{
    std::optional<QByteArray> bytes = readValue(item, name);
    if (!bytes)
        return std::nullopt;
    // Some writers count the C string's terminator as part of the value.
    if (bytes->endsWith('\0'))
        bytes->chop(1);
    if (bytes->isEmpty())
        return std::nullopt;
    return Utf8::decode(*bytes);
}

// The where-froms of `item`, given the listing of its attribute names into
// `names` that returned `size`.
QStringList whereFromsOf(const Item& item, const char* names, ssize_t size)
{
    QStringList result;
    bool hasOrigin = true;
    bool hasReferrer = true;
    if (size >= 0) {
        hasOrigin = listed(names, size, ExtendedAttributes::kOriginURL);
        hasReferrer = listed(names, size, ExtendedAttributes::kReferrerURL);
    } else if (errno != ERANGE) {
        return result;
    }
    if (hasOrigin) {
        if (std::optional<QString> origin = textValue(item, ExtendedAttributes::kOriginURL))
            result.append(*origin);
    }
    if (hasReferrer) {
        if (std::optional<QString> referrer = textValue(item, ExtendedAttributes::kReferrerURL))
            result.append(*referrer);
    }
    return result;
}

// Most files carry neither attribute: one listing answers that with a single
// system call instead of two reads.
constexpr std::size_t kListSize = 1024;
} // namespace

std::optional<QByteArray> ExtendedAttributes::read(const QString& path, const char* name)
{
    const QByteArray native = NativePath::toNative(path);
    return readValue(Item{&native}, name);
}

QStringList ExtendedAttributes::whereFroms(const QString& path)
{
    const QByteArray native = NativePath::toNative(path);
    const Item item{&native};
    char names[kListSize];
    const ssize_t size = item.list(names, sizeof names);
    return whereFromsOf(item, names, size);
}

QStringList ExtendedAttributes::whereFromsAt(int folderFd, const char* name, const QString& path)
{
#ifdef SYS_listxattrat
    if (folderCalls.load(std::memory_order_relaxed)) {
        const Item item{nullptr, folderFd, name, &path};
        char names[kListSize];
        const ssize_t size = item.list(names, sizeof names);
        // A sandbox may refuse calls it does not know instead of saying
        // there are none: either way, the path will do.
        if (size >= 0 || (errno != ENOSYS && errno != EPERM))
            return whereFromsOf(item, names, size);
        folderCalls.store(false, std::memory_order_relaxed);
    }
#else
    (void)folderFd;
    (void)name;
#endif
    return whereFroms(path);
}

bool ExtendedAttributes::readsFromFolders()
{
#ifdef SYS_listxattrat
    if (folderCalls.load(std::memory_order_relaxed)) {
        // Asking about the root folder itself tells whether the calls exist
        // and may be made here.
        if (::syscall(SYS_listxattrat, AT_FDCWD, "/", AT_SYMLINK_NOFOLLOW, nullptr, 0) >= 0)
            return true;
        folderCalls.store(false, std::memory_order_relaxed);
    }
#endif
    return false;
}

int64_t ExtendedAttributes::pathLookups()
{
    return pathCalls.load(std::memory_order_relaxed);
}

int64_t ExtendedAttributes::listings()
{
    return listCalls.load(std::memory_order_relaxed);
}
