/*
 * Backs the Clean Up screen by turning the library model's clean-up categories into card rows and,
 * for the one open category, into rows of its first listedFiles files. It also keeps one set of
 * unticked file ids for every category, which is not cleared on a refresh, and the files waiting
 * for the Trash confirmation. A change of categories in the library model rebuilds both row lists
 * and emits the signals its properties hang on. Trashing takes two calls in order: confirmTrash
 * copies the selected files and what stood at their paths, then trashPending moves each one only
 * while it is still that item, drops vanished ones from the store and asks for suggestions anew.
 */
#include "CleanUpScreenModel.h"
#include "TidyLog.h"

#include "CleanUpModel.h"
#include "ListedFile.h"

#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "platform/FileStatus.h"
#include "platform/StandardLocations.h"
#include "platform/UserError.h"
#include "views/FileActions.h"
#include "views/FileItem.h"
#include "views/FileResultRow.h"
#include "views/Formatters.h"
#include "views/Theme.h"

#include <QDir>

#include <cerrno>

namespace {
const QString dot = QStringLiteral(" \u00b7 ");

// A negative size adds nothing, so the total is the sum of the non-negative sizes only.
int64_t sizeOf(const QList<FileRecord>& files)
{
    int64_t total = 0;
    for (const FileRecord& file : files)
        total += std::max<int64_t>(0, file.size);
    return total;
}

// Only a count of exactly 1 takes the singular: 0 gives "0 items", 1 gives "1 item".
QString plural(int64_t count, const QString& one, const QString& many)
{
    return Formatters::count(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// Only the Scanning and Reading phases count as indexing; every other phase gets the finished
// wording.
bool isIndexing(const IndexingStatus& status)
{
    const IndexingStatus::Phase& phase = status.phase();
    return std::holds_alternative<IndexingStatus::Scanning>(phase) ||
           std::holds_alternative<IndexingStatus::Reading>(phase);
}
} // namespace

// Each list is given the roles its rows carry and then the role that keys them, the category's
// kind name or the file id.
CleanUpScreenModel::CleanUpScreenModel(const TidyHost& host, QObject* parent)
    : QObject(parent), host_(host),
      categories_({"kind", "title", "icon", "description", "sizeText", "countText", "expanded"}, "kind"),
      files_({"fileID", "file", "name", "detail", "sizeText", "ticked"}, "fileID"), home_(QDir::homePath())
{
    // Both lists are rebuilt because the open category's files may have changed too, and
    // selectionChanged follows because the footer and canTrash read those files.
    connect(&host_.cleanUp, &CleanUpModel::categoriesChanged, this, [this] {
        rebuildCategories();
        rebuildFiles();
        emit categoriesChanged();
        emit selectionChanged();
    });
    // emptyMessage depends only on the indexing phase, so its signal just forwards phaseChanged.
    connect(&host_.indexing, &IndexingStatus::phaseChanged, this, &CleanUpScreenModel::emptyMessageChanged);
    // Only the cards are built here: expanded_ starts empty, so there are no file rows to show
    // yet.
    rebuildCategories();
}

// MARK: Texts

namespace {
// What a category card says of itself: one row a category.
struct CategoryTexts {
    const char* title;
    const char* symbol;
    const char* description;
};

CategoryTexts textsOf(CleanUpCategory::Kind kind)
{
    // The switch covers every Kind; the return after it gives empty texts only for a value outside
    // the enum.
    switch (kind) {
    case CleanUpCategory::Kind::Installers:
        return {"Old installers", "shippingbox",
                "Disk images and packages you already installed from, older than a week."};
    case CleanUpCategory::Kind::Downloads:
        return {"Forgotten downloads", "arrow.down.circle", "Downloads you haven't opened in three months."};
    case CleanUpCategory::Kind::Screenshots:
        return {"Old screenshots", "camera.viewfinder", "Screenshots older than a month."};
    case CleanUpCategory::Kind::Videos:
        return {"Large old videos", "film.stack", "Videos over 500 MB you haven't touched in six months."};
    case CleanUpCategory::Kind::Apps:
        return {"Unused apps", "square.grid.3x3", "Apps you haven't opened in six months."};
    }
    return {"", "", ""};
}
} // namespace

QString CleanUpScreenModel::title(CleanUpCategory::Kind kind)
{
    return QString::fromUtf8(textsOf(kind).title);
}

QString CleanUpScreenModel::symbol(CleanUpCategory::Kind kind)
{
    return QString::fromUtf8(textsOf(kind).symbol);
}

QString CleanUpScreenModel::description(CleanUpCategory::Kind kind)
{
    return QString::fromUtf8(textsOf(kind).description);
}

QString CleanUpScreenModel::subtitle(int categories, int64_t bytes)
{
    // With no categories the byte count is ignored entirely.
    if (categories == 0)
        return QStringLiteral("Nothing obvious to remove.");
    return Formatters::fileSize(bytes) + QStringLiteral(" you could probably free");
}

QString CleanUpScreenModel::emptyMessage(bool indexing)
{
    return indexing ? QStringLiteral("Ondrel is still scanning; suggestions will appear when it's done.")
                    : QStringLiteral("No old installers, forgotten downloads or unused apps found.");
}

QString CleanUpScreenModel::itemCount(int64_t count)
{
    return plural(count, QStringLiteral("item"), QStringLiteral("items"));
}

QString CleanUpScreenModel::footer(int64_t count, int64_t bytes)
{
    return plural(count, QStringLiteral("item selected"), QStringLiteral("items selected")) + dot +
           Formatters::fileSize(bytes);
}

QString CleanUpScreenModel::confirmTitle(int64_t count)
{
    return QStringLiteral("Move ") + itemCount(count) + QStringLiteral(" to the Trash?");
}

QString CleanUpScreenModel::confirmMessage(int64_t bytes)
{
    return Formatters::fileSize(bytes) + QStringLiteral(" will be freed when you empty the Trash.");
}

QString CleanUpScreenModel::rowDetail(const FileRecord& file, const QString& home, const QDateTime& now)
{
    // The first date present wins; when all three are absent, relativeDate is given an empty
    // optional.
    const std::optional<QDateTime>& used = file.opened ? file.opened : file.added ? file.added : file.modified;
    return FileResultRow::abbreviatingWithTilde(StandardLocations::folderOf(file.path), home) +
           QStringLiteral(" \u00b7 last used ") + Theme::relativeDate(used, now);
}

// Worked cases: with moved 2 and gone 1 the result is the toast plus " · 1 already gone"; with
// moved 0 and gone 3 it replaces the toast with "Those 3 files were already gone."; with gone 0
// the toast is kept as is.
QString CleanUpScreenModel::goneToast(int64_t moved, int64_t gone, const QString& toast)
{
    if (gone <= 0)
        return toast;
    if (moved > 0)
        return toast + dot + Formatters::count(gone) + QStringLiteral(" already gone");
    return gone == 1 ? QStringLiteral("That file was already gone.")
                     : QStringLiteral("Those ") + Formatters::count(gone) + QStringLiteral(" files were already gone.");
}

QString CleanUpScreenModel::changedToast(int64_t told, int64_t changed, const QString& toast)
{
    return ListedFile::leftInPlaceToast(told, changed, toast, QStringLiteral("it changed since it was listed."),
                                        QStringLiteral("they changed since they were listed."));
}

// MARK: State

QString CleanUpScreenModel::subtitle() const
{
    return subtitle(int(host_.cleanUp.categories().size()), host_.cleanUp.bytes());
}

bool CleanUpScreenModel::hasCategories() const { return !host_.cleanUp.categories().isEmpty(); }

QString CleanUpScreenModel::emptyMessage() const { return emptyMessage(isIndexing(host_.indexing)); }

QString CleanUpScreenModel::expandedName() const
{
    return expanded_ ? CleanUpKinds::toString(*expanded_) : QString();
}

// The category is looked up again on each call, since after a refresh the open kind may have no
// category left; the result is then null, and the footer, the Trash and the preview act as if
// nothing were open.
const CleanUpCategory* CleanUpScreenModel::expandedCategory() const
{
    if (!expanded_)
        return nullptr;
    for (const CleanUpCategory& category : host_.cleanUp.categories()) {
        if (category.kind == *expanded_)
            return &category;
    }
    return nullptr;
}

// The category's order is kept, and files past the listedFiles cap are included, so a Trash can
// take files that are not shown as rows.
QList<FileRecord> CleanUpScreenModel::selectedFiles(const CleanUpCategory& category) const
{
    QList<FileRecord> files;
    for (const FileRecord& file : category.files) {
        if (!deselected_.contains(file.id))
            files.append(file);
    }
    return files;
}

QString CleanUpScreenModel::footerText() const
{
    const CleanUpCategory* category = expandedCategory();
    const QList<FileRecord> files = category ? selectedFiles(*category) : QList<FileRecord>();
    return footer(files.size(), sizeOf(files));
}

bool CleanUpScreenModel::canTrash() const
{
    const CleanUpCategory* category = expandedCategory();
    if (!category)
        return false;
    // Stops at the first ticked file instead of building the whole selection.
    for (const FileRecord& file : category->files) {
        if (!deselected_.contains(file.id))
            return true;
    }
    return false;
}

QString CleanUpScreenModel::confirmMessage() const { return confirmMessage(sizeOf(pending_)); }

void CleanUpScreenModel::rebuildCategories()
{
    QList<QVariantMap> rows;
    for (const CleanUpCategory& category : host_.cleanUp.categories()) {
        const QString icon = symbol(category.kind);
        rows.append({{QStringLiteral("kind"), CleanUpKinds::toString(category.kind)},
                     {QStringLiteral("title"), title(category.kind)},
                     {QStringLiteral("icon"), icon},
                     {QStringLiteral("description"), description(category.kind)},
                     {QStringLiteral("sizeText"), Formatters::fileSize(category.bytes())},
                     {QStringLiteral("countText"), itemCount(category.files.size())},
                     {QStringLiteral("expanded"), expanded_ == category.kind}});
    }
    categories_.setRows(rows);
}

void CleanUpScreenModel::rebuildFiles()
{
    QList<QVariantMap> rows;
    if (const CleanUpCategory* category = expandedCategory()) {
        const QDateTime now = QDateTime::currentDateTime();
        // The number of rows is capped: a category of 450 files shows 300 rows.
        const qsizetype shown = std::min<qsizetype>(category->files.size(), listedFiles);
        rows.reserve(shown);
        for (qsizetype i = 0; i < shown; ++i) {
            const FileRecord& file = category->files.at(i);
            // The id is stored as a double, the number type QML works with; setTicked casts it
            // back to an integer.
            rows.append({{QStringLiteral("fileID"), double(file.id)},
                         {QStringLiteral("file"), QVariant::fromValue(FileItem(file))},
                         {QStringLiteral("name"), file.name},
                         {QStringLiteral("detail"), rowDetail(file, home_, now)},
                         {QStringLiteral("sizeText"), Formatters::fileSize(file.size)},
                         {QStringLiteral("ticked"), !deselected_.contains(file.id)}});
        }
    }
    files_.setRows(rows);
}

// MARK: Actions

void CleanUpScreenModel::refresh() { host_.cleanUp.refresh(); }

void CleanUpScreenModel::toggleExpanded(const QString& kindName)
{
    const std::optional<CleanUpCategory::Kind> kind = CleanUpKinds::fromString(kindName);
    if (!kind)
        return;
    // Choosing the open kind closes it, and choosing any other kind replaces it.
    expanded_ = expanded_ == kind ? std::nullopt : kind;
    rebuildCategories();
    rebuildFiles();
    emit expandedChanged();
    emit selectionChanged();
}

void CleanUpScreenModel::setTicked(double fileID, bool ticked)
{
    const auto id = int64_t(fileID);
    // When the state already matches, nothing is rebuilt and no signal is sent.
    if (ticked == !deselected_.contains(id))
        return;
    if (ticked)
        deselected_.remove(id);
    else
        deselected_.insert(id);
    rebuildFiles();
    emit selectionChanged();
}

bool CleanUpScreenModel::confirmTrash()
{
    const CleanUpCategory* category = expandedCategory();
    if (!category)
        return false;
    const QList<FileRecord> files = selectedFiles(*category);
    if (files.isEmpty())
        return false;
    confirmTrash(files, category->listedAs);
    return true;
}

void CleanUpScreenModel::confirmTrash(const QList<FileRecord>& files, const QHash<int64_t, FileStatus>& listedAs)
{
    // The files are copied here, so a refresh before confirmation does not change what goes. Only
    // ids that have a listed status are kept, and a file without one fails the check in
    // trashPending and stays.
    pending_ = files;
    pendingListedAs_.clear();
    for (const FileRecord& file : files) {
        const auto seen = listedAs.constFind(file.id);
        if (seen != listedAs.constEnd())
            pendingListedAs_.insert(file.id, *seen);
    }
    emit pendingChanged();
}

void CleanUpScreenModel::trashPending()
{
    // Local copies are taken so the callbacks below read one fixed set during the moves.
    const QList<FileRecord> files = pending_;
    const QHash<int64_t, FileStatus> listedAs = pendingListedAs_;
    // Looked at right before each move: only the file that was listed goes.
    // One no longer there cannot go to the Trash; it leaves the library
    // instead, so that it is not suggested again. Another item saved under
    // its name since the listing (whatever size and time it was given), or
    // the file changed (even with its time put back), is not what the user
    // chose: it stays, and the next scan lists it anew. So does an item that
    // was not there to be looked at when the list was made. A file listed
    // under several names goes whole: the move of one name is not taken for
    // a change of the others.
    QStringList gone;
    QSet<QString> changed;
    ListedFile::OwnMoves ownMoves;
    // Returns true only when the path can still be looked at, matches the record, had a status
    // when listed and is judged the same file by ownMoves. Otherwise a missing path or
    // non-directory parent counts as gone, and any other outcome counts as changed.
    const auto stillListed = [&](const FileRecord& file) {
        int error = 0;
        const std::optional<FileStatus> status = FileStatus::of(file.path, &error);
        const auto seen = listedAs.constFind(file.id);
        if (status && ListedFile::matches(*status, file) && seen != listedAs.constEnd() &&
            ownMoves.sameFile(*status, *seen))
            return true;
        if (!status && (error == ENOENT || error == ENOTDIR)) {
            // Gone paths are not repeated, so one path counts once in the toast and in the store
            // removal.
            if (!gone.contains(file.path))
                gone.append(file.path);
        } else {
            changed.insert(file.path);
        }
        return false;
    };
    // The second callback records each moved item, so that a later name of the same file is not
    // taken for a change.
    const int moved = host_.actions.moveToTrashWhile(
        files, {stillListed, [&ownMoves](const FileStatus& after) { ownMoves.moved(after); }});
    QString toast = host_.toast();
    if (!gone.isEmpty()) {
        try {
            // A failure here is only logged; the rows remain and the toast still reports the files
            // as gone.
            host_.store.fileRows().removeFiles(gone);
            host_.indexing.increaseRevision();
        } catch (const UserError& error) {
            // The next scan drops them.
            qCInfo(tidyLog).noquote() << "Rows of trashed files stay until the next scan:" << error.errorDescription();
        }
        toast = goneToast(moved, gone.size(), toast);
    }
    if (!changed.isEmpty())
        toast = changedToast(moved + gone.size(), changed.size(), toast);
    // The toast is set only when there is something extra to say; otherwise the one the move
    // itself left stands.
    if (!gone.isEmpty() || !changed.isEmpty())
        host_.setToast(toast);
    refresh();
}

void CleanUpScreenModel::preview(int row)
{
    const CleanUpCategory* category = expandedCategory();
    // The row must be one of the listed rows, yet the preview can page through all the category's
    // files.
    if (!category || row < 0 || row >= std::min<qsizetype>(category->files.size(), listedFiles))
        return;
    host_.actions.preview(category->files.at(row), category->files);
}

QVariantList CleanUpScreenModel::categoryFiles() const
{
    const CleanUpCategory* category = expandedCategory();
    return category ? FileItem::items(category->files) : QVariantList();
}
