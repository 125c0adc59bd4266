/*
 * Exercises ClaudeStreamWatcher against the fixture's fake messages server. Each test queues a
 * scripted reply, builds a watcher and observes its signals through lambdas and QSignalSpy. No
 * test calls a start method, so the tests rely on the request beginning at construction. The
 * checks cover signal order and thread, a single mapped failure with the original error kept in
 * error(), and a cancel or destruction that emits nothing.
 */
#include "ClaudeClientFixture.h"

#include "claude/ClaudeStreamWatcher.h"
#include "support/Waiting.h"

#include <QSignalSpy>
#include <QStringList>
#include <QThread>

using namespace std::chrono_literals;
using Reply = FakeMessagesServer::Reply;
using FMS = FakeMessagesServer;

class ClaudeStreamWatcherTest : public ClaudeClientFixture {};

TEST_F(ClaudeStreamWatcherTest, DeliversUpdatesInOrderOnTheGuiThread)
{
    // The script covers a thinking block, a text block with two deltas, and a tool-use block. It
    // ends with a "tool_use" stop reason, so every kind of update the watcher signals appears in
    // one stream.
    server.enqueue(Reply::events({FMS::messageStart(), FMS::thinkingBlockStart(0), FMS::textBlockStart(1), FMS::textDelta(1, "Hello"),
                                  FMS::textDelta(1, ", you"), FMS::toolUseBlockStart(2, "t1", "find_files"),
                                  FMS::messageDelta("tool_use", 5), FMS::messageStop()},
                                 2ms));
    const ClaudeClient claude = client();
    ClaudeStreamWatcher watcher(claude, simpleRequest());
    QStringList seen;
    QThread* const gui = QThread::currentThread();
    bool allOnGui = true;
    // allOnGui latches false as soon as any handler runs on a thread other than the test's own, so
    // one stray cross-thread emission fails the test.
    auto note = [&](const QString& what) {
        seen << what;
        allOnGui = allOnGui && QThread::currentThread() == gui;
    };
    QObject::connect(&watcher, &ClaudeStreamWatcher::textDelta, [&](const QString& t) { note("text:" + t); });
    QObject::connect(&watcher, &ClaudeStreamWatcher::thinkingStarted, [&] { note("thinking"); });
    QObject::connect(&watcher, &ClaudeStreamWatcher::toolUseStarted, [&](const QString& n) { note("tool:" + n); });
    QObject::connect(&watcher, &ClaudeStreamWatcher::finished, [&](const ClaudeMessage& m) { note("finished:" + m.text()); });
    QObject::connect(&watcher, &ClaudeStreamWatcher::failed, [&](const QString& e) { note("failed:" + e); });
    // The spy is made after the lambdas are connected, so every handler has already recorded its
    // entry when the spy's wait sees finished.
    QSignalSpy finished(&watcher, &ClaudeStreamWatcher::finished);
    ASSERT_TRUE(waitForSignal(finished));
    // Message start, the text block start and the message delta emit nothing. The finished
    // message's text is the two deltas joined: "Hello" + ", you" = "Hello, you".
    EXPECT_EQ(seen, (QStringList{"thinking", "text:Hello", "text:, you", "tool:find_files", "finished:Hello, you"}));
    EXPECT_TRUE(allOnGui);
    EXPECT_FALSE(watcher.isRunning());
}

// The server answers with HTTP 401 before any event. The watcher must turn that into one
// user-facing message and never also report finished.
TEST_F(ClaudeStreamWatcherTest, ReportsAFailureOnce)
{
    server.enqueue(Reply::error(401, "authentication_error", "invalid x-api-key"));
    const ClaudeClient claude = client();
    ClaudeStreamWatcher watcher(claude, simpleRequest());
    QSignalSpy failed(&watcher, &ClaudeStreamWatcher::failed);
    QSignalSpy finished(&watcher, &ClaudeStreamWatcher::finished);
    ASSERT_TRUE(waitForSignal(failed));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), "Claude rejected the API key. Check it in Settings.");
    EXPECT_EQ(finished.size(), 0);
    // error() holds the exception as an exception_ptr. Rethrowing it inside claudeErrorOf recovers
    // the ClaudeError, so the raw status survives behind the friendly text.
    EXPECT_EQ(claudeErrorOf([&] { std::rethrow_exception(watcher.error()); }).status(), 401);
}

TEST_F(ClaudeStreamWatcherTest, CancellingStopsTheTransferSilently)
{
    Reply slow = Reply::events({FMS::messageStart(), FMS::textBlockStart(0), FMS::textDelta(0, "one")});
    // holdOpen keeps the connection open for 30 s after the last event, so the transfer is still
    // running when cancel is called.
    slow.holdOpen = 30s;
    server.enqueue(slow);
    const ClaudeClient claude = client();
    // The watcher is held by unique_ptr so its lifetime is in the test's hands, as with the second
    // watcher below.
    auto watcher = std::make_unique<ClaudeStreamWatcher>(claude, simpleRequest());
    QSignalSpy text(watcher.get(), &ClaudeStreamWatcher::textDelta);
    QSignalSpy failed(watcher.get(), &ClaudeStreamWatcher::failed);
    // Waiting for the first delta guarantees the transfer is mid-stream, not queued, when it is
    // cancelled.
    ASSERT_TRUE(waitForSignal(text));
    watcher->cancel();
    EXPECT_FALSE(watcher->isRunning());
    // wait returns false when no failed signal arrives within 100 ms, which shows cancelling is
    // not reported as an error.
    EXPECT_FALSE(failed.wait(100));
    // Destroying a running watcher is just as quiet.
    server.enqueue(slow);
    auto second = std::make_unique<ClaudeStreamWatcher>(claude, simpleRequest());
    // Waiting until the server has seen both requests makes sure the second watcher is really
    // transferring when reset destroys it.
    ASSERT_TRUE(server.waitForRequests(2));
    second.reset();
}
