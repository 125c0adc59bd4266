/*
 * Checks LibraryRetriever over a seeded library of files and meetings: how a question becomes a
 * full-text match expression, which passages retrieve returns for a set of kinds, an excluded
 * meeting and a limit, how each passage is cited, and how passage() turns a raw PassageHit into a
 * RetrievedPassage. Results are written as "kind:owner" strings so they compare as sets or as
 * ordered lists. Several tests write passages straight into the index with replacePassages, or
 * drop tables, to reach owners that are malformed or gone, title-only meeting passages and failing
 * statements. passage() takes caller-owned hashes of files and meetings and stores each meeting it
 * reads in the meeting hash.
 */
#include "support/NotesFixture.h"

#include "index/SQLiteDatabase.h"
#include "platform/Graphemes.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <QSet>

namespace {
// Passing all three kinds leaves the kind filter open, so only the question, the exclusion and the
// limit decide.
const QSet<Citation::Kind> kAllKinds{Citation::Kind::File, Citation::Kind::Note, Citation::Kind::Transcript};

// "file:<id>", "note:<meeting>" or "transcript:<meeting>" of each passage, in order.
QStringList sourcesOf(const QList<RetrievedPassage>& passages)
{
    QStringList sources;
    for (const RetrievedPassage& passage : passages)
        sources.append(CitationKinds::toString(passage.citation.kind) + QLatin1Char(':') + passage.citation.ownerID);
    return sources;
}

QSet<QString> setOf(const QStringList& items)
{
    // Used where the retriever's order is not part of the expectation.
    return QSet<QString>(items.begin(), items.end());
}

class LibraryRetrieverTest : public ::testing::Test {
protected:
    // File owners are numeric ids, so the source string uses the number; meetings are named by
    // their string id.
    QString file(const FileRecord& record) { return QStringLiteral("file:") + QString::number(record.id); }
    static QString note(const Meeting& meeting) { return QStringLiteral("note:") + meeting.id; }
    static QString transcript(const Meeting& meeting) { return QStringLiteral("transcript:") + meeting.id; }

    PassageHit hit(const QString& type, const QString& owner, const QString& body, const QString& snippet = {})
    {
        // Only type, owner, body and snippet vary between tests; the other fields are 0, an empty
        // string and -1 in every hit built here.
        return PassageHit{type, owner, 0, QString(), body, snippet, -1};
    }

    // gtest builds a new fixture for each test, so the tables a test drops and the passages it
    // adds do not reach the next one.
    SeededLibrary library;
};
} // namespace

