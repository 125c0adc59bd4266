#pragma once

#include "index/FileRecord.h"
#include "index/QueryTypes.h"
#include "platform/NativePath.h"

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

// A file as QML reads it: the fields of its record that views draw and the
// texts the shared views show for it. A list model hands one out per row
// (QVariant::fromValue); a view passes it back to C++ to act on the file.
class FileItem {
    Q_GADGET
    Q_PROPERTY(bool valid READ valid)
    Q_PROPERTY(double id READ idNumber)
    Q_PROPERTY(QString path READ path)
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString name READ name)
    // An application's icon in the icon theme (or its file); empty for others.
    Q_PROPERTY(QString iconName READ iconName)
    Q_PROPERTY(QString kind READ kind)
    Q_PROPERTY(double size READ size)
    // Seconds since 1970 of the modification date; 0 without one.
    Q_PROPERTY(double modified READ modified)
    // The download source's id; empty without one.
    Q_PROPERTY(QString sourceID READ sourceID)
    Q_PROPERTY(bool hasTextExcerpt READ hasTextExcerpt)
    // Pictures and movies get a shadow under their thumbnail.
    Q_PROPERTY(bool thumbnailShadow READ thumbnailShadow)
    // Documents' pictures are pages: a hairline edge sets them off a card.
    Q_PROPERTY(bool thumbnailEdge READ thumbnailEdge)
    // The tile's caption and the result row's subtitle.
    Q_PROPERTY(QString detail READ detail)
    Q_PROPERTY(QString subtitle READ subtitle)

public:
    FileItem() = default;
    explicit FileItem(FileRecord record) : record_(std::move(record)), valid_(true) {}

    const FileRecord& record() const { return record_; }
    bool valid() const { return valid_; }
    double idNumber() const { return double(record_.id); }
    QString path() const { return record_.path; }
    QUrl url() const { return NativePath::fileUrl(record_.path); }
    // The name shown: the file's, or the one its application entry gives.
    QString name() const { return shownName_.isEmpty() ? record_.name : shownName_; }
    const QString& iconName() const { return iconName_; }
    // The same file shown as an application: with `name` and `icon`.
    FileItem shownAs(const QString& name, const QString& icon) const
    {
        FileItem item = *this;
        item.shownName_ = name;
        item.iconName_ = icon;
        return item;
    }
    QString kind() const;
    double size() const { return double(record_.size); }
    double modified() const;
    QString sourceID() const { return record_.sourceID.value_or(QString()); }
    bool hasTextExcerpt() const { return record_.textExcerpt.has_value(); }
    bool thumbnailShadow() const;
    bool thumbnailEdge() const { return record_.kind == FileKind::Document; }
    QString detail() const;
    QString subtitle() const;

    // The records of a list of FileItem values (anything else is skipped).
    static QList<FileRecord> records(const QVariantList& items);
    static QVariantList items(const QList<FileRecord>& records);

    bool operator==(const FileItem& other) const = default;

private:
    FileRecord record_;
    bool valid_ = false;
    QString shownName_;
    QString iconName_;
};

// A search result as QML reads it (FileResultRow draws it).
class FileHitItem {
    Q_GADGET
    Q_PROPERTY(QVariant file READ file)
    Q_PROPERTY(double score READ score)
    Q_PROPERTY(bool hasSnippet READ hasSnippet)
    Q_PROPERTY(QString snippet READ snippet)
    Q_PROPERTY(bool hasReason READ hasReason)
    Q_PROPERTY(QString reason READ reason)

public:
    FileHitItem() = default;
    explicit FileHitItem(FileHit hit) : hit_(std::move(hit)) {}

    const FileHit& hit() const { return hit_; }
    QVariant file() const { return QVariant::fromValue(FileItem(hit_.file)); }
    double score() const { return hit_.score; }
    bool hasSnippet() const { return hit_.snippet.has_value(); }
    QString snippet() const { return hit_.snippet.value_or(QString()); }
    bool hasReason() const { return hit_.reason.has_value(); }
    QString reason() const { return hit_.reason.value_or(QString()); }

    bool operator==(const FileHitItem& other) const = default;

private:
    FileHit hit_;
};

Q_DECLARE_METATYPE(FileItem)
Q_DECLARE_METATYPE(FileHitItem)
