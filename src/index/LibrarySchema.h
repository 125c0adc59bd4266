#pragma once

class SQLiteDatabase;

// The library database's tables and indexes, and the versions they went
// through. A library records its version in the file (PRAGMA user_version);
// one of an earlier version is brought to the current one as it opens.
class LibrarySchema {
public:
    static constexpr int currentVersion = 7;

    // Brings a freshly opened database to the current schema. A library of a
    // later version than this one knows is taken as current.
    static void migrate(SQLiteDatabase& db);

    // The versions' steps after `from` up to `to`, as migrate() runs them
    // inside its transaction (from 0: a new library); tests use it to make a
    // library of an earlier version.
    static void runSteps(SQLiteDatabase& db, int from, int to);
    // The indexes of the library's listing orders, whatever the version.
    static void addListingIndexes(SQLiteDatabase& db);
    // The index of the passages' owners by row id, whatever the version.
    static void addPassageOwners(SQLiteDatabase& db);
    // The index a rescan compares each file with its row through, whatever
    // the version.
    static void addScanComparison(SQLiteDatabase& db);
    // The table of the roots whose rows are going, the folders no longer
    // listed (FolderSweep::leaveOutside()), whatever the version: what a
    // sweep cut short by a quit or a crash left is taken up at the next start.
    static void addLeavingRoots(SQLiteDatabase& db);
    // The table of facts about the library as a whole (the version of its
    // feature prints), made on its first use rather than by a version step:
    // libraries made before it get it on their first duplicate scan.
    static void addLibraryFacts(SQLiteDatabase& db);
    // The table of the copy check's verdicts on pairs of pictures, made on
    // its first use as library_facts is; a verdict goes with either row.
    static void addCopyVerdicts(SQLiteDatabase& db);
};
