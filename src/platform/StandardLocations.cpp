/*
 * Finds the user's XDG data, config and cache folders from the environment, each with a fallback
 * under the home folder, and the Downloads folder through QStandardPaths. Two string helpers
 * shorten a path under home to "~" and give the folder that holds a path.
 */
#include "StandardLocations.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString fromEnvironment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    // The XDG rules ignore a relative path in these variables.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return fallback;
}
} // namespace

QString StandardLocations::dataHome()
{
    return fromEnvironment("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QString StandardLocations::configHome()
{
    return fromEnvironment("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QString StandardLocations::cacheHome()
{
    return fromEnvironment("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache"));
}

QString StandardLocations::downloads()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return path.isEmpty() ? QDir::homePath() + QStringLiteral("/Downloads") : path;
}

QString StandardLocations::abbreviatingHome(const QString& path, const QString& home)
{
    QString root = home;
    // Trailing slashes are dropped so that "/home/ann/" matches like "/home/ann".
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // A home of "/" would turn every absolute path into "~…", so the path is left unchanged.
    if (root.isEmpty() || root == QLatin1String("/"))
        return path;
    if (path == root)
        return QStringLiteral("~");
    // Here the path starts with root and differs from it, so it is longer and at() is in range:
    // "/home/ann/docs" becomes "~/docs".
    if (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'))
        return QLatin1Char('~') + path.mid(root.size());
    return path;
}

QString StandardLocations::folderOf(const QString& path)
{
    QString trimmed = path;
    // "/a/b/" is trimmed to "/a/b", whose last slash gives "/a"; "/a" gives "/", and "a" gives
    // empty.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return trimmed.left(slash);
}
