// The Ask model: what it accepts from the composer, how events fold into a
// turn, and its chain of tasks: a stop or a new chat during a run, and the
// question sent right after, which starts only once the stopped run has
// rolled back.
#include "AskScripts.h"
#include "../meetings/NotesFixture.h"

#include "ask/AskModel.h"
#include "platform/UserError.h"
#include "search/SearchEngine.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace AskScripts;
using Reply = FakeMessagesServer::Reply;

namespace {
// Streams a text block holding `partial` but never stops the block or the message, and holds the
// connection open for 60 seconds. A run reading it shows `partial` as its draft and stays busy
// until the test stops it or starts a new chat.
Reply hangingReply(const QString& partial)
{
    using Server = FakeMessagesServer;
    Reply reply = Reply::events({Server::messageStart(), Server::textBlockStart(0), Server::textDelta(0, partial)});
    reply.holdOpen = std::chrono::seconds(60);
    return reply;
}

// Counts the entries of the request body's "messages" array, which shows how much history went
// out. A first question sends 1, and a second question after one answered turn sends 3: question,
// answer, question.
std::size_t messageCount(const FakeMessagesServer::Request& request)
{
    return JSONValue::parse(request.body).member(QStringLiteral("messages"))->size();
}
} // namespace

class AskModelTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so lib, engine, claude and client are ready before
    // the initializer list hands them to the model's agent.
    AskModelTest()
        : client(claude.client()),
          model(std::make_unique<AskAgent>(client, [] { return QStringLiteral("claude-opus-5"); }, lib.retriever(),
                                           engine, lib.meetings))
    {
    }

    bool waitForIdle()
    {
        // Both checks are needed: the stop test shows isBusy can drop as soon as stop() is called
        // while the roll-back behind it is still pending.
        return waitUntil([this] { return !model.isBusy() && model.isIdle(); },
                         [this] { return claude.server.requestCount(); });
    }
    // Callers must make sure at least one turn exists first.
    const AskTurn& last() const { return model.turns().last(); }

    SeededLibrary lib;
    SearchEngine engine{lib.index};
    ClaudeLoopback claude;
    ClaudeClient client;
    // Declared last, so it is destroyed before the client, engine and library that were passed to
    // its agent.
    AskModel model;
};

TEST_F(AskModelTest, SendTakesTrimmedTextOnlyWhenIdle)
{
    QSignalSpy turns(&model, &AskModel::turnsChanged);
    // A whitespace-only argument trims to nothing and is refused, the same as a blank composer.
    model.send(QStringLiteral(" \t\n "));
    model.setInput(QStringLiteral("   "));
    model.send();
    EXPECT_EQ(model.turnCount(), 0);
    EXPECT_EQ(turns.count(), 0);
    // A refused send leaves the composer exactly as typed, neither cleared nor trimmed.
    EXPECT_EQ(model.input(), QStringLiteral("   "));

    claude.server.enqueue(hangingReply(QStringLiteral("Ana said")));
    model.setInput(QStringLiteral("  What did Ana say?\n"));
    // With no argument, send() takes the composer text and trims "  What did Ana say?\n" to the
    // stored question.
    model.send();
    ASSERT_EQ(model.turnCount(), 1);
    EXPECT_EQ(last().question, QStringLiteral("What did Ana say?"));
    EXPECT_EQ(model.input(), QString());
    EXPECT_TRUE(model.isBusy());

    // While busy, nothing is asked and the composer keeps what was typed.
    model.setInput(QStringLiteral("next one"));
    model.send();
    model.send(QStringLiteral("When does my lease end?"));
    EXPECT_EQ(model.turnCount(), 1);
    EXPECT_EQ(model.input(), QStringLiteral("next one"));
    // Waits for the partial draft, so that stop() lands on a run that is really streaming.
    ASSERT_TRUE(waitUntil([this] { return last().draft == QStringLiteral("Ana said"); },
                          [this] { return claude.server.requestCount(); }));
    model.stop();

    // A starter question is asked at once and empties the composer.
    claude.server.enqueue(textReply({QStringLiteral("  31 March "), QStringLiteral("2027.\n")}));
    model.send(QStringLiteral("When does my lease end?"));
    EXPECT_EQ(model.turnCount(), 2);
    EXPECT_EQ(last().question, QStringLiteral("When does my lease end?"));
    EXPECT_EQ(model.input(), QString());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(last().answer, QStringLiteral("31 March 2027."));
    EXPECT_TRUE(last().done);
    EXPECT_FALSE(last().error);
}