TEST_F(LibraryRetrieverTest, QuestionsFindTheirPassages)
{
    struct Case {
        const char* question;
        std::optional<QString> match;
        QStringList sources; // in any order
        std::optional<QString> best;
    };
    // matchText lowercases, drops stop words, repeats and single letters, and splits on full-text
    // operator characters. It then quotes each word and joins them with OR in parentheses. A
    // single word stays bare: "Lease LEASE lease?" gives "\"lease\"". A question with no word left
    // gives nullopt. In "lease NOT rent", "not" is kept as an ordinary word.
    const Case cases[] = {
        {"When does my lease end?", q("(\"lease\" OR \"end\")"), {file(library.lease)}, file(library.lease)},
        {"What did they say?", q("(\"they\" OR \"say\")"), {}, std::nullopt},
        {"what is it", std::nullopt, {}, std::nullopt},
        {"a b c?", std::nullopt, {}, std::nullopt},
        {"q3 2024 plan",
         q("(\"q3\" OR \"2024\" OR \"plan\")"),
         {file(library.quarterPlan), file(library.electricity)},
         file(library.quarterPlan)},
        {"Lease LEASE lease?", q("\"lease\""), {file(library.lease)}, file(library.lease)},
        {"what's the usage rate on my electricity plan?",
         q("(\"usage\" OR \"rate\" OR \"electricity\" OR \"plan\")"),
         {file(library.electricity), file(library.quarterPlan)},
         file(library.electricity)},
        {"Who is on the kestrel vendor shortlist?",
         q("(\"kestrel\" OR \"vendor\" OR \"shortlist\")"),
         {note(library.vendorCall), note(library.kestrelSync), transcript(library.kestrelSync),
          file(library.quarterPlan)},
         note(library.vendorCall)},
        {"the zephyr logo", q("(\"zephyr\" OR \"logo\")"), {file(library.zephyrLogo), note(library.spacedTitle)},
         file(library.zephyrLogo)},
        {"how long is the quarry survey", q("(\"long\" OR \"quarry\" OR \"survey\")"),
         {file(library.homeNotes), transcript(library.vendorCall)}, std::nullopt},
        // Full-text syntax in a question is only words.
        {"NEAR(lease", q("(\"near\" OR \"lease\")"), {file(library.lease)}, file(library.lease)},
        {"lease OR rent", q("(\"lease\" OR \"rent\")"), {file(library.lease)}, file(library.lease)},
        {"lease NOT rent", q("(\"lease\" OR \"not\" OR \"rent\")"), {file(library.lease)}, file(library.lease)},
        {"lea* \"deposit", q("(\"lea\" OR \"deposit\")"), {file(library.lease)}, file(library.lease)},
        {"title:lease", q("(\"title\" OR \"lease\")"), {file(library.lease)}, file(library.lease)},
        {"owner_type:note kestrel", q("(\"owner\" OR \"note\" OR \"kestrel\")"),
         {note(library.vendorCall), note(library.kestrelSync), transcript(library.kestrelSync),
          file(library.quarterPlan)},
         std::nullopt},
        {"* OR AND ( ) \" :", std::nullopt, {}, std::nullopt},
    };
    const LibraryRetriever retriever = library.retriever();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // The match expression is checked on its own before the same question is retrieved.
        EXPECT_EQ(LibraryRetriever::matchText(q(c.question)), c.match);
        // A limit of 8 is above every expected source count, so no case is cut by it.
        const QList<RetrievedPassage> found = retriever.retrieve(q(c.question), kAllKinds, std::nullopt, 8);
        // Sources are compared as sets; on failure the actual list is printed in ranked order.
        EXPECT_EQ(setOf(sourcesOf(found)), setOf(c.sources)) << sourcesOf(found).join(' ').toStdString();
        // The top source is checked only where a case names one and something was found.
        if (c.best && !found.isEmpty()) {
            EXPECT_EQ(sourcesOf(found).first(), *c.best);
        }
    }
}

TEST_F(LibraryRetrieverTest, LeavesOutTheExcludedMeetingAndOtherKinds)
{
    const LibraryRetriever retriever = library.retriever();
    // Excluding the kestrel meeting drops both its note and its transcript, while other meetings
    // and files that mention kestrel stay.
    EXPECT_EQ(setOf(sourcesOf(retriever.retrieve(q("kestrel"), kAllKinds, library.kestrelSync.id, 6))),
              setOf({note(library.vendorCall), file(library.quarterPlan)}));
    EXPECT_EQ(sourcesOf(retriever.retrieve(q("kestrel"), {Citation::Kind::Transcript}, std::nullopt, 6)),
              QStringList{transcript(library.kestrelSync)});
    EXPECT_EQ(setOf(sourcesOf(retriever.retrieve(q("kestrel"), {Citation::Kind::Note}, std::nullopt, 6))),
              setOf({note(library.kestrelSync), note(library.vendorCall)}));
    // An empty set of kinds returns nothing, as does a limit of 0; a limit of 1 returns exactly
    // one passage.
    EXPECT_TRUE(retriever.retrieve(q("kestrel"), {}, std::nullopt, 6).isEmpty());
    EXPECT_TRUE(retriever.retrieve(q("kestrel"), kAllKinds, std::nullopt, 0).isEmpty());
    EXPECT_EQ(retriever.retrieve(q("kestrel"), kAllKinds, std::nullopt, 1).size(), 1);
}

