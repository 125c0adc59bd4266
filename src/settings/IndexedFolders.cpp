#include "IndexedFolders.h"

#include <QDir>

namespace {
QString cleaned(const QString& path) { return QDir::cleanPath(path); }
} // namespace

bool IndexedFolders::covers(const QString& folder, const QString& path)
{
    const QString parent = cleaned(folder);
    const QString child = cleaned(path);
    if (parent.isEmpty() || child.isEmpty())
        return false;
    if (child == parent)
        return true;
    // The root covers every absolute path; elsewhere only a whole component counts.
    const QString prefix = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    return child.startsWith(prefix);
}

QStringList IndexedFolders::adding(const QStringList& current, const QStringList& chosen)
{
    QStringList result = current;
    for (const QString& choice : chosen) {
        if (choice.isEmpty() || !QDir::isAbsolutePath(choice))
            continue;
        const QString path = cleaned(choice);
        const bool covered =
            std::any_of(result.cbegin(), result.cend(), [&](const QString& folder) { return covers(folder, path); });
        if (!covered)
            result.append(path);
    }
    return result;
}
