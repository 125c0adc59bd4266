/*
 * Exercises MeetingStore against a real IndexStore in a temporary directory. The tests cover
 * several areas: meetings, transcript segments and live answers round-tripping; malformed rows
 * reading back as defaults; deletes that reach every dependent table; reindexing into searchable
 * passages; writes on a read-only connection failing with SQLiteError; the recording and write-up
 * marks; and concurrent use from several threads. The fixture builds the index from a file in the
 * temporary directory and the store from the index. Helpers insert either through the store or
 * through raw SQL, so the tests can plant rows the store would never write itself.
 */
#include "meetings/recording/MeetingStore.h"
#include "index/FTSQuery.h"
#include "index/IndexStore.h"
#include "index/TextChunker.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/TestText.h"

#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {
// Converts seconds since the epoch to a UTC QDateTime, rounded to the nearest millisecond:
// 1'700'000'000.125 becomes 1700000000125 ms, so fractions finer than a millisecond are lost
// before anything is stored.
QDateTime at(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), Qt::UTC);
}

// A fixed write-up with one entry in every list, so equality and markdown checks compare non-empty
// content; each call builds an equal value.
EnhancedNotes notes()
{
    return {QStringLiteral("Roadmap review"),
            QStringLiteral("We moved the launch."),
            {{QStringLiteral("Launch"),
              {{QStringLiteral("Launch moves to the kestrel milestone"), QStringLiteral("ai")}}}},
            {QStringLiteral("Ship in May")},
            {{QStringLiteral("Send deck"), QStringLiteral("Ana"), QStringLiteral("Friday")}}};
}

class MeetingStoreTest : public ::testing::Test {
protected:
    // Members initialise in declaration order (dir, index, store), which this list relies on: the
    // index needs the directory's file and the store needs the index.
    MeetingStoreTest() : index(dir.file(QStringLiteral("Ondrel/Library.sqlite"))), store(index) {}

    // Inserts through the store and returns the in-memory copy, so tests can compare it with what
    // is read back; the locale is always en_US here.
    Meeting stored(const QString& id, double started, const QString& title = {})
    {
        Meeting meeting = Meeting::create(at(started), QStringLiteral("en_US"));
        meeting.id = id;
        meeting.title = title;
        store.insert(meeting);
        return meeting;
    }
    TranscriptSegment segment(const QString& meetingID, Speaker speaker, double start, const QString& text)
    {
        // Id 0 leaves the id to the store; the end is always one second after the start.
        return {0, meetingID, speaker, start, start + 1, text};
    }
    int64_t count(const QString& sql, const QList<SQLValue>& binds = {})
    {
        // Requires the scalar to come back as an integer; any other storage makes std::get throw
        // bad_variant_access and fails the test.
        return std::get<int64_t>(index.db().scalar(sql, binds).storage());
    }
    int64_t passages(const QString& type, const QString& owner)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM passages WHERE owner_type = ? AND owner_id = ?"),
                     {SQLValue::text(type), SQLValue::text(owner)});
    }
    QList<SQLRow> passageRows(const QString& type, const QString& owner)
    {
        // Ordered by ord so the rows line up with the chunk list a reindex was given.
        return index.db().query(
            QStringLiteral(
                "SELECT title, body, ord FROM passages WHERE owner_type = ? AND owner_id = ? ORDER BY ord"),
            {SQLValue::text(type), SQLValue::text(owner)});
    }
    // Every write from here on fails as on a database that cannot be written.
    void makeReadOnly() { index.db().exec(QStringLiteral("PRAGMA query_only = ON")); }

    // Declared before index because the index's constructor reads its path; store comes last
    // because it is built from index.
    TempDir dir;
    IndexStore index;
    MeetingStore store;
};
} // namespace

