/*
 * Builds test inputs in code: PDFs painted through QPdfWriter, pictures, zip-based office files,
 * WordML and RTF bytes, a Word 97 file packed into a hand-assembled OLE compound file, WAVE bytes
 * and an AVI written through libavformat. The helpers in the anonymous namespace do the byte work.
 * writeFile creates parent folders and throws on a short write, crc32 and pngChunk frame PNG
 * chunks, put16 and put32 write little-endian fields in place, and compoundFile lays out the
 * sectors, FAT, directory and header. The external tools qpdf and zip are started through run.
 * Checked failures are thrown as std::runtime_error, so a broken fixture stops the test instead of
 * feeding it a wrong file.
 */
#include "Fixtures.h"

#include "support/Waiting.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

extern "C" {
#include <libavformat/avformat.h>
}

#include <array>
#include <cstring>
#include <stdexcept>

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first, so entry names such as word/document.xml can be written
    // straight into writeZip's temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write fails just like a failed open does, so a fixture is never left half written
    // without an exception.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture " + path.toStdString());
}

// Greedy wrap: words join the current line until the next one would exceed area.width(), then the
// line is drawn and a new line starts with that word. A word wider than the area still gets a line
// of its own, because the width check applies only once the line holds something. An empty
// paragraph still moves y down by one line spacing.
void drawPage(QPainter& painter, const QString& text, const QRect& area, int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Lines broken by hand at spaces: Qt's own wrapping of very long texts
    // is not what a test wants to depend on.
    const QFontMetrics metrics(font);
    // drawText places text on a baseline, so starting at the top plus the ascent keeps the first
    // line inside the area.
    int y = area.top() + metrics.ascent();
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > area.width()) {
                painter.drawText(area.left(), y, line);
                y += metrics.lineSpacing();
                line = word;
            } else {
                line = longer;
            }
        }
        // The last, unfinished line of each paragraph is drawn here, since the inner loop draws a
        // line only when the next word overflows it.
        painter.drawText(area.left(), y, line);
        y += metrics.lineSpacing();
    }
}

QString escapeXml(const QString& text)
{
    // toHtmlEscaped turns &, <, > and double quotes into entities, which is enough for text placed
    // inside element content.
    return text.toHtmlEscaped();
}

