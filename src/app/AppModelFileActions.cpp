/*
 * Carries out the file context menu's actions on file records. AppModelFileActions passes each
 * call to AppModel, which turns records into file URLs or paths and hands them to the preview, the
 * desktop, the file manager or the clipboard. Copying text reads the file's passages on a
 * background thread and falls back to the record's excerpt. A move to the Trash also drops the
 * moved files' rows from the store, raises the indexing revision, clears the inspector if it
 * showed one of them, and reports the space that comes free. Records can also be fetched by id, in
 * the order asked.
 */
#include "AppModelFileActions.h"

#include "AppModel.h"
#include "index/IndexLog.h"
#include "platform/FileManager.h"
#include "platform/FileStatus.h"
#include "platform/NativePath.h"
#include "retrieval/Citation.h"
#include "views/FileItem.h"
#include "views/Formatters.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>

namespace {
QUrl fileURL(const FileRecord& file)
{
    return NativePath::fileUrl(file.path);
}

// The clipboard takes ownership through release; with no clipboard the unique_ptr deletes the data
// on return.
void putOnClipboard(std::unique_ptr<QMimeData> data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setMimeData(data.release());
}
} // namespace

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

// The guard is asked about each file before it moves, and a file it refuses is neither moved nor
// counted.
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
    // Only the first record counts; an item that yields no record leaves the inspected file as it
    // was.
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

// MARK: File actions

void AppModel::preview(const FileRecord& file, const QList<FileRecord>& list)
{
    // With no list, the file alone is the preview set; otherwise the list is the set and the file
    // is only the one shown, set after the set.
    QList<QUrl> urls;
    if (list.isEmpty()) {
        urls.append(fileURL(file));
    } else {
        for (const FileRecord& record : list)
            urls.append(fileURL(record));
    }
    setPreviewURLs(urls);
    setPreviewURL(fileURL(file));
}

void AppModel::open(const QList<FileRecord>& files)
{
    for (const FileRecord& file : files) {
        // An opener set on the model takes every URL in place of the desktop services.
        if (openURL_)
            openURL_(fileURL(file));
        else
            QDesktopServices::openUrl(fileURL(file));
    }
}

void AppModel::revealInFinder(const QList<FileRecord>& files)
{
    QStringList paths;
    for (const FileRecord& file : files)
        paths.append(file.path);
    FileManager::reveal(paths);
}

void AppModel::copyFiles(const QList<FileRecord>& files)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const FileRecord& file : files) {
        const QUrl url = fileURL(file);
        urls.append(url);
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    // File managers of GNOME lineage paste files from this form.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    putOnClipboard(std::move(data));
}

void AppModel::copyPaths(const QList<FileRecord>& files)
{
    QStringList paths;
    for (const FileRecord& file : files)
        paths.append(file.path);
    auto data = std::make_unique<QMimeData>();
    // One path per line; an empty list still clears the clipboard and leaves empty text on it.
    data->setText(paths.join(QLatin1Char('\n')));
    putOnClipboard(std::move(data));
}

void AppModel::copyText(const FileRecord& file)
{
    // A copy still reading is cancelled, so only the latest request can reach the clipboard.
    copyTextTask_.cancel();
    // A store over the same connection keeps it open until the read ends.
    copyTextTask_ = runInBackground(
        this,
        [db = store_->connection(), id = file.id](const CancellationToken&) {
            return IndexStore(db).passages().filePassages(id).join(QLatin1Char('\n'));
        },
        [this, file](TaskOutcome<QString>& outcome) {
            // A failed read falls back to the record's excerpt; if that is empty too, nothing is
            // copied and no toast shows.
            const QString text = outcome.ok() ? outcome.get() : file.textExcerpt.value_or(QString());
            if (text.isEmpty())
                return;
            auto data = std::make_unique<QMimeData>();
            data->setText(text);
            putOnClipboard(std::move(data));
            setToast(QStringLiteral("Copied text from ") + file.name);
        });
}

