/*
 * Checks the test helpers themselves: a clean QML file loads with no warnings, a binding to an
 * unknown name shows up among the collected warnings, and a TempDir writes nested files and leaves
 * nothing behind.
 */
#include "support/QmlTestLoader.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Fixture QML files are found under the source folder named by the environment variable, so the
// tests run from any build folder.
QUrl fixture(const char* name)
{
    return QUrl::fromLocalFile(qEnvironmentVariable("ONDREL_SOURCE_DIR") + QStringLiteral("/tests/support/qml/") +
                               QString::fromLatin1(name));
}
} // namespace

TEST(QmlTestLoader, CleanViewHasNoWarnings)
{
    QmlTestLoader loader;
    ASSERT_NE(loader.load(fixture("Clean.qml")), nullptr);
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST(QmlTestLoader, BindingErrorIsCollected)
{
    QmlTestLoader loader;
    loader.load(fixture("Warns.qml"));
    ASSERT_FALSE(loader.warnings().isEmpty());
    EXPECT_TRUE(loader.warnings().join('\n').contains(QStringLiteral("undefinedName")));
}

TEST(TempDir, WritesNestedFilesAndCleansUp)
{
    QString kept;
    {
        TempDir dir;
        kept = dir.path();
        const QString file = dir.write(QStringLiteral("a/b/c.txt"), "hi");
        EXPECT_TRUE(QFile::exists(file));
    }
    EXPECT_FALSE(QFile::exists(kept));
}
