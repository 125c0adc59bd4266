#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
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
    // The child's own folder for its temporary files, runtime files and home:
    // the parent's TMPDIR may be one that "nobody" cannot write, or reach.
    // Made in /tmp, which every user can reach, and given to the child.
    std::string folder = "/tmp/ondrel-unprivileged-XXXXXX";
    if (!::mkdtemp(folder.data()) || ::chown(folder.c_str(), 65534, 65534) != 0 ||
        ::chmod(folder.c_str(), 0700) != 0) {
        ADD_FAILURE() << "no folder for the unprivileged child: " << folder;
        return false;
    }
    const QString own = QString::fromStdString(folder);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(marker, "1");
    environment.insert("TMPDIR", own);
    environment.insert("XDG_RUNTIME_DIR", own);
    environment.insert("HOME", own);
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
    QDir(own).removeRecursively();
    return false;
}