TEST_F(LibraryRetrieverTest, CitesEachKindWithItsTitleAndDetail)
{
    struct Case {
        const char* question;
        QString source;
        Citation citation;
        QString text;
    };
    // A file's citation has the id as owner, the file name as title, and a detail of its folder
    // with the home folder written as "~", then " · " and a date. The electricity file shows only
    // its folder. Meeting citations use "Meeting notes" or "Transcript" before the date, and
    // "Untitled meeting" for an empty title. A title of spaces is kept as it is.
    const QString leaseText = q("The lease on the flat at 4 Elm Row ends on 31 March 2027. The monthly rent is 1,450 "
                                "and the deposit is 2,900.");
    const QString kestrelTranscript = q("[00:00] Them: We agreed the kestrel launch is in May.");
    const Case cases[] = {
        {"deposit", file(library.lease),
         {Citation::Kind::File, QString::number(library.lease.id), q("lease-agreement.pdf"),
          q("~/Documents/Housing · Dec 13, 2026"), leaseText},
         leaseText},
        {"tariff", file(library.electricity),
         {Citation::Kind::File, QString::number(library.electricity.id), q("electricity-plan.pdf"), q("~/Documents"),
          q("Fixed Saver tariff: the usage rate is 28.4 pence per kWh and the standing charge is 53 pence per day.")},
         q("Fixed Saver tariff: the usage rate is 28.4 pence per kWh and the standing charge is 53 pence per day.")},
        {"engineers", file(library.quarterPlan),
         {Citation::Kind::File, QString::number(library.quarterPlan.id), q("q3-2024-plan.txt"),
          q("/srv/shared · Jul 1, 2026"), q("Q3 2024 plan: hire two engineers and ship the kestrel beta.")},
         q("Q3 2024 plan: hire two engineers and ship the kestrel beta.")},
        {"weeks", file(library.homeNotes),
         {Citation::Kind::File, QString::number(library.homeNotes.id), q("scratch.txt"), q("~ · May 6, 2026"),
          q("Birch quoted 12 weeks for the quarry survey.")},
         q("Birch quoted 12 weeks for the quarry survey.")},
        // A file without text is cited by name, with no excerpt.
        {"logo", file(library.zephyrLogo),
         {Citation::Kind::File, QString::number(library.zephyrLogo.id), q("zephyr-logo.png"),
          q("~/Pictures · Mar 4, 2026"), QString()},
         q("zephyr-logo.png")},
        {"budget", note(library.kestrelSync),
         {Citation::Kind::Note, library.kestrelSync.id, q("Kestrel launch sync"), q("Meeting notes · Nov 2, 2026"),
          q("kestrel launch moved to May; budget 40k approved")},
         q("kestrel launch moved to May; budget 40k approved")},
        {"agreed", transcript(library.kestrelSync),
         {Citation::Kind::Transcript, library.kestrelSync.id, q("Kestrel launch sync"), q("Transcript · Nov 2, 2026"),
          kestrelTranscript},
         kestrelTranscript},
        {"shortlist", note(library.vendorCall),
         {Citation::Kind::Note, library.vendorCall.id, q("Untitled meeting"), q("Meeting notes · Oct 1, 2026"),
          q("kestrel vendor shortlist: Acme and Birch")},
         q("kestrel vendor shortlist: Acme and Birch")},
        {"renewal", note(library.spacedTitle),
         {Citation::Kind::Note, library.spacedTitle.id, q("   "), q("Meeting notes · Sep 15, 2026"),
          q("zephyr renewal due in June")},
         q("zephyr renewal due in June")},
    };
    const LibraryRetriever retriever = library.retriever();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // Each question is picked to hit exactly one source, which the ASSERT requires before the
        // first passage is read.
        const QList<RetrievedPassage> found = retriever.retrieve(q(c.question), kAllKinds, std::nullopt, 6);
        ASSERT_EQ(sourcesOf(found), QStringList{c.source});
        // These bodies are short, so the passage text and the citation's excerpt are both the
        // whole body.
        EXPECT_EQ(found.first(), (RetrievedPassage{c.citation, c.text}));
    }
}

