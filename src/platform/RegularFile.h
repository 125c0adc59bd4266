#pragma once

#include "FileStatus.h"

#include <QByteArray>
#include <QString>

#include <optional>

// An open regular file, read without following a symbolic link. Every reader
// of file contents goes through it: a FIFO, socket or device is never opened
// for reading (a FIFO would block forever), and a link swapped in after the
// scan is not followed.
class RegularFile {
public:
    // The regular file at `path`, or none (missing, a link, not a regular
    // file, unreadable). Opening never blocks.
    static std::optional<RegularFile> open(const QString& path);
    // The regular file at `relative` ("QuickLook/Thumbnail.jpg") inside the
    // folder `folder`, following no link on the way: neither the folder, nor
    // any folder between, nor the file may be a link.
    static std::optional<RegularFile> openInside(const QString& folder, const QString& relative);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int fd() const { return fd_; }
    const FileStatus& status() const { return status_; }
    int64_t size() const { return status_.size; }
    // A path that reopens this very file ("/proc/self/fd/N"), for libraries
    // that only take a file name.
    QString procPath() const;
    // Up to `maxBytes` bytes from `offset`; a short file gives what it has.
    // A read error gives none.
    std::optional<QByteArray> read(int64_t offset, int64_t maxBytes) const;

private:
    RegularFile(int fd, FileStatus status) : fd_(fd), status_(status) {}
    static std::optional<RegularFile> openAt(int folderFd, const char* name);
    int fd_ = -1;
    FileStatus status_;
};
