/*
 * Gives QML read-only texts and numbers for a file record, taking the caption and subtitle from
 * the tile and result-row helpers, and converts between records and variant lists.
 */
#include "FileItem.h"

#include "FileResultRow.h"
#include "FileTile.h"

#include <QDir>

QString FileItem::kind() const
{
    return FileKinds::toString(record_.kind);
}

double FileItem::modified() const
{
    if (!record_.modified || !record_.modified->isValid())
        return 0;
    // Milliseconds become fractional seconds: 1500 ms reads 1.5.
    return double(record_.modified->toMSecsSinceEpoch()) / 1000.0;
}

bool FileItem::thumbnailShadow() const
{
    return record_.kind == FileKind::Image || record_.kind == FileKind::Video;
}

QString FileItem::detail() const
{
    return FileTile::detail(record_);
}

QString FileItem::subtitle() const
{
    // The subtitle is built relative to the home folder.
    return FileResultRow::subtitle(record_, QDir::homePath());
}

QList<FileRecord> FileItem::records(const QVariantList& items)
{
    QList<FileRecord> records;
    records.reserve(items.size());
    for (const QVariant& item : items) {
        // Only values that hold a FileItem itself count; a default-made item, which is not valid,
        // is skipped as well.
        if (item.canConvert<FileItem>() && item.userType() == qMetaTypeId<FileItem>()) {
            const FileItem file = item.value<FileItem>();
            if (file.valid())
                records.append(file.record());
        }
    }
    return records;
}

QVariantList FileItem::items(const QList<FileRecord>& records)
{
    QVariantList items;
    items.reserve(records.size());
    for (const FileRecord& record : records)
        items.append(QVariant::fromValue(FileItem(record)));
    return items;
}
