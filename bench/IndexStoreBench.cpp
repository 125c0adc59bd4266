// Times the library database on a generated library of 100,000 files and
// 1,000,000 passages. Usage: index_store_bench [library-file]
// The library is generated once and reused while its file exists.
//
//   index_store_bench index DIR LIBRARY   indexes DIR with its text into LIBRARY
// makes a library of a real tree, for store_query_bench to search beside other
// search tools.
#include "ZipfWords.h"
#include "index/FTSQuery.h"
#include "index/IndexStore.h"
#include "index/Indexer.h"
#include "index/IndexingStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {
// Ten passages per file gives the million passages, and main regenerates the library whenever the
// files table holds a count other than kFiles.
constexpr int kFiles = 100000;
constexpr int kPassagesPerFile = 10;

// Words spell the numbers from 1 on.
constexpr int kFirstWordNumber = 1;

// Every field except the name is computed from i alone; the name takes the next word from the
// shared ZipfWords stream, so the same seed and call order rebuild the same library. Paths spread
// over 500 folders: i = 1234 lands in folder234.
FileRecord makeRecord(int i, ZipfWords& words)
{
    static const FileKind kinds[] = {FileKind::Document, FileKind::Image, FileKind::Audio, FileKind::Video,
                                     FileKind::Archive, FileKind::Other};
    FileRecord r;
    r.name = words.pick() + QStringLiteral("-%1.dat").arg(i);
    r.path = QStringLiteral("/home/user/Library/folder%1/%2").arg(i % 500).arg(r.name);
    r.ext = QStringLiteral("dat");
    // The kind cycles through the six kinds, so i = 7 gives Image and i = 12 gives Document again.
    r.kind = kinds[i % 6];
    // Sizes fall between 1,000 and 5,000,999 bytes: i = 2 gives 1000 + 15838 = 16838.
    r.size = 1000 + (i * 7919) % 5000000;
    // Each record is modified 97 seconds after the one before it, in UTC.
    r.modified = QDateTime::fromSecsSinceEpoch(1600000000 + i * 97, Qt::UTC);
    // One record in five (i = 0, 5, 10, …) carries a source ID; the rest have none.
    r.sourceID = i % 5 == 0 ? std::optional<QString>(QStringLiteral("slack")) : std::nullopt;
    return r;
}

// Median, 95th percentile and mean of one set of samples, all in milliseconds.
struct Stats {
    double p50, p95, mean;
};

// The vector is taken by value, so sorting leaves the caller's samples in their order. It needs at
// least one sample. The p50 is element size/2, the upper middle for an even count. The p95 index
// is floor(size × 0.95), clamped to the last element: 40 samples use index 38, 20 use index 19 and
// 5 use index 4.
Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))], sum / double(ms.size())};
}

