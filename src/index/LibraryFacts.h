#pragma once

#include "LibraryConnection.h"

#include <QString>

#include <optional>

// Facts the library keeps about the folders it indexes, beside their rows
// (library_facts): where each was last read.
class LibraryFacts {
public:
    explicit LibraryFacts(const LibraryConnection& connection) : connection_(connection) {}

    // The mount point of the file system a root was last read in full on
    // (RootMount::mountPointOf()), or none before that.
    std::optional<QString> readOn(const QString& root) const;
    void setReadOn(const QString& root, const QString& mountPoint);

private:
    using InUse = LibraryConnection::InUse;
    SQLiteDatabase& db() const { return connection_.db(); }

    const LibraryConnection& connection_;
};
