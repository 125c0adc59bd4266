#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

// The files the library database keeps on disk: the database itself, the
// companions SQLite writes beside it ("-wal", "-shm", "-journal"), the mark
// of damage met in use ("-damaged") and the damaged copies set aside as
// "<name>.damaged-…". A library kept inside an
// indexed folder must never become rows of its own files. Safe to use from
// any thread.
class LibraryFiles {
public:
    // Of the database at `databasePath`; none for a database in memory.
    explicit LibraryFiles(const QString& databasePath);

    // Whether `path`, met under `root`, is one of them. The root may reach the
    // library's folder through another spelling (a symbolic link, a path with
    // "..") than the database's own path.
    bool contains(const QString& path, const QString& root) const;

private:
    bool isLibraryName(const QString& name) const;
    // The spellings of the library's folder under `root`.
    QStringList foldersUnder(const QString& root) const;

    QString name_;
    QString folder_;
    QString canonicalFolder_;
    mutable std::mutex mutex_; // guards spellings_
    mutable QHash<QString, QStringList> spellings_;
};
