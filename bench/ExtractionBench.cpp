// Times text extraction per file against the command-line tools on the same
// files: PDFs against `pdftotext file -`, pictures against `tesseract file
// stdout`. Ours runs as the app runs it (in the helper process, warm), and in
// this process for reference. Usage: extraction_bench [repetitions]
//
//   extraction_bench pictures TREE [COUNT]   the pictures of a tree made by
//     gen-tree.sh, in this process on one thread: time spent decoding and
//     recognising, by kind of picture, and how many of the words drawn into
//     them (TREE.ocr) come back. Decoding is everything before recognition
//     proper: the picture read, made grey and sized as recognition reads it.
//
//   extraction_bench decoding TREE [COUNT]   the same pictures decoded only:
//     reading, grey conversion and scaling to the fast reading height, as
//     thumbnail() with Qt's conversion did it and as greyThumbnail() does it
#include "index/ContentExtractor.h"
#include "index/ContentTypes.h"
#include "index/IsolatedExtractor.h"
#include "platform/ImageReading.h"
#include "platform/TextRecognizer.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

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

#include <leptonica/allheaders.h>

namespace {
// Fourteen words; sentence() takes its index modulo 14, so the list and that modulus must change
// together.
const char* const kWords[] = {"invoice",  "budget",   "quarterly", "meeting",  "contract",
                              "delivery", "schedule", "payment",   "customer", "project",
                              "review",   "summary",  "report",    "account"};

// Word i is kWords[(seed * 31 + i * 7) % 14]. For example, seed 0 with 3 words gives indices 0, 7
// and 14 % 14 = 0, that is "invoice schedule invoice". The same seed always gives the same
// sentence, so the files come out the same on every run.
QString sentence(int seed, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << QLatin1String(kWords[(seed * 31 + i * 7) % 14]);
    return parts.join(QLatin1Char(' '));
}

// At 72 dots per inch the painter works in points. An A4 page is about 595 by 842 of them, and the
// 60 lines at 12 apart run from 40 down to 40 + 59 * 12 = 748, inside the page. Each line's seed
// is seed + page * 61 + line, so pages and lines differ.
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
        // The writer starts with a page already open, so a new one is asked for only from the
        // second page on.
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 60; ++line)
            painter.drawText(30, 40 + line * 12, sentence(seed + page * 61 + line, 12));
    }
}

// Six lines of six words at 36 pixels on a white 1400 by 500 picture, with baselines at 70, 140 …
// 420. end() comes before save() so the painting is finished on the image before it is written
// out.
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

// The name is the text after the last '/' and the extension the text after the last '.' in it. For
// a name without a dot, section(-1) returns the whole name.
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

// Measures one wall-clock span over every repetition of every file and divides it by their
// product. For example, 20 files, 3 repetitions and 6000 ms give 100 ms per file.
double perFileMs(const QStringList& files, int repetitions, const std::function<void(const QString&)>& work)
{
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repetitions; ++r)
        for (const QString& file : files)
            work(file);
    return double(timer.nsecsElapsed()) / 1e6 / double(files.size() * repetitions);
}

// Both outputs go to the null device, so only the running time of the tool counts. The process
// waits without a time limit, and the exit status is not looked at.
void runTool(const QString& program, const QStringList& arguments, const QStringList& environment = {})
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment) {
            // The name is the text before the first '=' and the value everything after it, so a
            // value that itself holds '=' stays whole.
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString value = entry.section(QLatin1Char('='), 1);
            // "NAME=" takes the variable away.
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        }
        // The environment is replaced only when entries were given; otherwise the child inherits
        // this process's, including the OMP_THREAD_LIMIT set in main.
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    process.waitForFinished(-1);
}

void report(const char* what, double ours, double theirs, const char* tool)
{
    // The ratio is ours / theirs, so a figure below 1 means ours took less time per file.
    std::printf("%-34s %8.1f ms per file   %-28s %8.1f ms   ratio %.2f\n", what, ours, tool, theirs,
                ours / theirs);
}
// Totals for one group of pictures, summed over its files and divided by files only when printed.
// linesWithoutWords counts recognised lines on pictures that had no words drawn into them.
struct PictureFigures {
    int files = 0;
    double decodeMs = 0;
    double recogniseMs = 0;
    int words = 0;
    int found = 0;
    int linesWithoutWords = 0;
};

