#pragma once

#include "index/FileRecord.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

// One group of identical files or of similar photos, with the member the
// scanner chose to keep. Plain value.
struct DuplicateGroup {
    enum class Kind { Identical, Similar };

    Kind kind = Kind::Identical;
    // Every member, the keeper included, in the group's order: by path for
    // identical files, most recent first for similar photos. At least two.
    QList<FileRecord> files;
    // One of `files`.
    FileRecord keeper;
    // Similar photos only: the members (ids) that only look like the keeper,
    // as far as the copy check can tell. They are shown in the group but
    // never ticked for the Trash unless the user ticks them; never the
    // keeper, never every other member.
    QSet<int64_t> onlyAlike;

    // The names of one member's file beyond the one in `files` (its hard
    // links): those in the library, and how many more it has elsewhere.
    struct Names {
        QList<FileRecord> others;
        int64_t elsewhere = 0;
        bool operator==(const Names&) const = default;
    };
    // By member id; a member whose file has one name has no entry. A file's
    // space comes free only when every one of its names goes.
    QMap<int64_t, Names> names;

    static QString kindName(Kind kind);
    static std::optional<Kind> kindFromName(const QString& name);

    // The kind's name, a colon and the ids of the files in decimal, sorted
    // as text and joined by commas ("identical:10,9"). It names the set of
    // files: reordering them or choosing another keeper keeps it, losing a
    // file changes it.
    QString id() const;
    // The files other than the keeper, in the group's order.
    QList<FileRecord> duplicates() const;
    // Every name in the library of the member's file: the member, then its
    // other names. Moving the file to the Trash moves them all.
    QList<FileRecord> namesOf(const FileRecord& member) const;
    // The bytes moving every library name of the member's file frees: its
    // size, or none while it keeps a name elsewhere.
    int64_t freedBytes(const FileRecord& member) const;
    // The bytes freed by moving the copies of the keeper (the members that
    // only look like it are no copies).
    int64_t wastedBytes() const;

    bool operator==(const DuplicateGroup& other) const = default;
};

size_t qHash(const DuplicateGroup& group, size_t seed = 0);

// Largest waste first; groups of equal waste keep their order.
void sortByWaste(QList<DuplicateGroup>& groups);
