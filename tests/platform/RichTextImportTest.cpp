/*
 * Tests RichTextImport::plainText, which turns a file of a given Format into plain text, or an
 * empty optional when it cannot, for RTF, RTF packages, Word 97, OpenDocument text and WordML.
 * openDocumentText is tested on raw content with a character limit, and the converters' process
 * limits are checked. Fixtures builds each document and TempDir holds it.
 */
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

TEST(RichTextImport, ReadsRtfAsTheCommonWordProcessorsWriteIt)
{
    // Each sets a font size, and Word and WordPad also a colour table,
    // paragraph spacing and a language; their text must come through.
    struct Case {
        const char* writer;
        QByteArray rtf;
    };
    // The same two paragraphs as written by three word processors, each wrapped in different
    // control words; the last one ends its first line with a backslash before the newline instead
    // of \par.
    const Case cases[] = {
        {"WordPad", "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{"
                    "\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
                    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Minutes of the garden committee\\par\r\n"
                    "Second paragraph\\par\r\n}\r\n"},
        {"Word", "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch31506\\d"
                 "eflang1033"
                 "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2 Times New "
                 "Roman;}{\\f31506\\fswiss\\fcharset0 Calibri;}}"
                 "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\ql \\fs24\\lang1033 \\snext0 Normal;}}"
                 "\\paperw12240\\paperh15840\\margl1440\\margr1440 \\sectd "
                 "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\rtlch\\fcs1 \\af31507\\afs22 "
                 "\\ltrch\\fcs0 \\f31506\\fs24\\lang1033 {\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\b\\fs32 "
                 "Minutes of the garden committee}{\\fs24 \\par Second paragraph\\par }}"},
        {"TextEdit",
         "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2709\n{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
         "{\\colortbl;\\red255\\green255\\blue255;}\n\\paperw11900\\paperh16840\\margl1440\\margr1440\n"
         "\\pard\\tx566\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24 \\cf0 Minutes of the garden "
         "committee\\\n"
         "Second paragraph}"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const QString path = dir.write(QStringLiteral("%1.rtf").arg(QLatin1String(c.writer)), c.rtf);
        const std::optional<QString> text = RichTextImport::plainText(path, Format::RTF);
        ASSERT_TRUE(text) << c.writer;
        // simplified() folds each writer's paragraph breaks and spacing into single spaces, so all
        // three compare with one string.
        EXPECT_EQ(text->simplified(), QStringLiteral("Minutes of the garden committee Second paragraph"))
            << c.writer;
    }
}

TEST(RichTextImport, ReadsTheRtfInsideAnRtfPackage)
{
    TempDir dir;
    // The package folder holds its RTF file next to a picture; only the RTF text is read.
    dir.write(QStringLiteral("Notes.rtfd/TXT.rtf"), Fixtures::rtf(QStringLiteral("Package text")));
    dir.write(QStringLiteral("Notes.rtfd/picture.png"), "png");
    EXPECT_EQ(RichTextImport::plainText(dir.file(QStringLiteral("Notes.rtfd")), Format::RTFD)->trimmed(),
              QStringLiteral("Package text"));
    dir.mkdir(QStringLiteral("Empty.rtfd"));
    // A package with no RTF file inside gives no text.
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
    // Only containment is checked, as the converted text may carry other layout around the
    // paragraphs.
    EXPECT_TRUE(text->contains(QStringLiteral("Quarterly memo from the board")));
    EXPECT_TRUE(text->contains(QStringLiteral("Second paragraph with café")));
}

TEST(RichTextImport, ReadsOpenDocumentTextParagraphsAsLines)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("story.odt"));
    Fixtures::writeOdt(path, {QStringLiteral("Chapter One"), QStringLiteral("It was a dark & stormy night."),
                              QStringLiteral("The end.")});
    // Each paragraph becomes one line ending in a newline, the last one included.
    EXPECT_EQ(*RichTextImport::plainText(path, Format::OpenDocumentText),
              QStringLiteral("Chapter One\nIt was a dark & stormy night.\nThe end.\n"));

    const QByteArray content =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
        "<text:p>a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>d</text:p>"
        "<text:tracked-changes><text:p>deleted</text:p></text:tracked-changes>"
        "<text:p>e<office:annotation><text:p>comment</text:p></office:annotation>f</text:p>"
        "</office:text></office:body></office:document-content>";
    // text:s with c="3" gives three spaces, text:tab a tab and text:line-break a newline; tracked
    // changes and annotations are left out, so "e" and "f" join as "ef".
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
    // A file that is not XML gives no text.
    EXPECT_FALSE(
        RichTextImport::plainText(dir.write(QStringLiteral("bad.wordml"), "not xml"), Format::WordML));
}

TEST(RichTextImport, FailsCleanlyOnWhatIsNotThatFormat)
{
    TempDir dir;
    static constexpr char kJunk[] = "\x00\x01\x02 not a document";
    // sizeof kJunk - 1 drops the closing NUL but keeps the leading \x00, which a C-string
    // constructor would stop at.
    const QString junk = dir.write(QStringLiteral("junk"), QByteArray(kJunk, sizeof kJunk - 1));
    for (const Format format : {Format::RTF, Format::Word97, Format::OpenDocumentText, Format::WordML})
        EXPECT_FALSE(RichTextImport::plainText(junk, format)) << int(format);
    EXPECT_FALSE(RichTextImport::plainText(dir.file(QStringLiteral("missing.rtf")), Format::RTF));
    // A Word file without the parts antiword leans on may crash it: that is
    // a failure of this file, nothing more.
    const QString broken =
        dir.write(QStringLiteral("broken.doc"), Fixtures::word97(QStringLiteral("No styles"), false));
    const std::optional<QString> text = RichTextImport::plainText(broken, Format::Word97);
    // The converter may fail on this file; when it does give text, that text must still be the
    // document's.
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
