// Times text extraction per file against the command-line tools on the same
// files: PDFs against `pdftotext file -`, pictures against `tesseract file
// stdout`. Ours runs as the app runs it (in the helper process, warm), and in
// this process for reference. Usage: extraction_bench [repetitions]
#include "index/ContentExtractor.h"
#include "index/ContentTypes.h"
#include "index/IsolatedExtractor.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {
const char* const kWords[] = {"invoice",  "budget",   "quarterly", "meeting",  "contract",
                              "delivery", "schedule", "payment",   "customer", "project",
                              "review",   "summary",  "report",    "account"};

QString sentence(int seed, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << QLatin1String(kWords[(seed * 31 + i * 7) % 14]);
    return parts.join(QLatin1Char(' '));
}

void writePdf(const QString& path, int seed, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 60; ++line)
            painter.drawText(30, 40 + line * 12, sentence(seed + page * 61 + line, 12));
    }
}

void writePicture(const QString& path, int seed)
{
    QImage image(1400, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(36);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 6; ++line)
        painter.drawText(40, 70 + line * 70, sentence(seed + line, 6));
    painter.end();
    image.save(path, "PNG");
}

FileRecord recordFor(const QString& path, FileKind kind)
{
    FileRecord record;
    record.path = path;
    record.name = path.section(QLatin1Char('/'), -1);
    record.ext = record.name.section(QLatin1Char('.'), -1);
    record.uti = ContentTypes::forFileName(record.name);
    record.kind = kind;
    record.size = QFileInfo(path).size();
    return record;
}

double perFileMs(const QStringList& files, int repetitions, const std::function<void(const QString&)>& work)
{
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repetitions; ++r)
        for (const QString& file : files)
            work(file);
    return double(timer.nsecsElapsed()) / 1e6 / double(files.size() * repetitions);
}

void runTool(const QString& program, const QStringList& arguments, const QStringList& environment = {})
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString value = entry.section(QLatin1Char('='), 1);
            // "NAME=" takes the variable away.
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        }
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    process.waitForFinished(-1);
}

void report(const char* what, double ours, double theirs, const char* tool)
{
    std::printf("%-34s %8.1f ms per file   %-28s %8.1f ms   ratio %.2f\n", what, ours, tool, theirs,
                ours / theirs);
}
} // namespace

int main(int argc, char** argv)
{
    // OpenMP reads its thread limit when the library loads: set it for the
    // in-process figures by starting again with it, as the helper is started.
    if (qgetenv("OMP_THREAD_LIMIT") != "1") {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", argv);
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int repetitions = std::max(1, app.arguments().value(1).toInt());
    QTemporaryDir dir;
    QStringList pdfs;
    QStringList pictures;
    for (int i = 0; i < 20; ++i) {
        pdfs << dir.filePath(QStringLiteral("doc%1.pdf").arg(i));
        writePdf(pdfs.last(), i, 5);
    }
    for (int i = 0; i < 6; ++i) {
        pictures << dir.filePath(QStringLiteral("picture%1.png").arg(i));
        writePicture(pictures.last(), i);
    }
    std::printf("%lld PDFs of 5 pages, %lld pictures of 1400 x 500 with 6 lines; %d repetitions\n",
                static_cast<long long>(pdfs.size()), static_cast<long long>(pictures.size()), repetitions);

    IsolatedExtractor extractor;
    // Start the helpers and their recognition engines before timing.
    extractor.extract(recordFor(pdfs.first(), FileKind::Document));
    extractor.extract(recordFor(pictures.first(), FileKind::Image));
    ContentExtractor::extract(recordFor(pictures.first(), FileKind::Image));

    const double pdftotext = perFileMs(pdfs, repetitions, [](const QString& file) {
        runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    });
    const double pdfHelper = perFileMs(pdfs, repetitions, [&](const QString& file) {
        extractor.extract(recordFor(file, FileKind::Document));
    });
    const double pdfInProcess = perFileMs(pdfs, repetitions, [](const QString& file) {
        ContentExtractor::extract(recordFor(file, FileKind::Document));
    });
    // The command as it runs by default, with its own threads.
    const double tesseract = perFileMs(pictures, repetitions, [](const QString& file) {
        runTool(QStringLiteral("tesseract"), {file, QStringLiteral("stdout")},
                {QStringLiteral("OMP_THREAD_LIMIT=")});
    });
    const double tesseractOneThread = perFileMs(pictures, repetitions, [](const QString& file) {
        runTool(QStringLiteral("tesseract"), {file, QStringLiteral("stdout")},
                {QStringLiteral("OMP_THREAD_LIMIT=1")});
    });
    const double ocrHelper = perFileMs(pictures, repetitions, [&](const QString& file) {
        extractor.extract(recordFor(file, FileKind::Image));
    });
    const double ocrInProcess = perFileMs(pictures, repetitions, [](const QString& file) {
        ContentExtractor::extract(recordFor(file, FileKind::Image));
    });

    report("PDF text, helper process", pdfHelper, pdftotext, "pdftotext");
    report("PDF text, in process", pdfInProcess, pdftotext, "pdftotext");
    report("picture OCR (accurate), helper", ocrHelper, tesseract, "tesseract (its threads)");
    report("picture OCR (accurate), helper", ocrHelper, tesseractOneThread, "tesseract (OMP_THREAD_LIMIT=1)");
    report("picture OCR (accurate), in process", ocrInProcess, tesseractOneThread,
           "tesseract (OMP_THREAD_LIMIT=1)");
    std::printf("target: within 1.2 x the tools: PDF %s, OCR %s\n",
                pdfHelper <= 1.2 * pdftotext ? "met" : "NOT met",
                ocrHelper <= 1.2 * tesseract ? "met" : "NOT met");
    return 0;
}
