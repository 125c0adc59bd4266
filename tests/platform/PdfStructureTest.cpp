/*
 * Tests PdfStructure, which reads a PDF's page count and a page's content size through a
 * RegularFile. Its page counts are compared with PdfDocument's across several cross-reference
 * forms, and it must read the newest section of an updated file. It must measure a hugely
 * inflating page only up to a limit, and return on cut, damaged, looping, deeply nested and sparse
 * files. pdfOf builds small files by hand with exact offsets, so each test controls the structure
 * it feeds in.
 */
#include "platform/PdfStructure.h"

#include "platform/PdfDocument.h"
#include "support/TempDir.h"

#include "Fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Gives an empty array when the file cannot be opened.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty when the path cannot be opened as a RegularFile, otherwise whatever PdfStructure reports.
std::optional<int> pageCount(const QString& path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    return file ? PdfStructure(*file).pageCount() : std::nullopt;
}

// A PDF of hand-written objects (1 is the catalog) with a cross-reference
// table, and `update` appended as an incremental update when given.
QByteArray pdfOf(const QList<QByteArray>& objects, const QList<QByteArray>& update = {})
{
    // The header goes first, so every offset recorded below counts from the start of the file.
    QByteArray file = "%PDF-1.4\n";
    // Appends one section: the objects numbered from `first`, then an xref table of their offsets,
    // then a trailer. It returns where its xref starts, so a later section can point back to it
    // with /Prev.
    const auto section = [&](const QList<QByteArray>& items, qsizetype first, const QByteArray& extra) {
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Each object's offset is the file's size just before the object is appended, which is
            // what the xref table must list.
            offsets.append(file.size());
            file += QByteArray::number(first + i) + " 0 obj\n" + items[i] + "\nendobj\n";
        }
        const qsizetype xref = file.size();
        file += "xref\n";
        // The first section also lists object 0, the head of the free list, so its table starts at
        // 0 and has one more entry than there are objects; three objects give "0 4". An update's
        // table starts at `first` instead.
        if (first == 1)
            file += "0 " + QByteArray::number(items.size() + 1) + "\n0000000000 65535 f \n";
        else
            file += QByteArray::number(first) + " " + QByteArray::number(items.size()) + "\n";
        // Each entry is a ten-digit zero-padded offset, generation 00000 and 'n', twenty bytes
        // with its line end, as the table format requires.
        for (const qsizetype offset : offsets)
            file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        // /Size is one past the highest object number: three objects from 1 give /Size 4. Every
        // trailer names object 1 as root, and a test that wants another root edits the bytes
        // afterwards.
        file += "trailer\n<< /Size " + QByteArray::number(first + items.size()) + " /Root 1 0 R" + extra +
                " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return xref;
    };
    const qsizetype first = section(objects, 1, {});
    // The update's objects are numbered after the first section's, so with three objects the
    // update holds 4, 5 and 6.
    if (!update.isEmpty())
        section(update, objects.size() + 1, " /Prev " + QByteArray::number(first));
    return file;
}
} // namespace

