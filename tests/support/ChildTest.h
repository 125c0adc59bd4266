#pragma once

#include "support/Waiting.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

// Runs the one test `filter` names of this test binary in a child process
// with `environment` (`arguments` added to its command line), for what a
// process shows only once in its life (a bus it cannot reach, a display of
// its own, no sound server). Waits while the child writes; passes only when
// the child ended by itself and its test passed, and says the child's output
// otherwise.
inline ::testing::AssertionResult passesInChild(const QString& filter, const QProcessEnvironment& environment,
                                                const QStringList& arguments = {})
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments + QStringList{QStringLiteral("--gtest_filter=") + filter});
    QByteArray output;
    const bool ended = waitUntil(
        [&] {
            output += child.readAll();
            return child.state() == QProcess::NotRunning;
        },
        [&] { return output.size(); });
    if (!ended) {
        child.kill();
        child.waitForFinished();
        return ::testing::AssertionFailure() << "the child test did not finish: " << output.toStdString();
    }
    output += child.readAll();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !output.contains("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << output.toStdString();
    return ::testing::AssertionSuccess();
}