// The CRC-32 that every PNG chunk carries. The lambda in the static initializer builds the
// 256-entry table once, on the first call; after that each byte costs one lookup and one shift.
uint32_t crc32(const QByteArray& bytes)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts as all ones and is inverted at the end, as the PNG checksum requires.
    uint32_t c = 0xFFFFFFFFu;
    for (char byte : bytes)
        c = table[(c ^ uint8_t(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Chunk layout: a 4-byte big-endian length of the data alone, the 4-byte type, the data, then a
// CRC over type and data but not over the length. An empty IEND chunk therefore comes to 12 bytes.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, Qt::Uninitialized);
    qToBigEndian(uint32_t(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian(crc32(body), crc.data());
    return chunk + crc;
}

// Both writers overwrite bytes in place at offset at and never grow the array, so it must already
// hold at least at + 2 or at + 4 bytes.
void put16(QByteArray& bytes, qsizetype at, uint16_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}
void put32(QByteArray& bytes, qsizetype at, uint32_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// An OLE compound file (version 3, 512-byte sectors) of two streams of at
// least 4,096 bytes each, so no mini stream is needed.
QByteArray compoundFile(const QList<QPair<QString, QByteArray>>& streams)
{
    // Layout is the header, then each stream's sectors in order, then one directory sector, then
    // one FAT sector. With two 4,096-byte streams, the streams take sectors 0–7 and 8–15, the
    // directory is sector 16 and the FAT is sector 17. That makes 18 FAT entries, well within the
    // 128 that one 512-byte sector holds.
    QList<QByteArray> sectors;
    QList<uint32_t> fat;
    QList<uint32_t> starts;
    for (const auto& [name, data] : streams) {
        // Only whole sectors are taken, so each stream's size must be a multiple of 512; 4,096
        // bytes gives a count of 8.
        const qsizetype count = data.size() / 512;
        starts.append(uint32_t(sectors.size()));
        for (qsizetype i = 0; i < count; ++i) {
            sectors.append(data.mid(i * 512, 512));
            // Each sector's FAT entry points to the next sector of its stream, and the last sector
            // gets the end-of-chain marker. sectors.size() is read after the append, so it is
            // already the index of the following sector.
            fat.append(i + 1 < count ? uint32_t(sectors.size()) : 0xFFFFFFFEu);
        }
    }
    const uint32_t directorySector = uint32_t(sectors.size());
    // Builds one 128-byte directory entry: the UTF-16 name, its byte length counting a terminating
    // null (Root Entry, 10 units, gives 22), type, colour, left and right siblings, child, first
    // sector and stream size.
    auto entry = [](const QString& name, uint8_t type, uint32_t left, uint32_t right, uint32_t child,
                    uint32_t start, uint32_t size) {
        QByteArray e(128, '\0');
        const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
        std::memcpy(e.data(), utf16.constData(), size_t(utf16.size()));
        put16(e, 64, uint16_t(utf16.size() + 2));
        e[66] = char(type);
        e[67] = 1; // black
        put32(e, 68, left);
        put32(e, 72, right);
        put32(e, 76, child);
        put32(e, 116, start);
        put32(e, 120, size);
        return e;
    };
    // Marks a sibling or child link as absent.
    constexpr uint32_t none = 0xFFFFFFFFu;
    // The root (type 5) holds no stream of its own and names entry 1 as its child. Entry 1, the
    // first stream, has entry 2, the second stream, as its left sibling, which makes a tree of
    // three entries.
    QByteArray directory = entry(QStringLiteral("Root Entry"), 5, none, none, 1, 0xFFFFFFFEu, 0);
    // Names order by length first: the table stream sorts before WordDocument.
    directory += entry(streams[0].first, 2, 2, none, none, starts[0], uint32_t(streams[0].second.size()));
    directory += entry(streams[1].first, 2, none, none, none, starts[1], uint32_t(streams[1].second.size()));
    // A fourth, empty entry fills out the sector, since 4 × 128 = 512.
    directory += QByteArray(128, '\0');
    sectors.append(directory);
    // The directory fits in one sector, so its chain ends at once.
    fat.append(0xFFFFFFFEu);
    const uint32_t fatSector = uint32_t(sectors.size());
    // The FAT sector's own entry gets a marker distinct from end-of-chain. Unused entries keep the
    // all-ones bytes of the fill below.
    fat.append(0xFFFFFFFDu);
    QByteArray fatBytes(512, char(0xFF));
    for (qsizetype i = 0; i < fat.size(); ++i)
        put32(fatBytes, i * 4, fat[i]);
    sectors.append(fatBytes);

    // The 512-byte header takes the place of sector -1, so sector n begins at file offset 512 × (n
    // + 1) and the directory's sector 16 starts at 8,704.
    QByteArray header(512, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(header.data(), signature, 8);
    put16(header, 24, 0x3E);
    put16(header, 26, 3);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, 1);               // FAT sectors
    put32(header, 48, directorySector); // first directory sector
    put32(header, 56, 0x1000);          // mini stream cutoff
    put32(header, 60, 0xFFFFFFFEu);     // no mini FAT
    put32(header, 68, 0xFFFFFFFEu);     // no DIFAT sectors
    put32(header, 76, fatSector);
    // The header has 109 FAT sector slots; only the first is used and the rest are filled with all
    // ones.
    for (int i = 1; i < 109; ++i)
        put32(header, 76 + i * 4, 0xFFFFFFFFu);
    QByteArray file = header;
    for (const QByteArray& sector : sectors)
        file += sector;
    return file;
}
} // namespace

// Arguments go to the program directly, without a shell, and the working folder is set only when
// one is given. The exit code is returned for a normal exit and -1 for a crash, while a failed
// start or wait throws.
int Fixtures::run(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // Standard input comes from the null device, so a program that reads input gets end of file at
    // once instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!waitForEnd(process))
        throw std::runtime_error("cannot run " + program.toStdString());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// At 72 dots per inch, painter units equal PDF points, and with zero margins the painter covers
// the whole page. Text is laid into a rectangle 20 points in from each edge; for A4, 595 × 842
// points, that is 555 × 802 at (20, 20).
void Fixtures::writeTextPdf(const QString& path, const QStringList& pages, int pixelSize,
                            QPageSize::PageSizeId pageSize)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(pageSize));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const QSize points = QPageSize(pageSize).sizePoints();
    QPainter painter(&writer);
    // newPage comes before every page but the first, because the writer already starts on a page.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        drawPage(painter, pages[i], QRect(QPoint(20, 20), points - QSize(40, 40)), pixelSize);
    }
    // Ending the painter finishes the PDF before the writer goes out of scope.
    painter.end();
}

// Each page gets only a picture of its text: 1190 × 300 pixels drawn into a 595 × 150 point box 40
// points down, which is twice the page's resolution.
void Fixtures::writeScannedPdf(const QString& path, const QStringList& pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        const QImage picture = textPicture(pages[i], QSize(1190, 300));
        painter.drawImage(QRectF(0, 40, 595, 150), picture);
    }
    painter.end();
}

void Fixtures::encryptPdf(const QString& source, const QString& target, const QString& password)
{
    // qpdf gets the user password, an owner password made by appending -owner, and a key length of
    // 256; any nonzero exit throws.
    const int code = run(QStringLiteral("qpdf"),
                         {QStringLiteral("--encrypt"), password, password + QStringLiteral("-owner"),
                          QStringLiteral("256"), QStringLiteral("--"), source, target});
    if (code != 0)
        throw std::runtime_error("qpdf failed");
}

// The font size is found by search. It starts at height / (lines + 1) and drops by 2 pixels until
// the widest line fits in 90% of the width and the line spacing of all lines fits in 90% of the
// height, stopping once it is no longer above 8. For one line in 1190 × 300, the search starts at
// 150. The whole text is then drawn centred, with its line breaks.
QImage Fixtures::textPicture(const QString& text, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    const QStringList lines = text.split(QLatin1Char('\n'));
    int pixels = size.height() / int(lines.size() + 1);
    for (; pixels > 8; pixels -= 2) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest <= size.width() * 9 / 10 && metrics.lineSpacing() * lines.size() <= size.height() * 9 / 10)
            break;
    }
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    painter.end();
    return image;
}

