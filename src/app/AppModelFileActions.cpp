#include "AppModelFileActions.h"

#include "AppModel.h"
#include "views/FileItem.h"

void AppModelFileActions::preview(const FileRecord& file, const QList<FileRecord>& list)
{
    model_.preview(file, list);
}

void AppModelFileActions::open(const QList<FileRecord>& files)
{
    model_.open(files);
}

void AppModelFileActions::revealInFinder(const QList<FileRecord>& files)
{
    model_.revealInFinder(files);
}

void AppModelFileActions::copyFiles(const QList<FileRecord>& files)
{
    model_.copyFiles(files);
}

void AppModelFileActions::copyPaths(const QList<FileRecord>& files)
{
    model_.copyPaths(files);
}

void AppModelFileActions::copyText(const FileRecord& file)
{
    model_.copyText(file);
}

int AppModelFileActions::moveToTrash(const QList<FileRecord>& files)
{
    return model_.moveToTrash(files);
}

int AppModelFileActions::moveToTrashWhile(const QList<FileRecord>& files, const TrashGuard& guard)
{
    return model_.moveToTrash(files, guard);
}

void AppModelFileActions::pinFolder(const QString& path)
{
    model_.pinFolder(path);
}

void AppModel::inspectItem(const QVariant& file)
{
    const QList<FileRecord> records = FileItem::records({file});
    if (!records.isEmpty())
        setInspectedFile(records.first());
}

void AppModel::previewItem(const QVariant& file, const QVariantList& files)
{
    const QList<FileRecord> records = FileItem::records({file});
    if (!records.isEmpty())
        preview(records.first(), FileItem::records(files));
}
