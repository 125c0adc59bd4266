#include "platform/WorkerProcess.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <QCborValue>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <thread>

using Status = WorkerProcess::Status;

static void PrintTo(LimitReached limit, std::ostream* out)
{
    *out << limitName(limit);
}
using namespace std::chrono_literals;

namespace {
// The time limit of a request whose time limit is not what a test is about:
// a helper slow to start on a busy machine must not fail it.
constexpr auto kPatient = Waiting::kPatience;
} // namespace

namespace {
WorkerProcess::Options options()
{
    WorkerProcess::Options o;
    o.program = QStringLiteral(ONDREL_TEST_WORKER);
    o.environment = {QStringLiteral("TEST_WORKER_VALUE=set")};
    return o;
}

QCborMap op(const char* name)
{
    return QCborMap{{QStringLiteral("op"), QString::fromLatin1(name)}};
}

bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// Stopping a helper does not wait for its end: it is collected soon after.
bool ends(qint64 pid)
{
    return waitUntil([&] { return !processExists(pid); });
}
} // namespace

TEST(WorkerProcess, ServesRequestsFromOneLastingHelper)
{
    WorkerProcess worker(options());
    QCborMap request = op("echo");
    request.insert(QStringLiteral("text"), QStringLiteral("héllo"));
    const WorkerProcess::Reply reply = worker.call(request, kPatient);
    ASSERT_EQ(reply.status, Status::Ok);
    EXPECT_EQ(reply.value.value(QStringLiteral("text")).toString(), QStringLiteral("héllo"));

    const qint64 pid = worker.call(op("pid"), kPatient).value.value(QStringLiteral("pid")).toInteger();
    EXPECT_EQ(worker.call(op("pid"), kPatient).value.value(QStringLiteral("pid")).toInteger(), pid);
    EXPECT_EQ(worker.call(op("pid"), kPatient).value.value(QStringLiteral("env")).toString(),
              QStringLiteral("set"));
    EXPECT_EQ(worker.call(op("throw"), kPatient).value.value(QStringLiteral("error")).toString(),
              QStringLiteral("broken request"));
}

TEST(WorkerProcess, ACrashFailsOneRequestAndTheNextStartsAfresh)
{
    WorkerProcess worker(options());
    const qint64 first = worker.call(op("pid"), kPatient).value.value(QStringLiteral("pid")).toInteger();
    EXPECT_EQ(worker.call(op("crash"), kPatient).status, Status::Failed);
    EXPECT_EQ(worker.call(op("exit"), kPatient).status, Status::Failed);
    const WorkerProcess::Reply after = worker.call(op("pid"), kPatient);
    ASSERT_EQ(after.status, Status::Ok);
    EXPECT_NE(after.value.value(QStringLiteral("pid")).toInteger(), first);
}

TEST(WorkerProcess, AHangIsStoppedAtTheTimeLimitWithWhatItStarted)
{
    WorkerProcess worker(options());
    const qint64 pid = worker.call(op("pid"), kPatient).value.value(QStringLiteral("pid")).toInteger();
    const WorkerProcess::Reply hung = worker.call(op("hang"), 500ms);
    EXPECT_EQ(hung.status, Status::TimedOut);
    EXPECT_EQ(hung.limit, LimitReached::Wall);
    EXPECT_TRUE(ends(pid));
    EXPECT_EQ(worker.call(op("echo"), kPatient).status, Status::Ok);
}

TEST(WorkerProcess, AProcessorTimeLimitCountsWorkNotWaiting)
{
    WorkerProcess worker(options());
    ASSERT_EQ(worker.call(op("echo"), kPatient).status, Status::Ok);
    const WorkerProcess::TimeLimit limit{kPatient, 300ms, std::nullopt};
    // A nap stands for waiting for the processor on a busy machine: however
    // long, it does no work.
    QCborMap nap = op("nap");
    nap.insert(QStringLiteral("ms"), 1000);
    EXPECT_EQ(worker.call(nap, limit).status, Status::Ok);
    // Work counts, on whichever of the helper's threads does it: the limit
    // on processor time is what ends it, not the one on the wall clock.
    const WorkerProcess::Reply spun = worker.call(op("spin"), limit);
    EXPECT_EQ(spun.status, Status::TimedOut);
    EXPECT_EQ(spun.limit, LimitReached::ThreadTime);
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(worker.call(op("echo"), kPatient).status, Status::Ok);

    // So does the work of a program it runs and waits for.
    QCborMap child = op("childWork");
    child.insert(QStringLiteral("ms"), 60000);
    const WorkerProcess::Reply waited = worker.call(child, limit);
    EXPECT_EQ(waited.status, Status::TimedOut);
    EXPECT_EQ(waited.limit, LimitReached::ThreadTime);
    // What programs run for earlier requests did is not counted again: three
    // such requests together spend more than one may.
    ASSERT_EQ(worker.call(op("echo"), kPatient).status, Status::Ok);
    child.insert(QStringLiteral("ms"), 2000);
    const WorkerProcess::TimeLimit roomForOne{kPatient, 5s, std::nullopt};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(worker.call(child, roomForOne).status, Status::Ok) << i;
}

