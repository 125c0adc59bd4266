// Times the folder scanner on a generated tree of 100,000 files against
// `find -printf '%s %T@ %p\n'` on the same tree (warm cache, best of five).
// Usage: scan_bench [folder]   (a given folder is walked as it is)
//
// One run of one thing, for a peer runner that times whole processes:
//   scan_bench walk FOLDER         one walk with records, nothing stored
//   scan_bench index FOLDER WORK   a full index with text of FOLDER into a new
//                                  library under WORK; returns when it is complete
//   scan_bench rescan FOLDER WORK  the same over the library already there: the
//                                  scan of a start with nothing changed, then the
//                                  text of whatever waits
//   scan_bench hostile KIND WORK   how long a one-line text file waits for its text
//                                  behind hostile PDFs, one in each extraction batch:
//                                  KIND "bombs" (6 PDFs whose page inflates to 1.5 GB)
//                                  or "sparse" (10 PDFs of 2 GB that are mostly holes)
#include "BenchTiming.h"
#include "index/FileScanner.h"
#include "index/IndexStore.h"
#include "index/Indexer.h"
#include "index/IndexingStatus.h"
#include "index/IsolatedExtractor.h"
#include "platform/DirectoryWalker.h"
#include "support/HandWrittenPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int kTop = 50;
constexpr int kSub = 20;
constexpr int kFilesPerFolder = 100;

const char* const kExtensions[] = {"txt", "md", "json", "csv", "log", "py", "html", "cpp", "xml", "docx"};

void generate(const QString& root)
{
    for (int t = 0; t < kTop; ++t) {
        for (int s = 0; s < kSub; ++s) {
            const QString folder = QStringLiteral("%1/project-%2/part-%3").arg(root).arg(t).arg(s);
            QDir().mkpath(folder);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                QFile file(QStringLiteral("%1/notes %2.%3")
                               .arg(folder)
                               .arg(f)
                               .arg(QLatin1String(kExtensions[f % 10])));
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray::number(f * 7919));
            }
        }
    }
}

int walkOnce(const QString& root)
{
    IsolatedExtractor extractor;
    RecentlyUsedCache recentlyUsed;
    FileScanner scanner(extractor, recentlyUsed);
    QElapsedTimer timer;
    timer.start();
    const ScanResult result = scanner.walk(root, 400, [](const QList<FileRecord>&) {});
    std::printf("walk with records     %lld records in %.1f ms\n", static_cast<long long>(result.count),
                double(timer.nsecsElapsed()) / 1e6);
    return 0;
}

// Runs the indexer over `root` until its scan is stored, it watches and no
// text waits.
int index(const QString& root, const QString& work, bool fresh)
{
    const QString library = work + QStringLiteral("/ondrel/Library.sqlite");
    if (fresh)
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(library + suffix);
    QElapsedTimer timer;
    timer.start();
    IndexStore store(library);
    IndexingStatus status;
    Indexer indexer(store, status);
    const qint64 before = status.revision();
    indexer.start({root});
    qint64 scanned = -1;
    // Looks every 5 ms, and sleeps between looks: the indexer's threads have the CPUs.
    for (;; QThread::msleep(5)) {
        QCoreApplication::processEvents();
        if (status.revision() == before || !indexer.isWatching())
            continue;
        if (scanned < 0)
            scanned = timer.elapsed();
        if (std::holds_alternative<IndexingStatus::Ready>(status.phase()) &&
            store.fileRows().pendingTextCount() == 0)
            break;
    }
    const double total = double(timer.elapsed());
    indexer.stop();
    const FileRowStore::Count count = store.fileRows().count(FileFilter{});
    std::printf("%s %lld files: scanned and watching after %.0f ms, complete after %.0f ms\n",
                fresh ? "index" : "rescan", static_cast<long long>(count.files), double(scanned), total);
    return 0;
}
// A PDF of one page that draws from `inflated` bytes of lines, deflated.
QByteArray inflatingPdf(int64_t inflated)
{
    const QByteArray content = Fixtures::deflated("0 0 m 100 100 l S\n", inflated);
    return Fixtures::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " /Filter /FlateDecode >>\nstream\n" + content +
            "\nendstream",
    });
}

