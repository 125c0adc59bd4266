#pragma once

#include "FileListModel.h"
#include "platform/BackgroundTask.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqml.h>

#include <cstdint>

class IndexStore;

// The files of one download source, newest first, as the Downloaded From
// screen lists them. The list stays until a new one is read; only the
// listing started last publishes, so a late listing of the previous source
// never replaces the one chosen now.
class SourceFilesModel : public FileListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Library.sourceFiles")
    Q_PROPERTY(int count READ rowCount NOTIFY filesChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY filesChanged)
    Q_PROPERTY(double selectedFileID READ selectedFileNumber NOTIFY selectedFileChanged)

public:
    enum Role { FileRole = Qt::UserRole + 1, HitRole, IDRole, SelectedRole };
    static constexpr int64_t fileLimit = 2000;

    explicit SourceFilesModel(QObject* parent = nullptr);
    ~SourceFilesModel() override;

    QHash<int, QByteArray> roleNames() const override;

    // "1 file · 4 KB", counting the listed files.
    QString countLine() const;
    // "1,234 files · 3.2 GB".
    static QString countLine(int64_t count, int64_t bytes);

    // Reads the source's files in the background; returns at once.
    void load(IndexStore& store, const QString& source);
    uint64_t loadGeneration() const { return loads_.latest(); }

    std::optional<int64_t> selectedFileID() const { return selectedFileID_; }
    double selectedFileNumber() const { return selectedFileID_ ? double(*selectedFileID_) : -1; }
    void setSelectedFileID(std::optional<int64_t> id);

signals:
    void filesChanged();
    void selectedFileChanged();
    void loadFinished(quint64 generation, bool published);

protected:
    QVariant fileData(const FileRecord& file, int role) const override;

private:
    int64_t bytes_ = 0;
    std::optional<int64_t> selectedFileID_;
    // Last: destroyed first, so no listing outlives the model (it reads the store).
    LatestTask loads_;
};
