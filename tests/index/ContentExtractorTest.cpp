#include "index/ContentExtractor.h"
#include "index/ContentTypes.h"
#include "support/TempDir.h"

#include "platform/Fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Builds a FileRecord the way the tests need it. name is the last path segment. ext is the
// lower-cased text after the last dot, or empty when there is no dot or the dot is the first
// character: "Report.PDF" has its dot at 6 and gives "pdf", while ".profile" has its dot at 0 and
// gives no ext.
FileRecord recordFor(const QString& path, FileKind kind)
{
    FileRecord record;
    record.path = path;
    record.name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = record.name.lastIndexOf(QLatin1Char('.'));
    record.ext = dot > 0 ? record.name.mid(dot + 1).toLower() : QString();
    record.uti = ContentTypes::forFileName(record.name);
    record.kind = kind;
    // QFileInfo gives the apparent size, so a file extended with truncate reports its full length,
    // holes included.
    record.size = QFileInfo(path).size();
    return record;
}

// `size` bytes, none below `lowest`, as random as a damaged sector.
QByteArray noise(qsizetype size, int lowest)
{
    // A xorshift32 generator with a fixed nonzero seed, so every call gives the same bytes and the
    // state never reaches zero.
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps each state into [lowest, 255]. With lowest 0x80 the range is 256 - 128 = 128
        // values, 128..255. With lowest 0x01 no byte is ever zero, so a zero-byte check cannot
        // reject the data.
        byte = char(lowest + int(state % uint32_t(256 - lowest)));
    }
    return bytes;
}

QString textOf(const std::optional<ExtractedText>& extracted)
{
    return extracted ? extracted->text : QStringLiteral("<none>");
}
} // namespace

TEST(ContentExtractor, ReadsThePdfTextLayerWithItsPageCount)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("report.pdf"));
    Fixtures::writeTextPdf(path, {QStringLiteral("Quarterly revenue grew in every region we serve"),
                                  QStringLiteral("Second page mentions the budget forecast")});
    const std::optional<ExtractedText> result =
        ContentExtractor::extract(recordFor(path, FileKind::Document));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pages, 2);
    EXPECT_TRUE(result->text.contains(QStringLiteral("Quarterly revenue grew in every region we serve")));
    EXPECT_TRUE(result->text.contains(QStringLiteral("budget forecast")));
    // Each page's text is followed by a blank line.
    EXPECT_TRUE(result->text.endsWith(QStringLiteral("\n\n")));
    // Comparing the two offsets shows that pages come out in document order.
    EXPECT_LT(result->text.indexOf(QStringLiteral("Quarterly")),
              result->text.indexOf(QStringLiteral("budget")));
}

// 200 pages, each with a unique marker; the closing Q stops "P6Q" from matching inside "P60Q".
TEST(ContentExtractor, ReadsOnlySixtyPagesButReportsThemAll)
{
    TempDir dir;
    QStringList pages;
    for (int i = 1; i <= 200; ++i)
        pages.append(QStringLiteral("Page marker P%1Q on a long document").arg(i));
    const QString path = dir.write(QStringLiteral("long.pdf"), Fixtures::simplePdf(pages));
    // pdfText is called on the path directly, with no FileRecord.
    const std::optional<ExtractedText> result = ContentExtractor::pdfText(path);
    ASSERT_TRUE(result);
    // The page count covers the whole file, even though text is taken only from the first sixty
    // pages.
    EXPECT_EQ(result->pages, 200);
    EXPECT_TRUE(result->text.contains(QStringLiteral("P60Q")));
    EXPECT_FALSE(result->text.contains(QStringLiteral("P61Q")));
}

// Each piece is 28 characters plus "word" and its number, about 106,890 characters in all, so both
// 50,000-character slices are full.
TEST(ContentExtractor, StopsAfterThePageThatFillsTheCap)
{
    TempDir dir;
    QString huge;
    for (int i = 0; i < 3000; ++i)
        huge += QStringLiteral("word%1 lorem ipsum dolor sit amet ").arg(i);
    // Poppler hands over only some 60,000 characters of one such page, so
    // the cap is passed on the second page; the third is never read.
    const QString path = dir.write(
        QStringLiteral("dense.pdf"),
        Fixtures::simplePdf({huge.left(50000), huge.mid(50000, 50000), QStringLiteral("LASTPAGE")}));
    const std::optional<ExtractedText> result = ContentExtractor::pdfText(path);
    ASSERT_TRUE(result);
    // The result is cut to exactly kTextCap, not stopped at a page boundary.
    EXPECT_EQ(result->text.size(), ContentExtractor::kTextCap);
    EXPECT_TRUE(result->text.startsWith(QStringLiteral("word0 lorem")));
    EXPECT_FALSE(result->text.contains(QStringLiteral("LASTPAGE")));
    // The third page is never read, yet it is still counted.
    EXPECT_EQ(result->pages, 3);
}

