#include "LibrarySchema.h"

#include "SQLiteDatabase.h"

#include <algorithm>
#include <iterator>

namespace {
// Every statement carries IF NOT EXISTS, so the script completes a database that
// already holds some of these objects.
//
// passages_owner indexes the owner columns of the full-text table's content
// table: an owner's passages are replaced on every file insert, change and text
// store, and without it each replacement would scan every passage.
const char* const kSchemaV1 = R"SQL(
CREATE TABLE IF NOT EXISTS files(
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    root TEXT NOT NULL,
    name TEXT NOT NULL,
    ext TEXT NOT NULL,
    uti TEXT,
    kind TEXT NOT NULL,
    size INTEGER NOT NULL,
    created REAL,
    modified REAL,
    added REAL,
    opened REAL,
    source TEXT,
    source_url TEXT,
    bundle_id TEXT,
    is_screenshot INTEGER NOT NULL DEFAULT 0,
    width INTEGER,
    height INTEGER,
    duration REAL,
    pages INTEGER,
    sha256 TEXT,
    feature_print BLOB,
    text_state INTEGER NOT NULL DEFAULT 0,
    text_excerpt TEXT,
    seen_at REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS files_kind ON files(kind, modified DESC);
CREATE INDEX IF NOT EXISTS files_size ON files(size DESC);
CREATE INDEX IF NOT EXISTS files_source ON files(source);
CREATE INDEX IF NOT EXISTS files_modified ON files(modified DESC);
CREATE INDEX IF NOT EXISTS files_text_state ON files(text_state);
CREATE INDEX IF NOT EXISTS files_root ON files(root, seen_at);
CREATE VIRTUAL TABLE IF NOT EXISTS passages USING fts5(
    title, body, owner_type UNINDEXED, owner_id UNINDEXED, ord UNINDEXED,
    tokenize = 'porter unicode61 remove_diacritics 2'
);
CREATE INDEX IF NOT EXISTS passages_owner ON passages_content(c2, c3);
CREATE TABLE IF NOT EXISTS meetings(
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    started REAL NOT NULL,
    ended REAL,
    user_notes TEXT NOT NULL DEFAULT '',
    enhanced_json TEXT,
    enhanced_at REAL,
    locale TEXT
);
CREATE INDEX IF NOT EXISTS meetings_started ON meetings(started DESC);
CREATE TABLE IF NOT EXISTS segments(
    id INTEGER PRIMARY KEY,
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    speaker TEXT NOT NULL,
    start REAL NOT NULL,
    end REAL NOT NULL,
    text TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS segments_meeting ON segments(meeting_id, start);
CREATE TABLE IF NOT EXISTS live_answers(
    id TEXT PRIMARY KEY,
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    question TEXT NOT NULL,
    answer TEXT NOT NULL,
    citations_json TEXT NOT NULL,
    created REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS live_answers_meeting ON live_answers(meeting_id, created);
)SQL";

// files_text_queue serves the extraction queue in its order: the files in one
// text state, per kind, screenshots first and then the newest. Choosing a
// batch then reads a dozen entries instead of sorting every waiting file, and
// counting the waiting files reads the index alone. It begins with the column
// of files_text_state, which it replaces.
const char* const kSchemaV2 = R"SQL(
CREATE INDEX IF NOT EXISTS files_text_queue ON files(text_state, kind, is_screenshot DESC, modified DESC);
DROP INDEX IF EXISTS files_text_state;
)SQL";

// The listing indexes hold the files in each order of the library browser
// (the size order has files_size), so that a listing of many matches walks
// one to its limit; files_kind_size also counts and sums a kind's sizes
// without reading the rows, and files_screenshot those of the screenshots.
// files_kind_size holds each file's root as well (version 7), so that the
// rows of a folder no longer listed are left out of those counts, and of a
// listing of a few kinds, by the index alone while they wait to be swept.
// files_ext finds the installers among the clean-up's candidates, so that
// reading them takes the few rows they are instead of the whole table.
// They stand outside the numbered versions: added to any library that lacks
// them, whatever its version.
const char* const kListingIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS files_recent ON files(MAX(COALESCE(modified, 0), COALESCE(added, 0)) DESC);
CREATE INDEX IF NOT EXISTS files_name ON files(name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS files_kind_name ON files(kind, name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS files_kind_size ON files(kind, size DESC, root);
CREATE INDEX IF NOT EXISTS files_screenshot ON files(is_screenshot, size);
CREATE INDEX IF NOT EXISTS files_ext ON files(ext);
)SQL";
constexpr int kListingIndexCount = 6;

// Version 3 serves searches of common words without reading every match.
// The passages get an index of their words' first three letters, so a
// prefix of three (what is typed first) is one list to read rather than the
// merge of every word it begins, and a passage can be looked up by row id
// without that merge each time. The titles get a full-text table of their
// own, keyed by the row id of the passage that carries them: the title
// matches of a common word are then a short list, where a title filter on
// the passages reads every body match of the word to find them. The passages
// are copied into the new table with their row ids, so the newest stay last,
// and the copy is merged into one segment: a passage looked up by row id is
// then one seek per word, not one per segment the copy left.
const char* const kSchemaV3 = R"SQL(
DROP TABLE IF EXISTS passages_v3;
CREATE VIRTUAL TABLE passages_v3 USING fts5(
    title, body, owner_type UNINDEXED, owner_id UNINDEXED, ord UNINDEXED,
    tokenize = 'porter unicode61 remove_diacritics 2', prefix = '3'
);
INSERT INTO passages_v3(rowid, title, body, owner_type, owner_id, ord)
    SELECT id, c0, c1, c2, c3, c4 FROM passages_content ORDER BY id;
DROP TABLE passages;
ALTER TABLE passages_v3 RENAME TO passages;
CREATE INDEX IF NOT EXISTS passages_owner ON passages_content(c2, c3);
DROP TABLE IF EXISTS passage_titles;
CREATE VIRTUAL TABLE passage_titles USING fts5(
    title, tokenize = 'porter unicode61 remove_diacritics 2', prefix = '3'
);
INSERT INTO passage_titles(rowid, title) SELECT id, c0 FROM passages_content WHERE c0 != '' ORDER BY id;
INSERT INTO passages(passages) VALUES('optimize');
INSERT INTO passage_titles(passage_titles) VALUES('optimize');
)SQL";

// Version 4 leaves the merging of the full-text indexes' segments to the
// store (SegmentMerger), which merges in short steps of their own: the
// engine's automatic merge runs inside the commit of a write, and holds the
// connection for as long as it merges.
const char* const kSchemaV4 = R"SQL(
INSERT INTO passages(passages, rank) VALUES('automerge', 0);
INSERT INTO passage_titles(passage_titles, rank) VALUES('automerge', 0);
)SQL";

// Version 5 keeps what a meeting's recording still owes when the process
// ends before the recording is finished. recording_since is when a recording
// of the meeting began that was not finished yet: a recording killed before
// its first line is stored leaves no other trace, and without it would look
// like a meeting never recorded. write_up_owed is set from the end of a
// recording until its notes are written: a quit does not wait for Claude,
// and the next start writes them.
const char* const kSchemaV5 = R"SQL(
ALTER TABLE meetings ADD COLUMN recording_since REAL;
ALTER TABLE meetings ADD COLUMN write_up_owed INTEGER NOT NULL DEFAULT 0;
)SQL";

