#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

enum class FileType { Regular, Directory, SymbolicLink, Other };

// An instant as the file system keeps it.
struct FileTime {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;

    QDateTime toDateTime() const;
    bool operator==(const FileTime&) const = default;
};

// What one statx call tells about an item, never following a symbolic link.
struct FileStatus {
    FileType type = FileType::Other;
    uint32_t mode = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    // How many names (hard links) the item has.
    uint64_t links = 1;
    int64_t size = 0;
    // Bytes the file system allocated for the item.
    int64_t allocated = 0;
    FileTime modified;
    // Inode change time: a move into a folder sets it, so it stands for the
    // date an item was added there.
    FileTime changed;
    // Birth time, where the file system keeps one.
    std::optional<FileTime> born;

    // Mostly holes: a sparse file that claims far more bytes than the disk
    // holds for it (a few written blocks in gigabytes of nothing). Readers
    // refuse it at no cost; reading it would cost as much as its size says.
    bool isMostlyHoles() const { return size >= kSparseFloor && allocated * 32 < size; }
    static constexpr int64_t kSparseFloor = 1024 * 1024;

    // The item `name` in the folder open as `folderFd`. On failure `error`
    // (when given) receives the errno value.
    static std::optional<FileStatus> at(int folderFd, const char* name, int* error = nullptr);
    // The item at `path`; a symbolic link there is reported, not followed.
    static std::optional<FileStatus> of(const QString& path, int* error = nullptr);

    bool operator==(const FileStatus&) const = default;
};
