#pragma once

#include <QString>

// Where the desktop keeps the user's things (XDG base and user directories).
namespace StandardLocations {
// $XDG_DATA_HOME, else ~/.local/share.
QString dataHome();
// $XDG_CONFIG_HOME, else ~/.config.
QString configHome();
// $XDG_CACHE_HOME, else ~/.cache.
QString cacheHome();
// The user's Downloads folder (XDG user directory), else ~/Downloads.
QString downloads();
// `path` with the folder `home` written as "~", only where `home` ends at a
// path boundary ("/home/ann" never shortens "/home/annabel").
QString abbreviatingHome(const QString& path, const QString& home);
// The folder that holds `path`: "/" for an item at the top, empty for a bare name.
QString folderOf(const QString& path);
} // namespace StandardLocations
