#include "RootMount.h"

#include "platform/NativePath.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {
// The tables write a space, a tab, a line feed and a backslash in a path as
// three octal digits after a backslash.
QString unescaped(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return NativePath::fromNative(bytes);
}

QList<QByteArray> fields(const QByteArray& line)
{
    return line.simplified().split(' ');
}

// The mount points of a table: the field at `column` of each line that is
// neither blank nor a comment.
std::optional<QStringList> mountPoints(const QString& table, int column)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList points;
    // /proc files report no size: read to the end.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const QList<QByteArray> parts = fields(trimmed);
        if (parts.size() > column)
            points.append(unescaped(parts[column]));
    }
    return points;
}

// Where the path leads, links followed; empty when it is not there.
QString canonical(const QString& path)
{
    char* real = ::realpath(NativePath::toNative(path).constData(), nullptr);
    if (!real)
        return QString();
    const QString result = NativePath::fromNative(QByteArray(real));
    ::free(real);
    return result;
}
} // namespace

std::optional<QString> RootMount::mountPointOf(const QString& path, const Tables& tables)
{
    const QString folder = canonical(path);
    if (folder.isEmpty())
        return std::nullopt;
    // mountinfo: id, parent id, device, root within the file system, mount point, …
    const std::optional<QStringList> points = mountPoints(tables.mounts, 4);
    if (!points)
        return std::nullopt;
    QString deepest;
    for (const QString& point : *points)
        if (NativePath::isWithin(folder, point) && point.size() > deepest.size())
            deepest = point;
    if (deepest.isEmpty())
        return std::nullopt;
    return deepest;
}

bool RootMount::fellThrough(const QString& path, const std::optional<QString>& indexedOn, const Tables& tables)
{
    const QString folder = canonical(path);
    const std::optional<QString> now = mountPointOf(folder, tables);
    // The file system it was indexed on held it from a mount point at or
    // above it; lying on an outer one now, it has fallen through to the
    // folder below.
    return !folder.isEmpty() && now && indexedOn && *indexedOn != *now && NativePath::isWithin(*indexedOn, *now) &&
           NativePath::isWithin(folder, *indexedOn);
}

bool RootMount::isUnmounted(const QString& path, const std::optional<QString>& indexedOn, const Tables& tables)
{
    const QString folder = canonical(path);
    if (folder.isEmpty()) {
        if (!indexedOn || *indexedOn == QLatin1String("/") || !NativePath::isWithin(path, *indexedOn))
            return false;
        const std::optional<QStringList> points = mountPoints(tables.mounts, 4);
        return points && !points->contains(*indexedOn);
    }
    const std::optional<QString> now = mountPointOf(folder, tables);
    if (!now)
        return false;
    if (fellThrough(folder, indexedOn, tables))
        return true;
    if (*now == folder)
        return false;
    // fstab: device, mount point, type, …
    const std::optional<QStringList> named = mountPoints(tables.fileSystems, 1);
    return named && std::any_of(named->begin(), named->end(), [&](const QString& point) {
               return point == folder || canonical(point) == folder;
           });
}