TEST_F(LibraryRetrieverTest, DropsHitsOfUnknownOrVanishedOwners)
{
    // Passages whose owners are odd or gone, as a crash between two writes
    // or another version of the app could leave them.
    const QString plus = q("+") + QString::number(library.lease.id);
    // The other five owners name no file: a word, an empty string, two ids with no record and a
    // number too big for a 64-bit id.
    for (const QString& owner : {plus, q("x"), q(""), q("900001"), q("900002"), q("99999999999999999999")})
        library.index.passages().replacePassages(q("file"), owner, q("yarrow"), {q("yarrow field notes")});
    library.index.passages().replacePassages(q("note"), q("meeting-deleted"), q("yarrow"),
                                             {q("yarrow meeting")});
    // An owner type that is none of the three kinds is dropped as well.
    library.index.passages().replacePassages(q("photo"), q("7"), q("yarrow"), {q("yarrow photo")});

    // All eight planted hits fit the limit of 8, and only the "+" owner survives. It is cited with
    // the lease's title and keeps the planted text.
    const QList<RetrievedPassage> found = library.retriever().retrieve(q("yarrow"), kAllKinds, std::nullopt, 8);
    // Not topped up: the limit counts the hits, not what is left of them.
    ASSERT_EQ(sourcesOf(found), QStringList{q("file:") + plus});
    EXPECT_EQ(found.first().citation.title, q("lease-agreement.pdf"));
    EXPECT_EQ(found.first().text, q("yarrow field notes"));

    // With only notes asked for, the sole note hit belongs to a deleted meeting, so nothing is
    // left.
    EXPECT_TRUE(library.retriever().retrieve(q("yarrow"), {Citation::Kind::Note}, std::nullopt, 8).isEmpty());
}

TEST_F(LibraryRetrieverTest, AMeetingsTitleOnlyPassageIsNoSource)
{
    // As an older library stored a meeting without a transcript: a passage
    // with its title and no body, which the title alone ranks first.
    library.index.passages().replacePassages(q("transcript"), library.kestrelSync.id, q("Yarrow yarrow sync"),
                                             {});
    library.index.passages().replacePassages(q("note"), library.kestrelSync.id, q("Yarrow yarrow sync"),
                                             {q("the yarrow budget is 40k")});
    const QList<RetrievedPassage> found = library.retriever().retrieve(q("yarrow"), kAllKinds, std::nullopt, 6);
    EXPECT_EQ(sourcesOf(found), QStringList{note(library.kestrelSync)});
}

TEST_F(LibraryRetrieverTest, AFullLimitOfHitsShrinksByTheOwnersThatLeft)
{
    // Six hits fill the limit of 6: three for real files and three for ids with no record.
    // Dropping the three leaves three passages, and the retriever does not fetch more to make up
    // the limit.
    const FileRecord kept[] = {library.lease, library.electricity, library.homeNotes};
    for (const FileRecord& record : kept)
        library.index.passages().replacePassages(q("file"), QString::number(record.id), record.name,
                                                 {q("heron heron report")});
    for (const QString& gone : {q("800001"), q("800002"), q("800003")})
        library.index.passages().replacePassages(q("file"), gone, q("gone"), {q("heron report")});
    const QList<RetrievedPassage> found = library.retriever().retrieve(q("heron"), kAllKinds, std::nullopt, 6);
    EXPECT_EQ(setOf(sourcesOf(found)), setOf({file(library.lease), file(library.electricity), file(library.homeNotes)}));
}

TEST_F(LibraryRetrieverTest, CutsTextsOnWholeCharacters)
{
    // Each of these two counts as one grapheme but takes more than one QString unit, so cutting by
    // units would split them.
    const QString poo = q("\xF0\x9F\x92\xA9");
    const QString accented = q("e\xCC\x81");
    // 239 + 1 + 659 + 1 = 900 graphemes before "tail", so a 900-grapheme cut drops exactly "tail"
    // and ends right after poo.
    const QString body = QString(239, QLatin1Char('b')) + accented + QString(659, QLatin1Char('c')) + poo + q("tail");
    const LibraryRetriever retriever = library.retriever();
    QHash<int64_t, FileRecord> files{{library.lease.id, library.lease}};
    QHash<QString, Meeting> meetings;

    const std::optional<RetrievedPassage> cut =
        retriever.passage(hit(q("file"), QString::number(library.lease.id), body), files, meetings);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text, body.left(body.size() - 4));
    EXPECT_EQ(Graphemes::count(cut->text), 900);
    EXPECT_TRUE(cut->text.endsWith(poo));
    // The excerpt stops after 240 graphemes: the 239 b's and the whole accented letter with its
    // combining mark.
    EXPECT_EQ(cut->citation.excerpt, QString(239, QLatin1Char('b')) + accented);

    // An empty body: the snippet without its match marks, its ellipses kept.
    const std::optional<RetrievedPassage> fromSnippet = retriever.passage(
        hit(q("note"), library.kestrelSync.id, QString(), q("…the ⟦kestrel⟧ launch ⟦moved⟧…")), files, meetings);
    ASSERT_TRUE(fromSnippet);
    EXPECT_EQ(fromSnippet->text, q("…the kestrel launch moved…"));
    EXPECT_EQ(fromSnippet->citation.excerpt, fromSnippet->text);

    // An empty meeting passage is no source; a file's is its name.
    EXPECT_FALSE(retriever.passage(hit(q("note"), library.kestrelSync.id, QString()), files, meetings));
    EXPECT_FALSE(retriever.passage(hit(q("transcript"), library.kestrelSync.id, q(" ")), files, meetings));
    const std::optional<RetrievedPassage> emptyFile =
        retriever.passage(hit(q("file"), QString::number(library.lease.id), QString()), files, meetings);
    ASSERT_TRUE(emptyFile);
    // A file hit with an empty body falls back to the file's name as text and has an empty
    // excerpt.
    EXPECT_EQ(emptyFile->text, q("lease-agreement.pdf"));
    EXPECT_EQ(emptyFile->citation.excerpt, QString());
}