TEST_F(AskModelTest, EventsFoldIntoTheirTurn)
{
    // A file source that the rows cite under number 1 or 2.
    const Citation lease{Citation::Kind::File, QStringLiteral("7"), QStringLiteral("lease.pdf"), QStringLiteral("~"), {}};
    struct Row {
        const char* name;
        QList<AskEvent> events;
        AskTurn expected;
    };
    // Builds the expected turn field by field. Its id is set later, from the turn it is compared
    // with.
    auto turn = [](QString answer, QString draft, QStringList steps, QMap<int, Citation> citations,
                   std::optional<QString> error, bool done) {
        AskTurn t;
        t.question = QStringLiteral("q");
        t.answer = std::move(answer);
        t.draft = std::move(draft);
        t.steps = std::move(steps);
        t.citations = std::move(citations);
        t.error = std::move(error);
        t.done = done;
        return t;
    };
    // Row 1: a later draft replaces an earlier one, and done moves the last draft into answer and
    // clears draft. Row 2: failed copies the draft into answer as it is, keeps the draft and marks
    // the turn done with the error. Row 3: a later citation overwrites the one with the same
    // number.
    const QList<Row> rows{
        {"answered after a look-up",
         {AskEvent::draft(QStringLiteral("Let me look.")), AskEvent::step(QStringLiteral("Searched for \u201Cbudget\u201D")),
          AskEvent::cited(1, lease), AskEvent::draft(QStringLiteral("The budget is 40k [S1].")), AskEvent::done()},
         turn(QStringLiteral("The budget is 40k [S1]."), QString(), {QStringLiteral("Searched for \u201Cbudget\u201D")},
              {{1, lease}}, std::nullopt, true)},
        {"failed keeps its text untrimmed",
         {AskEvent::draft(QStringLiteral("  partial ")), AskEvent::failed(QStringLiteral("Claude error 500: boom"))},
         turn(QStringLiteral("  partial "), QStringLiteral("  partial "), {}, {}, QStringLiteral("Claude error 500: boom"),
              true)},
        {"a later citation replaces one of the same number",
         {AskEvent::cited(2, lease), AskEvent::cited(2, Citation{}), AskEvent::done()},
         turn(QString(), QString(), {}, {{2, Citation{}}}, std::nullopt, true)},
    };
    // Each row appends a fresh turn and sends its events by id, so apply() finds its turn by id
    // and not by position.
    for (const Row& row : rows) {
        AskTurn fresh;
        fresh.question = QStringLiteral("q");
        const QUuid id = fresh.id;
        model.turnList()->append(fresh);
        for (const AskEvent& event : row.events)
            model.apply(event, id);
        AskTurn expected = row.expected;
        // Every AskTurn gets its own id, so the separately built expected turn takes the fresh
        // turn's id before the comparison.
        expected.id = id;
        EXPECT_EQ(last(), expected) << row.name;
    }
    // An event for a turn that is gone changes nothing.
    const QList<AskTurn> before = model.turns();
    model.apply(AskEvent::draft(QStringLiteral("stray")), QUuid::createUuid());
    EXPECT_EQ(model.turns(), before);
}

TEST_F(AskModelTest, AQuestionAskedWhileTheLibraryOpensWaitsForIt)
{
    // While the library is not ready, a send makes a turn and the model turns busy, but no request
    // goes out.
    model.setLibraryReady(false);
    claude.server.enqueue(textReply({QStringLiteral("Your lease ends in May.")}));

    // Stopped before the library is there: never asked.
    model.send(QStringLiteral("When does my lease end?"));
    EXPECT_TRUE(model.isBusy());
    model.stop();
    EXPECT_FALSE(model.isBusy());
    EXPECT_TRUE(last().done);

    // Asked, and answered once the library is open.
    model.send(QStringLiteral("When does my lease end?"));
    ASSERT_EQ(model.turnCount(), 2);
    EXPECT_TRUE(model.isBusy());
    // The 200 ms pause gives a request time to leave early. A count of 0 shows the question really
    // waited.
    QTest::qWait(200);
    EXPECT_EQ(claude.server.requestCount(), 0);
    EXPECT_FALSE(last().done);

    model.setLibraryReady(true);
    ASSERT_TRUE(waitForIdle());
    // Exactly one request shows that the question stopped earlier was never sent.
    EXPECT_EQ(claude.server.requestCount(), 1);
    EXPECT_EQ(last().answer, QStringLiteral("Your lease ends in May."));
}

