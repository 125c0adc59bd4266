#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// What a desktop entry (a ".desktop" file, as freedesktop desktops read
// them) says about showing itself: the name in the user's
// language, the icon, and whether the desktop's menus list it at all.
struct DesktopEntry {
    QString name; // the best Name= for the locale; empty when it has none
    QString icon; // Icon=: a name in the icon theme, or an absolute path
    // Whether menus show it: not NoDisplay or Hidden, an application or a
    // link, and OnlyShowIn / NotShowIn agreeing with the current desktops.
    bool shown = true;

    // Reads the "[Desktop Entry]" group of the file at `path` (its first
    // 256 KB at most); none when it cannot be read, is no regular file, or
    // has no such group. `desktops` are the names XDG_CURRENT_DESKTOP lists.
    static std::optional<DesktopEntry> read(const QString& path, const QLocale& locale, const QStringList& desktops);
    // The same from text, for what was read already.
    static std::optional<DesktopEntry> parse(const QByteArray& text, const QLocale& locale, const QStringList& desktops);
    // The desktops XDG_CURRENT_DESKTOP names, in order.
    static QStringList currentDesktops();
    // The desktop file ID of the entry at `path`: its path below the first
    // applications folder of the data folders holding it, with '-' for '/',
    // else its file name.
    static QString idOf(const QString& path);
};