TEST_F(MeetingStoreTest, InsertThenUpdateRoundTripsEveryField)
{
    // The .125 seconds checks that millisecond precision survives the insert.
    Meeting meeting = stored(QStringLiteral("m-1"), 1'700'000'000.125);
    EXPECT_EQ(store.meeting(QStringLiteral("m-1")), meeting);

    meeting.title = QStringLiteral("Roadmap");
    meeting.started = at(1'700'000'100.5);
    meeting.ended = at(1'700'003'600.25);
    meeting.userNotes = QStringLiteral("launch?\nask Ana");
    meeting.enhanced = notes();
    meeting.enhancedAt = at(1'700'003'700);
    store.update(meeting);
    EXPECT_EQ(store.meeting(QStringLiteral("m-1")), meeting);

    // The id and the locale never change through an update.
    Meeting changed = meeting;
    // Only the locale differs, so the read-back locale shows whether an update can change it.
    changed.locale = QStringLiteral("fr_FR");
    store.update(changed);
    EXPECT_EQ(store.meeting(QStringLiteral("m-1"))->locale, QStringLiteral("en_US"));

    // Removing the notes writes NULL.
    meeting.enhanced.reset();
    meeting.enhancedAt.reset();
    meeting.ended.reset();
    store.update(meeting);
    EXPECT_EQ(store.meeting(QStringLiteral("m-1")), meeting);
    // typeof gives 'null' only for a SQL NULL, so this separates a real NULL from a stored JSON
    // "null" string.
    EXPECT_EQ(index.db().scalar(QStringLiteral("SELECT typeof(enhanced_json) FROM meetings")),
              SQLValue::text("null"));
}

TEST_F(MeetingStoreTest, MissingMeetingAndUnknownUpdateAreNoErrors)
{
    EXPECT_EQ(store.meeting(QStringLiteral("nope")), std::nullopt);
    // Never inserted, so the update matches no row; it must neither throw nor create one.
    Meeting ghost = Meeting::create(at(5), std::nullopt);
    EXPECT_NO_THROW(store.update(ghost));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM meetings")), 0);
}

TEST_F(MeetingStoreTest, ListsTheLatestFiveHundredOfSixHundred)
{
    // One transaction around the 600 inserts, so they commit together instead of one by one.
    index.db().transaction([&] {
        for (int i = 0; i < 600; ++i) // started in a shuffled order
            stored(QStringLiteral("m-%1").arg(i), 1000.0 + double((i * 7919) % 600));
    });
    const QList<Meeting> list = store.listMeetings(500);
    ASSERT_EQ(list.size(), 500);
    // The newest 500 of 1000..1599 run from 1599 down to 1100, newest first.
    EXPECT_EQ(list.first().started, at(1599));
    EXPECT_EQ(list.last().started, at(1100));
    // Strictly greater holds because no two starts are equal.
    for (qsizetype i = 1; i < list.size(); ++i)
        EXPECT_GT(list[i - 1].started, list[i].started);
}

TEST_F(MeetingStoreTest, OddRowValuesReadAsDefaults)
{
    SQLiteDatabase& db = index.db();
    // Plants values the store never writes: an integer title, text and blob times, an empty note
    // string, a write-up missing its summary, and a NULL locale.
    db.run(
        QStringLiteral(
            "INSERT INTO meetings(id, title, started, ended, user_notes, enhanced_json, enhanced_at, locale) "
            "VALUES('odd', 42, 'yesterday', x'00', '', ?, 'soon', NULL)"),
        {SQLValue::text(R"({"title":"T","sections":[],"decisions":[],"actionItems":[]})")}); // no summary
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const std::optional<Meeting> odd = store.meeting(QStringLiteral("odd"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->title, "42");
    // An unreadable start falls back to the current time, so it can only be checked against a time
    // taken just before the read.
    EXPECT_GE(odd->started, before); // unreadable: now
    EXPECT_EQ(odd->ended, std::nullopt);
    EXPECT_EQ(odd->enhanced, std::nullopt);
    EXPECT_EQ(odd->enhancedAt, std::nullopt);
    EXPECT_EQ(odd->locale, std::nullopt);

    // Corrupt JSON, a JSON null, an array, and an object using action_items instead of
    // actionItems: each must read as no write-up.
    for (const char* json :
         {"{corrupt", "null", "[]",
          R"({"title":"T","summary":"","sections":[],"decisions":[],"action_items":[]})"}) {
        db.run(QStringLiteral("UPDATE meetings SET enhanced_json = ?, title = 'Kept' WHERE id = 'odd'"),
               {SQLValue::text(q(json))});
        // Created after the update, so it captures only the messages logged by this iteration's
        // read.
        LogCapture log("ondrel.meetings");
        const std::optional<Meeting> read = store.meeting(QStringLiteral("odd"));
        ASSERT_TRUE(read) << json;
        EXPECT_EQ(read->enhanced, std::nullopt) << json;
        // A bad write-up leaves the rest of the row readable.
        EXPECT_EQ(read->title, "Kept");
        EXPECT_TRUE(log.contains(QStringLiteral("write-up of meeting odd"))) << json;
    }
    // Valid JSON produced by jsonData reads back equal, showing the earlier failures came from the
    // content and not from the column.
    db.run(QStringLiteral("UPDATE meetings SET enhanced_json = ?"),
           {SQLValue::text(QString::fromUtf8(notes().jsonData()))});
    EXPECT_EQ(store.meeting(QStringLiteral("odd"))->enhanced, notes());
}

TEST_F(MeetingStoreTest, SegmentsComeBackInStartOrderWithStoredSpeakers)
{
    stored(QStringLiteral("m"), 10);
    stored(QStringLiteral("other"), 20);
    const struct {
        const char* speaker;
        double start;
        const char* text;
    } rows[] = {{"them", 30, "third"},  {"Me", 5, "first"},        {"ME", 20, "second-a"},
                {"me", 20, "second-b"}, {"them ", 20, "second-c"}, {"me", -4, "negative"}};
    for (const auto& row : rows)
        index.db().run(
            QStringLiteral(
                "INSERT INTO segments(meeting_id, speaker, start, end, text) VALUES('m', ?, ?, ?, ?)"),
            {SQLValue::text(q(row.speaker)), SQLValue::real(row.start), SQLValue::real(row.start - 1),
             SQLValue::text(q(row.text))});
    // A segment of another meeting, to check that segments() filters by meeting id.
    store.insertSegment(segment(QStringLiteral("other"), Speaker::Me, 1, QStringLiteral("elsewhere")));

    const QList<TranscriptSegment> segments = store.segments(QStringLiteral("m"));
    QStringList texts;
    for (const TranscriptSegment& s : segments) {
        texts.append(s.text);
        EXPECT_EQ(s.meetingID, "m");
        EXPECT_GT(s.id, 0);
    }
    // Lines that start together: the microphone's first, then as stored.
    EXPECT_EQ(texts, list({"negative", "first", "second-b", "second-a", "second-c", "third"}));
    EXPECT_EQ(segments[0].speaker, Speaker::Me);
    EXPECT_EQ(segments[0].start, -4);
    EXPECT_EQ(segments[0].end, -5);                // out of order times are kept as given
    // Only the exact text "me" reads as Me; "Me", "ME" and "them " all read as Them.
    EXPECT_EQ(segments[1].speaker, Speaker::Them); // "Me"
    EXPECT_EQ(segments[2].speaker, Speaker::Me);
    EXPECT_EQ(segments[3].speaker, Speaker::Them); // "ME"
    EXPECT_EQ(segments[4].speaker, Speaker::Them); // "them "
}

TEST_F(MeetingStoreTest, InsertedSegmentsRoundTripWithIncreasingIDs)
{
    stored(QStringLiteral("m"), 10);
    const TranscriptSegment a = segment(QStringLiteral("m"), Speaker::Me, 2.25, QStringLiteral("hello"));
    // An empty text is stored and read back unchanged.
    const TranscriptSegment b = segment(QStringLiteral("m"), Speaker::Them, 2.25, QString());
    const int64_t first = store.insertSegment(a);
    const int64_t second = store.insertSegment(b);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    TranscriptSegment storedA = a;
    storedA.id = first;
    TranscriptSegment storedB = b;
    storedB.id = second;
    // Both share start 2.25; the Me segment comes first, matching the ordering rule above.
    EXPECT_EQ(store.segments(QStringLiteral("m")), (QList<TranscriptSegment>{storedA, storedB}));
}

TEST_F(MeetingStoreTest, TimesThatCannotBeStoredAreReportedNotLost)
{
    stored(QStringLiteral("m"), 10);
    const double inf = std::numeric_limits<double>::infinity();
    // Infinite start and end times are storable and come back as infinities.
    const int64_t id =
        store.insertSegment({0, QStringLiteral("m"), Speaker::Me, -inf, inf, QStringLiteral("edge")});
    const QList<TranscriptSegment> read = store.segments(QStringLiteral("m"));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().id, id);
    EXPECT_EQ(read.first().start, -inf);
    EXPECT_EQ(read.first().end, inf);
    // The engine stores a NaN as NULL, which the column refuses: the caller hears of it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(store.insertSegment({0, QStringLiteral("m"), Speaker::Me, nan, 1, QStringLiteral("x")}),
                 SQLiteError);
    // A segment of a meeting that has no row is refused too.
    EXPECT_THROW(store.insertSegment(segment(QStringLiteral("gone"), Speaker::Me, 1, QStringLiteral("x"))),
                 SQLiteError);
    // Both refused inserts left nothing behind; only the "edge" row exists.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM segments")), 1);
}

TEST_F(MeetingStoreTest, LiveAnswersRoundTripAndReplace)
{
    stored(QStringLiteral("m"), 10);
    LiveAnswer bare;
    bare.meetingID = QStringLiteral("m");
    bare.question = QStringLiteral("Where is the roadmap?");
    bare.answer = QStringLiteral("In Documents.");
    bare.created = at(200);
    // A live answer without citations stores its citations as the JSON text "[]", not NULL.
    store.saveLiveAnswer(bare);
    EXPECT_EQ(index.db().scalar(QStringLiteral("SELECT citations_json FROM live_answers")),
              SQLValue::text("[]"));

    LiveAnswer cited;
    cited.meetingID = QStringLiteral("m");
    cited.question = QStringLiteral("What is the budget?");
    cited.answer = QStringLiteral("Ten thousand [1].");
    cited.citations = {{Citation::Kind::File, QStringLiteral("7"), QStringLiteral("Budget.xlsx"),
                        QStringLiteral("Documents"), QStringLiteral("…10,000…")},
                       {Citation::Kind::Transcript, QStringLiteral("m0"), QStringLiteral("Kickoff"),
                        QStringLiteral("Transcript"), QStringLiteral("we said ten")}};
    cited.created = at(100.5);
    store.saveLiveAnswer(cited);
    // Listed by creation time, oldest first: cited at 100.5 before bare at 200, whatever order
    // they were saved in.
    EXPECT_EQ(store.liveAnswers(QStringLiteral("m")), (QList<LiveAnswer>{cited, bare}));

    bare.answer = QStringLiteral("Actually in Downloads.");
    // Saving the same answer again replaces its row, so the list still holds two answers and shows
    // the new text.
    store.saveLiveAnswer(bare);
    EXPECT_EQ(store.liveAnswers(QStringLiteral("m")), (QList<LiveAnswer>{cited, bare}));
    EXPECT_EQ(store.liveAnswers(QStringLiteral("other")), QList<LiveAnswer>{});
}

TEST_F(MeetingStoreTest, OddLiveAnswerRowsReadAsDefaults)
{
    stored(QStringLiteral("m"), 10);
    // An unreadable string, a citation of an unknown kind, and a citation missing its excerpt:
    // each must leave the citation list empty.
    const char* json[] = {"garbage",
                          R"([{"kind":"web","ownerID":"x","title":"T","detail":"D","excerpt":"E"}])",
                          R"([{"kind":"file","ownerID":"x","title":"T","detail":"D"}])"};
    int n = 0;
    for (const char* citations : json)
        index.db().run(
            QStringLiteral(
                "INSERT INTO live_answers(id, meeting_id, question, answer, citations_json, created) "
                "VALUES(?, 'm', x'01', 5, ?, 'later')"),
            {SQLValue::text(QStringLiteral("a%1").arg(n++)), SQLValue::text(q(citations))});
    const QDateTime before = QDateTime::currentDateTimeUtc();
    LogCapture log("ondrel.meetings");
    const QList<LiveAnswer> answers = store.liveAnswers(QStringLiteral("m"));
    for (const char* id : {"a0", "a1", "a2"})
        EXPECT_TRUE(log.contains(QStringLiteral("sources of live answer ") + QLatin1String(id))) << id;
    ASSERT_EQ(answers.size(), 3);
    for (const LiveAnswer& answer : answers) {
        EXPECT_TRUE(answer.citations.isEmpty());
        // The blob question reads as an empty string and the integer answer as its text "5".
        EXPECT_EQ(answer.question, "");
        EXPECT_EQ(answer.answer, "5");
        // An unreadable creation time falls back to the current time, as meeting starts do.
        EXPECT_GE(answer.created, before);
        EXPECT_EQ(answer.meetingID, "m");
    }
}

TEST_F(MeetingStoreTest, DeleteRemovesTheMeetingAndWhatBelongsToItOnly)
{
    for (const char* id : {"gone", "kept"}) {
        Meeting meeting = stored(q(id), 10, QStringLiteral("Sync"));
        meeting.userNotes = QStringLiteral("notes of ") + meeting.id;
        store.insertSegment(segment(meeting.id, Speaker::Me, 1, QStringLiteral("words")));
        LiveAnswer answer;
        answer.meetingID = meeting.id;
        store.saveLiveAnswer(answer);
        // Gives each meeting both a note passage and a transcript passage to be deleted or kept.
        store.reindex(meeting);
    }
    // A passage of another owner type that shares the id "gone" must outlive the delete, so
    // deletion has to filter by owner type as well as id.
    index.passages().replacePassages(QStringLiteral("file"), QStringLiteral("gone"), QStringLiteral("a file"),
                                     {QStringLiteral("body")});

    store.deleteMeeting(QStringLiteral("gone"));
    EXPECT_EQ(store.meeting(QStringLiteral("gone")), std::nullopt);
    EXPECT_TRUE(store.segments(QStringLiteral("gone")).isEmpty());
    EXPECT_TRUE(store.liveAnswers(QStringLiteral("gone")).isEmpty());
    EXPECT_EQ(passages(QStringLiteral("note"), QStringLiteral("gone")), 0);
    EXPECT_EQ(passages(QStringLiteral("transcript"), QStringLiteral("gone")), 0);
    EXPECT_EQ(passages(QStringLiteral("file"), QStringLiteral("gone")), 1);

    EXPECT_TRUE(store.meeting(QStringLiteral("kept")));
    EXPECT_EQ(store.segments(QStringLiteral("kept")).size(), 1);
    EXPECT_EQ(store.liveAnswers(QStringLiteral("kept")).size(), 1);
    EXPECT_EQ(passages(QStringLiteral("note"), QStringLiteral("kept")), 1);
    EXPECT_EQ(passages(QStringLiteral("transcript"), QStringLiteral("kept")), 1);

    // Deleting an id with no row is no error and leaves the other meeting in place.
    EXPECT_NO_THROW(store.deleteMeeting(QStringLiteral("never stored")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM meetings")), 1);
}

TEST_F(MeetingStoreTest, DeleteThatFailsHalfwayKeepsEverything)
{
    Meeting meeting = stored(QStringLiteral("m"), 10);
    store.insertSegment(segment(QStringLiteral("m"), Speaker::Them, 1, QStringLiteral("words")));
    // Without the passages table the passage step fails after the row was deleted.
    index.db().exec(QStringLiteral("DROP TABLE passages"));
    EXPECT_THROW(store.deleteMeeting(QStringLiteral("m")), SQLiteError);
    // The row and its segment are back, so the whole delete ran in one transaction that was rolled
    // back.
    EXPECT_EQ(store.meeting(QStringLiteral("m")), meeting);
    EXPECT_EQ(store.segments(QStringLiteral("m")).size(), 1);
    // The connection is usable again: no transaction was left open.
    EXPECT_NO_THROW(
        store.insertSegment(segment(QStringLiteral("m"), Speaker::Me, 2, QStringLiteral("more"))));
}

TEST_F(MeetingStoreTest, ReindexWritesNotesAndTranscriptPassages)
{
    Meeting meeting = stored(QStringLiteral("m"), 1'700'000'000);
    // Nothing yet: no passage of either kind, and none kept from a library
    // that stored title-only ones.
    index.passages().replacePassages(QStringLiteral("transcript"), QStringLiteral("m"),
                                     QStringLiteral("Untitled meeting"), {});
    ASSERT_EQ(passageRows(QStringLiteral("transcript"), QStringLiteral("m")).size(), 1);
    // With no notes and no segments, reindex writes no passage and removes the title-only one.
    store.reindex(meeting);
    for (const char* type : {"note", "transcript"})
        EXPECT_TRUE(passageRows(q(type), QStringLiteral("m")).isEmpty()) << type;
    // Notes without a transcript: the notes alone.
    meeting.userNotes = QStringLiteral("ask about the kestrel launch");
    store.reindex(meeting);
    EXPECT_EQ(passageRows(QStringLiteral("note"), QStringLiteral("m")).size(), 1);
    EXPECT_TRUE(passageRows(QStringLiteral("transcript"), QStringLiteral("m")).isEmpty());

    meeting.title = QStringLiteral("Roadmap review");
    meeting.userNotes = QStringLiteral("ask about the kestrel launch");
    meeting.enhanced = notes();
    store.update(meeting);
    store.insertSegment(
        segment(QStringLiteral("m"), Speaker::Them, 65, QStringLiteral("the osprey budget is approved")));
    store.insertSegment(segment(QStringLiteral("m"), Speaker::Me, 3, QStringLiteral("good morning")));
    store.reindex(meeting);

    const QList<SQLRow> note = passageRows(QStringLiteral("note"), QStringLiteral("m"));
    ASSERT_EQ(note.size(), 1);
    EXPECT_EQ(note[0].string(QStringLiteral("title")), QStringLiteral("Roadmap review"));
    // Notes text is the user's notes, a blank line, then the write-up's markdown dated at the
    // meeting's start.
    EXPECT_EQ(MeetingStore::notesText(meeting),
              meeting.userNotes + "\n\n" + notes().markdown(meeting.started));
    // The body is the first chunk of that text; the chunker is the same one reindex uses.
    EXPECT_EQ(note[0].string(QStringLiteral("body")),
              TextChunker::chunks(MeetingStore::notesText(meeting)).first());
    const QList<SQLRow> transcript = passageRows(QStringLiteral("transcript"), QStringLiteral("m"));
    ASSERT_EQ(transcript.size(), 1);
    // Lines are ordered by start time and shown as [mm:ss]: 3 s gives [00:03] and 65 s gives
    // [01:05]. Me is labelled "You".
    EXPECT_EQ(transcript[0].string(QStringLiteral("body")),
              QStringLiteral("[00:03] You: good morning\n[01:05] Them: the osprey budget is approved"));

    // Found by the passage search, each under its owner type.
    const auto find = [&](const char* word, const char* type) {
        // An all-terms query limited to one owner type and to at most 10 hits.
        return index.fullText().searchPassages(*FTSQuery::allTerms({q(word)}, false), {q(type)}, std::nullopt,
                                               10);
    };
    const QList<PassageHit> kestrel = find("kestrel", "note");
    ASSERT_EQ(kestrel.size(), 1);
    EXPECT_EQ(kestrel[0].ownerID, "m");
    // The snippet wraps the matched word in ⟦ and ⟧.
    EXPECT_TRUE(kestrel[0].snippet.contains(q("⟦kestrel⟧"))) << kestrel[0].snippet.toStdString();
    EXPECT_EQ(find("osprey", "transcript").size(), 1);
    EXPECT_TRUE(find("osprey", "note").isEmpty());
    // With "m" as the third argument, the osprey transcript hit is not returned.
    EXPECT_TRUE(index.fullText()
                    .searchPassages(*FTSQuery::allTerms({q("osprey")}, false), {q("transcript")},
                                    QStringLiteral("m"), 10)
                    .isEmpty());
}

TEST_F(MeetingStoreTest, ReindexOfALongTranscriptReplacesEveryPassage)
{
    Meeting meeting = stored(QStringLiteral("m"), 10, QStringLiteral("Long"));
    // 400 segments 10 s apart with alternating speakers give a transcript long enough to split
    // into many chunks.
    index.db().transaction([&] {
        for (int i = 0; i < 400; ++i)
            store.insertSegment(segment(QStringLiteral("m"), i % 2 ? Speaker::Me : Speaker::Them, i * 10.0,
                                        QStringLiteral("sentence number %1 about the plan.").arg(i)));
    });
    store.reindex(meeting);
    const QStringList expected =
        TextChunker::chunks(TranscriptSegment::transcriptText(store.segments(QStringLiteral("m"))));
    // More than five chunks, so replacing and numbering several passages are both exercised.
    ASSERT_GT(expected.size(), 5);
    const QList<SQLRow> rows = passageRows(QStringLiteral("transcript"), QStringLiteral("m"));
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].integer(QStringLiteral("ord")), i);
        EXPECT_EQ(rows[i].string(QStringLiteral("body")), expected[i]);
        // Only the first passage carries the meeting's title; the later ones have a null title.
        EXPECT_EQ(rows[i].string(QStringLiteral("title")), i == 0 ? QStringLiteral("Long") : QString());
    }
    // Fewer lines later: the old passages do not linger.
    index.db().run(QStringLiteral("DELETE FROM segments WHERE start > 30"));
    store.reindex(meeting);
    // The reindex removes every earlier passage rather than overwriting the first ones only.
    EXPECT_EQ(passages(QStringLiteral("transcript"), QStringLiteral("m")), 1);
}

TEST_F(MeetingStoreTest, FailedWritesReachTheCaller)
{
    Meeting meeting = stored(QStringLiteral("m"), 10, QStringLiteral("Before"));
    store.insertSegment(segment(QStringLiteral("m"), Speaker::Me, 1, QStringLiteral("kept")));
    // Set after the setup writes, so the meeting and its segment exist before writes start
    // failing.
    makeReadOnly();

    Meeting edited = meeting;
    edited.title = QStringLiteral("After");
    edited.userNotes = QStringLiteral("typed");
    LiveAnswer answer;
    answer.meetingID = QStringLiteral("m");
    // Every write the store offers, including the recording and write-up marks, each run against
    // the read-only connection.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"insert", [&] { store.insert(Meeting::create(at(1), std::nullopt)); }},
        {"insertSegment",
         [&] { store.insertSegment(segment(QStringLiteral("m"), Speaker::Me, 2, QStringLiteral("lost?"))); }},
        {"update", [&] { store.update(edited); }},
        {"saveLiveAnswer", [&] { store.saveLiveAnswer(answer); }},
        {"deleteMeeting", [&] { store.deleteMeeting(QStringLiteral("m")); }},
        {"reindex", [&] { store.reindex(edited); }},
        {"recordingBegan", [&] { store.recordingBegan(QStringLiteral("m"), at(20)); }},
        {"recordingNeverBegan", [&] { store.recordingNeverBegan(QStringLiteral("m")); }},
        {"recordingFinished", [&] { store.recordingFinished(QStringLiteral("m"), true); }},
        {"writeUpSettled", [&] { store.writeUpSettled(QStringLiteral("m")); }},
        {"writeUpFailed", [&] { store.writeUpFailed(QStringLiteral("m"), QStringLiteral("down"), at(30)); }},
        {"writeUpWritten", [&] { store.writeUpWritten(QStringLiteral("m")); }},
    };
    for (const auto& [name, write] : writes) {
        try {
            write();
            ADD_FAILURE() << name << " succeeded";
        } catch (const SQLiteError& error) {
            // Masking with 0xff drops the extended code, leaving the primary result code
            // SQLITE_READONLY.
            EXPECT_EQ(error.code() & 0xff, SQLITE_READONLY) << name;
            EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("SQLite error "))) << name;
        }
    }
    // Reads still work and nothing changed.
    EXPECT_EQ(store.meeting(QStringLiteral("m")), meeting);
    EXPECT_EQ(store.segments(QStringLiteral("m")).size(), 1);
    EXPECT_EQ(store.listMeetings(500).size(), 1);
}