// Wall time of one call to f, read from the nanosecond counter; whatever f returns is discarded.
template <typename F>
double timeMs(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// File rows go in first, in upserts of 400. Passages are written afterwards because each set is
// keyed by the id the store gave its file, which exists only once the rows are stored.
void generate(IndexStore& store, std::mt19937& rng)
{
    ZipfWords words(rng, kFirstWordNumber);
    std::printf("generating %d files and %d passages...\n", kFiles, kFiles * kPassagesPerFile);
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    // The last batch is clamped by std::min. At exactly 100,000 files it is a full 400.
    for (int start = 0; start < kFiles; start += 400) {
        QList<FileRecord> batch;
        for (int i = start; i < std::min(kFiles, start + 400); ++i)
            batch << makeRecord(i, words);
        store.fileRows().upsert(batch, QStringLiteral("/home/user/Library"), 1);
    }
    // The rows are read back to learn their assigned ids. The loop dereferences the path, name and
    // id columns, so it relies on every row holding all three.
    const QList<SQLRow> rows = store.db().query(QStringLiteral("SELECT id, path, name FROM files"));
    for (qsizetype start = 0; start < rows.size(); start += 2000) {
        // One transaction per 2,000 files commits their 20,000 passage writes together rather than
        // one by one.
        store.db().transaction([&] {
            for (qsizetype i = start; i < std::min(rows.size(), start + 2000); ++i) {
                FileRecord r;
                r.path = *rows[i].string(QStringLiteral("path"));
                r.name = *rows[i].string(QStringLiteral("name"));
                QStringList bodies;
                for (int p = 0; p < kPassagesPerFile; ++p)
                    bodies << words.sentence(20);
                // The title is built from a record that carries only the path and the name.
                store.passages().replacePassages(QStringLiteral("file"),
                                                 *rows[i].string(QStringLiteral("id")),
                                                 PassageStore::searchableTitle(r), bodies);
            }
        });
    }
    // The FTS5 'optimize' command merges the passages index into a single b-tree, so every search
    // below runs against a compacted index.
    store.db().exec(QStringLiteral("INSERT INTO passages(passages) VALUES('optimize')"));
    std::printf("generated in %.1f s\n", double(t.elapsed()) / 1000);
}

// The bare query's time as the sqlite3 shell reports it.
double shellQueryMs(const QString& path, const QString& sql)
{
    // The sqlite3 shell opens the library file and reads its whole script from stdin.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.waitForStarted();
    // The shell prints times in whole milliseconds: the mean of many runs
    // resolves fast queries.
    // The same connection settings as the app's.
    QString script = QStringLiteral("PRAGMA cache_size = -32768;\n.timer on\n.output /dev/null\n");
    // Forty copies of the query run. After the two warm-up runs are dropped, the mean is taken
    // over 38.
    for (int i = 0; i < 40; ++i)
        script += sql + QStringLiteral(";\n");
    shell.write((script + QStringLiteral(".quit\n")).toUtf8());
    shell.closeWriteChannel();
    // Waits up to 60 seconds for the shell to exit before reading what it printed.
    shell.waitForFinished(60000);
    // Both streams are read so that the timer lines are found whichever one carries them, while
    // the query results go to /dev/null.
    const QString out = QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError());
    // Captures the wall-clock seconds of each timer line; each value is multiplied by 1000 into
    // milliseconds.
    static const QRegularExpression real(QStringLiteral("Run Time: real ([0-9.]+)"));
    std::vector<double> times;
    for (auto it = real.globalMatch(out); it.hasNext();)
        times.push_back(it.next().captured(1).toDouble() * 1000);
    // Fewer than four timings means the shell did not run or the query failed. The -1 makes main
    // report a ratio of 0 for that query.
    if (times.size() < 4)
        return -1;
    times.erase(times.begin(), times.begin() + 2); // the first runs warm the cache
    return stats(times).mean;
}
// What the indexer's queue costs as a library grows: a separate library of
// 70,000 files, every one a document or picture waiting for its text.
void queueCosts(std::mt19937& rng)
{
    // Seventy thousand rows are enough to make the per-row cost of a queue query show in its time.
    constexpr int kWaiting = 70000;
    QTemporaryDir folder;
    // The store is declared after the temporary folder, so it is destroyed first, before the
    // folder and its file are removed.
    IndexStore store(folder.filePath(QStringLiteral("Queue.sqlite")));
    ZipfWords words(rng, kFirstWordNumber);
    for (int start = 0; start < kWaiting; start += 400) {
        QList<FileRecord> batch;
        for (int i = start; i < std::min(kWaiting, start + 400); ++i) {
            FileRecord r = makeRecord(i, words);
            // Odd i become images and even i documents.
            r.kind = i % 2 ? FileKind::Image : FileKind::Document;
            // Paths spread over 700 folders and stay unique through i: i = 1399 becomes
            // /q/folder699/file1399.
            r.path = QStringLiteral("/q/folder%1/file%2").arg(i % 700).arg(i);
            batch << r;
        }
        store.fileRows().upsert(batch, QStringLiteral("/q"), 1);
    }

    std::vector<double> chooseMs;
    // Each of the 40 samples chooses a batch of 12 and also counts what is waiting.
    for (int i = 0; i < 40; ++i)
        chooseMs.push_back(timeMs([&] {
            store.fileRows().pendingText(12);
            store.fileRows().pendingTextCount();
        }));
    std::printf("choose a batch of 12 at %d waiting: p50 %.2f ms  p95 %.2f ms\n", kWaiting, stats(chooseMs).p50,
                stats(chooseMs).p95);

    // Paths gone from disk, removed as a flush removes them: the row of each
    // and every row below it, 400 paths to a transaction.
    QStringList gone;
    // The same path formula as the rows above, so each of the 2,000 gone paths names a row that
    // exists.
    for (int i = 0; i < 2000; ++i)
        gone << QStringLiteral("/q/folder%1/file%2").arg(i % 700).arg(i);
    const double removeMs = timeMs([&] {
        // gone.mid(start, 400) splits the list into five calls of 400 paths each.
        for (qsizetype start = 0; start < gone.size(); start += 400)
            store.fileRows().removePaths(gone.mid(start, 400));
    });
    std::printf("remove %lld gone paths at %d rows: %.0f ms, %.2f ms per path\n", (long long)gone.size(), kWaiting,
                removeMs, removeMs / double(gone.size()));
    // folder699 holds every i with i % 700 = 699, which is 100 rows. Two of them, 699 and 1399,
    // were already among the removed paths, so 98 remain. They are counted before the folder is
    // removed.
    FileFilter inFolder;
    inFolder.folder = QStringLiteral("/q/folder699");
    const int64_t inside = store.fileRows().count(inFolder).files;
    const double folderMs = timeMs([&] { store.fileRows().removeFolder(*inFolder.folder); });
    // The count taken after the removal plus the files removed gives the row total as it was
    // before the folder went.
    std::printf("remove a folder of %lld files at %lld rows: %.2f ms\n", (long long)inside,
                (long long)store.fileRows().count(FileFilter()).files + inside, folderMs);
}