TEST_F(AskModelTest, StopEndsTheTurnAndTheNextQuestionWaitsForTheRollBack)
{
    // Request 1 gets a search call back, request 2 carries its result and hangs, and request 3
    // will be the later "Hi".
    claude.server.enqueue({toolReply({search(QStringLiteral("lease"))}), hangingReply(QStringLiteral("Your lease"))});
    model.send(QStringLiteral("When does my lease end?"));
    ASSERT_TRUE(waitUntil([this] { return last().draft == QStringLiteral("Your lease"); },
                          [this] { return claude.server.requestCount(); }));
    // The spy is made only now, so it counts just the change caused by stop().
    QSignalSpy busy(&model, &AskModel::isBusyChanged);
    model.stop();
    EXPECT_FALSE(model.isBusy());
    EXPECT_EQ(busy.count(), 1);
    EXPECT_TRUE(last().done);
    // The stopped turn keeps its partial draft as its answer, along with the step it took.
    EXPECT_EQ(last().answer, QStringLiteral("Your lease"));
    EXPECT_EQ(last().steps, QStringList{QStringLiteral("Searched for \u201Clease\u201D")});
    EXPECT_FALSE(last().error);

    claude.server.enqueue(textReply({QStringLiteral("Hello.")}));
    model.send(QStringLiteral("Hi"));
    EXPECT_TRUE(model.isBusy());
    ASSERT_TRUE(waitForIdle());
    // Three requests: two from the stopped run and one for "Hi".
    ASSERT_EQ(claude.server.requestCount(), 3);
    // The stopped question was taken back before this one was sent.
    EXPECT_EQ(messageCount(claude.server.requests().last()), 1u);
    EXPECT_EQ(last().answer, QStringLiteral("Hello."));
    // History holds only "Hi" and its reply, and no source cited by the stopped run is left.
    EXPECT_EQ(model.agent().history().size(), 2);
    EXPECT_EQ(model.agent().citations().size(), 0);
}

TEST_F(AskModelTest, NewChatDuringARunResetsAfterTheRollBack)
{
    // Fatal mode aborts the test on any inconsistent row change reported while turns are reset.
    QAbstractItemModelTester tester(model.turnList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    claude.server.enqueue({textReply({QStringLiteral("First.")}), hangingReply(QStringLiteral("Half"))});
    model.send(QStringLiteral("one"));
    ASSERT_TRUE(waitForIdle());
    model.send(QStringLiteral("two"));
    ASSERT_TRUE(waitUntil([this] { return last().draft == QStringLiteral("Half"); },
                          [this] { return claude.server.requestCount(); }));
    // The second question sends "one", "First." and "two".
    ASSERT_EQ(messageCount(claude.server.requests().last()), 3u);

    model.newChat();
    EXPECT_EQ(model.turnCount(), 0);
    EXPECT_FALSE(model.isBusy());

    claude.server.enqueue(textReply({QStringLiteral("Fresh.")}));
    model.send(QStringLiteral("three"));
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(model.turnCount(), 1);
    EXPECT_EQ(last().answer, QStringLiteral("Fresh."));
    // Neither the answered exchange nor the stopped one goes out with the new chat's first
    // question.
    EXPECT_EQ(messageCount(claude.server.requests().last()), 1u);
    EXPECT_EQ(model.agent().history().size(), 2);

    // New Chat with nothing running empties the agent too.
    model.newChat();
    // New Chat is awaited through isIdle, so the agent is checked only once its reset has run.
    ASSERT_TRUE(waitUntil([this] { return model.isIdle(); }));
    EXPECT_TRUE(model.agent().history().isEmpty());
    EXPECT_FALSE(model.agent().conversation());
}

TEST_F(AskModelTest, AFailedQuestionEndsItsTurnWithTheError)
{
    // With no API key, the turn ends with the settings error before any request is made.
    claude.key.reset();
    model.send(QStringLiteral("anyone?"));
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(last().done);
    EXPECT_EQ(last().error, QStringLiteral("Add your Claude API key in Settings to use AI features."));
    EXPECT_EQ(last().answer, QString());
    EXPECT_EQ(claude.server.requestCount(), 0);
}

TEST_F(AskModelTest, AFailureThatEscapesTheAgentEndsItsTurnWithTheError)
{
    // The model's name is read outside the agent's own failure handling.
    AskModel failing(std::make_unique<AskAgent>(
        client, []() -> QString { throw UserError(QStringLiteral("The settings couldn't be read.")); },
        lib.retriever(), engine, lib.meetings));
    failing.send(QStringLiteral("anyone?"));
    ASSERT_TRUE(waitUntil([&] { return failing.isIdle(); }));
    // What the ended job posted arrives before anything posted after it.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(failing.turnCount(), 1);
    const AskTurn& turn = failing.turns().last();
    EXPECT_TRUE(turn.done);
    EXPECT_EQ(turn.error, QStringLiteral("The settings couldn't be read."));
    EXPECT_FALSE(failing.isBusy());
    EXPECT_EQ(claude.server.requestCount(), 0);
}
