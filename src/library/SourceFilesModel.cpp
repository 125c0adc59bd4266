#include "SourceFilesModel.h"
#include "LibraryLog.h"

#include "index/IndexStore.h"
#include "views/FileItem.h"
#include "views/Formatters.h"

#include <QPointer>

SourceFilesModel::SourceFilesModel(QObject* parent) : FileListModel(parent)
{
    pool_.setMaxThreadCount(2);
}

SourceFilesModel::~SourceFilesModel()
{
    pool_.waitForDone();
}

QVariant SourceFilesModel::data(const QModelIndex& index, int role) const
{
    const FileRecord* row = record(index);
    if (!row)
        return {};
    const FileRecord& file = *row;
    switch (role) {
    case Qt::DisplayRole:
        return file.name;
    case FileRole:
        return QVariant::fromValue(FileItem(file));
    case HitRole: {
        FileHit hit;
        hit.file = file;
        return QVariant::fromValue(FileHitItem(hit));
    }
    case IDRole:
        return double(file.id);
    case SelectedRole:
        return selectedFileID_ == file.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> SourceFilesModel::roleNames() const
{
    return {{Qt::DisplayRole, "name"},
            {FileRole, "file"},
            {HitRole, "hit"},
            {IDRole, "fileID"},
            {SelectedRole, "selected"}};
}

QString SourceFilesModel::countLine(int64_t count, int64_t bytes)
{
    return Formatters::count(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) +
           QStringLiteral(" \u00b7 ") + Formatters::fileSize(bytes);
}

QString SourceFilesModel::countLine() const
{
    return countLine(files_.size(), bytes_);
}

void SourceFilesModel::load(IndexStore& store, const QString& source)
{
    const uint64_t generation = ++loadGeneration_;
    const IndexStore* reader = &store;
    QPointer<SourceFilesModel> guard(this);
    pool_.start([reader, source, guard, generation] {
        QList<FileRecord> files;
        try {
            FileFilter filter;
            filter.sources = {source};
            files = reader->files(filter, FileSort::Recent, fileLimit, 0);
        } catch (const std::exception& error) {
            qCWarning(libraryLog) << "The files of a source couldn't be read:" << error.what();
            files.clear();
        }
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, generation, files = std::move(files)] {
                if (!guard)
                    return;
                const bool latest = generation == guard->loadGeneration_;
                if (latest && files != guard->files_) {
                    guard->beginResetModel();
                    guard->files_ = files;
                    guard->bytes_ = 0;
                    for (const FileRecord& file : files)
                        guard->bytes_ += file.size;
                    guard->endResetModel();
                    emit guard->filesChanged();
                }
                emit guard->loadFinished(generation, latest);
            },
            Qt::QueuedConnection);
    });
}

void SourceFilesModel::setSelectedFileID(std::optional<int64_t> id)
{
    if (id == selectedFileID_)
        return;
    selectedFileID_ = id;
    if (!files_.isEmpty())
        emit dataChanged(index(0), index(int(files_.size()) - 1), {SelectedRole});
    emit selectedFileChanged();
}

QVariantList SourceFilesModel::allFiles() const
{
    return FileItem::items(files_);
}
