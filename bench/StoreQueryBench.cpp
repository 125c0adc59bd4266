// One search of a library file, as a whole process, to be timed beside recollq
// (../shared/bench/peers.sh search ... --ours 'store_query_bench LIBRARY {query}').
// Usage: store_query_bench LIBRARY WORDS...
// Prints the paths of the first 80 hits of what the Search screen runs for
// typed words: every word must match, the last one as a prefix; with the
// snippets of the rows the screen shows first. With
// ONDREL_QUERY_TIMES=N it runs the search N more times in the same process and
// prints their median time to standard error.
#include "index/FTSQuery.h"
#include "index/IndexStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: store_query_bench LIBRARY WORDS...\n");
        return 2;
    }
    IndexStore store(arguments[1]);
    const std::optional<QString> match =
        FTSQuery::allTerms(arguments.mid(2).join(QLatin1Char(' ')).split(QLatin1Char(' ')), true);
    if (!match)
        return 0;
    const auto search = [&] {
        QList<FileHit> hits = store.fullText().searchFiles(*match, FileFilter(), 80);
        store.fullText().cutSnippets(hits, 0, FullTextSearch::snippetsAtOnce);
        return hits;
    };
    for (const FileHit& hit : search())
        std::printf("%s\n", qPrintable(hit.file.path));
    const int times = qEnvironmentVariableIntValue("ONDREL_QUERY_TIMES");
    if (times > 0) {
        std::vector<double> ms;
        for (int i = 0; i < times; ++i) {
            QElapsedTimer timer;
            timer.start();
            search();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::fprintf(stderr, "searchFiles %s: median %.2f ms, min %.2f ms over %d runs\n", qPrintable(*match),
                     ms[ms.size() / 2], ms.front(), times);
    }
    return 0;
}
