#include "MeetingsModelFixture.h"

#include <QSignalSpy>

namespace {
using LiveQuestionIntakeTest = MeetingsModelTest;

// Questions that share only "who", "owns" and "the" with each other.
QString ownerQuestion(const QString& thing)
{
    return q("Who owns the ") + thing + q("?");
}

const char* const kThings[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                               "hotel", "india", "juliet", "kilo", "lima", "mike"};
} // namespace

TEST_F(LiveQuestionIntakeTest, TakesTheLastQuestionOfALineAndDropsRecentRepeats)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList taken; // the questions remembered, lowercased, oldest first
        bool liveAnswers = true;
        bool key = true;
    };
    QStringList twelveOthers;
    QStringList twelveOthersTaken;
    for (int i = 0; i < 12; ++i) {
        twelveOthers.append(ownerQuestion(q(kThings[i])));
        twelveOthersTaken.append(ownerQuestion(q(kThings[i])).toLower());
    }
    const QString budget = q("Who owns the kestrel launch budget?");
    const Case cases[] = {
        {"a statement, then a question",
         {q("That sounds right. What was the budget for the launch event?")},
         {q("what was the budget for the launch event?")}},
        {"two questions: the last one the test accepts",
         {q("Who is presenting the roadmap? When does the kestrel beta ship? Thanks.")},
         {q("when does the kestrel beta ship?")}},
        {"four shared words make a repeat",
         {budget, q("So who owns the kestrel launch?")},
         {budget.toLower()}},
        {"three shared words do not",
         {budget, q("Who owns the zephyr renewal?")},
         {budget.toLower(), q("who owns the zephyr renewal?")}},
        {"after twelve other questions a repeat is taken again",
         QStringList{budget} + twelveOthers + QStringList{q("So who owns the kestrel launch?")},
         twelveOthersTaken.mid(1) + QStringList{q("so who owns the kestrel launch?")}},
        {"no question", {q("Thanks, that is all for today."), q("Ok.")}, {}},
        {"live answers off", {budget}, {}, false},
        {"no key", {budget}, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setLiveAnswersEnabled(c.liveAnswers);
        setKey(c.key ? std::optional<QString>(q("sk-ant-test-0123456789abcdef")) : std::nullopt);
        // A fresh meeting each time: the memory of questions is the session's.
        model().newMeeting(false);
        MeetingSession& open = session();
        double at = 0;
        for (const QString& line : c.lines) {
            open.receive({0, open.meetingID(), Speaker::Them, at, at + 2, line});
            at += 3;
        }
        EXPECT_EQ(open.segments().size(), c.lines.size()) << "every line joins the transcript";
        EXPECT_EQ(open.recentQuestions(), c.taken);
        ASSERT_TRUE(waitUntilQuiet(open));
        EXPECT_TRUE(open.questionQueue().isEmpty());
    }
}

TEST_F(LiveQuestionIntakeTest, AnswersQueuedQuestionsOneAtATimeInArrivalOrderAndStoresTheAnswers)
{
    model().setSelectedIDText(library.vendorCall.id);
    MeetingSession& open = session();
    QStringList answering;
    QObject::connect(&open, &MeetingSession::answeringChanged, [&] { answering.append(open.answeringText()); });

    const QStringList questions{q("When does the lease on the flat end?"),
                                q("What is the usage rate on the electricity plan?"),
                                q("How much is the deposit for the flat?"),
                                q("When was the kestrel launch moved to?")};
    replyWith(q(R"({"answerable":true,"answer":"It ends on 31 March 2027.","sources":[1]})"),
              std::chrono::milliseconds(200));
    loopback.server.enqueue(FakeMessagesServer::Reply::error(400, "invalid_request_error", q("bad request")));
    replyWith(q(R"({"answerable":false,"answer":"","sources":[]})"));
    replyWith(q(R"({"answerable":true,"answer":"  It moved to May.  ","sources":[1,9]})"));

    // All four arrive while the first is being answered.
    double at = 0;
    for (const QString& question : questions) {
        open.receive({0, open.meetingID(), Speaker::Them, at, at + 2, question});
        at += 3;
    }
    EXPECT_EQ(open.answeringText(), questions[0]);
    EXPECT_EQ(open.questionQueue(), questions.mid(1));

    ASSERT_TRUE(waitUntilQuiet(open));
    EXPECT_EQ(answering, questions + QStringList{QString()}) << "each in turn, then none";
    EXPECT_EQ(loopback.server.requestCount(), 4);
    ASSERT_EQ(open.answers().size(), 2);
    EXPECT_EQ(open.answers()[0].question, questions[0]);
    EXPECT_EQ(open.answers()[0].citations.first().ownerID, QString::number(library.lease.id));
    EXPECT_EQ(open.answers()[1].answer, q("It moved to May."));
    EXPECT_EQ(open.answers()[1].citations.size(), 1);
    EXPECT_EQ(library.meetings.liveAnswers(library.vendorCall.id), open.answers());
    for (const FakeMessagesServer::Request& request : loopback.server.requests())
        EXPECT_FALSE(request.body.contains("vendor shortlist")) << "the meeting being recorded is never its own source";
}

