/*
 * Keeps per-root facts as text values in library_facts, under a key made of a fact's prefix and
 * the root as given. Every method holds an InUse for its whole length, so it runs on one
 * connection. Each method first creates the table if it is absent, so these calls work on a
 * library that has never had one. A time is written as text with three decimals and parsed back,
 * and a value that no longer parses counts as none.
 */
#include "LibraryFacts.h"

#include "LibrarySchema.h"

#include <QDir>

namespace {
using Cached = SQLiteDatabase::Cached;

QString readOnKey(const QString& root)
{
    // The root is used as given, so "/a/" and "/a" are different keys. forgetReadOn() removes both
    // spellings.
    return QStringLiteral("read-on:") + root;
}

QString originsKey(const QString& root)
{
    return QStringLiteral("origins-known-before:") + root;
}
} // namespace

std::optional<QString> LibraryFacts::readOn(const QString& root) const
{
    const InUse inUse(connection_);
    // Creates library_facts when it is absent, before the statement below is used.
    LibrarySchema::addLibraryFacts(db());
    static const Cached lookup(QStringLiteral("SELECT value FROM library_facts WHERE key = ?"));
    const QList<SQLRow> rows = db().query(lookup, {SQLValue::text(readOnKey(root))});
    // No row means the root was never read in full.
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
        QStringList roots{root};
        // For example, "/Users/x/Docs/" cleans to "/Users/x/Docs", and both spellings are deleted.
        // An empty root, or one that is already clean, gives a single spelling. The transaction
        // removes all the keys or none.
        if (const QString clean = QDir::cleanPath(root); !root.isEmpty() && clean != root)
            roots.append(clean);
        for (const QString& each : roots) {
            db().run(forget, {SQLValue::text(readOnKey(each))});
            db().run(forget, {SQLValue::text(originsKey(each))});
        }
    });
}

std::optional<double> LibraryFacts::originsKnownBefore(const QString& root) const
{
    const InUse inUse(connection_);
    LibrarySchema::addLibraryFacts(db());
    static const Cached lookup(QStringLiteral("SELECT value FROM library_facts WHERE key = ?"));
    const QList<SQLRow> rows = db().query(lookup, {SQLValue::text(originsKey(root))});
    if (rows.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double seconds = rows.first().string(QStringLiteral("value")).value_or(QString()).toDouble(&ok);
    // A stored value that is not a number gives none, the same as no row.
    return ok ? std::optional<double>(seconds) : std::nullopt;
}

void LibraryFacts::setOriginsKnownBefore(const QString& root, double seconds)
{
    const InUse inUse(connection_);
    LibrarySchema::addLibraryFacts(db());
    // Unlike setReadOn(), this always rewrites the value, even when it is unchanged.
    static const Cached store(QStringLiteral("INSERT INTO library_facts(key, value) VALUES(?, ?) "
                                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    // Three decimals keep milliseconds: 12.34567 is stored as "12.346".
    db().run(store, {SQLValue::text(originsKey(root)), SQLValue::text(QString::number(seconds, 'f', 3))});
}
