#pragma once

#include "Citation.h"
#include "Meeting.h"
#include "MeetingLookup.h"
#include "index/FileRecord.h"
#include "index/QueryTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

class IndexStore;

// One passage found for a question: where it came from and the text that
// goes to Claude.
struct RetrievedPassage {
    Citation citation;
    // At most `LibraryRetriever::passageLength` characters; a file passage
    // without text carries the file's name.
    QString text;

    bool operator==(const RetrievedPassage& other) const = default;
};

size_t qHash(const RetrievedPassage& passage, size_t seed = 0);

// Finds indexed passages for a plain-language question, each with the
// citation of its file or meeting; used by live answers and by the Ask
// assistant. Reads the library only through the index store and the
// meetings' store (as a MeetingLookup), and writes nothing. Synchronous: runs its statements on the caller's thread.
class LibraryRetriever {
public:
    static constexpr qsizetype passageLength = 900;
    static constexpr qsizetype excerptLength = 240;

    LibraryRetriever(IndexStore& store, const MeetingLookup& meetings) : store_(&store), meetings_(&meetings) {}

    IndexStore& store() const { return *store_; }
    const MeetingLookup& meetings() const { return *meetings_; }

    // Words that open questions and say nothing of what is looked for.
    static const QSet<QString>& questionStopWords();

    // The full-text match of a question: its terms other than stop words, any
    // of them; none when no term is left.
    static std::optional<QString> matchText(const QString& question);

    // At most `limit` passages for `question`, best first, only of `kinds`
    // and never of the owner `excluding`. A question without a usable term
    // runs no statement and finds nothing. Throws the store's SQLiteError.
    QList<RetrievedPassage> retrieve(const QString& question, const QSet<Citation::Kind>& kinds,
                                     const std::optional<QString>& excluding, int64_t limit) const;

    // The hits as passages, in order, without those whose owner type is
    // unknown or whose file or meeting is gone: one statement for all files,
    // one per meeting. Throws SQLiteError.
    QList<RetrievedPassage> passages(const QList<PassageHit>& hits) const;

    // One hit as a passage: `files` holds the file records of the call's hits
    // by id; `meetings` caches the meetings read so far in the call (a missing
    // meeting is not cached). None when its owner is unknown or gone.
    std::optional<RetrievedPassage> passage(const PassageHit& hit, const QHash<int64_t, FileRecord>& files,
                                            QHash<QString, Meeting>& meetings) const;

    // The citation detail of a file: its folder with the home folder as "~",
    // then " · " and its modification date when it has one.
    static QString fileDetail(const FileRecord& file);
    // "Meeting notes" or "Transcript", " · " and the meeting's start date.
    static QString meetingDetail(Citation::Kind kind, const Meeting& meeting);

private:
    // Pointers, so that a retriever can be copied and assigned.
    IndexStore* store_;
    const MeetingLookup* meetings_;
};