TEST_F(MeetingStoreTest, ARecordingIsUnfinishedFromItsBeginningToItsFinishAndItsNotesOwedUntilSettled)
{
    const auto ids = [](const QList<Meeting>& meetings) {
        QStringList listed;
        for (const Meeting& meeting : meetings)
            listed.append(meeting.id);
        return listed;
    };
    // Neither began nor has lines, so it is never unfinished.
    stored(QStringLiteral("never-recorded"), 10);
    // Killed before its first line, and killed after one that ends 7.5 s in.
    Meeting silent = stored(QStringLiteral("silent"), 100);
    store.recordingBegan(silent.id, at(100));
    stored(QStringLiteral("talked"), 150);
    store.recordingBegan(QStringLiteral("talked"), at(200));
    store.insertSegment({0, QStringLiteral("talked"), Speaker::Them, 5, 7.5, QStringLiteral("hello")});
    // Lines and no end, from a library that did not keep when recordings began.
    stored(QStringLiteral("older"), 300);
    store.insertSegment({0, QStringLiteral("older"), Speaker::Me, 1, 2, QStringLiteral("hi")});

    // Listed in order of the meetings' starts (100, 150, 300).
    EXPECT_EQ(ids(store.unfinishedRecordings()), (QStringList{"silent", "talked", "older"}));
    // Began at 100 with no lines, so its end is the moment recording began.
    EXPECT_EQ(store.unfinishedEnd(QStringLiteral("silent")), at(100));
    // The recording began at 200 and its last line ends 7.5 s in, giving 207.5, not the meeting's
    // 150 + 7.5.
    EXPECT_EQ(store.unfinishedEnd(QStringLiteral("talked")), at(207.5)) << "its recording's start, not the meeting's";
    // With no mark of when recording began, the meeting's start of 300 plus its last line's end of
    // 2 gives 302.
    EXPECT_EQ(store.unfinishedEnd(QStringLiteral("older")), at(302));
    EXPECT_FALSE(store.unfinishedEnd(QStringLiteral("gone")));
    // No recording has finished, so no notes are owed yet.
    EXPECT_TRUE(store.owedWriteUps().isEmpty());

    // Finished: its end stored, then the recording marked finished with its notes owed.
    silent.ended = at(100);
    store.update(silent);
    // Passing true marks the notes as owed, which puts silent into owedWriteUps.
    store.recordingFinished(silent.id, true);
    EXPECT_EQ(ids(store.unfinishedRecordings()), (QStringList{"talked", "older"}));
    EXPECT_EQ(ids(store.owedWriteUps()), QStringList{"silent"});
    store.writeUpSettled(silent.id);
    EXPECT_TRUE(store.owedWriteUps().isEmpty());
    EXPECT_EQ(store.meeting(silent.id), silent) << "the marks are no part of the meeting";

    // A recording whose start failed never began: no longer unfinished,
    // unless it has lines of its own.
    Meeting refused = stored(QStringLiteral("refused"), 400);
    store.recordingBegan(refused.id, at(400));
    EXPECT_EQ(ids(store.unfinishedRecordings()), (QStringList{"talked", "older", "refused"}));
    store.recordingNeverBegan(refused.id);
    // older has lines of its own, so this call leaves it unfinished while refused drops out.
    store.recordingNeverBegan(QStringLiteral("older"));
    EXPECT_EQ(ids(store.unfinishedRecordings()), (QStringList{"talked", "older"}));
    EXPECT_EQ(store.meeting(refused.id), refused);
}

