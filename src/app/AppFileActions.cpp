/*
 * Carries out the file actions on the GUI thread, with the root model's interface state reached
 * only through the `host_` callbacks and store. Each file is addressed by the URL that NativePath
 * makes from its stored path. Clipboard actions build a QMimeData and hand it to the clipboard.
 * `copyText` reads the file's passages off the GUI thread in `copyTextTask_`, which a new request
 * or the destructor cancels. A Move to Trash ends in `trashed`: it drops the moved rows, bumps the
 * indexing revision, lets the inspector go of a moved file and raises the toast.
 */
#include "AppFileActions.h"

#include "index/IndexLog.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "platform/FileManager.h"
#include "platform/NativePath.h"
#include "platform/UserError.h"
#include "retrieval/Citation.h"
#include "settings/AppSettings.h"
#include "views/Formatters.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QSet>

#include <memory>

namespace {
QUrl fileURL(const FileRecord& file)
{
    return NativePath::fileUrl(file.path);
}

// The clipboard takes the data only when one exists; otherwise the unique_ptr deletes it here.
void putOnClipboard(std::unique_ptr<QMimeData> data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setMimeData(data.release());
}
} // namespace

AppFileActions::AppFileActions(Host host, QObject* parent) : QObject(parent), host_(std::move(host)) {}

AppFileActions::~AppFileActions()
{
    copyTextTask_.cancel();
}

// With an empty `list`, Quick Look pages through `file` alone. Either way it opens on `file`'s
// URL.
void AppFileActions::preview(const FileRecord& file, const QList<FileRecord>& list)
{
    QList<QUrl> urls;
    if (list.isEmpty()) {
        urls.append(fileURL(file));
    } else {
        for (const FileRecord& record : list)
            urls.append(fileURL(record));
    }
    host_.preview(urls, fileURL(file));
}

void AppFileActions::open(const QList<FileRecord>& files)
{
    for (const FileRecord& file : files) {
        // The hook from `setOpenURL` is checked for each file, so one set meanwhile takes over
        // from the next file on.
        if (openURL_)
            openURL_(fileURL(file));
        else
            QDesktopServices::openUrl(fileURL(file));
    }
}

void AppFileActions::revealInFinder(const QList<FileRecord>& files)
{
    QStringList paths;
    for (const FileRecord& file : files)
        paths.append(file.path);
    FileManager::reveal(paths);
}

void AppFileActions::copyFiles(const QList<FileRecord>& files)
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

void AppFileActions::copyPaths(const QList<FileRecord>& files)
{
    QStringList paths;
    for (const FileRecord& file : files)
        paths.append(file.path);
    auto data = std::make_unique<QMimeData>();
    data->setText(paths.join(QLatin1Char('\n')));
    putOnClipboard(std::move(data));
}

void AppFileActions::copyText(const FileRecord& file)
{
    // Only the latest request may reach the clipboard: a slower earlier read is cancelled first.
    copyTextTask_.cancel();
    // A store over the same connection keeps it open until the read ends.
    copyTextTask_ = runInBackground(
        this,
        [db = host_.store.connection(), id = file.id](const CancellationToken&) {
            // Captures the connection and the id by value, never `this` or `file`, because it runs
            // off the GUI thread. Passages are joined one a line.
            return IndexStore(db).passages().filePassages(id).join(QLatin1Char('\n'));
        },
        [this, file](TaskOutcome<QString>& outcome) {
            // A failed read falls back to the record's own excerpt. Empty text puts nothing on the
            // clipboard and raises no toast.
            const QString text = outcome.ok() ? outcome.get() : file.textExcerpt.value_or(QString());
            if (text.isEmpty())
                return;
            auto data = std::make_unique<QMimeData>();
            data->setText(text);
            putOnClipboard(std::move(data));
            host_.setToast(QStringLiteral("Copied text from ") + file.name);
        });
}

// `TrashMove::of` does the moves and checks `guard` for each file; `trashed` does what follows
// them.
int AppFileActions::moveToTrash(const QList<FileRecord>& files, const TrashGuard& guard)
{
    return trashed(TrashMove::of(files, guard));
}