// Version 6 keeps why a meeting's notes could not be written. A write-up run
// at the end of a recording or at a start is seen by nobody when the meeting
// is not open: the meeting shows the failure when it is opened, and an owed
// write-up is tried again at a later start, each time after a longer wait
// (write_up_failures failed since notes were last written, the last at
// write_up_failed_at).
const char* const kSchemaV6 = R"SQL(
ALTER TABLE meetings ADD COLUMN write_up_failure TEXT;
ALTER TABLE meetings ADD COLUMN write_up_failures INTEGER NOT NULL DEFAULT 0;
ALTER TABLE meetings ADD COLUMN write_up_failed_at REAL;
)SQL";

// Version 7 adds the root to files_kind_size (see the listing indexes): a
// library made before has it without, and it is made again whole.
const char* const kSchemaV7 = R"SQL(
DROP INDEX IF EXISTS files_kind_size;
CREATE INDEX files_kind_size ON files(kind, size DESC, root);
)SQL";
} // namespace

void LibrarySchema::migrate(SQLiteDatabase& db)
{
    const SQLValue stored = db.scalar(QStringLiteral("PRAGMA user_version"));
    // Anything that is not a positive number is a database to install from scratch.
    const int64_t version = stored.isInteger() ? std::max<int64_t>(0, std::get<int64_t>(stored.storage())) : 0;
    if (version > currentVersion)
        return; // a later version is taken as current
    if (version == currentVersion) {
        addListingIndexes(db);
        addPassageOwners(db);
        addScanComparison(db);
        addLeavingRoots(db);
        return;
    }
    db.transaction([&db, version] { runSteps(db, static_cast<int>(version), currentVersion); });
    addListingIndexes(db);
    addPassageOwners(db);
    addScanComparison(db);
    addLeavingRoots(db);
}

