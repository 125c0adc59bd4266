/*
 * Reads a desktop entry through RegularFile, taking at most its first 256 KB, and parses its
 * "[Desktop Entry]" group into a name, an icon and whether menus list it. parse keeps the first
 * value of each key in that group, unescaped, then picks the best localized Name and checks
 * NoDisplay, Hidden, Type and the OnlyShowIn/NotShowIn lists against the desktops the caller
 * passes, such as those currentDesktops returns. idOf matches a path against the user's data
 * folder and then the XDG_DATA_DIRS folders, each with "/applications" added, to build the file's
 * ID.
 */
#include "DesktopEntry.h"

#include "RegularFile.h"
#include "StandardLocations.h"

#include <QDir>

#include <QHash>

namespace {
// Larger files are no desktop entries anyone wrote by hand or tool.
constexpr qint64 kLargestEntry = 256 * 1024;

// \s, \n, \t, \r and \\ as desktop entries escape them.
QString unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash as the very last character has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (value[++i].unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        // An escape it does not know keeps both characters, so "\x" stays "\x".
        default: out += QLatin1Char('\\') + value[i]; break;
        }
    }
    return out;
}

QStringList listOf(const QString& value)
{
    QStringList items = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& item : items)
        item = item.trimmed();
    // Items that were only spaces trim to empty and are dropped here, so "GNOME; ;KDE" gives GNOME
    // and KDE.
    items.removeAll(QString());
    return items;
}

bool intersects(const QStringList& a, const QStringList& b)
{
    for (const QString& item : a)
        if (b.contains(item, Qt::CaseInsensitive))
            return true;
    return false;
}

// The locale keys to look for, best first: lang_COUNTRY, then lang (the
// order desktop entries are looked up in; a locale here has no @MODIFIER).
QStringList localeKeys(const QLocale& locale)
{
    const QString name = locale.name(); // "de_DE", "sr_RS"…
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    QStringList keys;
    // "de_DE" gives the keys "de_DE" then "de"; a name without '_' adds only its language part,
    // and "C" adds nothing, so the C locale falls back to the plain Name.
    if (name.contains(QLatin1Char('_')))
        keys.append(name);
    if (!language.isEmpty() && language != QLatin1String("C"))
        keys.append(language);
    return keys;
}
} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path, const QLocale& locale, const QStringList& desktops)
{
    // By the path's own bytes, and never a pipe or a device put in an entry's place.
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    const std::optional<QByteArray> text = file->read(0, kLargestEntry);
    if (!text)
        return std::nullopt;
    return parse(*text, locale, desktops);
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& text, const QLocale& locale, const QStringList& desktops)
{
    bool inGroup = false;
    bool found = false;
    QHash<QString, QString> values;
    // Lines split on '\n' alone; the trim below also drops the '\r' a CRLF file leaves at each
    // line's end.
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only the first group may be the entry's own; later ones are actions.
            if (found)
                break;
            inGroup = line == QLatin1String("[Desktop Entry]");
            found = inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line with no '=' or with '=' first has no key and is passed over.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first value wins: the same key met again later in the group does not replace it.
        if (!values.contains(key))
            values.insert(key, unescaped(line.mid(equals + 1).trimmed()));
    }
    if (!found)
        return std::nullopt;

    DesktopEntry entry;
    entry.name = values.value(QStringLiteral("Name"));
    for (const QString& key : localeKeys(locale)) {
        const QString localized = values.value(QStringLiteral("Name[%1]").arg(key));
        if (!localized.isEmpty()) {
            entry.name = localized;
            break;
        }
    }
    entry.icon = values.value(QStringLiteral("Icon"));
    const auto isTrue = [&](const char* key) { return values.value(QString::fromLatin1(key)) == QLatin1String("true"); };
    // An entry with no Type counts as an Application.
    const QString type = values.value(QStringLiteral("Type"), QStringLiteral("Application"));
    entry.shown = !isTrue("NoDisplay") && !isTrue("Hidden") &&
                  (type == QLatin1String("Application") || type == QLatin1String("Link"));
    const QStringList only = listOf(values.value(QStringLiteral("OnlyShowIn")));
    const QStringList not_ = listOf(values.value(QStringLiteral("NotShowIn")));
    // An OnlyShowIn that names none of the current desktops hides the entry; an empty or absent
    // list limits nothing. Names match without regard to case.
    if (!only.isEmpty() && !intersects(only, desktops))
        entry.shown = false;
    if (intersects(not_, desktops))
        entry.shown = false;
    return entry;
}

QStringList DesktopEntry::currentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

namespace {
QStringList applicationFolders()
{
    QStringList folders{StandardLocations::dataHome() + QStringLiteral("/applications")};
    // An unset or empty XDG_DATA_DIRS falls back to the two usual folders; relative entries are
    // skipped below.
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders.append(QDir::cleanPath(folder) + QStringLiteral("/applications"));
    }
    return folders;
}
} // namespace

QString DesktopEntry::idOf(const QString& path)
{
    for (const QString& folder : applicationFolders()) {
        // The added '/' keeps ".../applications2/x.desktop" from matching ".../applications".
        // Example: "/usr/share/applications/kde/foo.desktop" gives "kde-foo.desktop".
        if (path.startsWith(folder + QLatin1Char('/'))) {
            QString relative = path.mid(folder.size() + 1);
            relative.replace(QLatin1Char('/'), QLatin1Char('-'));
            return relative;
        }
    }
    // A path in none of those folders gives its last component, such as "foo.desktop".
    return path.section(QLatin1Char('/'), -1);
}