TEST(WorkerProcess, AHelperThatDoesNoWorkForAWhileIsEndedButNotOneWhoseProgramWorks)
{
    WorkerProcess worker(options());
    ASSERT_EQ(worker.call(op("echo"), kPatient).status, Status::Ok);
    const WorkerProcess::TimeLimit limit{kPatient, kPatient, 1s};
    // Stuck as on a file whose mount stopped answering: it spends nothing.
    const WorkerProcess::Reply stuck = worker.call(op("hang"), limit);
    EXPECT_EQ(stuck.status, Status::TimedOut);
    EXPECT_EQ(stuck.limit, LimitReached::Stalled);
    EXPECT_FALSE(worker.isRunning());

    // Waiting for a program it runs, which works all along, is progress.
    QCborMap child = op("childWork");
    child.insert(QStringLiteral("ms"), 2500);
    const WorkerProcess::Reply waited = worker.call(child, limit);
    EXPECT_EQ(waited.status, Status::Ok);
    EXPECT_EQ(waited.limit, LimitReached::None);
}

TEST(WorkerProcess, WhereItsThreadsCannotBeReadTheWorkLimitCountsOnTheWallClockAndIsLoggedOnce)
{
    // A process tree that shows no process, as one hidden from this process.
    TempDir hidden;
    WorkerProcess::Options unreadable = options();
    unreadable.procRoot = hidden.path();
    WorkerProcess worker(unreadable);
    ASSERT_EQ(worker.call(op("echo"), kPatient).status, Status::Ok);
    const LogCapture log("ondrel.platform");
    const WorkerProcess::TimeLimit limit{kPatient, 300ms, kPatient};
    const WorkerProcess::Reply spun = worker.call(op("spin"), limit);
    EXPECT_EQ(spun.status, Status::TimedOut);
    EXPECT_EQ(spun.limit, LimitReached::WallInsteadOfWork);
    // A nap longer than the limit is then as good as work.
    QCborMap nap = op("nap");
    nap.insert(QStringLiteral("ms"), 10000);
    const WorkerProcess::Reply napped = worker.call(nap, limit);
    EXPECT_EQ(napped.status, Status::TimedOut);
    EXPECT_EQ(napped.limit, LimitReached::WallInsteadOfWork);
    EXPECT_EQ(log.captured().size(), 1) << log.captured().join(QLatin1Char('\n')).toStdString();
}

TEST(WorkerProcess, CancellingStopsTheHelper)
{
    WorkerProcess worker(options());
    CancellationToken token;
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        token.cancel();
    });
    EXPECT_THROW(worker.call(op("hang"), 60s, &token), TaskCancelled);
    canceller.join();
    EXPECT_FALSE(worker.isRunning());
}

TEST(WorkerProcess, RefusesOversizedRepliesAndMissingPrograms)
{
    WorkerProcess::Options small = options();
    small.maxReplyBytes = 1000;
    WorkerProcess worker(small);
    QCborMap big = op("big");
    big.insert(QStringLiteral("size"), 100);
    EXPECT_EQ(worker.call(big, kPatient).status, Status::Ok);
    big.insert(QStringLiteral("size"), 5000);
    EXPECT_EQ(worker.call(big, kPatient).status, Status::Failed);

    WorkerProcess::Options missing;
    missing.program = QStringLiteral("/nonexistent/helper");
    WorkerProcess none(missing);
    EXPECT_EQ(none.call(op("echo"), 1s).status, Status::NotStarted);
}

TEST(WorkerProcess, TheHelperEndsWhenItsCallerIsGone)
{
    qint64 pid = 0;
    {
        WorkerProcess worker(options());
        pid = worker.call(op("pid"), kPatient).value.value(QStringLiteral("pid")).toInteger();
    }
    EXPECT_TRUE(ends(pid));

    // Its own guard ends a request that runs past the limit.
    WorkerProcess::Options guarded = options();
    guarded.environment.append(QStringLiteral("TEST_WORKER_REQUEST_LIMIT_MS=300"));
    WorkerProcess worker(guarded);
    EXPECT_EQ(worker.call(op("hang"), kPatient).status, Status::Failed);
}

namespace {
// How often the helper's threads have gone to sleep so far: each wake-up
// from a wait that timed out or was woken counts one.
long long sleepsOf(qint64 pid)
{
    long long sleeps = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                sleeps += line.mid(24).trimmed().toLongLong();
    }
    return sleeps;
}
} // namespace

// A helper kept for the next request (a thumbnail, a page of Quick Look)
// waits without waking: it must not cost the machine anything meanwhile.
TEST(WorkerProcess, AHelperWaitingForWorkDoesNotWakeUntilAskedAgain)
{
    WorkerProcess worker(options());
    const qint64 pid = worker.call(op("pid"), kPatient).value.value(QStringLiteral("pid")).toInteger();
    const long long before = sleepsOf(pid);
    // A while to watch it in: a helper that looks about itself now and then
    // wakes many times in it, one that only waits wakes at most once (the
    // request's end reaching its guard).
    std::this_thread::sleep_for(2s);
    EXPECT_LE(sleepsOf(pid) - before, 2);
    EXPECT_EQ(worker.call(op("echo"), kPatient).status, Status::Ok);
}