TEST(ContentExtractor, APageThatWouldInflatePastItsBoundIsPassedOver)
{
    TempDir dir;
    // The first page's words inflate to 40 MB; the second's are few.
    const QByteArray flood =
        Fixtures::deflated("BT /F1 12 Tf 20 700 Td (flooding words) Tj ET\n", 40LL * 1024 * 1024);
    // A plain content stream; its /Length is its byte count.
    const QByteArray kept = "BT /F1 12 Tf 20 700 Td (the page that is kept and read whole) Tj ET";
    // A page dictionary left open at /Contents; each page below completes it with its own content
    // object.
    const QByteArray page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
        ">> >> /Contents ";
    // The object references (2 0 R, 3 0 R, 6 0 R, 7 0 R) match each object's place in this list,
    // counted from 1.
    const QString path = dir.write(
        QStringLiteral("flood.pdf"),
        Fixtures::pdfOfObjects({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            page + "6 0 R >>",
            page + "7 0 R >>",
            "<< /Length " + QByteArray::number(flood.size()) + " /Filter /FlateDecode >>\nstream\n" + flood +
                "\nendstream",
            "<< /Length " + QByteArray::number(kept.size()) + " >>\nstream\n" + kept + "\nendstream",
        }));
    // Without this guard, a raised bound would let the flood page be read, and the test would no
    // longer exercise skipping it.
    ASSERT_GT(40LL * 1024 * 1024, ContentExtractor::kLargestPageContent);
    const std::optional<ExtractedText> result =
        ContentExtractor::extract(recordFor(path, FileKind::Document));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->text.contains(QStringLiteral("the page that is kept and read whole")))
        << result->text.left(200).toStdString();
    EXPECT_FALSE(result->text.contains(QStringLiteral("flooding")));
    // The skipped page still counts toward the page count.
    EXPECT_EQ(result->pages, 2);
}

TEST(ContentExtractor, AFileThatIsMostlyHolesIsRefusedUnread)
{
    TempDir dir;
    // Text enough to pass for text, then gigabytes of nothing.
    QByteArray head;
    // Repeats the sentence until the head is at least 8192 bytes long.
    while (head.size() < 8192)
        head += "a line of notes that would be read ";
    for (const QString& name :
         {QStringLiteral("notes.txt"), QStringLiteral("scan.pdf"), QStringLiteral("photo.png")}) {
        // Only the .pdf gets real PDF bytes; notes.txt and photo.png both get the text head, since
        // the refusal must come from the holes, not from the content.
        const QString path = dir.write(name, name.endsWith(QStringLiteral(".pdf"))
                                                 ? Fixtures::simplePdf({QStringLiteral("words")})
                                                 : head);
        // Extending to 2 GiB with truncate leaves a hole after the written bytes; recordFor then
        // reports that full size.
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 2LL * 1024 * 1024 * 1024), 0);
        const FileKind kind = name.endsWith(QStringLiteral(".png")) ? FileKind::Image : FileKind::Document;
        EXPECT_FALSE(ContentExtractor::extract(recordFor(path, kind))) << name.toStdString();
    }
    // The same text written out is read.
    const QString written = dir.write(QStringLiteral("written.txt"), head);
    // Identical bytes with no holes are accepted, which shows the refusals above came from the
    // holes.
    EXPECT_TRUE(ContentExtractor::extract(recordFor(written, FileKind::Document)));
}

TEST(ContentExtractor, RecognisesScannedPdfPages)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("scan.pdf"));
    Fixtures::writeScannedPdf(path, {QStringLiteral("SCANNED CONTRACT"), QStringLiteral("SIGNED COPY")});
    const std::optional<ExtractedText> result = ContentExtractor::pdfText(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pages, 2);
    // Recognised pages are each preceded by a blank line.
    EXPECT_EQ(result->text, QStringLiteral("\n\nSCANNED CONTRACT\n\nSIGNED COPY"));
}

