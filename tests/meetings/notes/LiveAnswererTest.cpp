#include "support/NotesFixture.h"

#include "meetings/notes/LiveAnswerer.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

using Reply = FakeMessagesServer::Reply;
using FMS = FakeMessagesServer;

namespace {
class LiveAnswererTest : public ::testing::Test {
protected:
    LiveAnswererTest()
    {
        // Six more files that answer to one word, so that a reply may name
        // any of six excerpts.
        for (int i = 1; i <= 6; ++i)
            library.addFile(QStringLiteral("/home/tester/Birds/osprey-%1.txt").arg(i), noonUTC(2026, 1, i),
                            QStringLiteral("Osprey sighting %1 at the north lake.").arg(i));
    }

    LiveAnswerer answerer() { return LiveAnswerer(client, q("claude-opus-5"), library.retriever()); }

    // A one-shot reply whose text is `json`.
    void replyWith(const char* json, const QString& stopReason = q("end_turn"), const QByteArray& details = {})
    {
        loopback.server.enqueue(Reply::json(200, FMS::textMessage(q(json), stopReason, details)));
    }

    SeededLibrary library;
    ClaudeLoopback loopback;
    ClaudeClient client = loopback.client();
};
} // namespace

TEST_F(LiveAnswererTest, SendsTheQuestionAndNumberedExcerptsAsOneStructuredRequest)
{
    replyWith(R"({"answerable":true,"answer":"The deposit is 2,900.","sources":[1]})");
    const std::optional<LiveAnswer> answer = answerer().answer(q("How much is the deposit?"), q("meeting-live"));

    const QByteArray expected = QByteArray(R"({"fallbacks":"default","max_tokens":4000,"messages":[{"content":)") +
                                R"("Question: How much is the deposit?\n\nExcerpts:\n[1] lease-agreement.pdf )" +
                                R"((~/Documents/Housing · Dec 13, 2026)\nThe lease on the flat at 4 Elm Row ends on )" +
                                R"(31 March 2027. The monthly rent is 1,450 and the deposit is 2,900.","role":"user"}],)" +
                                R"("model":"claude-opus-5","output_config":{"effort":"low","format":{"schema":)" +
                                R"({"additionalProperties":false,"properties":{"answer":{"type":"string"},)" +
                                R"("answerable":{"type":"boolean"},"sources":{"items":{"type":"integer"},)" +
                                R"("type":"array"}},"required":["answerable","answer","sources"],"type":"object"},)" +
                                R"("type":"json_schema"}},"system":"You help someone during a live meeting. A )" +
                                R"(question was just asked. Answer it using only the numbered excerpts from their )" +
                                R"(own files and past meeting notes. If the excerpts don't answer it, set answerable )" +
                                R"(to false and leave answer empty. Otherwise answer in at most two plain sentences )" +
                                R"(with the specific facts (numbers, dates, names), and list the excerpt numbers you )" +
                                R"(used in sources."})";
    EXPECT_EQ(loopback.onlyRequestBody(), expected);
    EXPECT_EQ(LiveAnswerer::systemPrompt().toUtf8().size(), 382);
    const FakeMessagesServer::Request request = loopback.server.requests().first();
    EXPECT_EQ(request.target, QByteArray("/v1/messages"));

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->meetingID, q("meeting-live"));
    EXPECT_EQ(answer->question, q("How much is the deposit?"));
    EXPECT_EQ(answer->answer, q("The deposit is 2,900."));
    ASSERT_EQ(answer->citations.size(), 1);
    EXPECT_EQ(answer->citations.first().ownerID, QString::number(library.lease.id));
    EXPECT_FALSE(QUuid::fromString(answer->id).isNull());
    EXPECT_LE(qAbs(answer->created.secsTo(QDateTime::currentDateTimeUtc())), 60);
}

