#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
} // namespace ExtendedAttributes
