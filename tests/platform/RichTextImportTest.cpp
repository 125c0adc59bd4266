#include "platform/RichTextImport.h"
#include "support/TempDir.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

using Format = RichTextImport::Format;

TEST(RichTextImport, ReadsRtfWithItsCharacters)
{
    TempDir dir;
    const QString path = dir.write(
        QStringLiteral("letter.rtf"),
        Fixtures::rtf(QStringLiteral("Dear café owner & friends <3\nThe price is 5 € & 10 ¥ &#0;B&#0;")));
    const std::optional<QString> text = RichTextImport::plainText(path, Format::RTF);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->trimmed(),
              QStringLiteral("Dear café owner & friends <3\nThe price is 5 € & 10 ¥ &#0;B&#0;"));
    EXPECT_FALSE(text->contains(QStringLiteral("UnRTF")));
}

TEST(RichTextImport, ReadsTheRtfInsideAnRtfPackage)
{
    TempDir dir;
    dir.write(QStringLiteral("Notes.rtfd/TXT.rtf"), Fixtures::rtf(QStringLiteral("Package text")));
    dir.write(QStringLiteral("Notes.rtfd/picture.png"), "png");
    EXPECT_EQ(RichTextImport::plainText(dir.file(QStringLiteral("Notes.rtfd")), Format::RTFD)->trimmed(),
              QStringLiteral("Package text"));
    dir.mkdir(QStringLiteral("Empty.rtfd"));
    EXPECT_FALSE(RichTextImport::plainText(dir.file(QStringLiteral("Empty.rtfd")), Format::RTFD));
}

TEST(RichTextImport, ReadsWord97)
{
    TempDir dir;
    const QString path = dir.write(
        QStringLiteral("memo.doc"),
        Fixtures::word97(QStringLiteral("Quarterly memo from the board\nSecond paragraph with café")));
    const std::optional<QString> text = RichTextImport::plainText(path, Format::Word97);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("Quarterly memo from the board")));
    EXPECT_TRUE(text->contains(QStringLiteral("Second paragraph with café")));
}

TEST(RichTextImport, ReadsOpenDocumentTextParagraphsAsLines)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("story.odt"));
    Fixtures::writeOdt(path, {QStringLiteral("Chapter One"), QStringLiteral("It was a dark & stormy night."),
                              QStringLiteral("The end.")});
    EXPECT_EQ(*RichTextImport::plainText(path, Format::OpenDocumentText),
              QStringLiteral("Chapter One\nIt was a dark & stormy night.\nThe end.\n"));

    const QByteArray content =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
        "<text:p>a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>d</text:p>"
        "<text:tracked-changes><text:p>deleted</text:p></text:tracked-changes>"
        "<text:p>e<office:annotation><text:p>comment</text:p></office:annotation>f</text:p>"
        "</office:text></office:body></office:document-content>";
    EXPECT_EQ(RichTextImport::openDocumentText(content, 1000), QStringLiteral("a   b\tc\nd\nef\n"));
    // Reading stops soon after the limit.
    EXPECT_EQ(RichTextImport::openDocumentText(content, 3), QStringLiteral("a   "));
}

TEST(RichTextImport, ReadsWordML)
{
    TempDir dir;
    const QString path =
        dir.write(QStringLiteral("old.wordml"),
                  Fixtures::wordML({QStringLiteral("First paragraph"), QStringLiteral("Second & last")}));
    EXPECT_EQ(*RichTextImport::plainText(path, Format::WordML),
              QStringLiteral("First paragraph\nSecond & last\n"));
    EXPECT_FALSE(
        RichTextImport::plainText(dir.write(QStringLiteral("bad.wordml"), "not xml"), Format::WordML));
}

TEST(RichTextImport, FailsCleanlyOnWhatIsNotThatFormat)
{
    TempDir dir;
    static constexpr char kJunk[] = "\x00\x01\x02 not a document";
    const QString junk = dir.write(QStringLiteral("junk"), QByteArray(kJunk, sizeof kJunk - 1));
    for (const Format format : {Format::RTF, Format::Word97, Format::OpenDocumentText, Format::WordML})
        EXPECT_FALSE(RichTextImport::plainText(junk, format)) << int(format);
    EXPECT_FALSE(RichTextImport::plainText(dir.file(QStringLiteral("missing.rtf")), Format::RTF));
    // A Word file without the parts antiword leans on may crash it: that is
    // a failure of this file, nothing more.
    const QString broken =
        dir.write(QStringLiteral("broken.doc"), Fixtures::word97(QStringLiteral("No styles"), false));
    const std::optional<QString> text = RichTextImport::plainText(broken, Format::Word97);
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("No styles")));
    }
}

TEST(RichTextImport, TheConvertersWorkIsCountedNotTheTimeTheyWait)
{
    using namespace std::chrono_literals;
    // A machine busy with other work must not cut a document short.
    const BoundedProcess::Limits limits = RichTextImport::Limits{}.process;
    EXPECT_EQ(limits.work.threadTime, std::optional(std::chrono::milliseconds(20s)));
    EXPECT_EQ(limits.work.stalled, std::optional(std::chrono::milliseconds(20s)));
    EXPECT_GT(limits.timeout, 20s);
}
