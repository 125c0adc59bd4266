/*
 * Checks Unzip::read, which pulls the named entries or wildcard patterns out of a zip archive and
 * joins their bytes into one Output. An empty optional means nothing could be read.
 * Fixtures::writeZip builds each archive in a TempDir, so every test controls the exact entries,
 * names and, once, a password. BoundedProcess::Limits caps the time and the output size, and
 * Output::complete tells whether the cap cut the bytes short.
 */
#include "platform/Unzip.h"
#include "platform/Utf8.h"
#include "support/TempDir.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(Unzip, WritesTheNamedEntriesOneAfterAnother)
{
    TempDir dir;
    const QString archive = dir.file(QStringLiteral("deck.pptx"));
    // The rels entry sits under ppt/slides/_rels/, so the pattern ppt/slides/slide*.xml catches
    // slide1.xml and slide2.xml but neither it nor docProps/app.xml.
    Fixtures::writeZip(archive, {{QStringLiteral("ppt/slides/slide1.xml"), "<one/>"},
                                 {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), "<rels/>"},
                                 {QStringLiteral("ppt/slides/slide2.xml"), "<two/>"},
                                 {QStringLiteral("docProps/app.xml"), "<app/>"}});
    const std::optional<Unzip::Output> slides =
        Unzip::read(archive, {QStringLiteral("ppt/slides/slide*.xml")});
    ASSERT_TRUE(slides);
    EXPECT_TRUE(slides->complete);
    EXPECT_EQ(slides->bytes, QByteArray("<one/><two/>"));
    // In the archive's order, whatever the order asked.
    EXPECT_EQ(
        Unzip::read(archive, {QStringLiteral("docProps/app.xml"), QStringLiteral("ppt/slides/slide1.xml")})
            ->bytes,
        QByteArray("<one/><app/>"));
    // Naming only an entry the archive lacks gives an empty optional, not an Output with empty
    // bytes.
    EXPECT_FALSE(Unzip::read(archive, {QStringLiteral("word/document.xml")}));
}

TEST(Unzip, NeverReadsTheArchiveNameAsAWildcard)
{
    TempDir dir;
    // Each of these names, read as a pattern, matches the others too.
    Fixtures::writeZip(dir.file(QStringLiteral("axb.docx")),
                       {{QStringLiteral("word/document.xml"), "other archive"}});
    // Every archive holds the same entry with different text, so the text read back shows which
    // archive was really opened.
    Fixtures::writeZip(dir.file(QStringLiteral("a[x]b.docx")),
                       {{QStringLiteral("word/document.xml"), "brackets"}});
    Fixtures::writeZip(dir.file(QStringLiteral("a?b.docx")),
                       {{QStringLiteral("word/document.xml"), "question mark"}});
    Fixtures::writeZip(dir.file(QStringLiteral("a*b.docx")), {{QStringLiteral("word/document.xml"), "star"}});
    const QStringList entry{QStringLiteral("word/document.xml")};
    EXPECT_EQ(Unzip::read(dir.file(QStringLiteral("a?b.docx")), entry)->bytes, QByteArray("question mark"));
    EXPECT_EQ(Unzip::read(dir.file(QStringLiteral("a*b.docx")), entry)->bytes, QByteArray("star"));
    EXPECT_EQ(Unzip::read(dir.file(QStringLiteral("a[x]b.docx")), entry)->bytes, QByteArray("brackets"));
    EXPECT_EQ(Unzip::read(dir.file(QStringLiteral("axb.docx")), entry)->bytes, QByteArray("other archive"));
    // A pattern that names no file reads nothing, even though it would match.
    EXPECT_FALSE(Unzip::read(dir.file(QStringLiteral("a?.docx")), entry));
}

TEST(Unzip, AnEncryptedEntryFailsAtOnce)
{
    TempDir dir;
    const QString archive = dir.file(QStringLiteral("locked.docx"));
    Fixtures::writeZip(archive, {{QStringLiteral("word/document.xml"), "<secret/>"}}, QStringLiteral("pw"));
    BoundedProcess::Limits limits;
    // The limit is well above the 15-second bound checked below, so passing shows the read failed
    // by itself rather than through the limit.
    limits.timeout = std::chrono::seconds(20);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Unzip::read(archive, {QStringLiteral("word/document.xml")}, limits));
    // It did not sit waiting for a password until the time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

TEST(Unzip, CapsTheOutputOnACharacterBoundary)
{
    TempDir dir;
    // A small archive that unpacks far beyond the cap, made of two-byte characters.
    QByteArray big;
    big.reserve(4 * 1024 * 1024);
    // The leading x makes every two-byte character start at an odd offset, so the bytes at 99999
    // and 100000 form one character.
    big += 'x';
    while (big.size() < 4 * 1024 * 1024)
        big += "\xC3\xA9";
    const QString archive = dir.file(QStringLiteral("bomb.docx"));
    Fixtures::writeZip(archive, {{QStringLiteral("word/document.xml"), big}});
    BoundedProcess::Limits limits;
    limits.maxOutputBytes = 100000;
    const std::optional<Unzip::Output> output =
        Unzip::read(archive, {QStringLiteral("word/document.xml")}, limits);
    ASSERT_TRUE(output);
    EXPECT_FALSE(output->complete);
    // Trace: a cut at 100000 would keep the lead byte at offset 99999 without its partner, so the
    // output backs off to 99999 bytes and stays valid UTF-8.
    EXPECT_EQ(output->bytes.size(), 99999);
    EXPECT_TRUE(Utf8::isValid(output->bytes));
}

TEST(Unzip, RefusesWhatIsNoRegularFile)
{
    TempDir dir;
    EXPECT_FALSE(Unzip::read(dir.write(QStringLiteral("junk.docx"), "PK but not really"),
                             {QStringLiteral("word/document.xml")}));
    EXPECT_FALSE(
        Unzip::read(dir.file(QStringLiteral("missing.docx")), {QStringLiteral("word/document.xml")}));
    const QString fifo = dir.file(QStringLiteral("pipe.docx"));
    // Opening a FIFO for reading blocks until a writer appears, so this case expects the read to
    // turn it away.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    EXPECT_FALSE(Unzip::read(fifo, {QStringLiteral("word/document.xml")}));
}
