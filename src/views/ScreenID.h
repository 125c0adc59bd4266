#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The destinations of the main window, as the sidebar lists them, the detail
// area chooses its screen by and the home screen's cards open: the fixed
// screens and the library listings (a kind and a folder carry a payload
// beside the id). The home screen, below the root model, opens them too, so
// they live here with the views every screen shares. QML reads them as
// `ScreenID.Search` and so on.
namespace ScreenIDs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ScreenID)

enum class ScreenID {
    Home,
    Search,
    Ask,
    Recents,
    Kind,
    LargeFiles,
    Screenshots,
    Sources,
    Duplicates,
    Cleanup,
    Meetings,
    Folder
};
Q_ENUM_NS(ScreenID)

const QList<ScreenID>& all();
// The stable names in destination ids: "home", "search", "ask", "recents",
// "kind", "largeFiles", "screenshots", "sources", "duplicates", "cleanup",
// "meetings", "folder".
QString toString(ScreenID id);
std::optional<ScreenID> fromString(const QString& name);
} // namespace ScreenIDs

using ScreenID = ScreenIDs::ScreenID;
