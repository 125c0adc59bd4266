#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Extended attributes of files, always read without following a symbolic link.
namespace ExtendedAttributes {
// The attribute that keeps the address a file was downloaded from, and the
// one that keeps the page that linked to it (the freedesktop convention that
// browsers, wget --xattr and curl --xattr follow).
inline constexpr char kOriginURL[] = "user.xdg.origin.url";
inline constexpr char kReferrerURL[] = "user.xdg.referrer.url";

// The bytes of one attribute, or none when it is absent, empty or unreadable.
std::optional<QByteArray> read(const QString& path, const char* name);

// The where-from addresses of a download, in the order [origin, referrer]:
// values are UTF-8 (a trailing NUL dropped); empty and malformed values are
// left out. Empty when the file has neither attribute.
QStringList whereFroms(const QString& path);

// The same for the item `name` of the folder open as `folderFd` (a path-only
// descriptor will do), looked up from that folder rather than along its
// whole path again. `path` is where the item is, for a system that cannot
// look attributes up from a folder (Linux before 6.13).
QStringList whereFromsAt(int folderFd, const char* name, const QString& path);

// Whether whereFromsAt looks items up from their folder on this computer.
bool readsFromFolders();

// How many times this process looked attributes up by a whole path.
int64_t pathLookups();
// How many times this process listed an item's attributes, however named.
int64_t listings();
} // namespace ExtendedAttributes
