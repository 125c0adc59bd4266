/*
 * Gives each test a private temporary folder under its canonical path, with helpers that build
 * paths, write files and make folders inside it; destruction removes the contents by walking the
 * raw file system.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include <ftw.h>
#include <stdio.h>

TempDir::TempDir() : dir_(QDir::tempPath() + QStringLiteral("/ondrel-test-XXXXXX"))
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    // Canonical, so paths compare equal to what the file system reports back.
    path_ = QFileInfo(dir_.path()).canonicalFilePath();
}

TempDir::~TempDir()
{
    // Qt lists names as text and would leave any that are not behind.
    const auto removeItem = [](const char* item, const struct stat*, int, struct FTW* at) {
        // FTW_DEPTH visits contents before their folder, so each folder is empty when removed;
        // FTW_PHYS removes links, not their targets; level 0, the folder itself, is left to
        // QTemporaryDir.
        if (at->level > 0)
            ::remove(item);
        return 0;
    };
    ::nftw(QFile::encodeName(path_).constData(), removeItem, 16, FTW_DEPTH | FTW_PHYS);
}

QString TempDir::file(const QString& relative) const { return path_ + QLatin1Char('/') + relative; }

QString TempDir::write(const QString& relative, const QByteArray& contents) const
{
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(contents) != contents.size())
        throw std::runtime_error("cannot write test file");
    return target;
}

QString TempDir::mkdir(const QString& relative) const
{
    const QString target = file(relative);
    QDir().mkpath(target);
    return target;
}