void setModified(const QString& path, qint64 modified)
{
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

void writeFile(const QString& path, const QByteArray& bytes, qint64 modified)
{
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    setModified(path, modified);
}

// Hostile PDFs, each first in a batch of twelve documents (eleven small notes
// after it), and a one-line note older than all of them, so read last.
int hostile(const QString& kind, const QString& work)
{
    const bool bombs = kind == QLatin1String("bombs");
    if (!bombs && kind != QLatin1String("sparse"))
        return 2;
    const QString folder = work + QStringLiteral("/hostile-") + kind;
    const int count = bombs ? 6 : 10;
    const qint64 start = 1700000000;
    if (!QFileInfo::exists(folder + QStringLiteral("/note.txt"))) {
        QDir().mkpath(folder);
        const QByteArray pdf = bombs ? inflatingPdf(1536LL * 1024 * 1024) : inflatingPdf(1000);
        for (int i = 0; i < count; ++i) {
            const qint64 at = start - i * 100;
            const QString path = folder + QStringLiteral("/hostile-%1.pdf").arg(i);
            writeFile(path, pdf, at);
            if (!bombs) {
                ::truncate(QFile::encodeName(path).constData(), 2LL * 1024 * 1024 * 1024);
                setModified(path, at);
            }
            for (int j = 1; j < 12; ++j)
                writeFile(folder + QStringLiteral("/small-%1-%2.txt").arg(i).arg(j),
                          "a few words of a small note\n", at - j);
        }
        writeFile(folder + QStringLiteral("/note.txt"), "the one line that waits\n", start - 100000);
    }
    const QString library =
        work + QStringLiteral("/hostile-") + kind + QStringLiteral("-library/Library.sqlite");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(library + suffix);
    IndexStore store(library);
    IndexingStatus status;
    QElapsedTimer timer;
    timer.start();
    Indexer indexer(store, status);
    indexer.start({folder});
    const QString note = folder + QStringLiteral("/note.txt");
    qint64 scanned = -1;
    for (;; QThread::msleep(20)) {
        QCoreApplication::processEvents();
        if (scanned < 0 && indexer.isWatching())
            scanned = timer.elapsed();
        const QList<FileRecord> rows = store.fileRows().files(FileFilter{}, FileSort::Recent, 1000);
        const auto found =
            std::find_if(rows.begin(), rows.end(), [&](const FileRecord& r) { return r.path == note; });
        if (found != rows.end() && found->textExcerpt)
            break;
        if (timer.elapsed() > 30 * 60 * 1000) {
            std::printf("gave up after 30 minutes\n");
            return 1;
        }
    }
    std::printf("%s: scan %.1f s; the one-line note had its text after %.1f s\n", qPrintable(kind),
                double(scanned) / 1000.0, double(timer.elapsed()) / 1000.0);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("hostile") && arguments.size() == 4)
        return hostile(arguments[2], arguments[3]);
    if (mode == QLatin1String("walk") && arguments.size() == 3)
        return walkOnce(arguments[2]);
    if ((mode == QLatin1String("index") || mode == QLatin1String("rescan")) && arguments.size() == 4)
        return index(QDir::cleanPath(QDir(arguments[2]).absolutePath()), arguments[3],
                     mode == QLatin1String("index"));
    QTemporaryDir temporary;
    QString root = arguments.value(1);
    if (root.isEmpty()) {
        root = temporary.path();
        std::printf("generating %d files in %s ...\n", kTop * kSub * kFilesPerFolder, qPrintable(root));
        generate(root);
    }

    auto runFind = [&] {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {root, QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n")});
        find.waitForFinished(-1);
    };
    runFind(); // warm the cache

    IsolatedExtractor extractor;
    RecentlyUsedCache recentlyUsed;
    FileScanner scanner(extractor, recentlyUsed);
    int64_t records = 0;
    auto runScanner = [&] { records = scanner.walk(root, 400, [](const QList<FileRecord>&) {}).count; };
    int64_t items = 0;
    auto runWalker = [&] {
        items = 0;
        DirectoryWalker::walk(root, {}, [&](const WalkEntry&) {
            ++items;
            return WalkStep::Continue;
        });
    };

    const double findMs = bestOf(5, runFind);
    const double walkMs = bestOf(5, runWalker);
    const double scanMs = bestOf(5, runScanner);
    std::printf("items walked          %lld\n", static_cast<long long>(items));
    std::printf("records built         %lld\n", static_cast<long long>(records));
    std::printf("find -printf          %8.1f ms\n", findMs);
    std::printf("walk (statx only)     %8.1f ms  (%.2f x find)\n", walkMs, walkMs / findMs);
    std::printf("walk with records     %8.1f ms  (%.2f x find, %.2f us per record)\n", scanMs,
                scanMs / findMs, scanMs * 1000.0 / double(std::max<int64_t>(records, 1)));
    std::printf("target: walk with records within 3 x find: %s\n", scanMs <= 3 * findMs ? "met" : "NOT met");
    return 0;
}