void LibrarySchema::addPassageOwners(SQLiteDatabase& db)
{
    // A search reads the owners of a few hundred passages by row id: from a
    // passage's own row, each is a page of text read for two short values;
    // from this index, a page holds the owners of some two hundred passages.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS passages_owner_of ON passages_content(id, c2, c3)"));
}

void LibrarySchema::addScanComparison(SQLiteDatabase& db)
{
    // A rescan compares every file it finds with what its row holds of it. A
    // row is mostly its text excerpt: read through the path's own index, the
    // rows of a library fill some six times the pages these few columns do.
    // The comparison names this index (FileRowStore::storedRows()); the
    // engine, unaware that a path is one row here too, would take the path's
    // unique index and read every row.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS files_compared ON files(path, size, modified, kind, uti, "
                           "text_state, opened, added, is_screenshot, root, source, source_url)"));
}

void LibrarySchema::addListingIndexes(SQLiteDatabase& db)
{
    const SQLValue present = db.scalar(QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
        "('files_recent', 'files_name', 'files_kind_name', 'files_kind_size', 'files_screenshot', 'files_ext')"));
    if (present.isInteger() && std::get<int64_t>(present.storage()) == kListingIndexCount)
        return;
    db.transaction([&db] { db.exec(QString::fromUtf8(kListingIndexes)); });
}

void LibrarySchema::runSteps(SQLiteDatabase& db, int from, int to)
{
    // Each version's step, the first making the tables; a step and the
    // version it leaves recorded go together in the caller's transaction.
    static const char* const steps[] = {kSchemaV1, kSchemaV2, kSchemaV3, kSchemaV4,
                                        kSchemaV5, kSchemaV6, kSchemaV7};
    static_assert(std::size(steps) == currentVersion);
    for (int version = std::max(from, 0) + 1; version <= std::min(to, currentVersion); ++version) {
        db.exec(QString::fromUtf8(steps[version - 1]));
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
}

void LibrarySchema::addLeavingRoots(SQLiteDatabase& db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS roots_leaving(root TEXT PRIMARY KEY)"));
}

void LibrarySchema::addLibraryFacts(SQLiteDatabase& db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS library_facts(key TEXT PRIMARY KEY, value)"));
}

void LibrarySchema::addCopyVerdicts(SQLiteDatabase& db)
{
    // Each pair once, the smaller row id first. Each picture's print is known
    // by a digest of it as it was checked: a verdict holds only while both
    // prints are still those. The index on the second row serves the removal
    // of a row's verdicts as the row goes.
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS copy_verdicts(\n"
        "    first_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,\n"
        "    second_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,\n"
        "    first_print INTEGER NOT NULL,\n"
        "    second_print INTEGER NOT NULL,\n"
        "    copy INTEGER NOT NULL,\n"
        "    PRIMARY KEY(first_id, second_id)\n"
        ") WITHOUT ROWID;\n"
        "CREATE INDEX IF NOT EXISTS copy_verdicts_second ON copy_verdicts(second_id);"));
}
