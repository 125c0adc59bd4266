/*
 * Lists one source's files for the Downloaded From screen, read in the background by loads_ with
 * FileSort::Recent and capped at fileLimit rows. `load` starts a read of the store; its completion
 * runs on this object, and only the latest listing may replace files_ and recompute bytes_, and
 * only when the list actually differs. Every listing ends with loadFinished. Row selection is
 * exposed through SelectedRole, compared against selectedFileID_.
 */
#include "SourceFilesModel.h"
#include "LibraryLog.h"

#include "index/IndexStore.h"
#include "views/FileItem.h"
#include "views/Formatters.h"

SourceFilesModel::SourceFilesModel(QObject* parent) : FileListModel(parent) {}

SourceFilesModel::~SourceFilesModel()
{
    // Blocks until any running listing ends, so no completion callback runs after the model is
    // gone.
    loads_.wait();
}

QVariant SourceFilesModel::fileData(const FileRecord& file, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return file.name;
    case FileRole:
        return QVariant::fromValue(FileItem(file));
    case HitRole: {
        FileHit hit;
        hit.file = file;
        // A FileHit carrying only the file, with its other fields left at their defaults.
        return QVariant::fromValue(FileHitItem(hit));
    }
    case IDRole:
        // QML numbers are doubles, so the id is passed as a double, which is exact up to 2^53.
        return double(file.id);
    case SelectedRole:
        // When nothing is selected, the empty optional compares unequal to every id, so no row
        // reads as selected.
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
    // The singular is used only for exactly 1; a count of 0 reads "0 files".
    return Formatters::count(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) +
           QStringLiteral(" \u00b7 ") + Formatters::fileSize(bytes);
}

QString SourceFilesModel::countLine() const
{
    // Counts only the listed files, so a source with more than fileLimit files shows the capped
    // count and size.
    return countLine(files_.size(), bytes_);
}

void SourceFilesModel::load(IndexStore& store, const QString& source)
{
    // The background work captures the store pointer and the source by value, never `this`.
    const IndexStore* reader = &store;
    loads_.supersede(
        this,
        [reader, source](const CancellationToken&) {
            QList<FileRecord> files;
            try {
                FileFilter filter;
                filter.sources = {source};
                // All rows for this source only, newest first, at most fileLimit of them, starting
                // from offset 0.
                files = reader->fileRows().files(filter, FileSort::Recent, fileLimit, 0);
            } catch (const std::exception& error) {
                qCWarning(libraryLog) << "The files of a source couldn't be read:" << error.what();
                // A failed read is logged and yields an empty list, which then replaces the shown
                // one if it is the latest listing.
                files.clear();
            }
            return files;
        },
        [this](TaskOutcome<QList<FileRecord>>& listed, uint64_t generation, bool latest) {
            const QList<FileRecord>& files = listed.get();
            // A stale listing never publishes; an identical list causes no reset and no
            // filesChanged.
            if (latest && files != files_) {
                beginResetModel();
                files_ = files;
                bytes_ = 0;
                for (const FileRecord& file : files)
                    bytes_ += file.size;
                endResetModel();
                emit filesChanged();
            }
            // Emitted for every listing, published or not, with `latest` as the published flag.
            emit loadFinished(generation, latest);
        });
}

void SourceFilesModel::setSelectedFileID(std::optional<int64_t> id)
{
    if (id == selectedFileID_)
        return;
    selectedFileID_ = id;
    // Rows that gain or lose the mark could be anywhere in the list, so all rows are refreshed for
    // SelectedRole; an empty list needs no refresh.
    if (!files_.isEmpty())
        emit dataChanged(index(0), index(int(files_.size()) - 1), {SelectedRole});
    emit selectedFileChanged();
}
