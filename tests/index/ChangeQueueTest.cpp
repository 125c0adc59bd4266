/*
 * Tests a queue that gathers changed paths and roots to rescan into one batch, each kept once as
 * in a set. The first addition to an empty queue starts a wait of the given length, and when the
 * wait ends `ready` is emitted once. Anything added before `take()` joins that batch. `take()`
 * hands the batch over and empties the queue, so the next addition starts a fresh wait.
 */
#include "index/ChangeQueue.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
// Runs the Qt event loop, which the queue's timer needs in order to fire, until the condition
// holds or 60 seconds pass.
bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 60000);
}

QSet<QString> set(const QStringList& items)
{
    return QSet<QString>(items.begin(), items.end());
}
} // namespace

TEST(ChangeQueue, ChangesWithinTheWaitComeOutAsOneBatchEachPathOnce)
{
    ChangeQueue queue(20ms);
    QSignalSpy ready(&queue, &ChangeQueue::ready);
    queue.add({"/r/a", "/r/b"});
    // The second list holds roots to rescan; "/r/b", added twice, comes out once.
    queue.add({"/r/b", "/r/c"}, {"/r"});
    EXPECT_TRUE(queue.isWaiting());
    ASSERT_TRUE(waitFor([&] { return ready.count() == 1; }));

    // Until it is taken, what comes in joins the batch that is ready.
    queue.add({"/r/d"});
    const ChangeQueue::Batch batch = queue.take();
    EXPECT_EQ(batch.paths, set({"/r/a", "/r/b", "/r/c", "/r/d"}));
    EXPECT_EQ(batch.rescanRoots, set({"/r"}));
    EXPECT_FALSE(queue.isWaiting());
    EXPECT_TRUE(queue.take().isEmpty());

    // After the take, the next change starts a batch and a wait of its own.
    queue.add({"/r/a"});
    ASSERT_TRUE(waitFor([&] { return ready.count() == 2; }));
    EXPECT_EQ(queue.take().paths, set({"/r/a"}));
    // Waiting 50 ms, past the 20 ms wait, shows that no second `ready` comes for a batch already
    // taken.
    QTest::qWait(50);
    EXPECT_EQ(ready.count(), 2) << "one ready per batch";
}

TEST(ChangeQueue, NothingIsReadyBeforeTheWaitIsOverAndAddingNothingStartsNoWait)
{
    // An hour's wait keeps `ready` from firing while the test runs.
    ChangeQueue queue(1h);
    QSignalSpy ready(&queue, &ChangeQueue::ready);
    queue.add({}, {});
    EXPECT_FALSE(queue.isWaiting());
    queue.add({"/r/a"});
    QTest::qWait(50);
    EXPECT_EQ(ready.count(), 0);
    EXPECT_TRUE(queue.isWaiting());
    // A batch can be taken before its wait is over; the wait's end then finds nothing.
    EXPECT_EQ(queue.take().paths, set({"/r/a"}));
}

TEST(ChangeQueue, RootsToReadAgainCanBeSeenWithoutTakingThem)
{
    ChangeQueue queue(1h);
    queue.add({"/r/a"}, {"/r", "/s"});
    EXPECT_EQ(queue.waitingRescans(), set({"/r", "/s"}));
    // Asking twice shows that looking does not consume the roots.
    EXPECT_EQ(queue.waitingRescans(), set({"/r", "/s"}));
    const ChangeQueue::Batch batch = queue.take();
    EXPECT_EQ(batch.rescanRoots, set({"/r", "/s"}));
    EXPECT_TRUE(queue.waitingRescans().isEmpty());
}

TEST(ChangeQueue, ChangesFromManyThreadsMakeOneBatch)
{
    ChangeQueue queue(50ms);
    QSignalSpy ready(&queue, &ChangeQueue::ready);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < 500; ++i)
                queue.add({QStringLiteral("/r/%1/%2").arg(t).arg(i)});
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(waitFor([&] { return ready.count() >= 1; }));
    // Four threads of 500 distinct paths each make 2000. `ready` still comes once, because
    // additions made after it join the batch that is ready.
    EXPECT_EQ(queue.take().paths.size(), 2000);
    EXPECT_EQ(ready.count(), 1);
}
