#include "platform/BackgroundTask.h"
#include "platform/BoundedProcess.h"
#include "platform/UserError.h"
#include "platform/UtilityThreadPool.h"

#include "support/Waiting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Delivers whatever was posted so far.
void deliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(BackgroundTaskTest, ACancellationIsToldApartFromEveryFailure)
{
    const std::vector<std::pair<std::exception_ptr, bool>> ends{
        {std::make_exception_ptr(TaskCancelled()), true},
        {nullptr, false},
        {std::make_exception_ptr(FileSystemError(QStringLiteral("The disk is full."))), false},
        {std::make_exception_ptr(std::runtime_error("task cancelled")), false},
        {std::make_exception_ptr(7), false}};
    for (const auto& [end, cancelled] : ends)
        EXPECT_EQ(isCancellation(end), cancelled);
}

TEST(BackgroundTaskTest, ALatestOnlyJobDropsTheOneItReplacedEvenWhenThatEndsLater)
{
    QObject model;
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    QSemaphore started;
    QSemaphore release;
    std::atomic_bool firstSawCancel = false;
    QList<int> published;
    {
        LatestTask task;
        task.start(
            &model,
            [&](const CancellationToken& token) {
                started.release();
                release.acquire();
                firstSawCancel = token.isCancelled();
                return 1;
            },
            [&](TaskOutcome<int>& outcome) { published.append(outcome.get()); }, &pool);
        started.acquire();
        task.start(
            &model, [](const CancellationToken&) { return 2; },
            [&](TaskOutcome<int>& outcome) { published.append(outcome.get()); }, &pool);
        ASSERT_TRUE(waitUntil([&] { return !published.isEmpty(); }));
        release.release();
        task.wait();
        deliverPosted();
        EXPECT_EQ(task.latest(), 2u);
    }
    EXPECT_EQ(published, QList<int>({2}));
    EXPECT_TRUE(firstSawCancel);
}

TEST(BackgroundTaskTest, ASupersededJobStillEndsButIsNotTheLatest)
{
    QObject model;
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    QSemaphore started;
    QSemaphore release;
    LatestTask task;
    QList<std::pair<int, bool>> finished;
    const auto record = [&](TaskOutcome<int>& outcome, uint64_t number, bool latest) {
        EXPECT_EQ(number, uint64_t(outcome.get()));
        finished.append({outcome.get(), latest});
    };
    EXPECT_EQ(task.supersede(
                  &model,
                  [&](const CancellationToken&) {
                      started.release();
                      release.acquire();
                      return 1;
                  },
                  record, &pool),
              1u);
    started.acquire();
    EXPECT_EQ(task.supersede(&model, [](const CancellationToken&) { return 2; }, record, &pool), 2u);
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    release.release();
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished, (QList<std::pair<int, bool>>{{2, true}, {1, false}}));

    // A drop leaves a job running but no longer the latest.
    task.supersede(&model, [](const CancellationToken&) { return 3; }, record, &pool);
    EXPECT_EQ(task.dropLatest(), 4u);
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished.last(), std::make_pair(3, false));
}

TEST(BackgroundTaskTest, AJobRunsOnThePoolItNames)
{
    QObject model;
    QThreadPool own;
    std::atomic_int ownActive = -1;
    std::atomic_int nice = -100;
    std::atomic_int serialActive = -1;
    QList<int> order;
    TaskGroup jobs;
    jobs.run(
        &model, [&](const CancellationToken&) { ownActive = own.activeThreadCount(); }, [](auto&) {}, &own);
    jobs.run(
        &model,
        [&](const CancellationToken&) {
            errno = 0;
            nice = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
        },
        [](auto&) {}, TaskPools::utility());
    // The serial pool keeps the order of its jobs, results included.
    for (int i = 0; i < 5; ++i)
        jobs.run(
            &model,
            [&, i](const CancellationToken&) {
                serialActive = TaskPools::serial()->activeThreadCount();
                return i;
            },
            [&](TaskOutcome<int>& outcome) { order.append(outcome.get()); }, TaskPools::serial());
    jobs.wait();
    deliverPosted();
    EXPECT_EQ(ownActive.load(), 1);
    EXPECT_EQ(nice.load(), 10);
    EXPECT_EQ(serialActive.load(), 1);
    EXPECT_EQ(order, QList<int>({0, 1, 2, 3, 4}));
}

