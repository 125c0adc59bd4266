#include "IndexStore.h"

#include "LibrarySchema.h"
#include "platform/StandardLocations.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
std::shared_ptr<SQLiteDatabase> openVerified(const QString& path, const CancellationToken& cancel)
{
    auto db = SQLiteDatabase::open(path);
    const SQLiteDatabase::InterruptScope interruptible(*db, cancel);
    db->verify();
    LibrarySchema::migrate(*db);
    return db;
}

// Two programs that open a new library at one moment both change its journal,
// and SQLite answers one of them "busy" at once rather than let both wait for
// each other: that one tries again, for as long as any lock is waited for. A
// lock held that long still fails the open, as before.
std::shared_ptr<SQLiteDatabase> openBesideOthers(const QString& path, const CancellationToken& cancel)
{
    const QDeadlineTimer deadline(SQLiteDatabase::busyTimeout);
    while (true) {
        try {
            return openVerified(path, cancel);
        } catch (const SQLiteError& error) {
            if (!SQLiteDatabase::isBusy(error.code()) || deadline.hasExpired())
                throw;
        }
        cancel.throwIfCancelled();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Moves the library and its side files to one new name beside it; the log and
// its index keep their suffixes, so the copy opens with everything it held.
QString setAside(const QString& path)
{
    const QString stem =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal")};
    const auto taken = [&](const QString& name) {
        return std::any_of(suffixes.begin(), suffixes.end(),
                           [&](const QString& suffix) { return QFileInfo(name + suffix).exists(); });
    };
    QString aside = stem;
    for (int n = 2; taken(aside); ++n)
        aside = stem + QStringLiteral("-%1").arg(n);
    for (const QString& suffix : suffixes) {
        const QFileInfo file(path + suffix);
        if (!file.exists() && !file.isSymLink())
            continue;
        // A log left behind would be read into the new library.
        if (!QFile::rename(path + suffix, aside + suffix))
            throw FileSystemError(QStringLiteral("Couldn't move the damaged library “%1” aside.").arg(path));
    }
    QFile::remove(SQLiteDatabase::damageMarkerPath(path));
    return aside;
}

std::unique_ptr<LibraryConnection> openLibrary(const QString& path, const CancellationToken& cancel)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Couldn't create the folder “%1”.").arg(folder));
    try {
        return std::make_unique<LibraryConnection>(openBesideOthers(path, cancel));
    } catch (const SQLiteError& error) {
        // Any other failure (a lock held too long, no permission) says nothing
        // about the file: it stays where it is.
        if (!SQLiteDatabase::isDamage(error.code()))
            throw;
        const QString aside = setAside(path);
        qWarning("Library %s is damaged (%s); kept it as %s and started afresh", qPrintable(path),
                 qPrintable(error.errorDescription()), qPrintable(aside));
        auto db = SQLiteDatabase::open(path);
        const SQLiteDatabase::InterruptScope interruptible(*db, cancel);
        LibrarySchema::migrate(*db);
        return std::make_unique<LibraryConnection>(std::move(db), aside);
    }
}
} // namespace

QString IndexStore::defaultPath()
{
    return StandardLocations::dataHome() + QStringLiteral("/Ondrel/Library.sqlite");
}

IndexStore::IndexStore(const QString& path) : IndexStore(path, CancellationToken()) {}

IndexStore::IndexStore(const QString& path, const CancellationToken& cancel)
    : IndexStore(openLibrary(path, cancel))
{}

IndexStore::IndexStore(std::shared_ptr<SQLiteDatabase> db)
    : IndexStore(std::make_unique<LibraryConnection>(std::move(db)))
{}

IndexStore::IndexStore(std::unique_ptr<LibraryConnection> connection)
    : connection_(std::move(connection)), passages_(std::make_unique<PassageStore>(*connection_)),
      fileRows_(std::make_unique<FileRowStore>(*connection_, *passages_)),
      sweep_(std::make_unique<FolderSweep>(*connection_, *fileRows_)),
      facts_(std::make_unique<LibraryFacts>(*connection_)),
      duplicateFacts_(std::make_unique<DuplicateFactStore>(*connection_)),
      fullText_(std::make_unique<FullTextSearch>(*connection_, *fileRows_))
{}

void IndexStore::adopt(IndexStore&& library)
{
    connection_->adopt(*library.connection_);
}