TEST(ContentExtractor, ALockedPdfGivesEmptyTextAndItsPages)
{
    TempDir dir;
    const QString plain = dir.file(QStringLiteral("plain.pdf"));
    Fixtures::writeTextPdf(plain, {QStringLiteral("Private one"), QStringLiteral("Private two")});
    const QString locked = dir.file(QStringLiteral("locked.pdf"));
    Fixtures::encryptPdf(plain, locked, QStringLiteral("secret"));
    const std::optional<ExtractedText> result =
        ContentExtractor::extract(recordFor(locked, FileKind::Document));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, QString());
    EXPECT_EQ(result->pages, 2);
}

TEST(ContentExtractor, ReadsOfficeOpenXml)
{
    TempDir dir;
    const QString docx = dir.file(QStringLiteral("letter.docx"));
    Fixtures::writeDocx(docx, {QStringLiteral("Dear Ada,"), QStringLiteral("Fish & chips <tonight>")});
    // Entities are decoded back to "&" and "<...>", and each closing paragraph tag adds a line
    // break.
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(docx, FileKind::Document))),
              QStringLiteral("\nDear Ada,\n\nFish & chips <tonight>\n"));

    const QString xlsx = dir.file(QStringLiteral("sheet.xlsx"));
    Fixtures::writeXlsx(xlsx, {QStringLiteral("Revenue"), QStringLiteral("Costs")});
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(xlsx, FileKind::Document))),
              QStringLiteral("Revenue\nCosts\n"));

    const QString pptx = dir.file(QStringLiteral("deck.pptx"));
    Fixtures::writePptx(
        pptx, {{QStringLiteral("Intro slide")}, {QStringLiteral("Roadmap"), QStringLiteral("Questions")}});
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(pptx, FileKind::Document))),
              // Every closing tag that begins with "/p" ends a line, slide markup too.
              QStringLiteral("Intro slide\n\n\n\n\n\nRoadmap\nQuestions\n\n\n\n\n\n"));

    // Entries that hold no text still make a (empty) result; missing ones none.
    const QString empty = dir.file(QStringLiteral("empty.docx"));
    // The body part exists but holds no text: the result is present and empty.
    Fixtures::writeZip(empty, {{QStringLiteral("word/document.xml"), "<w:document><w:body/></w:document>"}});
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(empty, FileKind::Document))), QString());
    const QString other = dir.file(QStringLiteral("other.docx"));
    Fixtures::writeZip(other, {{QStringLiteral("something.xml"), "<x/>"}});
    // No part the reader knows: no result at all.
    EXPECT_FALSE(ContentExtractor::extract(recordFor(other, FileKind::Document)));
    // Not UTF-8.
    const QString latin = dir.file(QStringLiteral("latin.docx"));
    // A lone 0xE9 is not valid UTF-8, so the part is refused rather than decoded some other way.
    Fixtures::writeZip(latin, {{QStringLiteral("word/document.xml"), "<w:p>caf\xE9</w:p>"}});
    EXPECT_FALSE(ContentExtractor::extract(recordFor(latin, FileKind::Document)));
}

TEST(ContentExtractor, ReadsWordProcessingDocuments)
{
    TempDir dir;
    const QString rtf = dir.write(QStringLiteral("note.rtf"),
                                  Fixtures::rtf(QStringLiteral("Meeting notes about café prices")));
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(rtf, FileKind::Document))).trimmed(),
              QStringLiteral("Meeting notes about café prices"));

    dir.write(QStringLiteral("Pkg.rtfd/TXT.rtf"), Fixtures::rtf(QStringLiteral("Inside the package")));
    // A package directory; the record points at the directory, and the text comes from the TXT.rtf
    // inside it.
    FileRecord rtfd = recordFor(dir.file(QStringLiteral("Pkg.rtfd")), FileKind::Document);
    EXPECT_EQ(textOf(ContentExtractor::extract(rtfd)).trimmed(), QStringLiteral("Inside the package"));

    const QString doc =
        dir.write(QStringLiteral("old.doc"), Fixtures::word97(QStringLiteral("Word ninety-seven text")));
    // Checked with contains only, since the extracted text may carry more than the paragraph.
    EXPECT_TRUE(textOf(ContentExtractor::extract(recordFor(doc, FileKind::Document)))
                    .contains(QStringLiteral("Word ninety-seven text")));

    const QString odt = dir.file(QStringLiteral("story.odt"));
    Fixtures::writeOdt(odt, {QStringLiteral("Title"), QStringLiteral("Body text")});
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(odt, FileKind::Document))),
              QStringLiteral("Title\nBody text\n"));

    const QString wordml =
        dir.write(QStringLiteral("x.wordml"), Fixtures::wordML({QStringLiteral("WordML para")}));
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(wordml, FileKind::Document))),
              QStringLiteral("WordML para\n"));
}

