#pragma once

#include "index/FileRecord.h"
#include "index/IndexStore.h"
#include "platform/FileStatus.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A fresh folder of test files and a library file beside it that indexes the
// folder with the real scanner, as the app's indexer would.
class IndexedFolder {
public:
    IndexedFolder();

    const TempDir& dir() const { return dir_; }
    const QString& root() const { return root_; }
    IndexStore& store() { return *store_; }

    // Writes `contents` at `relative` inside the indexed folder.
    QString write(const QString& relative, const QByteArray& contents) const;
    QString path(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    // Scans the folder and records what it holds; a file whose size and time
    // are unchanged keeps its row (and its stored digest and print).
    void index();
    // The record of `relative`; a test failure when there is none.
    FileRecord record(const QString& relative) const;

private:
    TempDir dir_;
    QString root_;
    std::unique_ptr<IndexStore> store_;
};

// Bytes that differ for each seed.
QByteArray noise(qsizetype size, quint32 seed);
// Sets a file's modification time (seconds since 1970).
void setModified(const QString& path, double seconds);
// Writes `bytes` over the start of the file at `path` in place, as an editor
// that saves into the file does, then puts its modification time back to the
// nanosecond, as `touch -r` does. The change time the write leaves is later
// than the one the file had (the kernel stamps changes in ticks of a few
// milliseconds: the write waits for the next).
void rewriteInPlace(const QString& path, const QByteArray& bytes);
// The status of the item at `path` as a FAT file system or ext2 shows it:
// no birth time, times in whole seconds, and no change time of its own (the
// modification time stands for it), so a file rewritten in place within the
// second keeps every time it had.
std::optional<FileStatus> coarseStatus(const QString& path);
// Deletes the file at `path` and writes `contents` under its name, its
// modification time put back as it was, as `rm x; cp y x; touch -r ref x` does.
void writeAgain(const QString& path, const QByteArray& contents);
