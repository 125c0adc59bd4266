/*
 * Tests PdfDocument on PDFs written by the fixtures: page count, page text and size, rendering to
 * a requested size, an encrypted document, and cut, non-PDF, missing and lying files. Page indices
 * start at zero. pageText gives an empty optional past the last page and when the document is
 * locked.
 */
#include "platform/PdfDocument.h"
#include "support/TempDir.h"

#include "Fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(PdfDocument, ReadsPagesAndTheirText)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("two.pdf"));
    Fixtures::writeTextPdf(
        path, {QStringLiteral("First page about invoices"), QStringLiteral("Second page about receipts")});
    const std::optional<PdfDocument> document = PdfDocument::open(path);
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isLocked());
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_TRUE(document->pageText(0)->contains(QStringLiteral("First page about invoices")));
    EXPECT_TRUE(document->pageText(1)->contains(QStringLiteral("receipts")));
    // Index 2 lies past the last of two pages, so no text comes back.
    EXPECT_FALSE(document->pageText(2));
    const QSizeF size = *document->pageSize(0);
    // The page measures about 595 by 842 points, checked to within 2.
    EXPECT_NEAR(size.width(), 595, 2);
    EXPECT_NEAR(size.height(), 842, 2);
}

TEST(PdfDocument, RendersPagesToTheAskedSize)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("page.pdf"));
    Fixtures::writeTextPdf(path, {QStringLiteral("Rendered")});
    const QImage image = PdfDocument::open(path)->renderPage(0, 1700);
    ASSERT_FALSE(image.isNull());
    // The asked size is the length of the longer side. For this portrait page the height is about
    // 1700 and the width about 1700 × 595 / 842 ≈ 1201.
    EXPECT_NEAR(std::max(image.width(), image.height()), 1700, 1);
    EXPECT_NEAR(double(image.width()) / image.height(), 595.0 / 842.0, 0.01);
    // Mostly white paper with some dark ink.
    int dark = 0;
    // Sampling every fourth pixel in each direction is enough to find some ink without reading the
    // whole image.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
    // A pixel just inside the bottom-right corner lies in the blank margin and must be pure white.
    EXPECT_EQ(qGray(image.pixel(image.width() - 2, image.height() - 2)), 255);
}

TEST(PdfDocument, ALockedDocumentStillTellsItsPageCount)
{
    TempDir dir;
    const QString plain = dir.file(QStringLiteral("plain.pdf"));
    Fixtures::writeTextPdf(plain, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    const QString locked = dir.file(QStringLiteral("locked.pdf"));
    Fixtures::encryptPdf(plain, locked, QStringLiteral("secret"));
    const std::optional<PdfDocument> document = PdfDocument::open(locked);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isLocked());
    // Without the password the page count still comes through, while text and rendering give
    // nothing.
    EXPECT_EQ(document->pageCount(), 3);
    EXPECT_FALSE(document->pageText(0));
    EXPECT_TRUE(document->renderPage(0, 100).isNull());
}

TEST(PdfDocument, DamagedDocumentsFailCleanly)
{
    TempDir dir;
    const QString whole = dir.file(QStringLiteral("whole.pdf"));
    Fixtures::writeTextPdf(whole, {QStringLiteral("Some text that will be cut")});
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Prefixes of 0 and 8 bytes, half the file, and all but its last 30 bytes. open may succeed or
    // fail for each, and any document it gives has up to three pages read. The test asks only that
    // every call returns.
    for (const qsizetype length : {qsizetype(0), qsizetype(8), bytes.size() / 2, bytes.size() - 30}) {
        const QString cut = dir.write(QStringLiteral("cut-%1.pdf").arg(length), bytes.left(length));
        const std::optional<PdfDocument> document = PdfDocument::open(cut);
        if (document) {
            for (int i = 0; i < std::min(document->pageCount().value_or(0), 3); ++i)
                document->pageText(i);
        }
    }
    EXPECT_FALSE(PdfDocument::open(dir.write(QStringLiteral("text.pdf"), "hello, not a PDF")));
    EXPECT_FALSE(PdfDocument::open(dir.file(QStringLiteral("missing.pdf"))));

    const std::optional<PdfDocument> claiming =
        PdfDocument::open(dir.write(QStringLiteral("claims.pdf"), Fixtures::pdfClaimingPages(2000000000)));
    if (claiming) {
        // A file claiming two billion pages, if it opens at all, must report a count of at least
        // zero and give no text for page 5.
        EXPECT_GE(claiming->pageCount().value_or(0), 0);
        claiming->pageText(0);
        EXPECT_FALSE(claiming->pageText(5));
    }
}
