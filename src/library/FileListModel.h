#pragma once

#include "index/FileRecord.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QtQml/qqml.h>

// A list of file records, one a row: what the file lists of the library
// screens share. Each list fills `files_` and names its own roles.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    const QList<FileRecord>& files() const { return files_; }
    // The file of `row` as a FileItem; an empty one outside the list.
    Q_INVOKABLE QVariant fileAt(int row) const;
    // Every file of the list as FileItems, for the context menu's "all".
    Q_INVOKABLE QVariantList allFiles() const;

protected:
    // The file of `index`; null for an index outside the list.
    const FileRecord* record(const QModelIndex& index) const;

    QList<FileRecord> files_;
};