int AppModel::moveToTrash(const QList<FileRecord>& files, const FileActions::TrashGuard& guard)
{
    QStringList moved;
    QSet<QString> movedSet;
    // A file's space comes free only once every one of its names has gone:
    // a name of a file that keeps another (a hard link) frees nothing, and
    // a file whose names all go frees its size once.
    int64_t freed = 0;
    struct Names {
        int64_t size = 0;
        uint64_t links = 1;
        uint64_t moved = 0;
    };
    // Keyed by device and inode; links keeps the highest link count seen, moved counts the file's
    // names moved in this call.
    QHash<std::pair<uint64_t, uint64_t>, Names> named;
    for (const FileRecord& file : files) {
        // A path listed twice is moved (and counted) once.
        if (movedSet.contains(file.path))
            continue;
        if (!guard(file))
            continue;
        const std::optional<FileStatus> status = FileStatus::of(file.path);
        QString trashedPath;
        if (FileManager::moveToTrash(file.path, &trashedPath)) {
            if (guard.moved) {
                if (const std::optional<FileStatus> after = FileStatus::of(trashedPath))
                    guard.moved(*after);
            }
            moved.append(file.path);
            movedSet.insert(file.path);
            // Only regular files with more than one link are tallied. A file of 100 bytes with 2
            // links frees 100 once if both names move, and nothing if one does. A file whose
            // status couldn't be read frees its size at once.
            if (status && status->type == FileType::Regular && status->links > 1) {
                Names& names = named[{status->device, status->inode}];
                // A negative size counts as zero.
                names.size = std::max<int64_t>(0, file.size);
                names.links = std::max(names.links, status->links);
                ++names.moved;
            } else {
                freed += std::max<int64_t>(0, file.size);
            }
        }
    }
    for (const Names& names : std::as_const(named)) {
        if (names.moved >= names.links)
            freed += names.size;
    }
    try {
        // Rows go only after all moves, and only for paths that did move.
        store_->fileRows().removeFiles(moved);
    } catch (const UserError& error) {
        // The items are in the Trash regardless; the next scan drops their rows.
        qCWarning(indexLog).noquote()
            << "The rows of files moved to the Trash stay until the next scan:" << error.errorDescription();
    }
    // Raised whether or not a row went, so the screens read again.
    indexing_->increaseRevision();
    if (inspectedFile_ && movedSet.contains(inspectedFile_->path))
        setInspectedFile(std::nullopt);
    setToast(trashToast(moved.size(), freed));
    return int(moved.size());
}

// The Trash sits on the same disk: the space comes back only once it is emptied.
QString AppModel::trashToast(int64_t moved, int64_t freedBytes)
{
    // No file moved means the failure text: an empty list or a store that couldn't read the files
    // gives it too.
    if (moved == 0)
        return QStringLiteral("Couldn't move those files to the Trash.");
    // Three files and no space freed give "Moved 3 files to the Trash"; one file drops the s.
    const QString movedText = QStringLiteral("Moved ") + Formatters::count(moved) + QStringLiteral(" file") +
                              (moved == 1 ? QString() : QStringLiteral("s")) +
                              QStringLiteral(" to the Trash");
    // Files that keep another name free nothing, in the Trash or out of it.
    if (freedBytes <= 0)
        return movedText;
    return movedText + QStringLiteral(" \u00b7 ") + Formatters::fileSize(freedBytes) +
           QStringLiteral(" comes back when the Trash is emptied");
}

void AppModel::pinFolder(const QString& path)
{
    QStringList pinned = settings_.pinnedFolders();
    // A folder already pinned is left where it is and the settings are not written.
    if (pinned.contains(path))
        return;
    pinned.append(path);
    settings_.setPinnedFolders(pinned);
}

void AppModel::unpinFolder(const QString& path)
{
    QStringList pinned = settings_.pinnedFolders();
    // Every copy of the path goes; a path not pinned still writes the list back unchanged.
    pinned.removeAll(path);
    settings_.setPinnedFolders(pinned);
}

void AppModel::open(const Citation& citation)
{
    // A file citation opens the file in the inspector and the preview; any other kind selects the
    // meetings and the citation's owner there.
    if (citation.kind == Citation::Kind::File) {
        const std::optional<int64_t> id = citation.fileID();
        if (!id)
            return;
        std::optional<FileRecord> file;
        try {
            // A store error shows as a toast and a missing row does nothing, so the inspector
            // changes only when the record is found.
            file = store_->fileRows().file(*id);
        } catch (const UserError& error) {
            setToast(error.errorDescription());
            return;
        }
        if (!file)
            return;
        setInspectedFile(file);
        setShowInspector(true);
        preview(*file, {});
        return;
    }
    setSelection(SidebarItem::meetings());
    meetings_->reload();
    meetings_->setSelectedID(citation.ownerID);
}

QList<FileRecord> AppModel::filesByIDs(const QList<qint64>& ids) const
{
    QList<int64_t> wanted(ids.begin(), ids.end());
    QHash<int64_t, FileRecord> found;
    try {
        found = store_->fileRows().files(wanted);
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote() << "Files couldn't be read by id:" << error.errorDescription();
        return {};
    }
    QList<FileRecord> files;
    // Results follow the order asked, skipping ids with no row; a read error gives an empty list,
    // so the by-id actions then do nothing but the trash's failure toast.
    for (int64_t id : wanted) {
        const auto it = found.constFind(id);
        if (it != found.constEnd())
            files.append(*it);
    }
    return files;
}

int AppModel::moveToTrashByIDs(const QList<qint64>& ids)
{
    return moveToTrash(filesByIDs(ids));
}

void AppModel::copyPathsByIDs(const QList<qint64>& ids)
{
    copyPaths(filesByIDs(ids));
}
