/*
 * Turns a plain-language question into a full-text match, runs it against the index store's
 * passages, and turns each hit into a RetrievedPassage with its citation. retrieve drops stop
 * words to build the match and searches with the kinds' names as owner types. passages then reads
 * every cited file row in one batch, and passage builds each hit, reading meetings through the
 * MeetingLookup with a cache that lasts for the call. Text is cut to passageLength graphemes and
 * the excerpt to excerptLength; each detail joins a folder or a label with a date by " · ".
 */
#include "LibraryRetriever.h"

#include "DateTexts.h"
#include "TranscriptHeuristics.h"

#include "index/FTSQuery.h"
#include "index/IndexStore.h"
#include "platform/Graphemes.h"
#include "platform/StandardLocations.h"

#include <QDir>
#include <QHashFunctions>

namespace {
// A file's row id as the passages table writes it: decimal, optional sign.
std::optional<int64_t> fileIDOf(const QString& ownerID)
{
    // Uses Citation::fileID's parsing so that the retriever and citations agree on which owner ids
    // are file ids: "17" gives 17, "abc" gives none.
    return Citation{Citation::Kind::File, ownerID, {}, {}, {}}.fileID();
}

// `path` with the home folder written as "~".
QString withTilde(const QString& path)
{
    return StandardLocations::abbreviatingHome(path, QDir::homePath());
}

// Removes every U+27E6 and U+27E7 character from the snippet. This is used only when a hit has no
// body.
QString withoutMatchMarks(QString snippet)
{
    snippet.remove(QChar(0x27E6));
    snippet.remove(QChar(0x27E7));
    return snippet;
}

const QString kSeparator = QStringLiteral(" \u00B7 ");
} // namespace

size_t qHash(const RetrievedPassage& passage, size_t seed)
{
    return qHashMulti(seed, CitationKinds::toString(passage.citation.kind), passage.citation.ownerID,
                      passage.citation.title, passage.citation.detail, passage.citation.excerpt,
                      passage.text);
}

const QSet<QString>& LibraryRetriever::questionStopWords()
{
    // Built once, on the first call. contains is an exact comparison, so a term is dropped only
    // when its case matches these entries.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* word : {"what",  "whats", "when",   "where", "who",  "whom",  "whose",
                                 "why",   "how",   "which",  "does",  "did",  "can",   "could",
                                 "would", "will",  "should", "tell",  "know", "think", "remember"})
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

std::optional<QString> LibraryRetriever::matchText(const QString& question)
{
    const QSet<QString>& queryStopWords = TranscriptHeuristics::stopWords();
    QStringList terms;
    // A term is kept only when neither list holds it. When every term is dropped, anyPhrase gets
    // an empty list, and retrieve relies on it returning none.
    for (const QString& term : FTSQuery::tokenize(question)) {
        if (!queryStopWords.contains(term) && !questionStopWords().contains(term))
            terms.append(term);
    }
    return FTSQuery::anyPhrase(terms);
}

QList<RetrievedPassage> LibraryRetriever::retrieve(const QString& question, const QSet<Citation::Kind>& kinds,
                                                   const std::optional<QString>& excluding,
                                                   int64_t limit) const
{
    // A question with no usable term returns here, before any statement runs.
    const std::optional<QString> match = matchText(question);
    if (!match)
        return {};
    QSet<QString> ownerTypes;
    // The index stores owner types under the kinds' toString names, so the kinds are passed as
    // those names.
    for (Citation::Kind kind : kinds)
        ownerTypes.insert(CitationKinds::toString(kind));
    return passages(store_->fullText().searchPassages(*match, ownerTypes, excluding, limit));
}

