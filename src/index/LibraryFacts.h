#pragma once

#include "LibraryConnection.h"

#include <QString>

#include <optional>

// Facts the library keeps about the folders it indexes, beside their rows
// (library_facts): where each was last read, and since when its rows hold
// the download origins of its files.
class LibraryFacts {
public:
    explicit LibraryFacts(const LibraryConnection& connection) : connection_(connection) {}

    // The mount point of the file system a root was last read in full on
    // (RootMount::mountPointOf()), or none before that.
    std::optional<QString> readOn(const QString& root) const;
    void setReadOn(const QString& root, const QString& mountPoint);
    // Forgets where `root` (as given, and cleaned) was read, and since when
    // its origins are known: it is no longer listed, or its files are no
    // longer on the file system recorded.
    void forgetReadOn(const QString& root);

    // A time (seconds since 1970) before which every file of `root` whose
    // status has not changed since has its download origins in its row: a
    // full read of the root began after it. None before such a read.
    std::optional<double> originsKnownBefore(const QString& root) const;
    void setOriginsKnownBefore(const QString& root, double seconds);

private:
    using InUse = LibraryConnection::InUse;
    SQLiteDatabase& db() const { return connection_.db(); }

    const LibraryConnection& connection_;
};
