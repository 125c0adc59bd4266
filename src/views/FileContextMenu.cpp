/*
 * Builds the file context menu from the files it is made for and runs the chosen entry. `entries`
 * decides which entries show, and `entryMaps` flattens them into maps for QML. Both `trigger`
 * overloads go through that same list, so an action runs only when the current files would show
 * it; the table below maps each action to the name QML uses.
 */
#include "FileContextMenu.h"

#include "FileResultRow.h"
#include "platform/StandardLocations.h"

#include <QUrl>
#include <QVariantMap>

#include <array>
#include <utility>

namespace {
using Action = FileContextMenu::Action;

// Each action paired with the name QML sends; `toString` and `fromString` search it both ways, so
// an action reaches QML by name only through a row here.
const std::array<std::pair<Action, const char*>, 8> kNames{{
    {Action::QuickLook, "quickLook"},
    {Action::Open, "open"},
    {Action::ShowInFiles, "showInFiles"},
    {Action::Copy, "copy"},
    {Action::CopyPath, "copyPath"},
    {Action::CopyText, "copyText"},
    {Action::PinFolder, "pinFolder"},
    {Action::MoveToTrash, "moveToTrash"},
}};
} // namespace

QString FileMenuActions::toString(FileContextMenu::Action action)
{
    for (const auto& [value, name] : kNames) {
        if (value == action)
            return QString::fromLatin1(name);
    }
    // An action without a row gives an empty name.
    return QString();
}

std::optional<FileContextMenu::Action> FileMenuActions::fromString(const QString& name)
{
    for (const auto& [value, text] : kNames) {
        // Names match exactly, case included; an unknown name gives none.
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

FileContextMenu::FileContextMenu(FileActions& actions, QList<FileRecord> files, QList<FileRecord> context,
                                 QObject* parent)
    : QObject(parent), actions_(actions), files_(std::move(files)), context_(std::move(context))
{}

QList<FileContextMenu::Entry> FileContextMenu::entries(const QList<FileRecord>& files)
{
    if (files.isEmpty())
        return {};
    // The fixed part of the menu; Copy opens a second group after a divider.
    QList<Entry> entries{
        {Action::QuickLook, QStringLiteral("Quick Look"), QStringLiteral("eye"), false, false},
        {Action::Open, QStringLiteral("Open"), QStringLiteral("arrow.up.forward.app"), false, false},
        {Action::ShowInFiles, QStringLiteral("Show in Files"), QStringLiteral("folder"), false, false},
        {Action::Copy, QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), true, false},
        {Action::CopyPath, QStringLiteral("Copy Path"), QStringLiteral("link"), false, false},
    };
    if (files.size() == 1 && files.first().textExcerpt.has_value())
        entries.append(
            {Action::CopyText, QStringLiteral("Copy Text"), QStringLiteral("text.viewfinder"), false, false});
    entries.append({Action::PinFolder, QStringLiteral("Pin Folder"), QStringLiteral("pin"), false, false});
    // Move to Trash is the only destructive entry and opens the last group.
    entries.append(
        {Action::MoveToTrash, QStringLiteral("Move to Trash"), QStringLiteral("trash"), true, true});
    return entries;
}

QString FileContextMenu::folderToPin(const FileRecord& file)
{
    return StandardLocations::folderOf(file.path);
}

QVariantList FileContextMenu::entryMaps() const
{
    QVariantList maps;
    for (const Entry& entry : entries(files_)) {
        // A divider is a map of its own, placed just before its item, so QML reads one flat list.
        if (entry.dividerBefore)
            maps.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("divider")}});
        maps.append(QVariantMap{
            {QStringLiteral("kind"), QStringLiteral("item")},
            {QStringLiteral("action"), FileMenuActions::toString(entry.action)},
            {QStringLiteral("title"), entry.title},
            {QStringLiteral("symbol"), entry.symbol},
            {QStringLiteral("destructive"), entry.destructive},
        });
    }
    return maps;
}

void FileContextMenu::trigger(Action action)
{
    bool offered = false;
    // Asking the same `entries` as the menu keeps the menu and its actions in step. Because no
    // files give no entries, `files_.first()` below is never reached on an empty list.
    for (const Entry& entry : entries(files_))
        offered = offered || entry.action == action;
    if (!offered)
        return;
    const FileRecord& first = files_.first();
    switch (action) {
    case Action::QuickLook:
        // Quick Look starts on the first file but pages through the context list.
        actions_.preview(first, context_);
        break;
    case Action::Open:
        actions_.open(files_);
        break;
    case Action::ShowInFiles:
        actions_.revealInFinder(files_);
        break;
    case Action::Copy:
        actions_.copyFiles(files_);
        break;
    case Action::CopyPath:
        actions_.copyPaths(files_);
        break;
    case Action::CopyText:
        actions_.copyText(first);
        break;
    case Action::PinFolder:
        // Only the first file's folder is pinned, whatever the other files are.
        actions_.pinFolder(folderToPin(first));
        break;
    case Action::MoveToTrash:
        // At once and without asking, unlike the Move to Trash buttons of the screens.
        actions_.moveToTrash(files_);
        break;
    }
}

void FileContextMenu::trigger(const QString& actionName)
{
    if (const std::optional<Action> action = FileMenuActions::fromString(actionName))
        trigger(*action);
}