// The pictures of `tree`, `count` of them spread evenly over it (all: 0).
QStringList pictureFiles(const QString& tree, int count)
{
    QStringList files;
    QDirIterator it(tree, {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorted so that the spread below picks the same files on every run, whatever order the
    // directory walk gives.
    files.sort();
    // An even spread over the whole tree, not its first folder.
    if (count > 0 && count < files.size()) {
        QStringList spread;
        for (int i = 0; i < count; ++i)
            spread << files[qsizetype(double(i) * double(files.size()) / count)];
        files = spread;
    }
    return files;
}

// Decoding and recognition timed apart, as ContentExtractor::imageText runs them.
int pictures(const QString& tree, int count)
{
    // Maps a path relative to the tree to its drawn words, one line per picture as
    // "path<TAB>words". Lines with no tab, or with a tab in front, are skipped.
    QHash<QString, QStringList> drawn;
    QFile list(tree + QStringLiteral(".ocr"));
    if (!list.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s.ocr\n", qPrintable(tree));
        return 1;
    }
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            drawn.insert(line.left(tab), line.mid(tab + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    const QStringList files = pictureFiles(tree, count);
    // One untimed call for each value of the second argument the loop uses, on a blank picture, so
    // engine setup is not charged to the first timed file. The pass-over count is read after these
    // calls, so they are not counted.
    ContentExtractor::recognizeText(QImage(200, 100, QImage::Format_Grayscale8), false);
    ContentExtractor::recognizeText(QImage(200, 100, QImage::Format_Grayscale8), true);
    const int64_t passedOverBefore = TextRecognizer::picturesPassedOver();

    static const QRegularExpression wordPattern(QStringLiteral("[a-z]+"));
    QMap<QString, PictureFigures> figures;
    for (const QString& file : files) {
        // The tree path is cleaned and absolute, so skipping its length plus one drops the
        // separating '/' and leaves the same relative path as in TREE.ocr.
        const QString relative = file.mid(tree.size() + 1);
        const QStringList words = drawn.value(relative);
        const bool png = file.endsWith(QLatin1String(".png"));
        // Gives keys such as "jpg with words". QMap keeps the keys sorted, which fixes the order
        // of the printed rows.
        const QString group = QStringLiteral("%1 %2").arg(png ? QStringLiteral("png") : QStringLiteral("jpg"),
                                                          words.isEmpty() ? QStringLiteral("without words")
                                                                          : QStringLiteral("with words"));
        PictureFigures& f = figures[group];
        QElapsedTimer timer;
        timer.start();
        // JPEGs are read down toward the fast reading height and PNGs at full thumbnail size (0).
        // This matches recognizeText being called with !png below.
        const std::optional<ImageReading::GreyPicture> picture = ImageReading::greyThumbnail(
            file, ContentExtractor::kThumbnailEdge, png ? 0 : TextRecognizer::fastHeight);
        f.decodeMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        std::optional<QString> text;
        if (picture)
            text = ContentExtractor::recognizeText(picture->image, !png);
        // Recognition time is added even when decoding failed, in which case it is close to zero
        // but the file still counts.
        f.recogniseMs += double(timer.nsecsElapsed()) / 1e6;
        ++f.files;
        QSet<QString> seen;
        if (text) {
            // The text is lowercased and split into runs of a to z. A drawn word holding anything
            // else can therefore never be counted as found.
            for (auto match = wordPattern.globalMatch(text->toLower()); match.hasNext();)
                seen.insert(match.next().captured());
            if (words.isEmpty())
                f.linesWithoutWords += int(text->count(QLatin1Char('\n')) + 1);
        }
        f.words += int(words.size());
        for (const QString& word : words)
            f.found += seen.contains(word) ? 1 : 0;
    }
    PictureFigures all;
    std::printf("%-20s %6s %12s %12s %16s %14s\n", "pictures", "files", "decode ms", "recognise ms",
                "words found", "noise lines");
    for (auto i = figures.cbegin(); i != figures.cend(); ++i) {
        const PictureFigures& f = i.value();
        // Each group exists only once a file has been added to it, so f.files is at least 1 here.
        std::printf("%-20s %6d %12.1f %12.1f %8d of %-5d %14d\n", qPrintable(i.key()), f.files,
                    f.decodeMs / f.files, f.recogniseMs / f.files, f.found, f.words, f.linesWithoutWords);
        all.files += f.files;
        all.decodeMs += f.decodeMs;
        all.recogniseMs += f.recogniseMs;
        all.words += f.words;
        all.found += f.found;
    }
    std::printf("%-20s %6d %12.1f %12.1f %8d of %-5d (%.1f %%)\n", "all", all.files, all.decodeMs / all.files,
                all.recogniseMs / all.files, all.found, all.words,
                100.0 * all.found / std::max(1, all.words));
    std::printf("total: decode %.1f s, recognise %.1f s\n", all.decodeMs / 1000, all.recogniseMs / 1000);
    std::printf("passed over at a first look (no text): %lld of %d\n",
                static_cast<long long>(TextRecognizer::picturesPassedOver() - passedOverBefore), all.files);
    return 0;
}

// What fast recognition then does to a picture taller than it reads
// (TextRecognizer): a Leptonica scale, whose cost depends on the sizes only.
double fastScaleMs(QSize size)
{
    // Returns 0 when no scaling would happen. Otherwise it times scaledForFastReading on a blank
    // 8-bit Pix of the same size. Only the sizes matter for the cost, so no picture content is
    // needed; both Pix are destroyed afterwards.
    if (size.height() <= TextRecognizer::fastHeight)
        return 0;
    Pix* source = pixCreate(size.width(), size.height(), 8);
    QElapsedTimer timer;
    timer.start();
    Pix* smaller = TextRecognizer::scaledForFastReading(source);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    pixDestroy(&smaller);
    pixDestroy(&source);
    return ms;
}

// For each group, the time of each step of the two ways of reading: thumbnail plus Qt's grey
// conversion plus scaling, against greyThumbnail plus scaling.
struct DecodingFigures {
    int files = 0;
    double qtDecodeMs = 0;
    double qtGreyMs = 0;
    double qtScaleMs = 0;
    double greyDecodeMs = 0;
    double greyScaleMs = 0;
};

int decoding(const QString& tree, int count)
{
    // Leptonica messages below error level are silenced so they do not mix into the table.
    setMsgSeverity(L_SEVERITY_ERROR);
    const QStringList files = pictureFiles(tree, count);
    QMap<QString, DecodingFigures> figures;
    for (const QString& file : files) {
        const bool png = file.endsWith(QLatin1String(".png"));
        // PNGs are grouped as accurate and JPEGs as fast, matching the 0 or fastHeight target
        // passed to greyThumbnail below.
        DecodingFigures& f = figures[png ? QStringLiteral("png (accurate)") : QStringLiteral("jpg (fast)")];
        ++f.files;
        QElapsedTimer timer;
        timer.start();
        const std::optional<QImage> picture = ImageReading::thumbnail(file, ContentExtractor::kThumbnailEdge);
        f.qtDecodeMs += double(timer.nsecsElapsed()) / 1e6;
        if (picture) {
            timer.restart();
            const QImage grey = picture->convertToFormat(QImage::Format_Grayscale8);
            f.qtGreyMs += double(timer.nsecsElapsed()) / 1e6;
            // Only JPEGs take the fast path, so only they add the Leptonica scaling cost on the Qt
            // route.
            if (!png)
                f.qtScaleMs += fastScaleMs(grey.size());
        }
        timer.restart();
        const std::optional<ImageReading::GreyPicture> grey = ImageReading::greyThumbnail(
            file, ContentExtractor::kThumbnailEdge, png ? 0 : TextRecognizer::fastHeight);
        f.greyDecodeMs += double(timer.nsecsElapsed()) / 1e6;
        // greyThumbnail has already reduced a JPEG toward fastHeight, so fastScaleMs often returns
        // 0 here. That reduction is the saving being measured.
        if (grey && !png)
            f.greyScaleMs += fastScaleMs(grey->image.size());
    }
    std::printf("%-16s %6s | %-34s | %-24s\n", "", "", "thumbnail + Qt grey + scale, ms",
                "greyThumbnail + scale, ms");
    std::printf("%-16s %6s | %8s %8s %8s %8s | %8s %8s %8s\n", "pictures", "files", "decode", "grey", "scale",
                "total", "decode", "scale", "total");
    for (auto i = figures.cbegin(); i != figures.cend(); ++i) {
        const DecodingFigures& f = i.value();
        // The max(1, ...) keeps the averages finite for a group with no files.
        const double n = std::max(1, f.files);
        std::printf("%-16s %6d | %8.2f %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f\n", qPrintable(i.key()), f.files,
                    f.qtDecodeMs / n, f.qtGreyMs / n, f.qtScaleMs / n,
                    (f.qtDecodeMs + f.qtGreyMs + f.qtScaleMs) / n, f.greyDecodeMs / n, f.greyScaleMs / n,
                    (f.greyDecodeMs + f.greyScaleMs) / n);
    }
    return 0;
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
    // The offscreen platform lets QGuiApplication, which painting with fonts needs, start without
    // a display. A value already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A missing or non-numeric COUNT reads as 0, which pictureFiles treats as all pictures.
    if (app.arguments().value(1) == QLatin1String("pictures") && app.arguments().size() >= 3)
        return pictures(QDir::cleanPath(QDir(app.arguments()[2]).absolutePath()),
                        app.arguments().value(3).toInt());
    if (app.arguments().value(1) == QLatin1String("decoding") && app.arguments().size() >= 3)
        return decoding(QDir::cleanPath(QDir(app.arguments()[2]).absolutePath()),
                        app.arguments().value(3).toInt());
    // A missing or non-numeric first argument gives 0, raised to 1. This includes "pictures" or
    // "decoding" given without a tree, which fall through to here.
    const int repetitions = std::max(1, app.arguments().value(1).toInt());
    // The generated files live only as long as this directory object, which removes them when main
    // returns.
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
    // The in-process engine is warmed too, since the in-process figures are timed below.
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
        // This process runs with OMP_THREAD_LIMIT=1 and the child would inherit it; the empty
        // value removes it, so tesseract uses its own default thread count.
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
    // Both targets compare the helper, not the in-process run, and OCR is compared against
    // tesseract with its own threads, the faster of the two tool figures.
    std::printf("target: within 1.2 x the tools: PDF %s, OCR %s\n",
                pdfHelper <= 1.2 * pdftotext ? "met" : "NOT met",
                ocrHelper <= 1.2 * tesseract ? "met" : "NOT met");
    return 0;
}
