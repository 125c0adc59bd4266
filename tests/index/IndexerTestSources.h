#pragma once

#include "index/ContentTypes.h"
#include "index/FileKind.h"
#include "index/Indexer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <filesystem>

// The sources the indexer tests run with. Until the folder scanner and content
// extraction are in the tree this is a small stand-in with the same contract:
// hidden items, symbolic links and skipped folders are left out, package
// folders are one record, plain-text documents give their text.
inline IndexerSources indexerTestSources()
{
    static const QStringList packages = {"app", "pages", "key", "numbers", "rtfd", "bundle"};
    IndexerSources s;
    s.skippedFolderNames = {"node_modules", "DerivedData", "Pods",  ".build",  "build",
                            "__pycache__",  "venv",        ".venv", "Library", "Caches",
                            "vendor",       "target",      "dist"};
    auto isPackage = [](const QString& path) {
        return QFileInfo(path).isDir() && packages.contains(QFileInfo(path).suffix().toLower());
    };
    auto makeRecord = [isPackage](const QString& path) -> std::optional<FileRecord> {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
            return std::nullopt;
        const bool package = S_ISDIR(info.st_mode) && isPackage(path);
        if (!S_ISREG(info.st_mode) && !package)
            return std::nullopt;
        FileRecord r;
        r.path = path;
        r.name = QFileInfo(path).fileName();
        r.ext = QFileInfo(path).suffix().toLower();
        r.uti = package ? std::optional<QString>("application/x-iwork-pages-sffpages")
                        : ContentTypes::forFileName(r.name);
        r.kind = package ? FileKind::Document : FileKinds::fromContentType(r.uti);
        r.size = int64_t(info.st_size);
        r.modified = QDateTime::fromMSecsSinceEpoch(
            int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
        return r;
    };
    s.isPackage = isPackage;
    s.record = makeRecord;
    const QSet<QString> skipped = s.skippedFolderNames;
    s.walk = [makeRecord, isPackage, skipped](const QString& root, int batchSize,
                                              const IndexerSources::Batch& onBatch,
                                              const CancellationToken& token) -> bool {
        namespace fs = std::filesystem;
        QList<FileRecord> batch;
        std::error_code error;
        fs::recursive_directory_iterator it(QFile::encodeName(root).toStdString(),
                                            fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (token.isCancelled())
                break;
            const QString path = QFile::decodeName(QByteArray::fromStdString(it->path().string()));
            const QString name = QFileInfo(path).fileName();
            if (name.startsWith('.')) {
                if (it->is_directory(error) && !it->is_symlink(error))
                    it.disable_recursion_pending();
                continue;
            }
            if (it->is_directory(error) && !it->is_symlink(error)) {
                if (skipped.contains(name) || isPackage(path))
                    it.disable_recursion_pending();
                if (!isPackage(path))
                    continue;
            }
            if (auto record = makeRecord(path)) {
                batch.append(*record);
                if (batch.size() == batchSize) {
                    onBatch(batch);
                    batch.clear();
                }
            }
        }
        if (!batch.isEmpty())
            onBatch(batch);
        return !token.isCancelled();
    };
    s.extract = [](const FileRecord& file) -> std::optional<IndexerSources::Text> {
        if (file.uti && ContentTypes::conformsTo(*file.uti, "text/plain")) {
            QFile in(file.path);
            if (in.open(QIODevice::ReadOnly))
                return IndexerSources::Text{QString::fromUtf8(in.readAll()).trimmed(), std::nullopt};
        }
        return std::nullopt;
    };
    return s;
}