QList<RetrievedPassage> LibraryRetriever::passages(const QList<PassageHit>& hits) const
{
    // The file ids are gathered first so that a single files() call covers every file hit, instead
    // of one read per hit.
    QList<int64_t> fileIDs;
    const QString fileType = CitationKinds::toString(Citation::Kind::File);
    for (const PassageHit& hit : hits) {
        if (hit.ownerType != fileType)
            continue;
        if (const std::optional<int64_t> id = fileIDOf(hit.ownerID))
            fileIDs.append(*id);
    }
    const QHash<int64_t, FileRecord> files = store_->fileRows().files(fileIDs);
    // The cache lasts only for this call, so a meeting cited by several hits is read once.
    QHash<QString, Meeting> meetings;
    QList<RetrievedPassage> result;
    for (const PassageHit& hit : hits) {
        // Hits that resolve to none are dropped; the rest keep the order of hits.
        if (std::optional<RetrievedPassage> found = passage(hit, files, meetings))
            result.append(std::move(*found));
    }
    return result;
}

std::optional<RetrievedPassage> LibraryRetriever::passage(const PassageHit& hit,
                                                          const QHash<int64_t, FileRecord>& files,
                                                          QHash<QString, Meeting>& meetings) const
{
    const std::optional<Citation::Kind> kind = CitationKinds::fromString(hit.ownerType);
    if (!kind)
        return std::nullopt;
    // The body is used when there is one. Otherwise the snippet is used with its match marks
    // stripped.
    const QString source = hit.body.isEmpty() ? withoutMatchMarks(hit.snippet) : hit.body;
    // The excerpt is cut from the already-cut text, so it is always a prefix of it. A
    // 1000-grapheme body gives a 900-grapheme text and an excerpt of its first 240.
    const QString text = Graphemes::leading(source, passageLength);
    const QString excerpt = Graphemes::leading(text, excerptLength);

    if (*kind == Citation::Kind::File) {
        const std::optional<int64_t> id = fileIDOf(hit.ownerID);
        if (!id)
            return std::nullopt;
        // A file id that files() did not return, such as a row that is no longer there, drops the
        // hit.
        const auto file = files.constFind(*id);
        if (file == files.constEnd())
            return std::nullopt;
        // An empty text falls back to the file's name, so Claude still receives something; the
        // excerpt stays empty.
        return RetrievedPassage{{*kind, hit.ownerID, file->name, fileDetail(*file), excerpt},
                                text.isEmpty() ? file->name : text};
    }

    // A meeting's title-only passage, as older libraries stored for a meeting
    // without notes or transcript, has nothing to quote.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // Only meetings that were found are inserted, so a missing meeting is asked of the lookup
    // again for each later hit that cites it.
    auto cached = meetings.constFind(hit.ownerID);
    if (cached == meetings.constEnd()) {
        std::optional<Meeting> meeting = meetings_->meeting(hit.ownerID);
        if (!meeting)
            return std::nullopt;
        // insert returns an iterator to the new entry, which is used below just as a cache hit
        // would be.
        cached = meetings.insert(hit.ownerID, std::move(*meeting));
    }
    // passageTitle gives "Untitled meeting" when the title is empty.
    return RetrievedPassage{
        {*kind, hit.ownerID, cached->passageTitle(), meetingDetail(*kind, *cached), excerpt},
        text};
}

QString LibraryRetriever::fileDetail(const FileRecord& file)
{
    // The date is added only when the modification time is both present and valid; otherwise the
    // detail is the folder alone.
    QString detail = withTilde(StandardLocations::folderOf(file.path));
    if (file.modified && file.modified->isValid())
        detail += kSeparator + DateTexts::abbreviatedDate(*file.modified);
    return detail;
}

QString LibraryRetriever::meetingDetail(Citation::Kind kind, const Meeting& meeting)
{
    // Every kind other than Note is labelled "Transcript". From passage, only Note and Transcript
    // reach this point.
    QString detail =
        kind == Citation::Kind::Note ? QStringLiteral("Meeting notes") : QStringLiteral("Transcript");
    // An invalid start leaves the label alone, for example "Meeting notes".
    if (meeting.started.isValid())
        detail += kSeparator + DateTexts::abbreviatedDate(meeting.started);
    return detail;
}