// The format is passed explicitly, so the file suffix does not pick the encoder; a failed save
// throws.
void Fixtures::writePicture(const QString& path, const QImage& image, const char* format)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, format))
        throw std::runtime_error("cannot save picture " + path.toStdString());
}

// Only IHDR states the size; the single IDAT inflates to 64 zero bytes. A reader that trusts a
// 60000 × 60000 RGB header at 8 bits would expect 60000 × (60000 × 3 + 1) = 10,800,060,000 bytes
// of filtered rows.
QByteArray Fixtures::pngClaiming(int width, int height)
{
    // Bytes 10 to 12 (compression, filter and interlace method) stay zero.
    QByteArray header(13, '\0');
    qToBigEndian(uint32_t(width), header.data());
    qToBigEndian(uint32_t(height), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    // A zlib stream of a few zero bytes: far too little for the claimed size.
    QByteArray compressed = qCompress(QByteArray(64, '\0'));
    // qCompress puts a 4-byte big-endian length in front; removing it leaves the plain zlib stream
    // that IDAT holds.
    compressed.remove(0, 4); // Qt's own length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", compressed) +
           pngChunk("IEND", {});
}

// Entries are written as files into a temporary folder and zipped from there under their relative
// names, in the given order; the folder is deleted when it goes out of scope. -q silences output,
// -X leaves out extra file attributes and -D stores no folder entries, so the archive holds only
// the listed files.
void Fixtures::writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries,
                        const QString& password)
{
    QTemporaryDir folder;
    QStringList names;
    for (const auto& [name, bytes] : entries) {
        writeFile(folder.filePath(name), bytes);
        names.append(name);
    }
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-D")};
    if (!password.isEmpty())
        arguments += {QStringLiteral("-P"), password};
    // Any old archive is removed first, because zip adds to an archive already at the path instead
    // of replacing it.
    QFile::remove(path);
    // The path is made absolute because zip runs with the temporary folder as its working
    // directory.
    arguments.append(QFileInfo(path).absoluteFilePath());
    arguments += names;
    if (run(QStringLiteral("zip"), arguments, folder.path()) != 0)
        throw std::runtime_error("zip failed");
}

