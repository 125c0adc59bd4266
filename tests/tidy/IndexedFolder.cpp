#include "IndexedFolder.h"

#include "support/SharedScanning.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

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
    const double seenAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    scanning().scanner.walk(
        root_, 200, [&](const QList<FileRecord>& batch) { store_->fileRows().upsert(batch, root_, seenAt); });
    store_->fileRows().removeUnseen(root_, seenAt);
}

FileRecord IndexedFolder::record(const QString& relative) const
{
    FileFilter everything;
    for (const FileRecord& file : store_->fileRows().files(everything, FileSort::Name, 100000)) {
        if (file.path == path(relative))
            return file;
    }
    ADD_FAILURE() << "not indexed: " << relative.toStdString();
    return {};
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

void setModified(const QString& path, double seconds)
{
    struct timespec times[2];
    times[0].tv_sec = time_t(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}
