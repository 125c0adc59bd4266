#pragma once

#include "index/FileRecord.h"
#include "platform/BackgroundTask.h"
#include "platform/PhotoMetadata.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqml.h>

#include <functional>
#include <optional>
#include <utility>

// What the inspector pane shows of the inspected file: its header, the
// "Downloaded from" source, the detail rows, the camera that took a photo
// and the text found inside. The camera is read in the background when the
// inspected file's id changes; only the reading of the file now shown
// publishes, and until it does the previous file's rows stay.
class InspectorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Library.inspector")
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY fileChanged)
    Q_PROPERTY(QVariant file READ fileItem NOTIFY fileChanged)
    Q_PROPERTY(QString name READ name NOTIFY fileChanged)
    Q_PROPERTY(QString kind READ kindName NOTIFY fileChanged)
    Q_PROPERTY(QString kindLine READ kindLine NOTIFY fileChanged)
    Q_PROPERTY(QVariantList details READ detailItems NOTIFY fileChanged)
    Q_PROPERTY(QVariantList camera READ cameraItems NOTIFY cameraChanged)
    Q_PROPERTY(QString sourceID READ sourceID NOTIFY fileChanged)
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY fileChanged)
    Q_PROPERTY(QUrl sourceLink READ sourceLink NOTIFY fileChanged)
    Q_PROPERTY(QString sourceLinkText READ sourceLinkText NOTIFY fileChanged)
    Q_PROPERTY(QString textTitle READ textTitle NOTIFY fileChanged)
    Q_PROPERTY(QString text READ text NOTIFY fileChanged)

public:
    using Row = std::pair<QString, QString>;
    using CameraReader = std::function<CameraAttributes(const QString& path)>;

    explicit InspectorModel(QObject* parent = nullptr);
    // `reader` reads a photo's camera attributes (PhotoMetadata::read by default).
    explicit InspectorModel(CameraReader reader, QObject* parent = nullptr);
    ~InspectorModel() override;

    const std::optional<FileRecord>& file() const { return file_; }
    void setFile(const std::optional<FileRecord>& file);

    bool hasFile() const { return file_.has_value(); }
    QVariant fileItem() const;
    QString name() const { return file_ ? file_->name : QString(); }
    QString kindName() const;
    // "Document · PDF", or the kind label alone without an extension.
    QString kindLine() const;
    QList<Row> details() const;
    const QList<Row>& camera() const { return camera_; }
    QString sourceID() const { return file_ ? file_->sourceID.value_or(QString()) : QString(); }
    QString sourceTitle() const;
    // The address the file was downloaded from, only when it is an http or
    // https page; empty otherwise.
    QUrl sourceLink() const;
    QString sourceLinkText() const;
    // Hands the source link to the desktop's browser; false, opening nothing,
    // when there is no web link.
    Q_INVOKABLE bool openSourceLink() const;
    // "Text in image" for pictures, "Text" otherwise; empty without text.
    QString textTitle() const;
    QString text() const;

    QVariantList detailItems() const { return items(details()); }
    QVariantList cameraItems() const { return items(camera_); }

    // A download source's title: a known source's, the host of a "web:" id, else the id.
    static QString titleOfSource(const QString& id);
    // The camera rows of a photo. Values that are 0, tiny, not finite or out
    // of any camera's range are left out rather than written as nonsense.
    static QList<Row> cameraRows(const CameraAttributes& attributes);
    // An abbreviated date with a short time in the current locale.
    static QString dateText(const QDateTime& date);

signals:
    void fileChanged();
    void cameraChanged();
    // A camera reading has ended; `published` is false when another file was shown by then.
    void cameraRead(quint64 generation, bool published);

private:
    static QVariantList items(const QList<Row>& rows);
    void setCamera(const QList<Row>& rows);
    void readCamera();

    CameraReader reader_;
    std::optional<FileRecord> file_;
    QList<Row> camera_;
    // Declared last: destroyed first, so no reading outlives the model.
    LatestTask cameraReading_;
};
