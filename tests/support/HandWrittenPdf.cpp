/*
 * Builds small PDFs and zlib data by hand. simplePdf lays out a catalog, a page tree, a font, and
 * a page object and content object for each page. pdfOfObjects numbers them from 1 and writes the
 * header, the objects, a cross-reference table of their byte offsets and the trailer. deflated
 * compresses a repeated pattern in bounded pieces, and pdfClaimingPages writes a one-page file
 * whose page tree states a chosen count.
 */
#include "support/HandWrittenPdf.h"

#include <zlib.h>

#include <algorithm>

QByteArray Fixtures::simplePdf(const QStringList& pages)
{
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page.
    QList<QByteArray> objects;
    QByteArray kids;
    // Page i is object 4 + 2i and its content 5 + 2i; with two pages Kids is "4 0 R 6 0 R " and
    // the contents are objects 5 and 7.
    for (qsizetype i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(4 + i * 2) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Font F1 at size 4 with 5-unit leading, starting at (10, 9990) near the top of the 2000
        // by 10000 page; each T* moves down one line.
        QByteArray content = "BT /F1 4 Tf 5 TL 10 9990 Td\n";
        const QString& text = pages[i];
        // Each slice of up to 150 characters becomes one shown line; an empty page text yields a
        // content stream with no lines.
        for (qsizetype at = 0; at < text.size(); at += 150) {
            QByteArray line = text.mid(at, 150).toLatin1();
            // Backslashes are escaped first, so the backslashes added for parentheses are not
            // doubled.
            line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)");
            content += "(" + line + ") Tj T*\n";
        }
        content += "ET";
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2000 10000] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents " +
            QByteArray::number(5 + i * 2) + " 0 R >>");
        // /Length counts the content's bytes only, not the newlines after stream and before
        // endstream.
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "\nendstream");
    }
    return pdfOfObjects(objects);
}

QByteArray Fixtures::pdfOfObjects(const QList<QByteArray>& objects)
{
    QByteArray file = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Each offset is taken before its "N 0 obj" line, so the table points at the object's
        // start; the first object sits at 9, the length of the header line.
        offsets.append(file.size());
        file += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    // Entry 0 is the free-list head with generation 65535, so the table and /Size hold one more
    // entry than there are objects.
    file += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    file += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

QByteArray Fixtures::deflated(const QByteArray& pattern, qint64 size)
{
    z_stream stream{};
    deflateInit(&stream, 6);
    QByteArray piece;
    // A piece made of whole copies of the pattern, at least 1 MiB long: a 10-byte pattern gives
    // 104858 copies, 1048580 bytes.
    while (piece.size() < 1024 * 1024)
        piece += pattern;
    QByteArray out;
    char buffer[64 * 1024];
    for (qint64 done = 0; done < size;) {
        // Each round feeds the piece again from its start, the last round cut to what remains, and
        // only that last one is deflated with Z_FINISH.
        const qint64 take = std::min<qint64>(piece.size(), size - done);
        done += take;
        stream.next_in = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_in = uInt(take);
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

QByteArray Fixtures::pdfClaimingPages(qint64 claimedPages)
{
    return "%PDF-1.4\n"
           "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count " +
           QByteArray::number(claimedPages) +
           " >> endobj\n"
           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
           "trailer << /Root 1 0 R /Size 4 >>\n%%EOF\n";
}
