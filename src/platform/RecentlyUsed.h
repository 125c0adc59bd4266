#pragma once

#include "FileStatus.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The desktop's list of recently used files (the freedesktop bookmark file
// "recently-used.xbel" in the XDG data home): where Linux keeps the date a
// file was last opened. The access time is no substitute: reading a file to
// extract its text would set it.
class RecentlyUsedList {
public:
    // Reads the bookmark file's text; a damaged file gives what was read
    // before the damage.
    static RecentlyUsedList parse(const QByteArray& xbel);
    // Reads the file; a missing, unreadable or oversized file gives an empty list.
    static RecentlyUsedList load(const QString& file);

    // When the file at `path` was last used, or none.
    std::optional<QDateTime> lastUsed(const QString& path) const;
    qsizetype size() const { return lastUsed_.size(); }

private:
    QHash<QString, QDateTime> lastUsed_;
};

// The list read once and kept until the bookmark file changes, shared by a
// full scan and the change flushes that follow it. Safe from any thread.
class RecentlyUsedCache {
public:
    explicit RecentlyUsedCache(QString file = defaultFile());

    // `recently-used.xbel` in the XDG data home.
    static QString defaultFile();

    // The current list, reread only when the file's identity, size or
    // modification time changed since the last read.
    std::shared_ptr<const RecentlyUsedList> current();

private:
    struct Stamp {
        uint64_t inode = 0;
        int64_t size = -1;
        FileTime modified;
        bool operator==(const Stamp&) const = default;
    };
    QString file_;
    std::mutex mutex_;
    std::optional<Stamp> stamp_;
    std::shared_ptr<const RecentlyUsedList> list_;
};