TEST(ContentExtractor, ReadsRtfUnderAnyName)
{
    // As WordPad writes it: a font size, paragraph spacing, a language.
    const QByteArray wordPad =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
        "Calibri;}}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Agenda for the caf\\'e9 meeting\\par\r\n}\r\n";
    TempDir dir;
    // Same bytes under four names: the RTF is recognised by its content, not by its extension.
    for (const char* name : {"agenda.rtf", "agenda.txt", "agenda.md", "agenda.doc"}) {
        SCOPED_TRACE(name);
        const QString path = dir.write(QString::fromLatin1(name), wordPad);
        EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(path, FileKind::Document))).trimmed(),
                  QStringLiteral("Agenda for the café meeting"));
    }
}

TEST(ContentExtractor, AFileItsNamesReaderFindsNothingInIsReadAsItsBytesTell)
{
    // Old read-me files named ".doc" hold plain text, Word saves RTF under that
    // name, and a renamed PDF is still a PDF: the name's reader makes nothing
    // of them, the first bytes say what they are.
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("source.pdf"));
    Fixtures::writeTextPdf(pdf, {QStringLiteral("Renamed report about the harbour budget for the coming year")});
    // Opened so its bytes can be put under a .docx name in the table below.
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected; // "<none>" for no text
    };
    // The noise entry passes an explicit length of 15 because it holds zero bytes that would
    // otherwise end the literal early.
    const std::vector<Case> cases = {
        {"README.doc", "INSTALLATION\r\n\r\nRun make, then make install.\r\n",
         QStringLiteral("INSTALLATION\r\n\r\nRun make, then make install.\r\n")},
        {"letter.doc", Fixtures::rtf(QStringLiteral("Dear committee members")),
         QStringLiteral("Dear committee members")},
        {"page.doc", "<html><body><p>Saved from the browser</p></body></html>",
         QStringLiteral("Saved from the browser")},
        {"report.docx", pdfFile.readAll(),
         QStringLiteral("Renamed report about the harbour budget for the coming year")},
        // Bytes that are no document of any kind still give nothing.
        {"noise.doc", QByteArray("\x01\x02\x03\x00\xff\xfe\x10garbage\x00", 15), QStringLiteral("<none>")},
        {"empty-text.doc", QByteArray(), QStringLiteral("<none>")},
        // A few words and then bytes that hold no zero: they decode, as runs
        // of control characters, which are no text.
        {"damaged.doc",
         QByteArray("A read-me of seventy bytes, and then only noise follows it to the end.\n").left(70) +
             noise(300 * 1024, 0x80),
         QStringLiteral("<none>")},
        {"damaged.txt", noise(300 * 1024, 0x01), QStringLiteral("<none>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(path, FileKind::Document))).trimmed(),
                  c.expected.trimmed());
    }
}

