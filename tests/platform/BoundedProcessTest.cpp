#include "platform/BoundedProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

using Status = BoundedProcess::Status;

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
