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
    QVariant data(const QModelIndex& index, int role) const final;
    const QList<FileRecord>& files() const { return files_; }
    // The file of `row` as a FileItem; an empty one outside the list.
    Q_INVOKABLE QVariant fileAt(int row) const;
    // Every file of the list as FileItems, for the context menu's "all".
    Q_INVOKABLE QVariantList allFiles() const;

protected:
    // What `role` shows of one listed file; an index outside the list never
    // reaches it.
    virtual QVariant fileData(const FileRecord& file, int role) const = 0;

    QList<FileRecord> files_;
};
