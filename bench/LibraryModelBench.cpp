// Times the library model and the clean-up suggestions over a library of
// 100,000 files (and more when asked): one statistics load (kind and source
// counts and the recent files) and one clean-up computation, best of five,
// in a real library file.
// Usage: library_model_bench [files]
#include "BenchTiming.h"
#include "index/IndexStore.h"
#include "library/LibraryModel.h"
#include "tidy/CleanUpModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
// Runs the event loop until `signal` of `model` fires once.
template <typename Model, typename Signal> void waitFor(Model& model, Signal signal)
{
    QEventLoop loop;
    QObject::connect(&model, signal, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int64_t files = argc > 1 ? std::max<int64_t>(1, QByteArray(argv[1]).toLongLong()) : 100'000;
    QTemporaryDir temporary;
    IndexStore store(temporary.filePath(QStringLiteral("Library.sqlite")));
    // Kinds, sizes and dates spread as a person's folders spread them; a tenth in Downloads.
    store.db().run(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)\n"
            "INSERT INTO files(path, root, name, ext, kind, size, modified, source, is_screenshot)\n"
            "SELECT CASE WHEN i % 10 = 0 THEN '/home/me/Downloads/f' ELSE '/home/me/Documents/f' END || i || '.dat',\n"
            "       '/home/me', 'f' || i || '.dat', CASE WHEN i % 97 = 0 THEN 'dmg' ELSE 'dat' END,\n"
            "       CASE i % 7 WHEN 0 THEN 'image' WHEN 1 THEN 'video' WHEN 2 THEN 'audio' WHEN 3 THEN 'document'\n"
            "                  WHEN 4 THEN 'archive' WHEN 5 THEN 'app' ELSE 'other' END,\n"
            "       (i * 7919) % 50000000, 1600000000 + (i * 104729) % 100000000,\n"
            "       CASE WHEN i % 13 = 0 THEN 'gmail' WHEN i % 17 = 0 THEN 'web:example.com' END, i % 50 = 0\n"
            "FROM n"),
        {SQLValue::integer(files)});

    LibraryModel model(store);
    CleanUpModel cleanUp(store, [] {
        CleanUpRules rules = CleanUpRules::current();
        rules.homeFolder = QStringLiteral("/home/me");
        rules.downloadsFolder = QStringLiteral("/home/me/Downloads");
        return rules;
    });
    const double load = bestOf(5, [&] {
        model.load();
        waitFor(model, &LibraryModel::loadFinished);
    });
    const double cleanup = bestOf(5, [&] {
        cleanUp.refresh();
        waitFor(cleanUp, &CleanUpModel::finished);
    });
    int64_t suggested = 0;
    for (const CleanUpCategory& category : cleanUp.categories())
        suggested += category.files.size();
    std::printf("library of %lld files: %lld counted, %d sources, %d recent\n", (long long)files,
                (long long)model.totalCount(), model.sourceCount(), model.recentCount());
    std::printf("statistics load   %8.1f ms (best of 5, off the main thread)\n", load);
    std::printf("clean-up compute  %8.1f ms (best of 5; %lld files suggested)\n", cleanup, (long long)suggested);
    return 0;
}
