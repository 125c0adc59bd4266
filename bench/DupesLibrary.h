#pragma once

#include "index/IndexStore.h"
#include "tidy/DuplicateGroup.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

// What the duplicate benchmarks share: a temporary library holding the
// index of one folder, the identical pass as the app runs it, and the
// groups as output and as sets of files.
namespace DupesLibrary {

double seconds(const QElapsedTimer& timer);

// The groups as jdupes prints them: one path a line, a blank line between groups.
void printGroups(const QList<DuplicateGroup>& groups);

// A temporary library holding the index of one folder.
struct Library {
    QTemporaryDir folder;
    IndexStore store;
    int64_t files = 0;
    double indexSeconds = 0;

    explicit Library(const QString& root);
};

// The identical pass over the library's same-size buckets; the bytes it had
// to read go to `hashedBytes` when given.
QList<DuplicateGroup> identicalPass(IndexStore& store, int64_t* hashedBytes);
// The groups as sets of files: a repeated scan reads records that now carry
// their digests, so the values differ while the groups are the same.
QStringList idsOf(const QList<DuplicateGroup>& groups);
QSet<int64_t> filesOf(const QList<DuplicateGroup>& groups);

} // namespace DupesLibrary

// The benchmark's commands beyond the finders' own.
int calibrate(int count, const QStringList& corpora);
int lookalikes(const QString& which, int seed, int perKind, bool readText);
int lookalikePairs(const QString& which, int seed, int perKind);
int oneLayout(int count);
