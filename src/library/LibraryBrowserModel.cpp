/*
 * A library screen's file list, with its selection, keyboard moves, trash confirmation and summary
 * line. load hands read to loads_ to run in the background: it queries the store for the filter
 * and sort, then faceApps drops hidden desktop entries from the rows and figures and gives apps
 * their entry names. Only the latest load publishes, which resets the rows when they differ,
 * rebuilds rows_ (id to row) and drops selected ids no longer listed. Selection, anchor and
 * current are kept as file ids, so they survive reloads while their files stay listed. follow
 * reloads on index revisions, batched by reloadTimer_.
 */
#include "LibraryBrowserModel.h"
#include "LibraryLog.h"

#include "AppEntries.h"
#include "LibraryTableModel.h"

#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "platform/SetIfChanged.h"
#include "views/FileActions.h"
#include "views/FileItem.h"
#include "views/Formatters.h"
#include "views/Theme.h"


#include <algorithm>

namespace {
QString itemsText(int64_t n)
{
    // Exactly 1 reads "item"; 0 and every other count read "items".
    return Formatters::count(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}
} // namespace

LibraryBrowserModel::LibraryBrowserModel(std::optional<FileFilter> filter, FileSort initialSort,
                                         IndexStore* store, QObject* parent)
    : FileListModel(parent), filter_(std::move(filter)), store_(store), sort_(initialSort)
{
    table_ = new LibraryTableModel(this);
    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, &LibraryBrowserModel::reload);
}

LibraryBrowserModel::~LibraryBrowserModel()
{
    // Stops a pending reload, then waits for a load still running, so no completion publishes into
    // a destroyed model.
    reloadTimer_.stop();
    loads_.wait();
}

FileSort LibraryBrowserModel::initialSort(const std::optional<FileFilter>& filter)
{
    // A size filter is checked first and sorts largest first; a filter of apps alone sorts by
    // name; everything else, including no filter, by recency.
    if (!filter)
        return FileSort::Recent;
    if (filter->minSize)
        return FileSort::Size;
    if (filter->kinds == QSet<FileKind>{FileKind::App})
        return FileSort::Name;
    return FileSort::Recent;
}

QString LibraryBrowserModel::kindText(const FileRecord& file)
{
    // "pdf" shows as "PDF"; an empty extension, or one longer than longestKindExtension, falls
    // back to the kind's display name.
    if (file.ext.isEmpty() || file.ext.size() > longestKindExtension)
        return FileKinds::displayName(file.kind);
    return file.ext.toUpper();
}

