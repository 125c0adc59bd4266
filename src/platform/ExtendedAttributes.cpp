#include "ExtendedAttributes.h"

#include "NativePath.h"
#include "Utf8.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace {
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

std::optional<QString> textValue(const QString& path, const char* name)
{
    std::optional<QByteArray> bytes = ExtendedAttributes::read(path, name);
    if (!bytes)
        return std::nullopt;
    // Some writers count the C string's terminator as part of the value.
    if (bytes->endsWith('\0'))
        bytes->chop(1);
    if (bytes->isEmpty())
        return std::nullopt;
    return Utf8::decode(*bytes);
}
} // namespace

std::optional<QByteArray> ExtendedAttributes::read(const QString& path, const char* name)
{
    const QByteArray native = NativePath::toNative(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::lgetxattr(native.constData(), name, nullptr, 0);
        if (size < 1)
            return std::nullopt;
        QByteArray value(qsizetype(size), Qt::Uninitialized);
        const ssize_t read = ::lgetxattr(native.constData(), name, value.data(), std::size_t(size));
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

QStringList ExtendedAttributes::whereFroms(const QString& path)
{
    QStringList result;
    // Most files carry neither attribute: one listing answers that with a
    // single system call instead of two reads.
    char names[1024];
    const QByteArray native = NativePath::toNative(path);
    const ssize_t size = ::llistxattr(native.constData(), names, sizeof names);
    bool hasOrigin = true;
    bool hasReferrer = true;
    if (size >= 0) {
        hasOrigin = listed(names, size, kOriginURL);
        hasReferrer = listed(names, size, kReferrerURL);
    } else if (errno != ERANGE) {
        return result;
    }
    if (hasOrigin) {
        if (std::optional<QString> origin = textValue(path, kOriginURL))
            result.append(*origin);
    }
    if (hasReferrer) {
        if (std::optional<QString> referrer = textValue(path, kReferrerURL))
            result.append(*referrer);
    }
    return result;
}