// Indexes a real folder into the library at path. It pumps Qt events itself instead of running
// app.exec().
int indexTree(const QString& folder, const QString& path)
{
    IndexStore store(path);
    IndexingStatus status;
    Indexer indexer(store, status);
    QElapsedTimer timer;
    timer.start();
    // Completion requires the revision to have moved past this snapshot, so a Ready phase from
    // before the start does not end the wait.
    const qint64 before = status.revision();
    indexer.start({folder});
    // Done when the scan is stored, the watcher runs and no file waits for its
    // text; a tick looks again when no status change comes.
    QTimer tick;
    // The 100 ms timer wakes WaitForMoreEvents, so the pending-text count, which emits no event,
    // is checked again even when no status changes.
    tick.start(100);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (status.revision() > before && indexer.isWatching() &&
            std::holds_alternative<IndexingStatus::Ready>(status.phase()) &&
            store.fileRows().pendingTextCount() == 0)
            break;
    }
    // The indexer is stopped before the final count is read.
    indexer.stop();
    std::printf("indexed %lld files in %.1f s\n", (long long)store.fileRows().count(FileFilter()).files,
                double(timer.elapsed()) / 1000);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The index mode needs exactly the form "index DIR LIBRARY"; any other arguments run the
    // timings.
    if (arguments.size() >= 4 && arguments[1] == QLatin1String("index"))
        return indexTree(arguments[2], arguments[3]);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/ondrel-bench-library.sqlite");
    // Existence is checked before IndexStore opens the path, because opening it creates the file.
    const bool fresh = !QFile::exists(path);
    IndexStore store(path);
    std::mt19937 rng(42);
    // A file that is new, or that holds any other count (for example after an interrupted run), is
    // generated again.
    if (fresh || store.db().scalar(QStringLiteral("SELECT COUNT(*) FROM files")) != SQLValue::integer(kFiles))
        generate(store, rng);
    ZipfWords words(rng, kFirstWordNumber);
    queueCosts(rng);

    // Upsert of a 400-record batch: new files, then the same files unchanged.
    std::vector<double> insertMs, touchMs;
    // Records are numbered from kFiles on, so their names end in numbers the generated library
    // does not use. Paths go under /bench/new/b/i.
    for (int b = 0; b < 10; ++b) {
        QList<FileRecord> batch;
        for (int i = 0; i < 400; ++i) {
            FileRecord r = makeRecord(kFiles + b * 400 + i, words);
            r.path = QStringLiteral("/bench/new/%1/%2").arg(b).arg(i);
            batch << r;
        }
        insertMs.push_back(timeMs([&] { store.fileRows().upsert(batch, QStringLiteral("/bench"), 2); }));
        // The identical batch upserted again, timing the case where all 400 rows already exist.
        touchMs.push_back(timeMs([&] { store.fileRows().upsert(batch, QStringLiteral("/bench"), 3); }));
    }
    std::printf("upsert 400 new records:        mean %.1f ms\n", stats(insertMs).mean);
    std::printf("upsert 400 unchanged records:  mean %.1f ms\n", stats(touchMs).mean);

    // storeText of a typical document (about 9 passages) and passage replacement per owner.
    const QList<FileRecord> pending = store.fileRows().files(
        FileFilter{{}, {}, DateField::Modified, {}, {}, {}, {}, {}, false, QStringLiteral("/bench/new")},
        FileSort::Name, 200);
    std::vector<double> storeMs, replaceMs;
    for (const FileRecord& r : pending) {
        // A 1,200-word text, which the comment above puts at about nine passages.
        const QString text = words.sentence(1200);
        storeMs.push_back(timeMs([&] { store.passages().storeText(r.id, r, text, std::nullopt); }));
        QStringList bodies;
        for (int p = 0; p < kPassagesPerFile; ++p)
            bodies << words.sentence(20);
        // Each replacement gets its own transaction, so every sample includes a commit, unlike the
        // batched transactions in generate.
        replaceMs.push_back(timeMs([&] {
            store.db().transaction([&] {
                store.passages().replacePassages(QStringLiteral("file"), QString::number(r.id), r.name,
                                                 bodies);
            });
        }));
    }
    std::printf("storeText per file:            p50 %.2f ms  p95 %.2f ms\n", stats(storeMs).p50, stats(storeMs).p95);
    std::printf("replace passages per owner:    p50 %.2f ms  p95 %.2f ms  (target < 5 ms)\n", stats(replaceMs).p50,
                stats(replaceMs).p95);

    // The text of one file, as Copy Text reads it, among a million passages.
    std::vector<double> textMs;
    for (int i = 0; i < 20; ++i) {
        // Owners spread across ids 1 to 100,000: i = 0 gives 1, i = 1 gives 5000 and i = 3 gives
        // 14998.
        const int64_t owner = 1 + (i * 4999) % kFiles;
        textMs.push_back(timeMs([&] { store.passages().filePassages(owner); }));
    }
    std::printf("text of one file:              p50 %.2f ms  p95 %.2f ms\n", stats(textMs).p50, stats(textMs).p95);

    struct Query {
        const char* label;
        QStringList words;
    };
    const Query queries[] = {
        {"rare word", {words.at(25000)}},
        {"common word", {words.at(60)}},    // in about 3% of all passages
        {"near-stopword", {words.at(3)}},   // in about a third of all passages
        {"two words", {words.at(40), words.at(700)}},
    };
    double worstRatio = 0;
    for (const Query& q : queries) {
        // The near-stopword matches about a third of all passages, so it runs only 5 times instead
        // of 40.
        const int runs = q.words.first() == words.at(3) ? 5 : 40;
        // The optional is dereferenced, so allTerms must yield an expression for each of these
        // word lists.
        const QString match = *FTSQuery::allTerms(q.words, false);
        std::vector<double> ms;
        qsizetype hits = 0;
        for (int i = 0; i < runs; ++i)
            ms.push_back(
                timeMs([&] { hits = store.fullText().searchFiles(match, FileFilter(), 80).size(); }));
        const Stats s = stats(ms);
        // The quotes in the match are doubled so it stays one SQL string literal: a'b becomes
        // a''b.
        QString bare = QStringLiteral("SELECT p.owner_id AS owner, p.rank AS score, "
                                      "snippet(passages, 1, '⟦', '⟧', '…', 18) AS snip, f.* FROM passages p JOIN "
                                      "files f ON f.id = CAST(p.owner_id AS INTEGER) WHERE passages MATCH '%1' AND "
                                      "p.rank MATCH 'bm25(6.0, 1.0)' AND p.owner_type = 'file' AND 1 "
                                      "ORDER BY score LIMIT 480")
                           .arg(QString(match).replace(QLatin1Char('\''), QStringLiteral("''")));
        const double shell = shellQueryMs(path, bare);
        // Mean search time over the shell's mean, or 0 when the shell gave no timings: 6.0 ms
        // against 5.0 ms gives 1.2, the target's limit.
        const double ratio = shell > 0 ? s.mean / shell : 0;
        worstRatio = std::max(worstRatio, ratio);
        std::printf("searchFiles %-13s %2lld hits: p50 %.2f ms  p95 %.2f ms  mean %.2f ms | sqlite3 shell mean %.2f ms"
                    "  ratio %.2f\n",
                    q.label, (long long)hits, s.p50, s.p95, s.mean, shell, ratio);
    }

    FileFilter documents;
    documents.kinds = {FileKind::Document};
    // Each sort order lists up to 3,000 documents ten times.
    for (FileSort sort : FileSorts::all()) {
        std::vector<double> ms;
        for (int i = 0; i < 10; ++i)
            ms.push_back(timeMs([&] { store.fileRows().files(documents, sort, 3000); }));
        std::printf("listing 3000 documents by %-7s p50 %.1f ms  p95 %.1f ms\n", qPrintable(FileSorts::toString(sort)),
                    stats(ms).p50, stats(ms).p95);
    }

    // Leave the generated library as it was.
    store.fileRows().removeFolder(QStringLiteral("/bench"));
    std::printf("worst search / bare query ratio: %.2f (target <= 1.2)\n", worstRatio);
    return 0;
}