// Each paragraph becomes one w:p with style Normal and a single escaped run. Only two parts are
// written, and the content-types part is a bare placeholder.
void Fixtures::writeDocx(const QString& path, const QStringList& paragraphs)
{
    QString body;
    for (const QString& paragraph : paragraphs)
        body +=
            QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t>%1</w:t></w:r></w:p>")
                .arg(escapeXml(paragraph));
    const QString document =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                       "<w:body>%1</w:body></w:document>")
            .arg(body);
    writeZip(path, {{QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>"},
                    {QStringLiteral("word/document.xml"), document.toUtf8()}});
}

// One si per string, in the given order, in a shared-strings table that no sheet refers to.
void Fixtures::writeXlsx(const QString& path, const QStringList& strings)
{
    QString items;
    for (const QString& text : strings)
        items += QStringLiteral("<si><t>%1</t></si>").arg(escapeXml(text));
    const QString shared =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">%1</sst>")
            .arg(items);
    writeZip(path, {{QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>"},
                    {QStringLiteral("xl/sharedStrings.xml"), shared.toUtf8()}});
}

// Slide parts are numbered from 1; each slide's texts become paragraphs of one shape.
void Fixtures::writePptx(const QString& path, const QList<QStringList>& slides)
{
    QList<QPair<QString, QByteArray>> entries{
        {QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>"}};
    for (qsizetype i = 0; i < slides.size(); ++i) {
        QString paragraphs;
        for (const QString& text : slides[i])
            paragraphs += QStringLiteral("<a:p><a:r><a:t>%1</a:t></a:r></a:p>").arg(escapeXml(text));
        const QString slide =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
                "<p:cSld><p:spTree><p:sp><p:txBody>%1</p:txBody></p:sp></p:spTree></p:cSld></p:sld>")
                .arg(paragraphs);
        entries.append({QStringLiteral("ppt/slides/slide%1.xml").arg(i + 1), slide.toUtf8()});
    }
    writeZip(path, entries);
}

void Fixtures::writeOdt(const QString& path, const QStringList& paragraphs)
{
    QString body;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // The first paragraph is a heading, the rest body text.
        const char* element = i == 0 ? "text:h" : "text:p";
        body += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(element), escapeXml(paragraphs[i]));
    }
    const QString content =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
            "<office:automatic-styles/><office:body><office:text>%1</office:text></office:body>"
            "</office:document-content>")
            .arg(body);
    // mimetype is passed first, and writeZip keeps the given order, so it is the archive's first
    // entry.
    writeZip(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                    {QStringLiteral("content.xml"), content.toUtf8()}});
}

// Word 2003 XML built as one string: one w:p with one escaped run per paragraph, returned as UTF-8
// bytes.
QByteArray Fixtures::wordML(const QStringList& paragraphs)
{
    QString body;
    for (const QString& paragraph : paragraphs)
        body += QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(escapeXml(paragraph));
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                          "<?mso-application progid=\"Word.Document\"?>"
                          "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">"
                          "<w:body>%1</w:body></w:wordDocument>")
        .arg(body)
        .toUtf8();
}

QByteArray Fixtures::rtf(const QString& text)
{
    QByteArray body;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n')
            body += "\\par ";
        else if (u == '\\' || u == '{' || u == '}')
            body += '\\' + QByteArray(1, char(u));
        else if (u < 0x80)
            body += char(u);
        else
            body += "\\u" + QByteArray::number(int16_t(u)) + "?";
    }
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0 " + body + "\\par}";
}

