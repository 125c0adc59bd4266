#include "LibraryFacts.h"

#include "LibrarySchema.h"

#include <QDir>

namespace {
using Cached = SQLiteDatabase::Cached;

QString readOnKey(const QString& root)
{
    return QStringLiteral("read-on:") + root;
}
} // namespace

std::optional<QString> LibraryFacts::readOn(const QString& root) const
{
    const InUse inUse(connection_);
    LibrarySchema::addLibraryFacts(db());
    static const Cached lookup(QStringLiteral("SELECT value FROM library_facts WHERE key = ?"));
    const QList<SQLRow> rows = db().query(lookup, {SQLValue::text(readOnKey(root))});
    return rows.isEmpty() ? std::nullopt : rows.first().string(QStringLiteral("value"));
}

void LibraryFacts::setReadOn(const QString& root, const QString& mountPoint)
{
    const InUse inUse(connection_);
    LibrarySchema::addLibraryFacts(db());
    // The same place again writes nothing: an unchanged rescan leaves the library as it was.
    static const Cached store(QStringLiteral("INSERT INTO library_facts(key, value) VALUES(?, ?) "
                                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value "
                                             "WHERE value IS NOT excluded.value"));
    db().run(store, {SQLValue::text(readOnKey(root)), SQLValue::text(mountPoint)});
}

void LibraryFacts::forgetReadOn(const QString& root)
{
    const InUse inUse(connection_);
    LibrarySchema::addLibraryFacts(db());
    static const Cached forget(QStringLiteral("DELETE FROM library_facts WHERE key = ?"));
    db().transaction([&] {
        db().run(forget, {SQLValue::text(readOnKey(root))});
        if (const QString clean = QDir::cleanPath(root); !root.isEmpty() && clean != root)
            db().run(forget, {SQLValue::text(readOnKey(clean))});
    });
}
