#include "platform/ChildEnvironment.h"
#include "platform/BoundedProcess.h"
#include "platform/WorkerProcess.h"
#include "support/TestEnvironment.h"
#include "support/Waiting.h"

#include <QCborMap>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// What the app's own environment holds while a child starts: a secret, a
// variable of the session, and what every child needs.
struct ParentEnvironment {
    ScopedEnvironment key{"ANTHROPIC_API_KEY", "sk-ant-test-secret"};
    ScopedEnvironment session{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/not-for-children"};
    ScopedEnvironment own{"ONDREL_DATABASE", "/tmp/library.sqlite"};
    ScopedEnvironment locale{"LC_ALL", "C.UTF-8"};
    ScopedEnvironment temporary{"TMPDIR", "/tmp/child-temporary"};
    ScopedEnvironment recogniser{"TESSDATA_PREFIX", "/usr/share/tesseract-ocr/5/tessdata"};
};

// "NAME=value" entries of an environment block, NUL- or line-separated.
QStringList entriesOf(const QByteArray& block, char separator)
{
    QStringList entries;
    for (const QByteArray& entry : block.split(separator)) {
        if (!entry.isEmpty())
            entries.append(QString::fromUtf8(entry));
    }
    return entries;
}

void expectOnlyWhatChildrenNeed(const QStringList& entries)
{
    const QString all = entries.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("sk-ant-test-secret"))) << qPrintable(all);
    EXPECT_FALSE(all.contains(QStringLiteral("ANTHROPIC_API_KEY"))) << qPrintable(all);
    EXPECT_FALSE(all.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"))) << qPrintable(all);
    EXPECT_FALSE(all.contains(QStringLiteral("ONDREL_DATABASE"))) << qPrintable(all);
    EXPECT_TRUE(entries.contains(QStringLiteral("LC_ALL=C.UTF-8"))) << qPrintable(all);
    EXPECT_TRUE(entries.contains(QStringLiteral("TMPDIR=/tmp/child-temporary"))) << qPrintable(all);
    EXPECT_TRUE(entries.contains(QStringLiteral("TESSDATA_PREFIX=/usr/share/tesseract-ocr/5/tessdata")))
        << qPrintable(all);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const QString& entry) {
        return entry.startsWith(QLatin1String("PATH="));
    })) << qPrintable(all);
}
} // namespace

TEST(ChildEnvironment, AConverterSeesNoSecretOfTheApp)
{
    ParentEnvironment parent;
    // unzip, unrtf and antiword start the way this program does.
    const BoundedProcess::Result result = BoundedProcess::run(QStringLiteral("/usr/bin/env"), {}, {});
    ASSERT_EQ(result.status, BoundedProcess::Status::Finished);
    expectOnlyWhatChildrenNeed(entriesOf(result.output, '\n'));
}

TEST(ChildEnvironment, AHelperSeesNoSecretOfTheAppButWhatItIsGiven)
{
    ParentEnvironment parent;
    WorkerProcess::Options options;
    options.program = QStringLiteral(ONDREL_TEST_WORKER);
    options.environment = {QStringLiteral("TEST_WORKER_VALUE=given"), QStringLiteral("LC_ALL=en_US.UTF-8")};
    WorkerProcess worker(options);
    const WorkerProcess::Reply reply =
        worker.call(QCborMap{{QStringLiteral("op"), QStringLiteral("pid")}}, Waiting::kPatience);
    ASSERT_EQ(reply.status, WorkerProcess::Status::Ok);
    EXPECT_EQ(reply.value.value(QStringLiteral("env")).toString(), QStringLiteral("given"));

    QFile environ(QStringLiteral("/proc/%1/environ").arg(worker.pid()));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    QStringList entries = entriesOf(environ.readAll(), '\0');
    // An addition takes the place of the inherited value.
    EXPECT_TRUE(entries.contains(QStringLiteral("LC_ALL=en_US.UTF-8")));
    EXPECT_EQ(entries.filter(QRegularExpression(QStringLiteral("^LC_ALL="))).size(), 1);
    entries.replaceInStrings(QStringLiteral("LC_ALL=en_US.UTF-8"), QStringLiteral("LC_ALL=C.UTF-8"));
    expectOnlyWhatChildrenNeed(entries);
}

TEST(ChildEnvironment, PassesOnlyTheNamesChildrenNeed)
{
    struct Case {
        const char* name;
        bool passed;
    };
    for (const Case& c :
         {Case{"PATH", true}, Case{"HOME", true}, Case{"LANG", true}, Case{"LC_NUMERIC", true},
          Case{"TMPDIR", true}, Case{"TESSDATA_PREFIX", true}, Case{"XDG_DATA_DIRS", true},
          Case{"ASAN_OPTIONS", true}, Case{"ANTHROPIC_API_KEY", false},
          Case{"DBUS_SESSION_BUS_ADDRESS", false}, Case{"LD_PRELOAD", false}, Case{"PATHS", false},
          Case{"ONDREL_EXTRACT_HELPER", false}, Case{"", false}})
        EXPECT_EQ(ChildEnvironment::passesOn(c.name), c.passed) << c.name;
}

TEST(ChildEnvironment, AChildStartedWithoutASearchPathGetsOne)
{
    const QByteArray saved = qgetenv("PATH");
    qunsetenv("PATH");
    const ChildEnvironment environment;
    qputenv("PATH", saved);
    EXPECT_TRUE(std::count_if(environment.entries().begin(), environment.entries().end(),
                              [](const std::string& entry) { return entry.starts_with("PATH=/"); }) == 1);
    EXPECT_EQ(environment.envp()[environment.entries().size()], nullptr);
}