TEST(ContentExtractor, ReadsHtmlAndPlainText)
{
    TempDir dir;
    const QString html =
        dir.write(QStringLiteral("page.html"),
                  "<html><body><h1>Title</h1><p>Tom &amp; Jerry &lt;3</p><br/>end</body></html>");
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(html, FileKind::Document))),
              QStringLiteral("Title\nTom & Jerry <3\n\nend\n"));
    // A binary plist header with zero bytes, 11 bytes long, under an HTML-type name.
    const QString binaryHtml =
        dir.write(QStringLiteral("bin.webarchive"), QByteArray("bplist00\0\0\x01", 11));
    EXPECT_FALSE(ContentExtractor::extract(recordFor(binaryHtml, FileKind::Document)));

    const QString utf8 = dir.write(QStringLiteral("notes.txt"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(utf8, FileKind::Document))),
              QStringLiteral("café €"));
    // Not valid UTF-8, so the bytes are read as Latin-1: 0xE9 becomes é and 0xEF becomes ï.
    const QString latin1 = dir.write(QStringLiteral("old.txt"), "caf\xE9 na\xEFve");
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(latin1, FileKind::Document))),
              QStringLiteral("café naïve"));
    // "wide text ✓" is 11 UTF-16 code units, 22 bytes; they follow an FF FE mark, which matches
    // the in-memory order on a little-endian host.
    const QString utf16 =
        dir.write(QStringLiteral("wide.txt"),
                  QByteArray("\xFF\xFE", 2) +
                      QByteArray(reinterpret_cast<const char*>(QStringLiteral("wide text ✓").utf16()), 22));
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(utf16, FileKind::Document))),
              QStringLiteral("wide text ✓"));
    const QString bom = dir.write(QStringLiteral("bom.txt"), "\xEF\xBB\xBFmarked");
    // The UTF-8 byte order mark is dropped from the text.
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(bom, FileKind::Document))),
              QStringLiteral("marked"));
    const QString source = dir.write(QStringLiteral("main.cpp"), "int main() { return 0; }");
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(source, FileKind::Document))),
              QStringLiteral("int main() { return 0; }"));
    const QString json = dir.write(QStringLiteral("data.json"), "{\"a\": 1}");
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(json, FileKind::Document))),
              QStringLiteral("{\"a\": 1}"));
}

TEST(ContentExtractor, BadTextInput)
{
    TempDir dir;
    // Binary data under a text name.
    QByteArray binary(5000, '\0');
    // Every seventh byte is zero and the rest run through a..z; that many zeros mark the file as
    // binary.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i % 7 == 0 ? 0 : 'a' + i % 26);
    EXPECT_FALSE(ContentExtractor::extract(
        recordFor(dir.write(QStringLiteral("bin.txt"), binary), FileKind::Document)));
    // An empty file gives no result, not an empty one.
    EXPECT_FALSE(
        ContentExtractor::extract(recordFor(dir.write(QStringLiteral("empty.txt"), ""), FileKind::Document)));
    // A zero byte past the binary window becomes a space.
    const QString late =
        dir.write(QStringLiteral("late.txt"), QByteArray(5000, 'a') + QByteArray(1, '\0') + "b");
    const QString text = textOf(ContentExtractor::extract(recordFor(late, FileKind::Document)));
    // 5000 'a', the zero byte now a space, then 'b': 5002 characters.
    EXPECT_EQ(text.size(), 5002);
    EXPECT_EQ(text.right(2), QStringLiteral(" b"));
    // A UTF-8 head cut inside a character stays UTF-8.
    QByteArray euros(ContentExtractor::kTextHeadBytes + 10, 'x');
    // 'x' at offsets 0 and 1, then € as E2 82 AC in every full triple. The loop stops when fewer
    // than three bytes remain, so the tail stays 'x', and kTextHeadBytes can fall inside a
    // character.
    for (qsizetype i = 2; i + 3 <= euros.size(); i += 3) {
        euros[i] = char(0xE2);
        euros[i + 1] = char(0x82);
        euros[i + 2] = char(0xAC);
    }
    const QString cut = textOf(ContentExtractor::extract(
        recordFor(dir.write(QStringLiteral("euros.txt"), euros), FileKind::Document)));
    EXPECT_TRUE(cut.startsWith(QStringLiteral("xx€€€")));
    EXPECT_EQ(cut.size(), ContentExtractor::kTextCap);
    // 0xE2 would appear as â only if the head were read as Latin-1.
    EXPECT_FALSE(cut.contains(QChar(0xE2)));
    // More than the cap of characters is cut to it, in user-perceived characters.
    QString flags;
    for (int i = 0; i < 50000; ++i)
        flags += QStringLiteral("e\u0301");
    const QString accented = dir.write(QStringLiteral("accents.txt"), flags.toUtf8());
    const QString capped = textOf(ContentExtractor::extract(recordFor(accented, FileKind::Document)));
    // The cap is counted in user-perceived characters: each "e" with its combining accent is one,
    // so 50,000 of them (100,000 code units) stay whole.
    EXPECT_EQ(capped.size(), 100000); // 50,000 characters of two code units each: under the cap
    // Plain ASCII: one code unit per character, so the cut lands exactly on kTextCap.
    const QString long1 = dir.write(QStringLiteral("long.txt"), QByteArray(100000, 'z'));
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(long1, FileKind::Document))).size(),
              ContentExtractor::kTextCap);
    // Unknown types give nothing, FIFOs are never opened.
    EXPECT_FALSE(ContentExtractor::extract(
        recordFor(dir.write(QStringLiteral("blob.qqq"), "words"), FileKind::Document)));
    const QString fifo = dir.file(QStringLiteral("pipe.txt"));
    // Opening a FIFO with no writer blocks, so the test would hang rather than fail if extract
    // opened it.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    EXPECT_FALSE(ContentExtractor::extract(recordFor(fifo, FileKind::Document)));
    // Other kinds are not read.
    EXPECT_FALSE(
        ContentExtractor::extract(recordFor(dir.write(QStringLiteral("a.zip"), "PK"), FileKind::Archive)));
}