TEST(BackgroundTaskTest, AGroupWaitsForItsJobsAndTheirPostsKeepTheirOrder)
{
    auto model = std::make_unique<QObject>();
    QSemaphore started;
    QSemaphore release;
    std::atomic_bool ended = false;
    QList<int> posted;
    bool doneRan = false;
    TaskGroup jobs;
    QObject* context = model.get();
    const PostChannel channel(context);
    jobs.run(
        context,
        [&](const CancellationToken&) {
            for (int i = 0; i < 3; ++i)
                channel.post([&posted, i] { posted.append(i); });
            started.release();
            release.acquire();
            ended = true;
        },
        [&](auto&) { doneRan = true; }, TaskPools::lengthy());
    started.acquire();
    EXPECT_FALSE(jobs.isIdle());
    std::thread releaser([&] { release.release(); });
    jobs.wait();
    releaser.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(jobs.isIdle());
    // The owner goes before the posts are delivered: none of them lands.
    model.reset();
    deliverPosted();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(doneRan);

    QObject kept;
    const PostChannel keptChannel(&kept);
    jobs.run(
        &kept,
        [&](const CancellationToken&) {
            for (int i = 0; i < 3; ++i)
                keptChannel.post([&posted, i] { posted.append(i); });
        },
        [&](auto&) { doneRan = true; });
    jobs.wait();
    deliverPosted();
    EXPECT_EQ(posted, QList<int>({0, 1, 2}));
    EXPECT_TRUE(doneRan);
}

TEST(BackgroundTaskTest, AChannelDeliversEachThreadsPostsInOrderUntilItIsClosed)
{
    QObject model;
    PostChannel channel(&model);
    QList<int> first;
    QList<int> second;
    std::thread one([channel, &first] {
        for (int i = 0; i < 50; ++i)
            channel.post([&first, i] { first.append(i); });
    });
    std::thread two([channel, &second] {
        for (int i = 0; i < 50; ++i)
            channel.post([&second, i] { second.append(i); });
    });
    one.join();
    two.join();
    deliverPosted();
    QList<int> expected;
    for (int i = 0; i < 50; ++i)
        expected.append(i);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);

    // Closed with a call still queued and another posted after: neither lands.
    bool ran = false;
    std::thread([channel, &ran] { channel.post([&ran] { ran = true; }); }).join();
    channel.close();
    channel.post([&ran] { ran = true; });
    deliverPosted();
    EXPECT_FALSE(ran);
}

TEST(BackgroundTaskTest, AChannelClosedAsItsContextGoesTakesNoMorePosts)
{
    // Counts the calls that reach the model, before and after a mark posted
    // right after the close: whatever comes after the mark was posted after
    // the close.
    struct Arrivals : QObject {
        bool marked = false;
        int before = 0;
        int after = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::User)
                marked = true;
            else if (event->type() == QEvent::MetaCall)
                ++(marked ? after : before);
            return false;
        }
    } arrivals;
    auto model = std::make_unique<QObject>();
    model->installEventFilter(&arrivals);
    PostChannel channel(model.get());
    std::atomic_bool stop = false;
    std::atomic_int posts = 0;
    std::thread poster([channel, &stop, &posts] {
        while (!stop) {
            channel.post([] {});
            ++posts;
        }
    });
    ASSERT_TRUE(waitUntil([&] { return posts > 100; }));
    channel.close();
    QCoreApplication::postEvent(model.get(), new QEvent(QEvent::User));
    int after = posts;
    ASSERT_TRUE(waitUntil([&] { return posts > after + 100; }));
    deliverPosted();
    EXPECT_GT(arrivals.before, 0);
    EXPECT_TRUE(arrivals.marked);
    EXPECT_EQ(arrivals.after, 0);

    // The context then goes while the posts go on: none of them reads it.
    model.reset();
    after = posts;
    ASSERT_TRUE(waitUntil([&] { return posts > after + 100; }));
    stop = true;
    poster.join();
    deliverPosted();
}

TEST(BackgroundTaskTest, AJobNobodyWaitsForPostsNothingToAnApplicationThatWent)
{
    // In a program of its own, which ends its application under such a job.
    BoundedProcess::Limits patient;
    patient.timeout = Waiting::kPatience;
    const BoundedProcess::Result probe = BoundedProcess::run(QStringLiteral(ONDREL_EXIT_PROBE), {}, patient);
    EXPECT_EQ(probe.status, BoundedProcess::Status::Finished);
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_EQ(probe.output, QByteArray("dropped\n"));
}