QVariant LibraryBrowserModel::fileData(const FileRecord& file, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        // A desktop entry given a name by faceApps shows that name instead of its file name.
        if (const auto app = apps_.constFind(file.id); app != apps_.constEnd())
            return app->name;
        return file.name;
    case FileRole:
        if (const auto app = apps_.constFind(file.id); app != apps_.constEnd())
            return QVariant::fromValue(FileItem(file).shownAs(app->name, app->icon));
        return QVariant::fromValue(FileItem(file));
    case IDRole:
        // QML numbers are doubles, so the id is handed over as one.
        return double(file.id);
    case SelectedRole:
        return selection_.contains(file.id);
    case KindTextRole:
        return kindText(file);
    case SizeTextRole:
        return Formatters::fileSize(file.size);
    case DateTextRole:
        return Theme::relativeDate(file.recencyDate());
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryBrowserModel::roleNames() const
{
    return {{Qt::DisplayRole, "name"},         {FileRole, "file"},         {IDRole, "fileID"},
            {SelectedRole, "selected"},        {KindTextRole, "kindText"}, {SizeTextRole, "sizeText"},
            {DateTextRole, "dateText"}};
}

void LibraryBrowserModel::setSort(FileSort sort)
{
    setIfChanged(this, sort_, sort, &LibraryBrowserModel::sortChanged);
}

void LibraryBrowserModel::setSortName(const QString& name)
{
    // An unknown name, or the sort already in use, does nothing; otherwise the new sort reloads at
    // once, which setSort alone does not do.
    const std::optional<FileSort> sort = FileSorts::fromString(name);
    if (!sort || *sort == sort_)
        return;
    setSort(*sort);
    reload();
}

QString LibraryBrowserModel::summary() const
{
    if (loading_)
        return QStringLiteral("Loading\u2026");
    QString text = itemsText(total_) + QStringLiteral(" \u00b7 ") + Formatters::fileSize(bytes_);
    // The listing is capped at fileLimit while the total counts every match: 1,200 matches with
    // 500 rows listed adds "showing 500".
    if (files_.size() < total_)
        text += QStringLiteral(" \u00b7 showing ") + Formatters::count(files_.size());
    return text;
}

void LibraryBrowserModel::emitSelectedRows(const QSet<int64_t>& before)
{
    // Only the rows whose mark changed redraw.
    const auto mark = [this](int64_t id) {
        // An id with no listed row has nothing to redraw.
        const auto row = rows_.constFind(id);
        if (row != rows_.constEnd())
            emit dataChanged(index(*row), index(*row), {SelectedRole});
    };
    // Marks the ids that left the selection, then those that joined it.
    for (int64_t id : before)
        if (!selection_.contains(id))
            mark(id);
    for (int64_t id : std::as_const(selection_))
        if (!before.contains(id))
            mark(id);
}

void LibraryBrowserModel::setSelection(const QSet<int64_t>& ids)
{
    if (ids == selection_)
        return;
    const QSet<int64_t> before = std::exchange(selection_, ids);
    // An empty selection also clears the current row.
    if (selection_.isEmpty())
        setCurrent(std::nullopt);
    // The anchor stays while it is still selected; otherwise it becomes some selected id, in QSet
    // order, or none.
    if (!anchor_ || !selection_.contains(*anchor_))
        anchor_ = selection_.isEmpty() ? std::nullopt : std::optional<int64_t>(*selection_.constBegin());
    emitSelectedRows(before);
    emit selectionChanged();
    // The inspector follows the anchor, and only when its file is listed.
    if (anchor_) {
        const int row = rowOf(*anchor_);
        if (row >= 0)
            emit inspect(files_.at(row));
    }
}

std::optional<int64_t> LibraryBrowserModel::anchor() const
{
    return anchor_;
}

QList<FileRecord> LibraryBrowserModel::selectedFiles() const
{
    QList<FileRecord> chosen;
    if (selection_.isEmpty())
        return chosen;
    // Selected files come in list order, and a selected id that is no longer listed gives nothing.
    for (const FileRecord& file : files_)
        if (selection_.contains(file.id))
            chosen.append(file);
    return chosen;
}

QVariantList LibraryBrowserModel::selectedItems() const
{
    return FileItem::items(selectedFiles());
}

QVariantList LibraryBrowserModel::menuItems(int row) const
{
    if (row < 0 || row >= files_.size())
        return {};
    // A right-click on a selected row acts on the whole selection; on any other row it acts on
    // that file alone and leaves the selection as it is.
    if (isSelected(row))
        return selectedItems();
    return {QVariant::fromValue(FileItem(files_.at(row)))};
}

bool LibraryBrowserModel::isSelected(int row) const
{
    return row >= 0 && row < files_.size() && selection_.contains(files_.at(row).id);
}

int LibraryBrowserModel::rowOf(qint64 id) const
{
    return rows_.value(id, -1);
}

void LibraryBrowserModel::click(int row, int modifiers)
{
    if (row < 0 || row >= files_.size())
        return;
    const int64_t id = files_.at(row).id;
    const auto held = Qt::KeyboardModifiers(modifiers);
    // Ctrl toggles the clicked file and makes it current, keeping the anchor while it stays
    // selected; Shift extends from the anchor.
    if (held & Qt::ControlModifier) {
        QSet<int64_t> toggled = selection_;
        if (!toggled.remove(id))
            toggled.insert(id);
        setCurrent(id);
        setSelection(toggled);
        return;
    }
    selectTo(row, held & Qt::ShiftModifier);
}

void LibraryBrowserModel::selectTo(int row, bool extend)
{
    const int64_t id = files_.at(row).id;
    setCurrent(id);
    // Shift with the anchor listed selects every row between them, both ends included, and keeps
    // the anchor: anchor at row 7 and a click on row 3 selects rows 3 to 7.
    if (extend && anchor_) {
        const int anchor = rowOf(*anchor_);
        if (anchor >= 0) {
            QSet<int64_t> range;
            for (int i = std::min(anchor, row); i <= std::max(anchor, row); ++i)
                range.insert(files_.at(i).id);
            setSelection(range);
            return;
        }
    }
    // Otherwise the file becomes the anchor and the only selection.
    anchor_ = id;
    setSelection({id});
}

int LibraryBrowserModel::currentRow() const
{
    // -1 when nothing is current or the current file is no longer listed.
    return current_ ? rowOf(*current_) : -1;
}

void LibraryBrowserModel::setCurrent(std::optional<int64_t> id)
{
    setIfChanged(this, current_, id, &LibraryBrowserModel::currentRowChanged);
}

int LibraryBrowserModel::keyTarget(int key, int current, int count, int columns)
{
    // Returns the target row, or -1 when the key moves nothing. Columns of 0 or fewer mean a plain
    // list: Left and Right do nothing, and Up and Down move one row.
    if (count <= 0)
        return -1;
    const bool grid = columns > 0;
    const int across = std::max(1, columns);
    const bool known = current >= 0 && current < count;
    switch (key) {
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    case Qt::Key_Left:
        if (!grid)
            return -1;
        return known ? std::max(0, current - 1) : 0;
    case Qt::Key_Right:
        if (!grid)
            return -1;
        return known ? std::min(count - 1, current + 1) : 0;
    case Qt::Key_Up:
        // Up from the first row stays put; an unknown current row starts at row 0.
        return known ? (current >= across ? current - across : current) : 0;
    case Qt::Key_Down:
        if (!known)
            return 0;
        // A file in the last row stays; one above a shorter last row goes to its end.
        if (current / across == (count - 1) / across)
            return current;
        return std::min(count - 1, current + across);
    default:
        return -1;
    }
}

void LibraryBrowserModel::followPreview(const QString& fromPath, const QString& toPath)
{
    int from = -1;
    int to = -1;
    // Stops scanning once both paths are found.
    for (int row = 0; row < files_.size() && (from < 0 || to < 0); ++row) {
        const QString& path = files_.at(row).path;
        if (from < 0 && path == fromPath)
            from = row;
        if (to < 0 && path == toPath)
            to = row;
    }
    // The selection follows the preview only when the file it left was selected and both files are
    // listed.
    if (from < 0 || to < 0 || !selection_.contains(files_.at(from).id))
        return;
    selectTo(to, false);
}

bool LibraryBrowserModel::moveKeyPressed(int key, int modifiers, int columns)
{
    const int target = keyTarget(key, currentRow(), int(files_.size()), columns);
    // A key keyTarget ignores returns false, so the caller can handle it otherwise.
    if (target < 0)
        return false;
    selectTo(target, Qt::KeyboardModifiers(modifiers) & Qt::ShiftModifier);
    return true;
}

bool LibraryBrowserModel::previewSelection(FileActions& actions) const
{
    const QList<FileRecord> chosen = selectedFiles();
    if (chosen.isEmpty())
        return false;
    // Previews the first selected file in list order, passing the whole listing along with it.
    actions.preview(chosen.first(), files_);
    return true;
}

bool LibraryBrowserModel::deleteKeyPressed(int key, int modifiers)
{
    // Backspace alone is a text key; Delete moves to the Trash as in file managers.
    const bool asked =
        key == Qt::Key_Delete || (key == Qt::Key_Backspace && (Qt::KeyboardModifiers(modifiers) & Qt::ControlModifier));
    // The key only opens the confirmation; trashSelection does the moving.
    if (!asked || selection_.isEmpty())
        return false;
    setConfirmTrash(true);
    return true;
}

void LibraryBrowserModel::setConfirmTrash(bool value)
{
    setIfChanged(this, confirmTrash_, value, &LibraryBrowserModel::confirmTrashChanged);
}

QString LibraryBrowserModel::trashTitle() const
{
    return QStringLiteral("Move ") + itemsText(selectedFiles().size()) + QStringLiteral(" to the Trash?");
}

QString LibraryBrowserModel::trashMessage() const
{
    // Counts the same list as trashTitle, so "it" goes with "1 item".
    return selectedFiles().size() == 1 ? QStringLiteral("You can restore it from the Trash.")
                                       : QStringLiteral("You can restore them from the Trash.");
}

QString LibraryBrowserModel::emptyMessage(const QString& title) const
{
    return emptyMessage(filter_, title);
}

QString LibraryBrowserModel::emptyMessage(const std::optional<FileFilter>& filter, const QString& title)
{
    const QString inFolders = QStringLiteral(" in your folders.");
    // The first matching filter field decides: no filter, then minimum size, screenshots, folder,
    // then a single kind.
    if (!filter)
        return QStringLiteral("No files") + inFolders;
    if (filter->minSize)
        return QStringLiteral("No files of ") + Formatters::fileSize(*filter->minSize) + QStringLiteral(" or more.");
    if (filter->screenshotsOnly)
        return QStringLiteral("No screenshots") + inFolders;
    if (filter->folder)
        return QStringLiteral("No files in this folder.");
    // One kind is named by its title ("Documents"); several are files.
    if (filter->kinds.size() == 1 && !title.isEmpty())
        return QStringLiteral("No ") + title.toLower() + inFolders;
    return QStringLiteral("No files") + inFolders;
}

int LibraryBrowserModel::trashSelection(FileActions& actions)
{
    // The confirmation closes first, and the selection clears whatever moveToTrash reports.
    setConfirmTrash(false);
    const QList<FileRecord> chosen = selectedFiles();
    const int moved = chosen.isEmpty() ? 0 : actions.moveToTrash(chosen);
    setSelection({});
    return moved;
}

LibraryBrowserModel::Listing LibraryBrowserModel::read(const IndexStore& store, const FileFilter& filter,
                                                       FileSort sort)
{
    // Runs in the background and touches only its arguments. fileLimit caps the rows, while count
    // covers every match.
    Listing listing;
    // The list and the figures stand alone: one that fails leaves the other.
    try {
        listing.files = store.fileRows().files(filter, sort, fileLimit, 0);
    } catch (const std::exception& error) {
        qCWarning(libraryLog) << "A listing couldn't be read:" << error.what();
        listing.files.clear();
    }
    try {
        const FileRowStore::Count count = store.fileRows().count(filter);
        listing.total = count.files;
        listing.bytes = count.bytes;
    } catch (const std::exception& error) {
        qCWarning(libraryLog) << "A listing's count couldn't be read:" << error.what();
        listing.total = 0;
        listing.bytes = 0;
    }
    // The figures are corrected after both reads, including when one of them failed.
    faceApps(listing, sort);
    return listing;
}

void LibraryBrowserModel::faceApps(Listing& listing, FileSort sort)
{
    // Each file that is a desktop entry is read; an entry that cannot be read stays in, with its
    // file name.
    const AppEntries entries;
    QList<FileRecord> kept;
    kept.reserve(listing.files.size());
    for (FileRecord& file : listing.files) {
        if (!AppEntries::isEntry(file)) {
            kept.append(std::move(file));
            continue;
        }
        const std::optional<DesktopEntry> entry = entries.read(file);
        // A hidden entry leaves the list and its file leaves total and bytes, neither dropping
        // below zero.
        if (entry && !entry->shown) {
            listing.total = std::max<int64_t>(0, listing.total - 1);
            listing.bytes = std::max<int64_t>(0, listing.bytes - file.size);
            continue;
        }
        // An entry with a name shows that name; one with only an icon keeps the file name with the
        // entry's icon.
        if (entry && !entry->name.isEmpty())
            listing.apps.insert(file.id, {entry->name, entry->icon});
        else if (entry && !entry->icon.isEmpty())
            listing.apps.insert(file.id, {file.name, entry->icon});
        kept.append(std::move(file));
    }
    listing.files = std::move(kept);
    // Only a name sort needs re-sorting, since shown names can differ from file names.
    if (sort != FileSort::Name || listing.apps.isEmpty())
        return;
    // The order the names shown read in, as the store's name order does it.
    const auto shown = [&](const FileRecord& file) {
        const auto app = listing.apps.constFind(file.id);
        return app != listing.apps.constEnd() ? app->name : file.name;
    };
    // Case-insensitive by shown name, ties broken by id, so equal names keep a fixed order between
    // loads.
    std::stable_sort(listing.files.begin(), listing.files.end(), [&](const FileRecord& a, const FileRecord& b) {
        const int order = QString::compare(shown(a), shown(b), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.id < b.id;
    });
}

void LibraryBrowserModel::load(IndexStore& store)
{
    // A model without a filter never loads.
    if (!filter_)
        return;
    // Filter and sort are copied, so a later change does not alter a read already running; the
    // store must outlive the load, which the destructor's wait covers for the model.
    const IndexStore* source = &store;
    const FileFilter filter = *filter_;
    const FileSort sort = sort_;
    loads_.supersede(
        this, [source, filter, sort](const CancellationToken&) { return read(*source, filter, sort); },
        [this](TaskOutcome<Listing>& listing, uint64_t generation, bool latest) {
            // An older load still reports loadFinished, with published false, but never replaces
            // newer rows.
            if (latest)
                publish(std::move(listing.get()));
            emit loadFinished(generation, latest);
        });
}

void LibraryBrowserModel::reload()
{
    if (store_)
        load(*store_);
}

void LibraryBrowserModel::publish(Listing listing)
{
    const QString summaryBefore = summary();
    // An unchanged listing skips the reset, so views keep their rows and scrolling.
    const bool filesDiffer = listing.files != files_ || listing.apps != apps_;
    if (filesDiffer) {
        beginResetModel();
        files_ = std::move(listing.files);
        apps_ = std::move(listing.apps);
        rows_.clear();
        rows_.reserve(files_.size());
        for (int row = 0; row < files_.size(); ++row)
            rows_.insert(files_.at(row).id, row);
        endResetModel();
        emit filesChanged();
        // The current id may sit on another row after a reset.
        emit currentRowChanged();
    }
    setIfChanged(this, total_, listing.total, &LibraryBrowserModel::totalChanged);
    setIfChanged(this, bytes_, listing.bytes, &LibraryBrowserModel::bytesChanged);
    // Selected ids no longer listed are dropped, and setSelection picks a new anchor if needed.
    QSet<int64_t> kept;
    for (int64_t id : std::as_const(selection_))
        if (rows_.contains(id))
            kept.insert(id);
    setSelection(kept);
    if (loading_) {
        loading_ = false;
        emit loadingChanged();
    }
    // The summary is compared before and after, so it is announced at most once per publish.
    if (summary() != summaryBefore)
        emit summaryChanged();
}

void LibraryBrowserModel::follow(const IndexingStatus& indexing)
{
    // Only one status is followed at a time; following another drops the earlier connection.
    disconnect(following_);
    following_ = connect(&indexing, &IndexingStatus::revisionChanged, this, [this] {
        // Until the first listing is published, a revision reloads at once; afterwards each
        // revision restarts the single-shot timer, so a burst of revisions reads the store once,
        // reloadDelay after the last.
        if (loading_) {
            reloadTimer_.stop();
            reload();
            return;
        }
        reloadTimer_.start(reloadDelay);
    });
}

void LibraryBrowserModel::stopFollowing()
{
    disconnect(following_);
    // Also drops a reload already pending.
    reloadTimer_.stop();
}