TEST_F(MeetingStoreTest, AFailedWriteUpIsKeptAndCountedUntilNotesAreWritten)
{
    using Failure = MeetingStore::WriteUpFailure;
    Meeting owed = stored(QStringLiteral("owed"), 100);
    owed.ended = at(160);
    store.update(owed);
    // Finished with notes owed, which makes the failure's last field true; asked never finished,
    // so its field stays false.
    store.recordingFinished(owed.id, true);
    const Meeting asked = stored(QStringLiteral("asked"), 200);
    EXPECT_FALSE(store.writeUpFailure(owed.id));

    store.writeUpFailed(owed.id, QStringLiteral("Claude error 500: down"), at(1000));
    store.writeUpFailed(owed.id, QStringLiteral("Couldn't reach Claude: offline"), at(5000));
    store.writeUpFailed(asked.id, QStringLiteral("Claude rejected the API key. Check it in Settings."),
                        at(300));
    // A meeting with no row records nothing and does not throw.
    store.writeUpFailed(QStringLiteral("gone"), QStringLiteral("down"), at(1));
    // Two failures: the count is 2 and the message and time are those of the later one.
    EXPECT_EQ(store.writeUpFailure(owed.id),
              (Failure{QStringLiteral("Couldn't reach Claude: offline"), 2, at(5000), true}));
    EXPECT_EQ(
        store.writeUpFailure(asked.id),
        (Failure{QStringLiteral("Claude rejected the API key. Check it in Settings."), 1, at(300), false}))
        << "a write-up the user asked for is kept too, to show when the meeting is opened";
    EXPECT_FALSE(store.writeUpFailure(QStringLiteral("gone")));
    ASSERT_EQ(store.owedWriteUps().size(), 1);
    EXPECT_EQ(store.owedWriteUps().first().id, owed.id) << "a failure leaves the notes owed";

    // Tried often enough: owed no more, and still said.
    store.writeUpSettled(owed.id);
    EXPECT_TRUE(store.owedWriteUps().isEmpty());
    EXPECT_EQ(store.writeUpFailure(owed.id),
              (Failure{QStringLiteral("Couldn't reach Claude: offline"), 2, at(5000), false}));

    // Written at last: nothing is kept, and a later failure counts afresh.
    store.writeUpWritten(owed.id);
    EXPECT_FALSE(store.writeUpFailure(owed.id));
    store.writeUpFailed(owed.id, QStringLiteral("Claude is overloaded right now. Try again shortly."),
                        at(6000));
    EXPECT_EQ(store.writeUpFailure(owed.id)->failures, 1);
    EXPECT_EQ(store.meeting(owed.id), owed) << "the marks are no part of the meeting";
}

