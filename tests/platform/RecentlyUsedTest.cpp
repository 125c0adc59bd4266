/*
 * Tests RecentlyUsedList, which parses an XBEL bookmark file into last-used times keyed by local
 * path, and RecentlyUsedCache, which hands out a shared parsed list and parses again only when the
 * file on disk is replaced or removed. Parsing keeps only file URLs, decodes percent escapes, and
 * keeps what it read before a truncated end; input that is not XML gives an empty list.
 */
#include "platform/RecentlyUsed.h"
#include "support/TempDir.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {
QByteArray bookmarkFile(const QByteArray& bookmarks)
{
    // Wraps the given bookmark elements in the xbel root, declaring the bookmark and mime
    // namespaces that the entries' prefixes need.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
           "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
           bookmarks + "</xbel>\n";
}

QDateTime utc(const char* text)
{
    // Converted to UTC so that comparisons with parsed times compare instants whatever the offset.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}
} // namespace

TEST(RecentlyUsed, TakesTheLatestDateOfEachFile)
{
    const QByteArray xbel = bookmarkFile(
        "<bookmark href=\"file:///home/u/Documents/report%20final.pdf\" "
        "added=\"2024-01-01T10:00:00.123456Z\" "
        "modified=\"2024-02-01T10:00:00.5Z\" visited=\"2024-01-15T10:00:00Z\">"
        "<info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"application/pdf\"/>"
        "<bookmark:applications>"
        "<bookmark:application name=\"Evince\" exec=\"&apos;evince %u&apos;\" "
        "modified=\"2024-03-05T08:30:00Z\" count=\"2\"/>"
        "<bookmark:application name=\"Old\" exec=\"old\" timestamp=\"1700000000\" count=\"1\"/>"
        "</bookmark:applications></metadata></info></bookmark>\n"
        "<bookmark href=\"file:///home/u/caf%C3%A9.txt\" added=\"2023-05-01T00:00:00Z\" "
        "modified=\"2023-05-01T00:00:00Z\" visited=\"2023-05-02T00:00:00Z\"/>\n"
        "<bookmark href=\"https://example.org/page\" added=\"2023-05-01T00:00:00Z\" "
        "modified=\"2023-05-01T00:00:00Z\"/>\n");
    const RecentlyUsedList list = RecentlyUsedList::parse(xbel);
    // The https bookmark is dropped, leaving the two file entries.
    EXPECT_EQ(list.size(), 2);
    // The bookmark's own dates are in January and February, but its application's modified date of
    // March 5 is later and wins; %20 in the href becomes a space.
    EXPECT_EQ(list.lastUsed(QStringLiteral("/home/u/Documents/report final.pdf")),
              utc("2024-03-05T08:30:00Z"));
    // Percent-escaped UTF-8 in the href becomes é, and the visited date of May 2 is the latest of
    // the three.
    EXPECT_EQ(list.lastUsed(QStringLiteral("/home/u/café.txt")), utc("2023-05-02T00:00:00Z"));
    // A path with no bookmark gives an empty optional.
    EXPECT_FALSE(list.lastUsed(QStringLiteral("/home/u/other.txt")));
}

TEST(RecentlyUsed, KeepsWhatWasReadBeforeDamage)
{
    const QByteArray xbel =
        bookmarkFile("<bookmark href=\"file:///a.txt\" modified=\"2024-01-01T00:00:00Z\"></bookmark>"
                     "<bookmark href=\"file:///b.txt\" modified=\"2024-01-01T00:00:00Z\"><info><");
    // The second bookmark breaks off inside its info element, so only the complete first one is
    // kept.
    const RecentlyUsedList list = RecentlyUsedList::parse(xbel);
    EXPECT_TRUE(list.lastUsed(QStringLiteral("/a.txt")));
    EXPECT_FALSE(list.lastUsed(QStringLiteral("/b.txt")));
    EXPECT_EQ(RecentlyUsedList::parse("not xml at all \x01\x02").size(), 0);
    // A file that cannot be read gives an empty list rather than an error.
    EXPECT_EQ(RecentlyUsedList::load(QStringLiteral("/nonexistent/recently-used.xbel")).size(), 0);
}

TEST(RecentlyUsed, CacheRereadsOnlyWhenTheFileChanges)
{
    TempDir dir;
    const QString path =
        dir.write(QStringLiteral("recently-used.xbel"),
                  bookmarkFile("<bookmark href=\"file:///a.txt\" modified=\"2024-01-01T00:00:00Z\"/>"));
    RecentlyUsedCache cache(path);
    const auto first = cache.current();
    EXPECT_TRUE(first->lastUsed(QStringLiteral("/a.txt")));
    // The same pointer shows that an unchanged file was not parsed again.
    EXPECT_EQ(cache.current().get(), first.get());

    // A new file written the usual way (a rename over the old one).
    const QString replacement =
        dir.write(QStringLiteral("new.xbel"),
                  bookmarkFile("<bookmark href=\"file:///b.txt\" modified=\"2024-01-01T00:00:00Z\"/>"));
    // Removing the file and renaming another onto the path gives the path a new file, which the
    // cache must notice.
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(replacement, path));
    const auto second = cache.current();
    EXPECT_NE(second.get(), first.get());
    EXPECT_TRUE(second->lastUsed(QStringLiteral("/b.txt")));
    EXPECT_FALSE(second->lastUsed(QStringLiteral("/a.txt")));

    QFile::remove(path);
    // Once the file is gone the cache gives an empty list rather than the last one it read.
    EXPECT_EQ(cache.current()->size(), 0);
}
