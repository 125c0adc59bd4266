// Times the folder scanner on a generated tree of 100,000 files against
// `find -printf '%s %T@ %p\n'` on the same tree (warm cache, best of five).
// Usage: scan_bench [folder]   (a given folder is walked as it is)
#include "index/FileScanner.h"
#include "BenchTiming.h"
#include "index/IsolatedExtractor.h"
#include "platform/DirectoryWalker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    QString root = app.arguments().value(1);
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
