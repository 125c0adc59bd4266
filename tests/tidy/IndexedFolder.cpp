/*
 * Gives tests a fresh temporary directory holding a "root" folder and a library database beside
 * it, and indexes root with the shared scanner. index() upserts each batch of rows under one time
 * stamp and then drops the rows that walk did not see. record() finds a row by full path. The free
 * helpers make reproducible bytes and change a file's contents or times in ways its size and
 * modification time do not show. coarseStatus imitates a file system that keeps times only in
 * whole seconds.
 */
#include "IndexedFolder.h"

#include "platform/FileStatus.h"
#include "support/SharedScanning.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <QThread>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// dir_ is declared before root_ and store_, so it is built first, and both can create their paths
// inside it.
IndexedFolder::IndexedFolder()
    : root_(dir_.mkdir(QStringLiteral("root"))),
      store_(std::make_unique<IndexStore>(dir_.file(QStringLiteral("Ondrel/Library.sqlite"))))
{}

QString IndexedFolder::write(const QString& relative, const QByteArray& contents) const
{
    return dir_.write(QStringLiteral("root/") + relative, contents);
}

void IndexedFolder::index()
{
    // Seconds with a millisecond fraction. The same stamp is given to every upsert and to
    // removeUnseen, so rows of files gone from root_ since the last walk are removed.
    const double seenAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    scanning().scanner.walk(
        root_, 200, [&](const QList<FileRecord>& batch) { store_->fileRows().upsert(batch, root_, seenAt); });
    store_->fileRows().removeUnseen(root_, seenAt);
}

FileRecord IndexedFolder::record(const QString& relative) const
{
    FileFilter everything;
    // Lists up to 100000 rows with no filter and compares full paths one by one.
    for (const FileRecord& file : store_->fileRows().files(everything, FileSort::Name, 100000)) {
        if (file.path == path(relative))
            return file;
    }
    // ADD_FAILURE fails the test without stopping it, so the caller gets a default FileRecord with
    // no digest.
    ADD_FAILURE() << "not indexed: " << relative.toStdString();
    return {};
}

QByteArray noise(qsizetype size, quint32 seed)
{
    // Every byte is set in the loop. A QRandomGenerator with a fixed seed repeats its sequence, so
    // equal size and seed always give equal bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

void setModified(const QString& path, double seconds)
{
    struct timespec times[2];
    // The fraction of seconds is cut off by the time_t cast. The access time and modification time
    // both get the same value.
    times[0].tv_sec = time_t(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

namespace {
// Returns once a change made now is stamped later than the file at `path`
// was last changed, touching a file beside it until one is.
void waitPastChangeTime(const QString& path)
{
    // Loops until a probe file just written has a later change time, compared as (seconds,
    // nanoseconds) pairs, than the file at path. It sleeps 200 microseconds between tries and
    // deletes the probe at the end.
    const std::optional<FileStatus> then = FileStatus::of(path);
    ASSERT_TRUE(then);
    const QString probe = path + QStringLiteral(".tick");
    for (;;) {
        QFile file(probe);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("t");
        file.close();
        const std::optional<FileStatus> now = FileStatus::of(probe);
        ASSERT_TRUE(now);
        if (std::pair(now->changed.seconds, now->changed.nanoseconds) >
            std::pair(then->changed.seconds, then->changed.nanoseconds))
            break;
        QThread::usleep(200);
    }
    ASSERT_TRUE(QFile::remove(probe));
}

void putModifiedBack(const QString& path, const FileTime& modified)
{
    struct timespec times[2];
    // UTIME_OMIT leaves the access time as it is. Only the modification time is set back, to the
    // nanosecond.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(modified.seconds);
    times[1].tv_nsec = long(modified.nanoseconds);
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}
} // namespace

void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    const std::optional<FileStatus> before = FileStatus::of(path);
    ASSERT_TRUE(before);
    waitPastChangeTime(path);
    QFile file(path);
    // ReadWrite does not truncate, so the bytes overwrite the start of the file. The checks below
    // then require the same inode, size and modification time.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    putModifiedBack(path, before->modified);
    const std::optional<FileStatus> after = FileStatus::of(path);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->inode, before->inode);
    ASSERT_EQ(after->size, before->size);
    ASSERT_EQ(after->modified, before->modified);
}

void writeAgain(const QString& path, const QByteArray& contents)
{
    const std::optional<FileStatus> before = FileStatus::of(path);
    ASSERT_TRUE(before);
    waitPastChangeTime(path);
    // Removing first means the contents go into a newly created file under the old name. Only its
    // modification time is put back.
    ASSERT_TRUE(QFile::remove(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(contents), contents.size());
    file.close();
    putModifiedBack(path, before->modified);
}

std::optional<FileStatus> coarseStatus(const QString& path)
{
    std::optional<FileStatus> status = FileStatus::of(path);
    if (status) {
        // Clears the birth time, drops the nanoseconds of the modification time, and uses that
        // time as the change time too.
        status->born.reset();
        status->modified.nanoseconds = 0;
        status->changed = status->modified;
    }
    return status;
}