TEST(ContentExtractor, StripsMarkupAsTheIndexExpects)
{
    // Run and text tags vanish; each closing paragraph tag ends a line.
    EXPECT_EQ(ContentExtractor::stripMarkup(
                  QStringLiteral("<w:p><w:r><w:t>A</w:t></w:r></w:p><w:p><w:t>B</w:t></w:p>")),
              QStringLiteral("A\nB\n"));
    // A closing cell tag gives a tab and a closing row tag a line break, so the last cell keeps
    // its tab too.
    EXPECT_EQ(ContentExtractor::stripMarkup(QStringLiteral("<tr><td>1</td><td>2</td></tr>")),
              QStringLiteral("1\t2\t\n"));
    // Tag names are matched without regard to case.
    EXPECT_EQ(ContentExtractor::stripMarkup(QStringLiteral("a<BR>b")), QStringLiteral("a\nb"));
    // "</w:pPr>" begins with "/p" and so also ends a line.
    EXPECT_EQ(ContentExtractor::stripMarkup(QStringLiteral("<w:pPr></w:pPr>x")), QStringLiteral("\nx"));
    EXPECT_EQ(ContentExtractor::stripMarkup(QStringLiteral("<pre>x</pre><head></head><p>y")),
              QStringLiteral("x\n\ny"));
    // Self-closing <br/> gives a line break and <w:tab/> a tab.
    EXPECT_EQ(ContentExtractor::stripMarkup(QStringLiteral("a<br/>b<w:tab/>c")), QStringLiteral("a\nb\tc"));
    // "&amp;lt;" comes out as "<", not "&lt;". &nbsp; becomes a plain space, &#39; an apostrophe,
    // and unknown names such as &copy; are left as they are.
    EXPECT_EQ(
        ContentExtractor::stripMarkup(QStringLiteral("&amp;lt; &quot;q&quot; &apos;a&#39; x&nbsp;y &copy;")),
        QStringLiteral("< \"q\" 'a' x y &copy;"));
    // A tag that never closes is dropped up to the end of the input.
    EXPECT_EQ(ContentExtractor::stripMarkup(QStringLiteral("text<unterminated")), QStringLiteral("text"));
}

