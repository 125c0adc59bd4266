/*
 * Describes one sidebar entry as a case, plus a file kind for `Kind` or a path for `Folder`. It
 * maps each case to a title, a symbol name, a tint and an optional file filter. `id` and `fromID`
 * turn an entry into a string and back: the two payload cases use a "kind:" or "folder:" prefix,
 * and the other cases use their screen id. Equality and hashing look only at the fields the case
 * uses, so they agree with each other.
 */
#include "SidebarItem.h"

#include "views/Theme.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>

namespace {
const QString kKindPrefix = QStringLiteral("kind:");
const QString kFolderPrefix = QStringLiteral("folder:");
} // namespace

QString SidebarItem::title() const
{
    switch (itemCase) {
    case Case::Home:
        return QStringLiteral("Home");
    case Case::Search:
        return QStringLiteral("Search");
    case Case::Ask:
        return QStringLiteral("Ask Ondrel");
    case Case::Recents:
        return QStringLiteral("Recents");
    case Case::LargeFiles:
        return QStringLiteral("Large Files");
    case Case::Screenshots:
        return QStringLiteral("Screenshots");
    case Case::Sources:
        return QStringLiteral("Downloaded From");
    case Case::Duplicates:
        return QStringLiteral("Duplicates");
    case Case::Cleanup:
        return QStringLiteral("Clean Up");
    case Case::Meetings:
        return QStringLiteral("Meetings");
    case Case::Folder:
        return folderTitle(path);
    case Case::Kind:
        // This inner switch has no default, so a kind value outside the enumerators falls through
        // to the empty title below.
        switch (kind) {
        case FileKind::Image:
            return QStringLiteral("Images");
        case FileKind::Video:
            return QStringLiteral("Videos");
        case FileKind::Audio:
            return QStringLiteral("Music");
        case FileKind::Document:
            return QStringLiteral("Documents");
        case FileKind::Archive:
            return QStringLiteral("Archives");
        case FileKind::App:
            return QStringLiteral("Apps");
        case FileKind::Other:
            return QStringLiteral("Other");
        }
    }
    return {};
}

QString SidebarItem::symbol() const
{
    switch (itemCase) {
    case Case::Home:
        return QStringLiteral("house.fill");
    case Case::Search:
        return QStringLiteral("magnifyingglass");
    case Case::Ask:
        return QStringLiteral("sparkles");
    case Case::Recents:
        return QStringLiteral("clock.fill");
    case Case::LargeFiles:
        return QStringLiteral("externaldrive.fill");
    case Case::Screenshots:
        return QStringLiteral("camera.viewfinder");
    case Case::Sources:
        return QStringLiteral("arrow.down.circle.fill");
    case Case::Duplicates:
        return QStringLiteral("square.on.square.fill");
    case Case::Cleanup:
        return QStringLiteral("wand.and.sparkles");
    case Case::Meetings:
        return QStringLiteral("waveform");
    case Case::Folder:
        return QStringLiteral("folder.fill");
    case Case::Kind:
        // Kind entries take both their symbol and their tint from Theme, keyed by kind.
        return Theme::kindSymbol(kind);
    }
    return {};
}

ThemeColor SidebarItem::tint() const
{
    switch (itemCase) {
    case Case::Home:
    case Case::Search:
        // Home and Search both follow the system accent, not a theme colour.
        return ThemeColor::systemAccent();
    case Case::Ask:
        return Theme::accent();
    case Case::Recents:
        return Theme::clay();
    case Case::LargeFiles:
        return Theme::slate();
    case Case::Screenshots:
        return Theme::cyan();
    case Case::Sources:
        return Theme::blue();
    case Case::Duplicates:
        return Theme::violet();
    case Case::Cleanup:
        return Theme::teal();
    case Case::Meetings:
        return Theme::recording();
    case Case::Folder:
        return Theme::sky();
    case Case::Kind:
        return Theme::kindColor(kind);
    }
    return Theme::gray();
}

std::optional<FileFilter> SidebarItem::filter() const
{
    // Only Kind, Folder, Recents, LargeFiles and Screenshots narrow the file list. Home, Search,
    // Ask, Sources, Duplicates, Cleanup and Meetings fall to the default and get no filter.
    FileFilter filter;
    switch (itemCase) {
    case Case::Kind:
        filter.kinds = {kind};
        return filter;
    case Case::Folder:
        filter.folder = path;
        return filter;
    case Case::Recents:
        // Recents covers every kind except App.
        for (FileKind k : FileKinds::all()) {
            if (k != FileKind::App)
                filter.kinds.insert(k);
        }
        return filter;
    case Case::LargeFiles:
        filter.minSize = 100'000'000;
        return filter;
    case Case::Screenshots:
        filter.screenshotsOnly = true;
        return filter;
    default:
        return std::nullopt;
    }
}

QString SidebarItem::id() const
{
    switch (itemCase) {
    case Case::Kind:
        // For example, a folder entry for "/home/a/Photos" gets the id "folder:/home/a/Photos".
        return kKindPrefix + FileKinds::toString(kind);
    case Case::Folder:
        return kFolderPrefix + path;
    default:
        return ScreenIDs::toString(itemCase);
    }
}

std::optional<SidebarItem> SidebarItem::fromID(const QString& id)
{
    if (id.startsWith(kKindPrefix)) {
        const auto kind = FileKinds::fromString(id.mid(kKindPrefix.size()));
        // An unknown kind name is rejected here instead of falling through to the screen-id lookup
        // below.
        if (!kind)
            return std::nullopt;
        return ofKind(*kind);
    }
    if (id.startsWith(kFolderPrefix))
        return folder(id.mid(kFolderPrefix.size()));
    const auto itemCase = ScreenIDs::fromString(id);
    // A plain screen id naming Kind or Folder is refused, because those cases need a payload that
    // only the prefixed forms carry.
    if (!itemCase || *itemCase == Case::Kind || *itemCase == Case::Folder)
        return std::nullopt;
    return of(*itemCase);
}

QString SidebarItem::folderTitle(const QString& path)
{
    // Both "/" and "//" clean to "/", so a root folder is titled "/". An empty path cleans to "",
    // splits to nothing and is returned as "".
    if (QDir::cleanPath(path) == QLatin1String("/"))
        return QStringLiteral("/");
    // The last non-empty component, as the file manager names the folder.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

bool SidebarItem::operator==(const SidebarItem& other) const
{
    // Kind and path are compared only for the cases that use them, so a leftover value in an
    // unused field never makes two entries unequal.
    if (itemCase != other.itemCase)
        return false;
    if (itemCase == Case::Kind)
        return kind == other.kind;
    if (itemCase == Case::Folder)
        return path == other.path;
    return true;
}

size_t qHash(const SidebarItem& item, size_t seed)
{
    // The hash mixes in the same fields that `operator==` compares, so equal entries always hash
    // alike; a kind is hashed through its string name.
    seed = qHashMulti(seed, int(item.itemCase));
    if (item.itemCase == SidebarItem::Case::Kind)
        return qHash(FileKinds::toString(item.kind), seed);
    if (item.itemCase == SidebarItem::Case::Folder)
        return qHash(item.path, seed);
    return seed;
}