TEST(PdfStructure, PageCountsAgreeWithPopplerInEveryCrossReferenceForm)
{
    TempDir dir;
    const QString written = dir.file(QStringLiteral("written.pdf"));
    Fixtures::writeTextPdf(written, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    const QString simple = dir.write(QStringLiteral("simple.pdf"),
                                     Fixtures::simplePdf({QStringLiteral("a"), QStringLiteral("b")}));
    QStringList forms{written, simple};
    // Cross-reference streams with predictors, objects inside object streams,
    // a linearized file and an encrypted one.
    const QList<QPair<QString, QStringList>> rewrites = {
        {QStringLiteral("streams.pdf"), {QStringLiteral("--object-streams=generate")}},
        {QStringLiteral("linear.pdf"), {QStringLiteral("--linearize")}},
        {QStringLiteral("linear-streams.pdf"),
         {QStringLiteral("--linearize"), QStringLiteral("--object-streams=generate")}},
        {QStringLiteral("locked.pdf"),
         {QStringLiteral("--encrypt"), QStringLiteral("u"), QStringLiteral("o"), QStringLiteral("128"),
          QStringLiteral("--use-aes=y"), QStringLiteral("--")}},
    };
    // qpdf rewrites the three-page file in each form; a nonzero exit stops the test.
    for (const auto& [name, options] : rewrites) {
        const QString target = dir.file(name);
        ASSERT_EQ(Fixtures::run(QStringLiteral("qpdf"), options + QStringList{written, target}), 0)
            << name.toStdString();
        forms.append(target);
    }
    // Junk before the header moves every offset.
    forms.append(dir.write(QStringLiteral("junk-first.pdf"), QByteArray(300, 'x') + readAll(simple)));
    for (const QString& path : forms) {
        SCOPED_TRACE(path.toStdString());
        const std::optional<PdfDocument> document = PdfDocument::open(path);
        ASSERT_TRUE(document);
        // Beyond matching PdfDocument, the count must actually be found, so two empty answers
        // cannot pass; pageCountOf must agree as well.
        EXPECT_EQ(pageCount(path), document->pageCount());
        EXPECT_TRUE(pageCount(path).has_value());
        EXPECT_EQ(PdfDocument::pageCountOf(path), document->pageCount());
    }
}

TEST(PdfStructure, TheNewestSectionOfAnUpdatedFileWins)
{
    TempDir dir;
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    };
    // The update replaces the page tree with one of two pages.
    const QByteArray updated = pdfOf(objects, {"<< /Type /Page /Parent 5 0 R /MediaBox [0 0 200 200] >>",
                                               "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                               "<< /Type /Catalog /Pages 5 0 R >>"});
    // The trailer of the update names the new catalog.
    QByteArray file = updated;
    // Only the last "/Root 1 0 R", the one in the update's trailer, is replaced; 11 is the length
    // of that text. The first trailer still names catalog 1 with one page, so a count of 2 shows
    // the newest section was read.
    file.replace(file.lastIndexOf("/Root 1 0 R"), 11, "/Root 6 0 R");
    const QString path = dir.write(QStringLiteral("updated.pdf"), file);
    EXPECT_EQ(pageCount(path), 2);
    EXPECT_EQ(PdfDocument::open(path)->pageCount(), 2);
}

TEST(PdfStructure, APageThatInflatesHugelyIsMeasuredWithoutBeingInflatedWhole)
{
    TempDir dir;
    // 64 MB of drawing that stores in a few hundred kilobytes.
    const QByteArray bomb = Fixtures::deflated("0 0 m 1 1 l S\n", 64LL * 1024 * 1024);
    const QByteArray small = Fixtures::deflated("BT /F1 12 Tf 10 10 Td (hello) Tj ET\n", 4000);
    // Compressed below 2 MiB, so the file stays small while its first page inflates to more than
    // 64 MiB.
    ASSERT_LT(bomb.size(), 2 * 1024 * 1024);
    // Page 0 (object 3) draws from two streams: 5, small, and 6, the large one, whose length sits
    // in object 8. Page 1 (object 4) draws from the 4-byte stream 7.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [5 0 R 6 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 7 0 R >>",
        "<< /Length " + QByteArray::number(small.size()) + " /Filter /FlateDecode >>\nstream\n" + small +
            "\nendstream",
        "<< /Length 8 0 R /Filter /FlateDecode >>\nstream\n" + bomb + "\nendstream",
        "<< /Length 4 >>\nstream\n0 g\n\nendstream",
        QByteArray::number(bomb.size()),
    };
    const QString path = dir.write(QStringLiteral("bomb.pdf"), pdfOf(objects));
    const std::optional<RegularFile> file = RegularFile::open(path);
    ASSERT_TRUE(file);
    PdfStructure structure(*file);
    EXPECT_EQ(structure.pageCount(), 2);
    constexpr int64_t limit = 16 * 1024 * 1024;
    // Past the limit the size comes back as limit + 1, marking that the page exceeds it, instead
    // of as the full size.
    EXPECT_EQ(structure.contentSize(0, limit), limit + 1);
    EXPECT_EQ(structure.contentSize(1, limit), 4);
    // There is no third page, so there is no size.
    EXPECT_FALSE(structure.contentSize(2, limit));
    // With a limit of 2^40 nothing is cut off: 4000 bytes from the small stream plus 64 MiB from
    // the large one.
    EXPECT_EQ(structure.contentSize(0, 1LL << 40), 4000 + 64LL * 1024 * 1024);
    const std::optional<PdfDocument> document = PdfDocument::open(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageContentSize(0, limit), limit + 1);
}

TEST(PdfStructure, DamagedHostileAndSparseFilesGiveNothing)
{
    TempDir dir;
    const QString whole =
        dir.write(QStringLiteral("whole.pdf"), Fixtures::simplePdf({QStringLiteral("some text")}));
    const QByteArray bytes = readAll(whole);
    // Every seventh prefix of a whole file, starting with the empty one. The results are ignored,
    // so only a return from each call is required.
    for (qsizetype length = 0; length < bytes.size(); length += 7) {
        const QString cut = dir.write(QStringLiteral("cut.pdf"), bytes.left(length));
        const std::optional<RegularFile> file = RegularFile::open(cut);
        ASSERT_TRUE(file);
        PdfStructure structure(*file);
        structure.pageCount();
        structure.contentSize(0, 1000);
    }
    // Every byte in turn made wrong: whatever it reads, it ends.
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray damaged = bytes;
        // A '0' becomes '9' and anything else becomes '0', so the byte at every position really
        // changes.
        damaged[at] = damaged[at] == '0' ? '9' : '0';
        const QString path = dir.write(QStringLiteral("damaged.pdf"), damaged);
        const std::optional<RegularFile> file = RegularFile::open(path);
        PdfStructure structure(*file);
        structure.pageCount();
        structure.contentSize(0, 1000);
    }
    // A page tree that loops back on itself, and nesting past any sense.
    const QString loop =
        dir.write(QStringLiteral("loop.pdf"),
                  pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 3 >>"}));
    // The count of 3 is read from the tree's root, but measuring page 0 must give nothing, since
    // the root's only kid is itself.
    EXPECT_EQ(pageCount(loop), 3);
    EXPECT_FALSE(PdfStructure(*RegularFile::open(loop)).contentSize(0, 1000));
    const QString deep =
        dir.write(QStringLiteral("deep.pdf"),
                  pdfOf({"<< /Type /Catalog /Pages 2 0 R /X " + QByteArray(100000, '[') + " >>"}));
    // The catalog holds 100000 unclosed brackets, and the count must come out empty.
    EXPECT_FALSE(pageCount(deep));
    EXPECT_FALSE(pageCount(dir.write(QStringLiteral("text.pdf"), "hello, not a PDF")));

    // Two gigabytes that are nothing but a header and holes.
    const QString sparse = dir.write(QStringLiteral("sparse.pdf"), bytes);
    // truncate lengthens the file to 2 GiB by adding a hole rather than data on file systems with
    // sparse files. isMostlyHoles must hold for this file and not for the unextended one, and
    // pageCountOf must give nothing for it.
    ASSERT_EQ(::truncate(QFile::encodeName(sparse).constData(), 2LL * 1024 * 1024 * 1024), 0);
    const std::optional<RegularFile> file = RegularFile::open(sparse);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->status().isMostlyHoles());
    EXPECT_FALSE(RegularFile::open(whole)->status().isMostlyHoles());
    EXPECT_FALSE(PdfDocument::pageCountOf(sparse));
}