TEST_F(LibraryRetrieverTest, ReadsEachMeetingOncePerCallAndNeverCachesAMiss)
{
    const LibraryRetriever retriever = library.retriever();
    QHash<QString, Meeting> meetings;
    const QHash<int64_t, FileRecord> noFiles;
    // The first hit of a meeting reads it from the store and leaves it in the caller's hash under
    // its id.
    ASSERT_TRUE(retriever.passage(hit(q("note"), library.kestrelSync.id, q("one")), noFiles, meetings));
    ASSERT_EQ(meetings.keys(), QList<QString>{library.kestrelSync.id});

    // A second hit of that meeting takes it from the cache, not the store.
    meetings[library.kestrelSync.id].title = q("Cached title");
    const std::optional<RetrievedPassage> second =
        retriever.passage(hit(q("transcript"), library.kestrelSync.id, q("two")), noFiles, meetings);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->citation.title, q("Cached title"));

    // A meeting that does not exist yet yields nullopt and leaves no entry, so once it is added
    // the same call finds it.
    EXPECT_FALSE(retriever.passage(hit(q("note"), q("meeting-later"), q("three")), noFiles, meetings));
    EXPECT_FALSE(meetings.contains(q("meeting-later")));
    library.addMeeting(q("meeting-later"), q("Later"), noonUTC(2026, 12, 1), q("notes"), {});
    const std::optional<RetrievedPassage> later =
        retriever.passage(hit(q("note"), q("meeting-later"), q("three")), noFiles, meetings);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->citation.title, q("Later"));
}

TEST_F(LibraryRetrieverTest, AQuestionOfStopWordsRunsNoStatementAndErrorsReachTheCaller)
{
    // Every statement on the passages fails from here on.
    library.index.db().exec(q("DROP TABLE passages"));
    const LibraryRetriever retriever = library.retriever();
    // These questions leave no word for matchText, so retrieve returns an empty list without
    // touching the database and does not throw.
    for (const char* question : {"what is it", "Could you tell me what we think?", "", "?!", "a b c?"})
        EXPECT_TRUE(retriever.retrieve(q(question), kAllKinds, std::nullopt, 6).isEmpty()) << question;
    EXPECT_THROW(retriever.retrieve(q("lease"), kAllKinds, std::nullopt, 6), SQLiteError);

    // Reading a meeting now fails, and passages() lets the SQLiteError reach the caller instead of
    // dropping the hit.
    library.index.db().exec(q("DROP TABLE segments; DROP TABLE live_answers; DROP TABLE meetings"));
    EXPECT_THROW(retriever.passages({hit(q("note"), library.kestrelSync.id, q("one"))}), SQLiteError);
    library.index.db().exec(q("DROP TABLE files"));
    // The same holds for a file hit once the files table is gone.
    EXPECT_THROW(retriever.passages({hit(q("file"), QString::number(library.lease.id), q("one"))}), SQLiteError);
    // Hits that name no file run no statement.
    EXPECT_TRUE(retriever.passages({hit(q("file"), q("x"), q("one"))}).isEmpty());
}
