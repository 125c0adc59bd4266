#include "platform/BoundedProcess.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <fcntl.h>
#include <ostream>
#include <unistd.h>

using Status = BoundedProcess::Status;

static void PrintTo(LimitReached limit, std::ostream* out)
{
    *out << limitName(limit);
}

TEST(BoundedProcess, PassesArgumentsAsAListAndReadsOutput)
{
    // No shell: the quotes and the semicolon reach the program as they are.
    const BoundedProcess::Result result = BoundedProcess::run(
        QStringLiteral("/bin/echo"), {QStringLiteral("a b"), QStringLiteral("'c';$HOME")}, {});
    EXPECT_EQ(result.status, Status::Finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, QByteArray("a b 'c';$HOME\n"));

    const BoundedProcess::Result failed = BoundedProcess::run(QStringLiteral("/bin/false"), {}, {});
    EXPECT_EQ(failed.status, Status::Finished);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(BoundedProcess::run(QStringLiteral("/nonexistent/program"), {}, {}).status, Status::NotStarted);
}

TEST(BoundedProcess, StopsAtTheTimeLimitAndTheOutputCap)
{
    BoundedProcess::Limits quick;
    quick.timeout = std::chrono::milliseconds(300);
    // The child's own child must not keep it (or its output) alive either.
    const BoundedProcess::Result slow = BoundedProcess::run(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 30 & echo started; sleep 30")}, quick);
    EXPECT_EQ(slow.status, Status::TimedOut);
    EXPECT_EQ(slow.output, QByteArray("started\n"));

    BoundedProcess::Limits capped;
    capped.maxOutputBytes = 100000;
    const BoundedProcess::Result flood = BoundedProcess::run(QStringLiteral("/usr/bin/yes"), {}, capped);
    EXPECT_EQ(flood.status, Status::OutputCapped);
    EXPECT_EQ(flood.output.size(), 100000);

    // A program that closes its output but keeps running is still bounded.
    const BoundedProcess::Result lingering = BoundedProcess::run(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec >&-; sleep 30")}, quick);
    EXPECT_EQ(lingering.status, Status::TimedOut);

    CancellationToken token;
    token.cancel();
    EXPECT_EQ(
        BoundedProcess::run(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, {}, &token).status,
        Status::Cancelled);
}

TEST(BoundedProcess, HandsOverDescriptorsAndNoTerminal)
{
    const QString path = QStringLiteral("/tmp/ondrel-bounded-%1").arg(::getpid());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from the descriptor");
    file.close();
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const BoundedProcess::Result result =
        BoundedProcess::run(QStringLiteral("/bin/cat"), {QStringLiteral("/dev/fd/3")}, {}, {{fd, 3}});
    EXPECT_EQ(result.output, QByteArray("from the descriptor"));
    ::close(fd);
    QFile::remove(path);

    // Nothing to read on standard input, and no terminal to ask on.
    const BoundedProcess::Result input = BoundedProcess::run(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("cat; test -e /dev/tty && (: </dev/tty) 2>/dev/null && echo tty || echo none")},
        {});
    EXPECT_EQ(input.output, QByteArray("none\n"));
}

TEST(BoundedProcess, AWorkLimitCountsWhatTheProgramDoesNotHowLongItWaits)
{
    using namespace std::chrono_literals;
    const auto run = [](const QString& script, std::chrono::milliseconds threadTime,
                        std::chrono::milliseconds stalled, const QString& procRoot = QStringLiteral("/proc")) {
        BoundedProcess::Limits limits;
        limits.timeout = Waiting::kPatience;
        limits.work = WorkLimits{threadTime, stalled};
        limits.procRoot = procRoot;
        // The worker of the worker tests, as $0, works on request.
        return BoundedProcess::run(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), script, QStringLiteral(ONDREL_TEST_WORKER)}, limits);
    };
    // Waiting, as on a machine busy with other work, is not work.
    const BoundedProcess::Result waited = run(QStringLiteral("sleep 1; echo done"), 300ms, 10s);
    EXPECT_EQ(waited.status, Status::Finished);
    EXPECT_EQ(waited.output, QByteArray("done\n"));
    // Work is, and its limit is what ends it.
    const BoundedProcess::Result spun = run(QStringLiteral("while :; do :; done"), 300ms, 10s);
    EXPECT_EQ(spun.status, Status::TimedOut);
    EXPECT_EQ(spun.limit, LimitReached::ThreadTime);
    // A program that does nothing at all for a while is stuck...
    const BoundedProcess::Result stuck = run(QStringLiteral("sleep 300"), Waiting::kPatience, 500ms);
    EXPECT_EQ(stuck.status, Status::TimedOut);
    EXPECT_EQ(stuck.limit, LimitReached::Stalled);
    // ...but not one that waits for a program it started, which works.
    const BoundedProcess::Result working =
        run(QStringLiteral("\"$0\" --spin-ms 2500 && echo done"), Waiting::kPatience, 1s);
    EXPECT_EQ(working.status, Status::Finished);
    EXPECT_EQ(working.output, QByteArray("done\n"));
    EXPECT_EQ(working.limit, LimitReached::None);

    // The work of programs it runs and waits for counts against its limit,
    // one long program or many short ones.
    for (const char* script : {"\"$0\" --spin-ms 60000", "while :; do \"$0\" --spin-ms 20; done"}) {
        SCOPED_TRACE(script);
        const BoundedProcess::Result forked = run(QString::fromLatin1(script), 300ms, Waiting::kPatience);
        EXPECT_EQ(forked.status, Status::TimedOut);
        EXPECT_EQ(forked.limit, LimitReached::ThreadTime);
    }

    // Where the process tree cannot be read, the work limit counts on the
    // wall clock.
    const TempDir hidden;
    const BoundedProcess::Result unread =
        run(QStringLiteral("sleep 300"), 300ms, Waiting::kPatience, hidden.path());
    EXPECT_EQ(unread.status, Status::TimedOut);
    EXPECT_EQ(unread.limit, LimitReached::WallInsteadOfWork);
}
