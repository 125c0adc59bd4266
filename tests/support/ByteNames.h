#pragma once

#include "platform/NativePath.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// Files whose names are bytes that are no text, which Qt's file classes cannot
// make (they would write the UTF-8 of a QString).
namespace ByteNames {
// Writes `contents` to the file `name` (raw bytes) in `folder`; returns the
// path in NativePath's form.
inline QString write(const QString& folder, const QByteArray& name, const QByteArray& contents)
{
    const QByteArray path = NativePath::toNative(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write test file");
    const bool written = ::write(fd, contents.constData(), std::size_t(contents.size())) == contents.size();
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write test file");
    return NativePath::fromNative(path);
}

// Whether anything is at `path` (NativePath's form), links not followed.
inline bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(NativePath::toNative(path).constData(), &st) == 0;
}
} // namespace ByteNames
