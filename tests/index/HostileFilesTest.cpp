// A corpus of damaged and hostile files: each must end as a record or a
// failure, never as a hang or a crash of the app.
#include "index/FileScanner.h"
#include "index/IsolatedExtractor.h"
#include "support/TempDir.h"

#include "platform/Fixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using Status = ExtractionOutcome::Status;

namespace {
// Returns the whole file, or an empty array when it cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whole samples are made under source/, outside the walked corpus/ folder, so only the damaged
// copies and hand-written bytes are scanned.
void makeCorpus(const TempDir& dir)
{
    const QString whole = dir.file(QStringLiteral("source/whole.pdf"));
    QDir().mkpath(dir.file(QStringLiteral("source")));
    Fixtures::writeTextPdf(whole, {QStringLiteral("A document that will be cut in half")});
    const QByteArray pdf = fileBytes(whole);
    // Half of a valid PDF: the header survives, the rest of the document is cut off.
    dir.write(QStringLiteral("corpus/truncated.pdf"), pdf.left(pdf.size() / 2));
    dir.write(QStringLiteral("corpus/claims-billions.pdf"), Fixtures::pdfClaimingPages(2'000'000'000));
    dir.write(QStringLiteral("corpus/not-a.pdf"), "%PDF-1.7\n garbage \x01\x02\x03");
    // A document that unpacks to far more than is read.
    QByteArray paragraph = "<w:p><w:r><w:t>bomb text</w:t></w:r></w:p>";
    QByteArray document = "<w:document><w:body>";
    // 20 MiB of 42-byte paragraphs is about 499,000 copies, some 4.5 million characters of "bomb
    // text", far past the 80000 the bomb check later allows.
    document.reserve(20 * 1024 * 1024);
    while (document.size() < 20 * 1024 * 1024)
        document += paragraph;
    Fixtures::writeZip(dir.file(QStringLiteral("corpus/bomb.docx")),
                       {{QStringLiteral("word/document.xml"), document}});
    // The last argument is a password, so the entry is encrypted; the test expects NoText for it.
    Fixtures::writeZip(dir.file(QStringLiteral("corpus/encrypted.docx")),
                       {{QStringLiteral("word/document.xml"), "<w:p>secret</w:p>"}}, QStringLiteral("pw"));
    // Only the header claims 60000 by 60000; the test expects that width to be read and no text to
    // come out.
    dir.write(QStringLiteral("corpus/huge.png"), Fixtures::pngClaiming(60000, 60000));
    const QString jpeg = dir.file(QStringLiteral("source/cut.jpg"));
    Fixtures::writePicture(jpeg, Fixtures::textPicture(QStringLiteral("CUT"), QSize(400, 200)), "JPEG");
    dir.write(QStringLiteral("corpus/truncated.jpg"), fileBytes(jpeg).left(300));
    // 100000 copies of one byte, with no container structure behind the .mp4 name.
    dir.write(QStringLiteral("corpus/noise.mp4"), QByteArray(100000, '\x47'));
    // Thirty bytes is shorter than the standard 44-byte WAV header.
    dir.write(QStringLiteral("corpus/cut.wav"), Fixtures::wav(1).left(30));
    dir.write(QStringLiteral("corpus/no-styles.doc"),
              Fixtures::word97(QStringLiteral("antiword may crash"), false));
    dir.write(QStringLiteral("corpus/bad.rtf"),
              "{\\rtf1 {{{{{{{{{{{{{{{{{{{{ unbalanced \\'zz \\u-99999999999?");
    dir.write(QStringLiteral("corpus/bad.odt"), "PK\x03\x04 not really a zip");
    dir.write(QStringLiteral("corpus/binary.txt"), QByteArray("\x7f"
                                                              "ELF\x02\x01\x01\0\0\0",
                                                              10) +
                                                       QByteArray(5000, '\x01'));
    dir.write(QStringLiteral("corpus/empty.pdf"), "");
    // A zip's first bytes, cut off: no document, whatever reader its bytes would call for.
    dir.write(QStringLiteral("corpus/odd ?*[name].docx"), QByteArray("PK\x03\x04\0\0", 6));
    // Opening a FIFO for reading blocks until a writer appears, so the walk must leave it out
    // rather than read it.
    ASSERT_EQ(::mkfifo(dir.file(QStringLiteral("corpus/fifo.txt")).toUtf8().constData(), 0600), 0);
    // loop-a and loop-b point at each other and self points back at corpus, so following links
    // would never end; none of the three may become a record.
    QFile::link(dir.file(QStringLiteral("corpus/loop-b")), dir.file(QStringLiteral("corpus/loop-a")));
    QFile::link(dir.file(QStringLiteral("corpus/loop-a")), dir.file(QStringLiteral("corpus/loop-b")));
    QFile::link(dir.file(QStringLiteral("corpus")), dir.file(QStringLiteral("corpus/self")));
    dir.write(QStringLiteral("corpus/vanishing.txt"), "here, then gone");
}
} // namespace

TEST(HostileFiles, EveryFileEndsAsARecordOrAFailure)
{
    TempDir dir;
    makeCorpus(dir);
    TempDir home;
    IsolatedExtractor extractor;
    RecentlyUsedCache recentlyUsed(home.file(QStringLiteral("none.xbel")));
    FileScanner scanner(extractor, recentlyUsed);

    QList<FileRecord> records;
    bool removed = false;
    // On the first batch the callback deletes vanishing.txt, so the file goes away partway through
    // the walk, which must still finish complete.
    const ScanResult result =
        scanner.walk(dir.file(QStringLiteral("corpus")), 1, [&](const QList<FileRecord>& batch) {
            records += batch;
            if (!removed) {
                removed = true;
                QFile::remove(dir.file(QStringLiteral("corpus/vanishing.txt")));
            }
        });
    EXPECT_TRUE(result.complete);
    QMap<QString, FileRecord> byName;
    for (const FileRecord& record : records)
        byName.insert(record.name, record);
    EXPECT_FALSE(byName.contains(QStringLiteral("fifo.txt")));
    EXPECT_FALSE(byName.contains(QStringLiteral("loop-a")));
    EXPECT_FALSE(byName.contains(QStringLiteral("self")));
    EXPECT_TRUE(byName.contains(QStringLiteral("odd ?*[name].docx")));
    // Its size is read with its text.
    EXPECT_FALSE(byName[QStringLiteral("huge.png")].width);

    QMap<QString, Status> outcomes;
    ExtractionOutcome bombText;
    for (const FileRecord& record : records) {
        // Each record goes through the same extractor in turn, so a failure on one must not stop
        // the files after it.
        const ExtractionOutcome outcome = extractor.extract(record);
        outcomes.insert(record.name, outcome.status);
        if (record.name == QLatin1String("bomb.docx"))
            bombText = outcome;
        if (record.name == QLatin1String("huge.png")) {
            EXPECT_EQ(outcome.headers.width, 60000);
        }
    }
    // Whatever happened inside, each file got an answer.
    EXPECT_EQ(outcomes.size(), records.size());
    EXPECT_NE(outcomes.value(QStringLiteral("bomb.docx")), Status::NoText);
    EXPECT_EQ(outcomes.value(QStringLiteral("encrypted.docx")), Status::NoText);
    EXPECT_EQ(outcomes.value(QStringLiteral("huge.png")), Status::NoText);
    EXPECT_EQ(outcomes.value(QStringLiteral("binary.txt")), Status::NoText);
    EXPECT_EQ(outcomes.value(QStringLiteral("odd ?*[name].docx")), Status::NoText);
    // The default of Text makes a missing entry fail as well.
    EXPECT_NE(outcomes.value(QStringLiteral("truncated.pdf"), Status::Text), Status::Text);

    // The bomb's text is cut, not swallowed whole.
    if (bombText.status == Status::Text) {
        EXPECT_LE(bombText.text.size(), 80000);
        EXPECT_TRUE(bombText.text.startsWith(QStringLiteral("bomb text")));
    }
    // The helpers are still there for the next file.
    const QString fine = dir.write(QStringLiteral("fine.txt"), "still working");
    // After the whole corpus, a plain file must still extract, showing the extractor recovered
    // from everything before it.
    FileRecord record = *scanner.record(fine);
    EXPECT_EQ(extractor.extract(record).text, QStringLiteral("still working"));
}