TEST_F(LiveQuestionIntakeTest, ADrainOutlivesASelectionChangeAndTheAnswerReachesTheReopenedMeeting)
{
    model().setSelectedIDText(library.vendorCall.id);
    std::weak_ptr<MeetingSession> first = model().session();
    replyWith(q(R"({"answerable":true,"answer":"It ends on 31 March 2027.","sources":[1]})"),
              std::chrono::milliseconds(1500));
    session().receive({0, library.vendorCall.id, Speaker::Them, 0, 2, q("When does the lease on the flat end?")});
    ASSERT_TRUE(session().isAnswering());

    model().setSelectedIDText(library.kestrelSync.id);
    idle(50);
    EXPECT_FALSE(first.expired()) << "the drain keeps its session";
    model().setSelectedIDText(library.vendorCall.id);
    MeetingSession& reopened = session();
    EXPECT_NE(&reopened, first.lock().get());
    EXPECT_FALSE(reopened.isAnswering()) << "a reopened meeting starts with an empty queue";

    ASSERT_TRUE(waitFor([&] { return first.expired(); }));
    ASSERT_EQ(library.meetings.liveAnswers(library.vendorCall.id).size(), 1);
    ASSERT_EQ(reopened.answers().size(), 1);
    EXPECT_EQ(reopened.answers().first().answer, q("It ends on 31 March 2027."));
}

TEST_F(LiveQuestionIntakeTest, TheKeyRemovedMidMeetingStopsNewQuestionsAndQueuedOnesStillEnd)
{
    model().setSelectedIDText(library.vendorCall.id);
    MeetingSession& open = session();
    const qsizetype lines = open.segments().size();
    replyWith(q(R"({"answerable":true,"answer":"It ends on 31 March 2027.","sources":[1]})"),
              std::chrono::milliseconds(300));
    open.receive({0, open.meetingID(), Speaker::Them, 0, 2, q("When does the lease on the flat end?")});
    open.receive({0, open.meetingID(), Speaker::Them, 3, 5, q("What is the usage rate on the electricity plan?")});
    setKey(std::nullopt);
    open.receive({0, open.meetingID(), Speaker::Them, 6, 8, q("How much is the deposit for the flat?")});
    EXPECT_EQ(open.recentQuestions().size(), 2) << "no question is taken in without a key";
    EXPECT_EQ(open.segments().size(), lines + 3);

    // The first question may have gone out before the key went; the second
    // fails for want of a key, without a trace.
    ASSERT_TRUE(waitUntilQuiet(open));
    EXPECT_TRUE(open.questionQueue().isEmpty());
    EXPECT_LE(loopback.server.requestCount(), 1);
    EXPECT_EQ(open.answers().size(), loopback.server.requestCount());
}

TEST_F(LiveQuestionIntakeTest, AQuestionOf2000CharactersIsAnsweredLikeAnyOther)
{
    model().setSelectedIDText(library.vendorCall.id);
    MeetingSession& open = session();
    QString question = q("When does the lease on the flat end");
    for (int i = 0; question.size() < 1999; ++i)
        question += q(" and item%1 of the list").arg(i);
    question = question.left(1999) + q("?");
    ASSERT_EQ(question.size(), 2000);
    replyWith(q(R"({"answerable":true,"answer":"It ends on 31 March 2027.","sources":[1]})"));
    open.receive({0, open.meetingID(), Speaker::Them, 0, 60, question});
    ASSERT_TRUE(waitUntilQuiet(open));
    ASSERT_EQ(open.answers().size(), 1);
    EXPECT_EQ(open.answers().first().question, question);
    EXPECT_EQ(library.meetings.liveAnswers(open.meetingID()).first().question, question);
}

TEST_F(LiveQuestionIntakeTest, AModelThatGoesEndsTheDrainWithoutTouchingIt)
{
    model().setSelectedIDText(library.vendorCall.id);
    std::shared_ptr<MeetingSession> open = model().session();
    replyWith(q(R"({"answerable":true,"answer":"It ends on 31 March 2027.","sources":[1]})"),
              std::chrono::milliseconds(2000));
    open->receive({0, open->meetingID(), Speaker::Them, 0, 2, q("When does the lease on the flat end?")});
    open->receive({0, open->meetingID(), Speaker::Them, 3, 5, q("What is the usage rate on the electricity plan?")});
    ASSERT_TRUE(loopback.server.waitForRequests(1));

    dropModel();
    ASSERT_TRUE(waitFor([&] { return !open->isAnswering(); }));
    EXPECT_TRUE(open->questionQueue().isEmpty());
    EXPECT_TRUE(open->answers().isEmpty());
    EXPECT_FALSE(open->owner());
    open->saveNow(); // without its model a session writes nothing
    EXPECT_FALSE(open->saveError());
}
