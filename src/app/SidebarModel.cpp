/*
 * Builds the sidebar's flat list of rows from a fixed section layout plus the pinned folders, and
 * serves it to QML through roles. rebuild flattens the sections into items_ and records each
 * non-empty header against the row where its section begins. The constructor builds once, then
 * rebuilds under a model reset whenever the pinned folders change. Kind counts are read from the
 * library on each data call, so a statistics change only needs a dataChanged on the kind rows.
 * step moves through the same flat list by id.
 */
#include "SidebarModel.h"

#include "library/LibraryModel.h"
#include "settings/AppSettings.h"
#include "views/Formatters.h"

#include <algorithm>

QList<SidebarModel::Section> SidebarModel::sections(const QStringList& pinnedFolders)
{
    QList<SidebarItem> library = {SidebarItem::recents()};
    // Every kind but other, which has no row.
    for (FileKind kind : {FileKind::Image, FileKind::Video, FileKind::Audio, FileKind::Document,
                          FileKind::Archive, FileKind::App})
        library.append(SidebarItem::ofKind(kind));
    QList<Section> list = {
        {QString(), {SidebarItem::home(), SidebarItem::search(), SidebarItem::ask()}},
        {QStringLiteral("Library"), library},
        {QStringLiteral("Smart Folders"),
         {SidebarItem::largeFiles(), SidebarItem::screenshots(), SidebarItem::sources()}},
        {QStringLiteral("Tidy Up"), {SidebarItem::duplicates(), SidebarItem::cleanup()}},
        {QStringLiteral("Notes"), {SidebarItem::meetings()}},
    };
    // With no pinned folder the section is left out, so no lone "Pinned" header shows.
    if (!pinnedFolders.isEmpty()) {
        Section pinned{QStringLiteral("Pinned"), {}};
        for (const QString& path : pinnedFolders)
            pinned.items.append(SidebarItem::folder(path));
        list.append(pinned);
    }
    return list;
}

SidebarModel::SidebarModel(const AppSettings& settings, const LibraryModel& library, QObject* parent)
    : QAbstractListModel(parent), settings_(settings), library_(library)
{
    rebuild();
    // Pinning changes which rows exist, so the whole model resets; rebuild runs between begin and
    // end so views never read the cleared lists.
    connect(&settings_, &AppSettings::pinnedFoldersChanged, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    // Counts are not cached here, so a notification is all a statistics change needs.
    connect(&library_, &LibraryModel::kindStatsChanged, this, &SidebarModel::countsChanged);
}

void SidebarModel::rebuild()
{
    items_.clear();
    headers_.clear();
    for (const Section& section : sections(settings_.pinnedFolders())) {
        // The header is keyed by the row count before this section's rows are appended, which is
        // its first row: the first section holds three rows, so "Library" sits on row 3.
        if (!section.header.isEmpty())
            headers_.insert(int(items_.size()), section.header);
        items_.append(section.items);
    }
}

void SidebarModel::countsChanged()
{
    for (int row = 0; row < items_.size(); ++row) {
        // Only kind rows have a count or a badge, so only they are signalled.
        if (items_[row].itemCase == SidebarItem::Case::Kind)
            emit dataChanged(index(row), index(row), {CountRole, BadgeRole});
    }
}

qint64 SidebarModel::count(const SidebarItem& item) const
{
    if (item.itemCase != SidebarItem::Case::Kind)
        return 0;
    // A kind with no statistics yet reads as 0.
    const std::optional<KindStat> stat = library_.kindStat(item.kind);
    return stat ? stat->count : 0;
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes and any index with a parent, since this list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SidebarItem& item = items_[index.row()];
    switch (role) {
    case IDRole:
        return item.id();
    case Qt::DisplayRole:
    case TitleRole:
        return item.title();
    case SymbolRole:
        return item.symbol();
    case LightTintRole:
        return item.lightTint();
    case DarkTintRole:
        return item.darkTint();
    case HeaderRole:
        // value() gives an empty string for rows that begin no section, and for row 0, whose
        // section has no header.
        return headers_.value(index.row());
    case CountRole:
        return count(item);
    case BadgeRole: {
        const qint64 value = count(item);
        return value >= 1 ? Formatters::compactCount(value) : QString();
    }
    case FolderPathRole:
        return item.itemCase == SidebarItem::Case::Folder ? item.path : QString();
    case ShowsRecordingRole:
        return item.itemCase == SidebarItem::Case::Meetings;
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarModel::roleNames() const
{
    return {
        {IDRole, "itemID"},
        {TitleRole, "title"},
        {SymbolRole, "symbol"},
        {LightTintRole, "lightTint"},
        {DarkTintRole, "darkTint"},
        {HeaderRole, "header"},
        {CountRole, "count"},
        {BadgeRole, "badge"},
        {FolderPathRole, "folderPath"},
        {ShowsRecordingRole, "showsRecording"},
    };
}

QString SidebarModel::step(const QString& id, int step) const
{
    if (items_.isEmpty())
        return {};
    const std::optional<SidebarItem> item = SidebarItem::fromID(id);
    // An id that does not parse, or names no row (a folder no longer pinned), counts as no row.
    const qsizetype at = item ? items_.indexOf(*item) : -1;
    const qsizetype last = items_.size() - 1;
    // From no row, a forward step lands on the first row and any other step on the last. Otherwise
    // the target is clamped: with 16 rows, a step of 4 from row 14 gives row 15.
    const qsizetype next = at < 0 ? (step > 0 ? 0 : last) : std::clamp<qsizetype>(at + step, 0, last);
    return items_[next].id();
}
