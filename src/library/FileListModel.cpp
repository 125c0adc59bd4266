/*
 * Serves the shared row list to views and QML: a child index has no rows, and a row outside the
 * list gives an empty FileItem or an empty QVariant rather than reaching fileData.
 */
#include "FileListModel.h"

#include "views/FileItem.h"

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(files_.size());
}

QVariant FileListModel::fileAt(int row) const
{
    if (row < 0 || row >= files_.size())
        return QVariant::fromValue(FileItem());
    return QVariant::fromValue(FileItem(files_.at(row)));
}

QVariantList FileListModel::allFiles() const
{
    return FileItem::items(files_);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= files_.size())
        return {};
    return fileData(files_.at(index.row()), role);
}