TEST(ContentExtractor, RecognisesPicturesWithinTheirLimits)
{
    TempDir dir;
    const QString png = dir.file(QStringLiteral("sign.png"));
    Fixtures::writePicture(png, Fixtures::textPicture(QStringLiteral("OPEN SUNDAY"), QSize(600, 180)), "PNG");
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(png, FileKind::Image))),
              QStringLiteral("OPEN SUNDAY"));
    const QString jpeg = dir.file(QStringLiteral("photo.jpg"));
    Fixtures::writePicture(jpeg, Fixtures::textPicture(QStringLiteral("PARKING"), QSize(600, 180)), "JPEG");
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(jpeg, FileKind::Image))), QStringLiteral("PARKING"));
    // Twice as tall as fast reading reads: decoded at half its size.
    const QString tall = dir.file(QStringLiteral("tall.jpg"));
    // 800 × 1600 is read only after being decoded at half size.
    Fixtures::writePicture(tall, Fixtures::textPicture(QStringLiteral("EXIT"), QSize(800, 1600)), "JPEG");
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(tall, FileKind::Image))), QStringLiteral("EXIT"));

    // 100 × 100 is narrower than 120; 200 × 59 lower than 60.
    const QString narrow = dir.file(QStringLiteral("narrow.png"));
    Fixtures::writePicture(narrow, Fixtures::textPicture(QStringLiteral("HI"), QSize(100, 100)), "PNG");
    // The minimums are 120 pixels wide and 60 high; a picture below either gives no result.
    EXPECT_FALSE(ContentExtractor::extract(recordFor(narrow, FileKind::Image)));
    const QString low = dir.file(QStringLiteral("low.png"));
    Fixtures::writePicture(low, Fixtures::textPicture(QStringLiteral("HI"), QSize(200, 59)), "PNG");
    EXPECT_FALSE(ContentExtractor::extract(recordFor(low, FileKind::Image)));
    // A picture with nothing to read.
    const QString blank = dir.file(QStringLiteral("blank.png"));
    Fixtures::writePicture(blank, Fixtures::textPicture(QString(), QSize(300, 200)), "PNG");
    // Nothing readable in the picture gives no result, not empty text.
    EXPECT_FALSE(ContentExtractor::extract(recordFor(blank, FileKind::Image)));

    // Size limit: the same picture padded (after its end) to the limit and one byte past.
    QFile source(png);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    for (const int64_t size : {ContentExtractor::kLargestImage, ContentExtractor::kLargestImage + 1}) {
        const QString padded = dir.write(QStringLiteral("padded-%1.png").arg(size), bytes);
        // Written out, not holes: a file that is mostly holes is refused whatever its size.
        const int fd = ::open(padded.toUtf8().constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // posix_fallocate allocates real blocks up to size and extends the file to it, so the
        // padded file has no holes.
        ASSERT_EQ(::posix_fallocate(fd, 0, size), 0);
        ::close(fd);
        const std::optional<ExtractedText> result =
            ContentExtractor::extract(recordFor(padded, FileKind::Image));
        // The limit is inclusive: exactly kLargestImage bytes is read, one byte more is refused.
        if (size == ContentExtractor::kLargestImage)
            EXPECT_EQ(textOf(result), QStringLiteral("OPEN SUNDAY"));
        else
            EXPECT_FALSE(result);
    }
}

TEST(ContentExtractor, RecognisesThePreviewOfIWorkDocuments)
{
    TempDir dir;
    QByteArray jpeg;
    {
        const QString path = dir.file(QStringLiteral("preview-source.jpg"));
        Fixtures::writePicture(path, Fixtures::textPicture(QStringLiteral("KEYNOTE DECK"), QSize(600, 200)),
                               "JPEG");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        jpeg = file.readAll();
    }
    // Package form: preview.jpg, else QuickLook/Thumbnail.jpg.
    dir.write(QStringLiteral("Talk.key/QuickLook/Thumbnail.jpg"), jpeg);
    EXPECT_EQ(textOf(ContentExtractor::extract(
                  recordFor(dir.file(QStringLiteral("Talk.key")), FileKind::Document))),
              QStringLiteral("KEYNOTE DECK"));
    dir.write(QStringLiteral("Plain.pages/Index.xml"), "<x/>");
    // A package with no preview picture gives no result.
    EXPECT_FALSE(
        ContentExtractor::extract(recordFor(dir.file(QStringLiteral("Plain.pages")), FileKind::Document)));
    // Single-file form: a zip with preview.jpg.
    const QString single = dir.file(QStringLiteral("Budget.numbers"));
    // The zip's preview.jpg is recognised whatever the name of the other parts.
    Fixtures::writeZip(
        single, {{QStringLiteral("Index/Document.iwa"), "iwa"}, {QStringLiteral("preview.jpg"), jpeg}});
    EXPECT_EQ(textOf(ContentExtractor::extract(recordFor(single, FileKind::Document))),
              QStringLiteral("KEYNOTE DECK"));
    const QString without = dir.file(QStringLiteral("NoPreview.pages"));
    Fixtures::writeZip(without, {{QStringLiteral("Index/Document.iwa"), "iwa"}});
    EXPECT_FALSE(ContentExtractor::extract(recordFor(without, FileKind::Document)));
}