TEST_F(LiveAnswererTest, RepliesGiveTheAnswerThePassagesSupport)
{
    struct Case {
        const char* name;
        const char* reply;
        QString stopReason;
        std::optional<QString> answer; // none: no answer
        QList<int> citations;          // passage numbers
    };
    const Case cases[] = {
        {"repeats dropped, out of range skipped", R"({"answerable":true,"answer":"  Four sightings.\n","sources":[2,7,0,2]})",
         q("end_turn"), q("Four sightings."), {2}},
        {"every passage at most once", R"({"answerable":true,"answer":"Six.","sources":[4,1,2,3,4,5,6,1,2,3,4,5,6]})",
         q("end_turn"), q("Six."), {4, 1, 2, 3, 5, 6}},
        {"no sources", R"({"answerable":true,"answer":"Six.","sources":[]})", q("end_turn"), q("Six."), {}},
        {"the lowest integer", R"({"answerable":true,"answer":"Six.","sources":[-9223372036854775808,6,-1]})",
         q("end_turn"), q("Six."), {6}},
        {"whole numbers written as decimals", R"({"answerable":true,"answer":"Six.","sources":[3.0,1e0]})",
         q("end_turn"), q("Six."), {3, 1}},
        {"not answerable", R"({"answerable":false,"answer":"Maybe six.","sources":[1]})", q("end_turn"),
         std::nullopt, {}},
        {"blank answer", R"({"answerable":true,"answer":" \n\t\u2028 ","sources":[1]})", q("end_turn"), std::nullopt,
         {}},
        {"extra keys", R"({"answerable":true,"answer":"Six.","sources":[1],"confidence":0.4})", q("end_turn"),
         q("Six."), {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replyWith(c.reply, c.stopReason);
        const QList<RetrievedPassage> passages = library.retriever().retrieve(
            q("osprey"), {Citation::Kind::File, Citation::Kind::Note, Citation::Kind::Transcript}, q("m"), 6);
        ASSERT_EQ(passages.size(), 6);
        const std::optional<LiveAnswer> answer = answerer().answer(q("Where was the osprey seen?"), q("m"));
        ASSERT_EQ(answer.has_value(), c.answer.has_value());
        if (!answer)
            continue;
        EXPECT_EQ(answer->answer, *c.answer);
        QList<Citation> expected;
        for (int n : c.citations)
            expected.append(passages[n - 1].citation);
        EXPECT_EQ(answer->citations, expected);
    }
}

TEST_F(LiveAnswererTest, AFloodOfSourceNumbersCitesEachPassageOnce)
{
    QByteArray reply = R"({"answerable":true,"answer":"Six.","sources":[)";
    for (int i = 0; i < 200'000; ++i)
        reply += i % 2 ? "3," : "5,";
    reply += R"(1]})";
    replyWith(reply.constData());
    const QList<RetrievedPassage> passages = library.retriever().retrieve(
        q("osprey"), {Citation::Kind::File, Citation::Kind::Note, Citation::Kind::Transcript}, q("m"), 6);
    ASSERT_EQ(passages.size(), 6);
    const std::optional<LiveAnswer> answer = answerer().answer(q("Where was the osprey seen?"), q("m"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->citations, (QList<Citation>{passages[4].citation, passages[2].citation, passages[0].citation}));
}

TEST_F(LiveAnswererTest, RepliesThatCannotBeUsedFailWithClaudesError)
{
    struct Case {
        const char* name;
        const char* reply;
        QString stopReason;
        QByteArray stopDetails;
        ClaudeError::Kind kind;
    };
    const Case cases[] = {
        {"a source number too large", R"({"answerable":true,"answer":"Six.","sources":[1e300]})", q("end_turn"), {},
         ClaudeError::Kind::InvalidResponse},
        {"a source number too small", R"({"answerable":true,"answer":"Six.","sources":[-1e300]})", q("end_turn"), {},
         ClaudeError::Kind::InvalidResponse},
        {"just past 64 bits", R"({"answerable":true,"answer":"Six.","sources":[9223372036854775808]})",
         q("end_turn"), {}, ClaudeError::Kind::InvalidResponse},
        {"a fraction", R"({"answerable":true,"answer":"Six.","sources":[2.5]})", q("end_turn"), {},
         ClaudeError::Kind::InvalidResponse},
        {"a text number", R"({"answerable":true,"answer":"Six.","sources":["2"]})", q("end_turn"), {},
         ClaudeError::Kind::InvalidResponse},
        {"no sources key", R"({"answerable":true,"answer":"Six."})", q("end_turn"), {},
         ClaudeError::Kind::InvalidResponse},
        {"null sources", R"({"answerable":true,"answer":"Six.","sources":null})", q("end_turn"), {},
         ClaudeError::Kind::InvalidResponse},
        {"no answerable key", R"({"answer":"Six.","sources":[1]})", q("end_turn"), {},
         ClaudeError::Kind::InvalidResponse},
        {"not an object", R"([true,"Six.",[1]])", q("end_turn"), {}, ClaudeError::Kind::InvalidResponse},
        {"not JSON", "Six ospreys were seen.", q("end_turn"), {}, ClaudeError::Kind::InvalidResponse},
        {"empty", "", q("end_turn"), {}, ClaudeError::Kind::InvalidResponse},
        {"a refusal", "", q("refusal"), R"({"category":"cyber"})", ClaudeError::Kind::Refusal},
        {"cut off", R"({"answerable":true,"answer":"Si)", q("max_tokens"), {}, ClaudeError::Kind::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replyWith(c.reply, c.stopReason, c.stopDetails);
        const ClaudeError error = claudeErrorOf([&] { answerer().answer(q("Where was the osprey seen?"), q("m")); });
        EXPECT_EQ(error.kind(), c.kind) << error.errorDescription().toStdString();
    }
    EXPECT_EQ(claudeErrorOf([&] {
                  replyWith("", q("refusal"), R"({"category":"cyber"})");
                  answerer().answer(q("osprey"), q("m"));
              }).errorDescription(),
              q("Claude declined this request (cyber)."));
}

TEST_F(LiveAnswererTest, AsksNothingWhenNothingIsFound)
{
    // Stop words only; words found nowhere; words found only in the meeting itself.
    for (const char* question : {"What do you think?", "What about the heliotrope?", "What was the budget?"})
        EXPECT_EQ(answerer().answer(q(question), library.kestrelSync.id), std::nullopt) << question;
    EXPECT_EQ(loopback.server.requestCount(), 0);

    // The same words from another meeting find that meeting's notes.
    replyWith(R"({"answerable":true,"answer":"40k.","sources":[1]})");
    const std::optional<LiveAnswer> answer = answerer().answer(q("What was the budget?"), q("meeting-other"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->citations.first().ownerID, library.kestrelSync.id);
}

TEST_F(LiveAnswererTest, TheMeetingBeingRecordedIsNeverItsOwnSource)
{
    replyWith(R"({"answerable":true,"answer":"May.","sources":[1,2,3]})");
    const std::optional<LiveAnswer> answer = answerer().answer(q("When is the kestrel launch?"), library.kestrelSync.id);
    const QString body = QString::fromUtf8(loopback.onlyRequestBody());
    EXPECT_FALSE(body.contains(q("budget 40k"))) << body.toStdString();
    EXPECT_FALSE(body.contains(q("We agreed"))) << body.toStdString();
    EXPECT_TRUE(body.contains(q("kestrel vendor shortlist"))) << body.toStdString();
    ASSERT_TRUE(answer);
    for (const Citation& citation : answer->citations)
        EXPECT_NE(citation.ownerID, library.kestrelSync.id);
}

TEST_F(LiveAnswererTest, AReplyThatTricklesFailsAtTheDeadline)
{
    EXPECT_EQ(answerer().request(q("q"), {}).deadline, LiveAnswerer::defaultDeadline);
    // Two bytes a second: never silent long enough for the idle time-out.
    Reply trickle;
    for (int i = 0; i < 30; ++i)
        trickle.chunks.append({QByteArray(1, ' '), std::chrono::milliseconds(500)});
    loopback.server.enqueue(trickle);
    const LiveAnswerer hurried(client, q("claude-opus-5"), library.retriever(), std::chrono::milliseconds(1500));
    const ClaudeError error = claudeErrorOf([&] { hurried.answer(q("Where was the osprey seen?"), q("m")); });
    EXPECT_EQ(error.errorDescription(), QStringLiteral("Claude took too long to answer. Try again."));
    EXPECT_EQ(loopback.server.requestCount(), 1);
}

TEST_F(LiveAnswererTest, FailuresBeforeTheReplyReachTheCaller)
{
    loopback.key = std::nullopt;
    EXPECT_EQ(claudeErrorOf([&] { answerer().answer(q("osprey sightings"), q("m")); }).kind(),
              ClaudeError::Kind::MissingAPIKey);
    loopback.key = q("sk-ant-test-0123456789abcdef");

    loopback.server.enqueue(Reply::error(401, "authentication_error", q("invalid x-api-key")));
    EXPECT_EQ(claudeErrorOf([&] { answerer().answer(q("osprey sightings"), q("m")); }).status(), 401);

    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(answerer().answer(q("osprey sightings"), q("m"), cancelled), TaskCancelled);
    EXPECT_EQ(loopback.server.requestCount(), 1);

    library.index.db().exec(q("DROP TABLE passages"));
    EXPECT_THROW(answerer().answer(q("osprey sightings"), q("m")), SQLiteError);
}