int AppFileActions::trashed(const TrashMove& move)
{
    // A failed row removal is only logged. The revision, the inspector and the toast follow all
    // the same.
    try {
        host_.store.fileRows().removeFiles(move.moved);
    } catch (const UserError& error) {
        // The items are in the Trash regardless; the next scan drops their rows.
        qCWarning(indexLog).noquote()
            << "The rows of files moved to the Trash stay until the next scan:" << error.errorDescription();
    }
    host_.indexing.increaseRevision();
    // The inspector lets go only when its file's path is among those moved.
    if (const std::optional<FileRecord>& inspected = host_.inspectedFile();
        inspected && move.moved.contains(inspected->path))
        host_.setInspectedFile(std::nullopt);
    host_.setToast(trashToast(move.moved.size(), move.freedBytes));
    return int(move.moved.size());
}

// The Trash sits on the same disk: the space comes back only once it is emptied.
QString AppFileActions::trashToast(int64_t moved, int64_t freedBytes)
{
    // One file and no bytes freed gives "Moved 1 file to the Trash". Three files with bytes freed
    // gives "Moved 3 files to the Trash · <size> comes back when the Trash is emptied".
    if (moved == 0)
        return QStringLiteral("Couldn't move those files to the Trash.");
    const QString movedText = QStringLiteral("Moved ") + Formatters::count(moved) + QStringLiteral(" file") +
                              (moved == 1 ? QString() : QStringLiteral("s")) +
                              QStringLiteral(" to the Trash");
    // Files that keep another name free nothing, in the Trash or out of it.
    if (freedBytes <= 0)
        return movedText;
    return movedText + QStringLiteral(" \u00b7 ") + Formatters::fileSize(freedBytes) +
           QStringLiteral(" comes back when the Trash is emptied");
}

void AppFileActions::pinFolder(const QString& path)
{
    // An already pinned path leaves the settings unwritten, so no path is pinned twice.
    QStringList pinned = host_.settings.pinnedFolders();
    if (pinned.contains(path))
        return;
    pinned.append(path);
    host_.settings.setPinnedFolders(pinned);
}

void AppFileActions::unpinFolder(const QString& path)
{
    QStringList pinned = host_.settings.pinnedFolders();
    // removeAll drops every copy of the path. The settings are written even when it was not
    // pinned.
    pinned.removeAll(path);
    host_.settings.setPinnedFolders(pinned);
}

void AppFileActions::open(const Citation& citation)
{
    // Any kind other than File is taken as a meeting and opened by its owner id.
    if (citation.kind == Citation::Kind::File) {
        const std::optional<int64_t> id = citation.fileID();
        // A citation without a file id, or whose row is gone, does nothing silently. Only a failed
        // read raises a toast.
        if (!id)
            return;
        std::optional<FileRecord> file;
        try {
            file = host_.store.fileRows().file(*id);
        } catch (const UserError& error) {
            host_.setToast(error.errorDescription());
            return;
        }
        if (!file)
            return;
        host_.setInspectedFile(file);
        host_.showInspector();
        // The empty list makes Quick Look page through this file alone.
        preview(*file, {});
        return;
    }
    host_.showMeeting(citation.ownerID);
}

QList<FileRecord> AppFileActions::filesByIDs(const QList<qint64>& ids) const
{
    // The hash loses the ids' order, so the loop over `wanted` restores it. Ids the library lacks
    // are skipped, and a repeated id yields its record again. A failed read logs and returns an
    // empty list.
    QList<int64_t> wanted(ids.begin(), ids.end());
    QHash<int64_t, FileRecord> found;
    try {
        found = host_.store.fileRows().files(wanted);
    } catch (const UserError& error) {
        qCWarning(indexLog).noquote() << "Files couldn't be read by id:" << error.errorDescription();
        return {};
    }
    QList<FileRecord> files;
    for (int64_t id : wanted) {
        const auto it = found.constFind(id);
        if (it != found.constEnd())
            files.append(*it);
    }
    return files;
}
