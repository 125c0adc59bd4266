/*
 * Folder paths are normalized here, and the code decides which newly chosen folders are actually
 * new. A path must be absolute to count; it is cleaned to forward slashes, and two folders are
 * compared by an identity that follows links through the nearest existing ancestor. `added` drops
 * chosen folders that lie in a current folder or in an earlier chosen one, and `adding` appends
 * what is left to the current list. `listed` makes each path absolute and drops blank entries and
 * duplicates by identity, keeping the first spelling.
 */
#include "IndexedFolders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
QString cleaned(const QString& path)
{
    // Blank or relative paths give an empty string, which every caller treats as "drop this one".
    if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path))
        return QString();
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// What two folders are compared by: where the nearest existing folder on
// its path leads, with the parts below it that do not exist (yet).
QString identity(const QString& path)
{
    QString head = cleaned(path);
    QString tail;
    while (!head.isEmpty()) {
        const QString real = QFileInfo(head).canonicalFilePath();
        if (!real.isEmpty())
            return tail.isEmpty() ? real : QDir(real).filePath(tail);
        // Walks up one level at a time. For "/a/b/c" where only "/a" exists, the tail grows from
        // "c" to "b/c", and the result is the real "/a" joined with "b/c".
        const qsizetype cut = head.lastIndexOf(QLatin1Char('/'));
        if (cut < 0 || head == QLatin1String("/"))
            break;
        tail = tail.isEmpty() ? head.mid(cut + 1) : head.mid(cut + 1) + QLatin1Char('/') + tail;
        head = cut == 0 ? QStringLiteral("/") : head.left(cut);
    }
    return cleaned(path);
}

// Whether `folder` is `outer` or lies inside it, at a path boundary.
bool isSameOrInside(const QString& folder, const QString& outer)
{
    if (folder == outer)
        return true;
    // Matching only up to a "/" boundary keeps "/data2" from counting as inside "/data", while
    // "/data/x" does.
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return folder.startsWith(prefix);
}
} // namespace

QStringList IndexedFolders::added(const QStringList& current, const QStringList& chosen)
{
    QStringList taken;
    for (const QString& path : current)
        if (!cleaned(path).isEmpty())
            taken.append(identity(path));
    QStringList result;
    for (const QString& path : chosen) {
        const QString folder = cleaned(path);
        if (folder.isEmpty() || current.contains(folder))
            continue;
        const QString key = identity(folder);
        // Only a folder inside an existing or earlier one is skipped; a chosen parent of a current
        // folder is still added.
        if (std::any_of(taken.begin(), taken.end(), [&](const QString& t) { return isSameOrInside(key, t); }))
            continue;
        taken.append(key);
        result.append(folder);
    }
    return result;
}

QStringList IndexedFolders::adding(const QStringList& current, const QStringList& chosen)
{
    return current + added(current, chosen);
}

QStringList IndexedFolders::listed(const QStringList& folders)
{
    QStringList result;
    QStringList keys;
    for (const QString& path : folders) {
        if (path.trimmed().isEmpty())
            continue;
        const QString folder = cleaned(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
        const QString key = identity(folder);
        if (folder.isEmpty() || keys.contains(key))
            continue;
        keys.append(key);
        result.append(folder);
    }
    return result;
}
