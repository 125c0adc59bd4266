/*
 * Reads desktop entry files using the locale and desktop names it was built with. It keeps a
 * per-path cache, guarded by a mutex, of whether each entry is hidden.
 */
#include "AppEntries.h"

#include "platform/DisplayLocale.h"

#include <QMutexLocker>

AppEntries::AppEntries() : AppEntries(DisplayLocale::current(), DesktopEntry::currentDesktops()) {}

AppEntries::AppEntries(QLocale locale, QStringList desktops)
    : locale_(std::move(locale)), desktops_(std::move(desktops))
{}

bool AppEntries::isEntry(const FileRecord& file)
{
    return file.kind == FileKind::App && file.ext == QLatin1String("desktop");
}

std::optional<DesktopEntry> AppEntries::read(const FileRecord& file) const
{
    if (!isEntry(file))
        return std::nullopt;
    return DesktopEntry::read(file.path, locale_, desktops_);
}

bool AppEntries::isHidden(const FileRecord& file)
{
    if (!isEntry(file))
        return false;
    {
        const QMutexLocker lock(&mutex_);
        const auto it = seen_.constFind(file.path);
        // A cached answer is used only while the size and modification time still match the
        // record; otherwise the file is read again outside the lock and the new answer replaces
        // the old one.
        if (it != seen_.constEnd() && it->size == file.size && it->modified == file.modified)
            return it->hidden;
    }
    const std::optional<DesktopEntry> entry = read(file);
    // An entry that cannot be read counts as shown.
    const bool hidden = entry && !entry->shown;
    const QMutexLocker lock(&mutex_);
    seen_.insert(file.path, {file.size, file.modified, hidden});
    return hidden;
}
