/*
 * Recognises the library database's own files so that they never become rows. A name counts when
 * it is the database's file name, alone or with a known suffix. Its folder must also be one of the
 * spellings of the library's folder that can be reached under the scanned root. Those spellings
 * are worked out once per root and cached under a mutex.
 */
#include "LibraryFiles.h"

#include <QDir>
#include <QFileInfo>

LibraryFiles::LibraryFiles(const QString& databasePath)
{
    // name_ stays empty here, so contains() is false for every path.
    if (databasePath.isEmpty() || databasePath == QLatin1String(":memory:"))
        return;
    const QFileInfo database(QDir::cleanPath(QFileInfo(databasePath).absoluteFilePath()));
    name_ = database.fileName();
    folder_ = database.absolutePath();
    // canonicalFilePath() resolves links and "..", and gives an empty string when the folder does
    // not exist.
    canonicalFolder_ = QFileInfo(folder_).canonicalFilePath();
}

bool LibraryFiles::isLibraryName(const QString& name) const
{
    // For example, with name_ "lib.db": "lib.db-wal" and "lib.db.damaged-x" match, while
    // "lib.db.bak" does not.
    if (!name.startsWith(name_))
        return false;
    const QStringView rest = QStringView(name).mid(name_.size());
    return rest.isEmpty() || rest == QLatin1String("-wal") || rest == QLatin1String("-shm") ||
           rest == QLatin1String("-journal") || rest == QLatin1String("-damaged") ||
           rest.startsWith(QLatin1String(".damaged-"));
}

QStringList LibraryFiles::foldersUnder(const QString& root) const
{
    std::lock_guard lock(mutex_);
    const auto known = spellings_.constFind(root);
    if (known != spellings_.constEnd())
        return *known;
    QStringList folders{folder_};
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (!canonicalFolder_.isEmpty() && !canonicalRoot.isEmpty()) {
        if (!folders.contains(canonicalFolder_))
            folders.append(canonicalFolder_);
        QString inside;
        // For example, root "/link" resolving to "/data" and a folder "/data/lib" give
        // "/link/lib". For the root "/" no slash is appended, or the prefix would be "//".
        if (canonicalFolder_ == canonicalRoot)
            inside = root;
        else if (canonicalFolder_.startsWith(
                     canonicalRoot == QLatin1String("/") ? canonicalRoot : canonicalRoot + QLatin1Char('/')))
            inside = root + QLatin1Char('/') + canonicalFolder_.mid(canonicalRoot.size());
        if (!inside.isEmpty()) {
            inside = QDir::cleanPath(inside);
            if (!folders.contains(inside))
                folders.append(inside);
        }
    }
    // A root that does not exist yet is asked again, once it may.
    if (!canonicalRoot.isEmpty())
        spellings_.insert(root, folders);
    return folders;
}

bool LibraryFiles::contains(const QString& path, const QString& root) const
{
    if (name_.isEmpty())
        return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || !isLibraryName(path.mid(slash + 1)))
        return false;
    // A file at the top of the file system, such as "/lib.db", has "/" as its folder.
    const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
    return foldersUnder(root).contains(parent);
}