TEST_F(MeetingStoreTest, ManyThreadsShareTheOneConnection)
{
    for (int m = 0; m < 4; ++m)
        stored(QStringLiteral("m%1").arg(m), m);
    stored(QStringLiteral("doomed"), 100);
    constexpr int kPerThread = 150;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread pushes only into its own inner vector and no
    // vector is resized concurrently.
    std::vector<std::vector<int64_t>> ids(4);
    // Atomic because every thread may increment it; the catch blocks keep exceptions from escaping
    // a thread, which would terminate the test.
    std::atomic<int> failures = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const QString meetingID = QStringLiteral("m%1").arg(t);
            try {
                for (int i = 0; i < kPerThread; ++i) {
                    ids[size_t(t)].push_back(store.insertSegment(
                        segment(meetingID, Speaker::Me, i, QStringLiteral("line %1").arg(i))));
                    // True at i = 0, 50 and 100, so each thread reindexes and lists three times
                    // among its inserts.
                    if (i % 50 == 0) {
                        store.reindex(*store.meeting(meetingID));
                        store.listMeetings(500);
                    }
                }
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
                ++failures;
            }
        });
    // A fifth thread grows a meeting, reindexes it, then deletes it while the others are writing.
    threads.emplace_back([&] {
        try {
            for (int i = 0; i < 20; ++i) {
                store.insertSegment(segment(QStringLiteral("doomed"), Speaker::Them, i, QStringLiteral("x")));
                store.reindex(*store.meeting(QStringLiteral("doomed")));
            }
            store.deleteMeeting(QStringLiteral("doomed"));
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            ++failures;
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(failures.load(), 0);

    QSet<int64_t> all;
    for (int t = 0; t < 4; ++t) {
        const std::vector<int64_t>& mine = ids[size_t(t)];
        ASSERT_EQ(mine.size(), size_t(kPerThread));
        // Each thread's ids rise in the order it inserted them.
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
        all.unite(QSet<int64_t>(mine.begin(), mine.end()));
        const QList<TranscriptSegment> segments = store.segments(QStringLiteral("m%1").arg(t));
        ASSERT_EQ(segments.size(), kPerThread);
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(segments[i].id, mine[size_t(i)]);
    }
    // 600 distinct ids across the four threads: none was handed out twice.
    EXPECT_EQ(all.size(), 4 * kPerThread);
    EXPECT_EQ(store.meeting(QStringLiteral("doomed")), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM segments WHERE meeting_id = 'doomed'")), 0);
    // The concurrent delete also removed the doomed meeting's segments and transcript passages.
    EXPECT_EQ(passages(QStringLiteral("transcript"), QStringLiteral("doomed")), 0);
}