// The text goes at offset 1024 of a 4,096-byte WordDocument stream, one byte per character, so it
// must fit in 3,072 bytes. The table stream holds the piece table at 0 and the optional stylesheet
// at 512. fcLcb writes offset and length pairs into the FIB from byte 154 on. Both streams then go
// to compoundFile, and their 4,096-byte size stays clear of the mini stream cutoff.
QByteArray Fixtures::word97(const QString& text, bool withStylesheet)
{
    QString paragraphs = text;
    // A final '\r' is added when missing, so "a\nb" becomes "a\rb\r" with ccpText 4.
    paragraphs.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    if (!paragraphs.endsWith(QLatin1Char('\r')))
        paragraphs += QLatin1Char('\r');
    // toLatin1 turns characters outside Latin-1 into '?', still one byte each, so the character
    // count and byte count stay equal.
    const QByteArray raw = paragraphs.toLatin1();
    QByteArray document(4096, '\0');
    QByteArray table(4096, '\0');
    constexpr int textAt = 1024;
    std::memcpy(document.data() + textAt, raw.constData(), size_t(raw.size()));

    // File information block of Word 97 (nFib 193).
    put16(document, 0, 0xA5EC);
    put16(document, 2, 0x00C1);
    put16(document, 6, 0x0409);
    put16(document, 10, 0x1200); // text in "1Table", extended characters
    put16(document, 12, 0x00BF);
    put16(document, 32, 14); // csw
    put16(document, 62, 22); // cslw
    put32(document, 64, uint32_t(document.size()));
    put32(document, 76, uint32_t(raw.size())); // ccpText
    put16(document, 152, 93);                  // cbRgFcLcb
    // Pair i goes at byte 154 + 8 × i, so index 33 lands at 418 and index 0 at 154.
    auto fcLcb = [&](int index, uint32_t fc, uint32_t lcb) {
        put32(document, 154 + index * 8, fc);
        put32(document, 158 + index * 8, lcb);
    };

    // Piece table: one piece of 8-bit text.
    QByteArray pieces(4 * 2 + 8, '\0');
    // Two character positions, 0 and the text length, bound the single piece, followed by one
    // 8-byte piece descriptor, for 16 bytes in all.
    put32(pieces, 0, 0);
    put32(pieces, 4, uint32_t(raw.size()));
    put16(pieces, 8, 0);
    // The flag bit marks the piece as 8-bit text, whose file offset is then stored doubled: 1024
    // is written as 2048.
    put32(pieces, 10, uint32_t(textAt * 2) | 0x40000000u);
    put16(pieces, 14, 0);
    // The clx is a one-byte tag, a 4-byte length and then the pieces; its offset 0 and total
    // length go into pair 33.
    QByteArray clx(5, '\0');
    clx[0] = 2;
    put32(clx, 1, uint32_t(pieces.size()));
    clx += pieces;
    std::memcpy(table.data(), clx.constData(), size_t(clx.size()));
    fcLcb(33, 0, uint32_t(clx.size()));

    if (withStylesheet) {
        // One paragraph style, "Normal".
        QByteArray style(32, '\0');
        // The 32-byte style record carries its name, "Normal", as 6 UTF-16 units copied into 12
        // bytes at offset 12.
        put16(style, 0, 0x0000);
        put16(style, 2, 0xFFF1); // paragraph style, no base
        put16(style, 4, 0x0002); // two property sets, next style 0
        put16(style, 6, 32);
        put16(style, 10, 6);
        const QString name = QStringLiteral("Normal");
        std::memcpy(style.data() + 12, name.utf16(), 12);
        put16(style, 26, 2);
        put16(style, 28, 0);
        put16(style, 30, 0);
        QByteArray information(18, '\0');
        put16(information, 0, 1);    // cstd
        put16(information, 2, 10);   // cbSTDBaseInFile
        put16(information, 4, 1);    // style names written
        put16(information, 6, 0x5B); // stiMaxWhenSaved
        put16(information, 8, 0x0F); // istdMaxFixedWhenSaved
        // The stylesheet opens with the 2-byte length of its 18-byte information block and then
        // gives each style, prefixed by its own 2-byte length.
        QByteArray stylesheet(2, '\0');
        put16(stylesheet, 0, uint16_t(information.size()));
        stylesheet += information;
        QByteArray length(2, '\0');
        put16(length, 0, uint16_t(style.size()));
        stylesheet += length + style;
        std::memcpy(table.data() + 512, stylesheet.constData(), size_t(stylesheet.size()));
        // The first two pairs both point at the stylesheet at offset 512 with its full length;
        // without a stylesheet they stay zero.
        fcLcb(0, 512, uint32_t(stylesheet.size()));
        fcLcb(1, 512, uint32_t(stylesheet.size()));
    }
    return compoundFile({{QStringLiteral("WordDocument"), document}, {QStringLiteral("1Table"), table}});
}

