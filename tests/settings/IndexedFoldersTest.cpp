/*
 * Checks that IndexedFolders::adding merges chosen folders into the current list, skipping
 * repeats, folders inside one already present and relative or blank paths, and that added returns
 * only the new part. A second test checks that a symbolic link to a listed folder counts as that
 * folder.
 */
#include "settings/IndexedFolders.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// One table row; name is streamed into each failure message so the failing row can be told apart.
struct Case {
    const char* name;
    QStringList current;
    QStringList chosen;
    QStringList expected;
};

TEST(IndexedFoldersTest, AFolderIsAddedOnceAndNeverInsideOneAlreadyIndexed)
{
    // Containment goes by whole path parts, not text prefixes: "/home/annabel" is kept beside
    // "/home/ann". An outer folder is appended without removing the inner one already listed.
    const Case cases[] = {
        {"new folders in order",
         {"/home/ann/Documents"},
         {"/srv/b", "/srv/c"},
         {"/home/ann/Documents", "/srv/b", "/srv/c"}},
        {"already listed", {"/srv/b"}, {"/srv/b"}, {"/srv/b"}},
        {"chosen twice", {}, {"/srv/b", "/srv/b/"}, {"/srv/b"}},
        {"inside a listed one, written another way", {"/home/ann"}, {"/home/ann/Documents", "/home/ann//Music/"},
         {"/home/ann"}},
        {"inside one chosen before it", {}, {"/srv/b", "/srv/b/c"}, {"/srv/b"}},
        {"a neighbour whose name only begins the same", {"/home/ann"}, {"/home/annabel"},
         {"/home/ann", "/home/annabel"}},
        {"an outer folder of a listed one", {"/srv/b/c"}, {"/srv/b"}, {"/srv/b/c", "/srv/b"}},
        {"cleaned before comparing", {"/srv/b"}, {"/srv/./x/../b//"}, {"/srv/b"}},
        {"relative and empty paths", {}, {"", "  ", "relative/dir", "/ok"}, {"/ok"}},
        {"everything inside the root", {"/"}, {"/srv"}, {"/"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IndexedFolders::adding(c.current, c.chosen), c.expected) << c.name;
        // added must equal the tail of adding's result past the current list, so current entries
        // stay first and unchanged. For example, in "new folders in order" current has size 1 and
        // mid(1) gives {"/srv/b", "/srv/c"}.
        EXPECT_EQ(IndexedFolders::added(c.current, c.chosen), c.expected.mid(c.current.size())) << c.name;
    }
}

TEST(IndexedFoldersTest, ALinkToAListedFolderIsTheSameFolder)
{
    TempDir dir;
    const QString real = dir.mkdir(QStringLiteral("real"));
    // Both link and link/sub resolve inside real, so nothing is added. The test stops if the link
    // cannot be made.
    ASSERT_TRUE(QFile::link(real, dir.file(QStringLiteral("link"))));
    EXPECT_TRUE(
        IndexedFolders::added({real}, {dir.file(QStringLiteral("link")), dir.file(QStringLiteral("link/sub"))})
            .isEmpty());
}
} // namespace
