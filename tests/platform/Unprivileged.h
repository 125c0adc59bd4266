#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <unistd.h>

// Root reads every folder whatever its permission bits, and tests run as root in
// CI. A test about an unreadable folder calls this first: as root it runs the
// same test again in a child process as the user "nobody" and reports the
// child's result; it returns true where the test body should run (the child, or
// a process that is not root).
inline bool runsUnprivileged()
{
    static const char* marker = "ONDREL_UNPRIVILEGED_CHILD";
    if (::geteuid() != 0 || qEnvironmentVariableIsSet(marker))
        return true;
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    if (!QFile::exists(setpriv))
        return true; // util-linux is missing: the test runs as root, where it proves less
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(marker, "1");
    environment.insert("XDG_RUNTIME_DIR", "/tmp");
    environment.insert("HOME", "/tmp");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv,
                {"--reuid=65534", "--regid=65534", "--clear-groups", QCoreApplication::applicationFilePath(),
                 QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    EXPECT_TRUE(waitForEnd(child));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    return false;
}