// The sample count is seconds × rate, truncated, at 2 bytes per sample. For example, 0.5 s at 8000
// Hz gives 4,000 samples, 8,000 data bytes, a RIFF size of 8,036 and an 8,044-byte result.
QByteArray Fixtures::wav(double seconds, int sampleRate)
{
    const auto samples = uint32_t(seconds * sampleRate);
    const uint32_t dataBytes = samples * 2;
    QByteArray header(44, '\0');
    std::memcpy(header.data(), "RIFF", 4);
    put32(header, 4, 36 + dataBytes);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put32(header, 16, 16);
    put16(header, 20, 1); // PCM
    put16(header, 22, 1); // mono
    put32(header, 24, uint32_t(sampleRate));
    // For 16-bit mono, the byte rate is rate × 2 and each sample frame takes 2 bytes.
    put32(header, 28, uint32_t(sampleRate * 2));
    put16(header, 32, 2);
    put16(header, 34, 16);
    std::memcpy(header.data() + 36, "data", 4);
    put32(header, 40, dataBytes);
    return header + QByteArray(qsizetype(dataBytes), '\0');
}

// Frames are raw YUV 4:2:0 packets of width × height × 3 / 2 bytes (64 × 48 gives 4,608), each
// marked as a key frame. The calls run in a fixed order: context, stream, open file, header,
// packets, trailer, close, free.
void Fixtures::writeAvi(const QString& path, int width, int height, int frames, int framesPerSecond)
{
    av_log_set_level(AV_LOG_QUIET);
    const QByteArray native = path.toUtf8();
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "avi", native.constData()) < 0 || !output)
        throw std::runtime_error("cannot make an AVI muxer");
    AVStream* stream = avformat_new_stream(output, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
    stream->codecpar->width = width;
    stream->codecpar->height = height;
    stream->codecpar->format = AV_PIX_FMT_YUV420P;
    // avformat_write_header may change the stream's time base, so packet times are set in
    // 1/framesPerSecond units and rescaled afterwards.
    stream->time_base = AVRational{1, framesPerSecond};
    if (avio_open(&output->pb, native.constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(output, nullptr) < 0)
        throw std::runtime_error("cannot write AVI header");
    for (int i = 0; i < frames; ++i) {
        AVPacket* packet = av_packet_alloc();
        av_new_packet(packet, width * height * 3 / 2);
        // Each frame is filled with i × 10, so frames differ. memset stores the value as unsigned
        // char, so it wraps after frame 25: frame 26 gets 260 → 4.
        std::memset(packet->data, i * 10, size_t(packet->size));
        packet->pts = packet->dts = i;
        packet->duration = 1;
        packet->stream_index = 0;
        packet->flags |= AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(packet, AVRational{1, framesPerSecond}, stream->time_base);
        av_interleaved_write_frame(output, packet);
        av_packet_free(&packet);
    }
    av_write_trailer(output);
    avio_closep(&output->pb);
    avformat_free_context(output);
}
