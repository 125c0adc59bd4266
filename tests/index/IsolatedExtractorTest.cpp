#include "index/IsolatedExtractor.h"
#include "index/ContentTypes.h"
#include "support/TempDir.h"

#include "platform/Fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Status = ExtractionOutcome::Status;
using namespace std::chrono_literals;

namespace {
FileRecord recordFor(const QString& path, FileKind kind)
{
    FileRecord record;
    record.path = path;
    record.name = path.section(QLatin1Char('/'), -1);
    record.ext = record.name.section(QLatin1Char('.'), -1).toLower();
    record.uti = ContentTypes::forFileName(record.name);
    record.kind = kind;
    record.size = QFileInfo(path).size();
    return record;
}
} // namespace

TEST(IsolatedExtractor, ExtractsInAHelperProcess)
{
    TempDir dir;
    IsolatedExtractor extractor;
    const QString pdf = dir.file(QStringLiteral("a.pdf"));
    Fixtures::writeTextPdf(pdf, {QStringLiteral("Helper extracted this sentence from the page")});
    const ExtractionOutcome text = extractor.extract(recordFor(pdf, FileKind::Document));
    EXPECT_EQ(text.status, Status::Text);
    EXPECT_TRUE(text.text.contains(QStringLiteral("Helper extracted this sentence")));
    EXPECT_EQ(text.pages, 1);

    const ExtractionOutcome none =
        extractor.extract(recordFor(dir.write(QStringLiteral("b.bin"), "x"), FileKind::Other));
    EXPECT_EQ(none.status, Status::NoText);

    const QString png = dir.file(QStringLiteral("sign.png"));
    Fixtures::writePicture(png, Fixtures::textPicture(QStringLiteral("EXIT ONLY"), QSize(500, 160)), "PNG");
    const ExtractionOutcome picture = extractor.extract(recordFor(png, FileKind::Image));
    EXPECT_EQ(picture.status, Status::Text);
    EXPECT_EQ(picture.text, QStringLiteral("EXIT ONLY"));

    const std::optional<HeaderFacts> headers = extractor.readHeaders(png, FileKind::Image, false);
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->width, 500);
    EXPECT_EQ(headers->height, 160);
    EXPECT_EQ(extractor.readHeaders(pdf, FileKind::Document, true)->pages, 1);
}

TEST(IsolatedExtractor, AFileThatRunsTooLongFailsAndTheNextOneWorks)
{
    TempDir dir;
    IsolatedExtractor::Options options;
    options.extractionTimeout = 50ms;
    IsolatedExtractor hasty(options);
    const QString scan = dir.file(QStringLiteral("scan.pdf"));
    Fixtures::writeScannedPdf(
        scan, {QStringLiteral("SLOW PAGE ONE"), QStringLiteral("SLOW PAGE TWO"), QStringLiteral("THREE")});
    EXPECT_EQ(hasty.extract(recordFor(scan, FileKind::Document)).status, Status::Failed);

    IsolatedExtractor patient;
    const ExtractionOutcome read = patient.extract(recordFor(scan, FileKind::Document));
    EXPECT_EQ(read.status, Status::Text);
    EXPECT_TRUE(read.text.contains(QStringLiteral("SLOW PAGE ONE")));
}

TEST(IsolatedExtractor, CancellingStopsTheWork)
{
    TempDir dir;
    IsolatedExtractor extractor;
    const QString scan = dir.file(QStringLiteral("scan.pdf"));
    Fixtures::writeScannedPdf(scan, {QStringLiteral("CANCEL ME"), QStringLiteral("PLEASE")});
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(extractor.extract(recordFor(scan, FileKind::Document), &token), TaskCancelled);
    EXPECT_EQ(extractor.extract(recordFor(scan, FileKind::Document)).status, Status::Text);
}

TEST(IsolatedExtractor, ServesSeveralThreadsAndFilesChangingMeanwhile)
{
    TempDir dir;
    IsolatedExtractor extractor;
    const QString growing = dir.write(QStringLiteral("growing.txt"), "start ");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        QFile file(growing);
        if (!file.open(QIODevice::Append))
            return;
        while (!stop.load()) {
            file.write(QByteArray(4096, 'g'));
            file.flush();
            if (file.size() > 2'000'000)
                file.resize(10);
        }
    });
    std::atomic<int> texts{0};
    auto reader = [&] {
        for (int i = 0; i < 10; ++i) {
            const ExtractionOutcome outcome = extractor.extract(recordFor(growing, FileKind::Document));
            if (outcome.status == Status::Text && outcome.text.size() <= 80000)
                ++texts;
        }
    };
    std::thread one(reader);
    std::thread two(reader);
    one.join();
    two.join();
    stop = true;
    writer.join();
    EXPECT_EQ(texts.load(), 20);
}

TEST(IsolatedExtractor, AMissingHelperFailsEveryFileCleanly)
{
    IsolatedExtractor::Options options;
    options.helperPath = QStringLiteral("/nonexistent/ondrel-extract");
    IsolatedExtractor extractor(options);
    FileRecord record;
    record.path = QStringLiteral("/etc/hostname");
    record.kind = FileKind::Document;
    EXPECT_EQ(extractor.extract(record).status, Status::Failed);
    EXPECT_FALSE(extractor.readHeaders(record.path, FileKind::Image, false));
}
