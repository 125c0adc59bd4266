// Times the library retriever behind live answers and Ask over a generated
// library of 200,000 passages (files, meeting notes and transcripts), for
// questions of one to eight common words: alone, then while the indexer scans
// a folder of new text files and extracts their text. Beside the indexer a
// probe saves a meeting every few milliseconds, as the GUI thread does while
// someone types notes: its longest wait is the indexer's longest hold of the
// database lock.
//
//   retrieval_bench [library-file] [new-files]
//
// With 0 new files only the retrievals alone are timed.
// The library is generated once and reused while its file exists; the files
// the indexer adds are removed again at the end.
#include "ZipfWords.h"
#include "index/IndexStore.h"
#include "index/Indexer.h"
#include "index/IndexingStatus.h"
#include "index/TextState.h"
#include "meetings/recording/MeetingStore.h"
#include "retrieval/LibraryRetriever.h"

#include "BenchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {
constexpr int kFiles = 18000;
constexpr int kPassagesPerFile = 10;
constexpr int kMeetings = 500;
constexpr int kPassagesPerMeetingKind = 20;
constexpr int kWordsPerPassage = 110;
constexpr int kQuestionsPerSize = 40;
// Reads of the new files while questions are asked.
constexpr int kAskingRounds = 6;

// Words spell the numbers from 12 on.
constexpr int kFirstWordNumber = 12;

struct Stats {
    double p50 = 0, p95 = 0, max = 0;
    size_t count = 0;
};

Stats stats(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))], ms.back(), ms.size()};
}

double millisecondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

QString meetingID(int i)
{
    return QStringLiteral("bench-meeting-%1").arg(i);
}

void generate(IndexStore& store, MeetingStore& meetings, std::mt19937& rng)
{
    ZipfWords words(rng, kFirstWordNumber);
    const int total = kFiles * kPassagesPerFile + kMeetings * 2 * kPassagesPerMeetingKind;
    std::printf("generating %d passages...\n", total);
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    for (int start = 0; start < kFiles; start += 400) {
        QList<FileRecord> batch;
        for (int i = start; i < std::min(kFiles, start + 400); ++i) {
            FileRecord r;
            r.name = words.pick() + QStringLiteral("-%1.txt").arg(i);
            r.path = QStringLiteral("/home/user/Documents/folder%1/%2").arg(i % 300).arg(r.name);
            r.ext = QStringLiteral("txt");
            r.kind = FileKind::Document;
            r.size = 4000 + i;
            r.modified = QDateTime::fromSecsSinceEpoch(1700000000 + i * 61, Qt::UTC);
            batch << r;
        }
        store.fileRows().upsert(batch, QStringLiteral("/home/user/Documents"), 1);
    }
    const QList<FileRecord> files = store.fileRows().files(FileFilter(), FileSort::Name, kFiles);
    for (qsizetype start = 0; start < files.size(); start += 1000) {
        store.db().transaction([&] {
            for (qsizetype i = start; i < std::min(files.size(), start + 1000); ++i) {
                QStringList bodies;
                for (int p = 0; p < kPassagesPerFile; ++p)
                    bodies << words.sentence(kWordsPerPassage);
                store.passages().replacePassages(QStringLiteral("file"), QString::number(files[i].id),
                                                 PassageStore::searchableTitle(files[i]), bodies);
            }
        });
    }
    for (int i = 0; i < kMeetings; ++i) {
        Meeting meeting = Meeting::create(QDateTime::fromSecsSinceEpoch(1700000000 + i * 86400, Qt::UTC), {});
        meeting.id = meetingID(i);
        meeting.title = words.sentence(3);
        meetings.insert(meeting);
        store.db().transaction([&] {
            for (const char* kind : {"note", "transcript"}) {
                QStringList bodies;
                for (int p = 0; p < kPassagesPerMeetingKind; ++p)
                    bodies << words.sentence(kWordsPerPassage);
                store.passages().replacePassages(QString::fromLatin1(kind), meeting.id, meeting.title,
                                                 bodies);
            }
        });
    }
    store.db().exec(QStringLiteral("INSERT INTO passages(passages) VALUES('optimize')"));
    std::printf("generated in %.1f s\n", double(timer.elapsed()) / 1000);
}

// The statements that ran longest on the library's connection while the
// indexer ran (those of the full-text engine's own tables too), with how
// often each took 20 ms or more: where the indexer's longest holds of the
// lock go.
class SlowStatements {
public:
    explicit SlowStatements(SQLiteDatabase& db) : db_(db) { db_.trace(SQLITE_TRACE_PROFILE, &SlowStatements::trace, this); }
    ~SlowStatements() { db_.trace(0, nullptr, nullptr); }
    // Statements that end after this are not counted.
    void stop() { stopped_ = true; }
    void print() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<Slowest, QString>> sorted;
        for (const auto& [sql, slowest] : slowest_)
            sorted.push_back({slowest, sql});
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first.ms > b.first.ms; });
        for (size_t i = 0; i < std::min<size_t>(sorted.size(), 6); ++i)
            std::printf("    %7.1f ms  %4d times  %s\n", sorted[i].first.ms, sorted[i].first.count,
                        qPrintable(sorted[i].second.simplified().left(100)));
    }

private:
    struct Slowest {
        double ms = 0;
        int count = 0;
    };
    static int trace(unsigned, void* context, void* statement, void* detail)
    {
        auto* self = static_cast<SlowStatements*>(context);
        const double ms = double(*static_cast<sqlite3_int64*>(detail)) / 1e6;
        if (ms < 20 || self->stopped_)
            return 0;
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        std::lock_guard lock(self->mutex_);
        Slowest& slowest = self->slowest_[sql];
        slowest.ms = std::max(slowest.ms, ms);
        ++slowest.count;
        return 0;
    }
    SQLiteDatabase& db_;
    std::atomic_bool stopped_{false};
    mutable std::mutex mutex_;
    std::map<QString, Slowest> slowest_;
};

// Questions as people ask them: an opening of stop words, then `size` common words.
std::vector<QString> questions(int size, std::mt19937& rng)
{
    ZipfWords words(rng, kFirstWordNumber);
    std::vector<QString> result;
    for (int i = 0; i < kQuestionsPerSize; ++i) {
        QStringList parts{QStringLiteral("what did we say about the")};
        for (int w = 0; w < size; ++w)
            parts << words.common();
        result.push_back(parts.join(QLatin1Char(' ')) + QLatin1Char('?'));
    }
    return result;
}

const QSet<Citation::Kind> kAllKinds{Citation::Kind::File, Citation::Kind::Note, Citation::Kind::Transcript};

// One retrieval as a live answer makes it: six passages, the meeting being
// recorded left out.
double timeRetrieval(const LibraryRetriever& retriever, const QString& question)
{
    QElapsedTimer timer;
    timer.start();
    retriever.retrieve(question, kAllKinds, meetingID(7), 6);
    return millisecondsSince(timer);
}

void writeNewFiles(const QString& root, int count, std::mt19937& rng)
{
    ZipfWords words(rng, kFirstWordNumber);
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/batch%1").arg(i / 200);
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/new-%1.txt").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(words.sentence(1300).toUtf8());
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/ondrel-bench-retrieval.sqlite");
    const int newFiles = argc > 2 ? std::atoi(argv[2]) > 0 ? std::max(10, std::atoi(argv[2])) : 0 : 5000;
    IndexStore store(path);
    MeetingStore meetings(store);
    std::mt19937 rng(17);
    const int expected = kFiles * kPassagesPerFile + kMeetings * 2 * kPassagesPerMeetingKind;
    if (store.db().scalar(QStringLiteral("SELECT COUNT(*) FROM passages")) != SQLValue::integer(expected)) {
        store.db().exec(QStringLiteral("DELETE FROM passages; DELETE FROM passage_titles; DELETE FROM files; DELETE FROM meetings"));
        generate(store, meetings, rng);
    }
    // The generated files' text is their passages: the indexer must not take
    // them for files still to read (they are not on disk, and reading them
    // would replace their passages with none).
    store.db().run(QStringLiteral("UPDATE files SET text_state = ? WHERE text_state = ?"),
                   {SQLValue::integer(int64_t(TextState::Stored)), SQLValue::integer(int64_t(TextState::Waiting))});
    const LibraryRetriever retriever(store, meetings);

    std::vector<std::vector<QString>> questionSets;
    for (int size = 1; size <= 8; ++size)
        questionSets.push_back(questions(size, rng));
    // Warm the page cache once, as a running app would be.
    for (const QString& question : questionSets[3])
        timeRetrieval(retriever, question);

    std::printf("retrieval of 6 passages over %d passages, alone (and the store's passage search in it):\n",
                expected);
    std::vector<double> alone;
    for (int size = 1; size <= 8; ++size) {
        std::vector<double> ms, searchMs;
        for (const QString& question : questionSets[size - 1]) {
            ms.push_back(timeRetrieval(retriever, question));
            const QString match = *LibraryRetriever::matchText(question);
            QElapsedTimer timer;
            timer.start();
            store.fullText().searchPassages(
                match, {QStringLiteral("file"), QStringLiteral("note"), QStringLiteral("transcript")},
                meetingID(7), 6);
            searchMs.push_back(millisecondsSince(timer));
        }
        const Stats s = stats(ms);
        const Stats search = stats(searchMs);
        std::printf("  %d common word%s  p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms   (search p50 %6.1f ms  p95 %6.1f ms)\n",
                    size, size == 1 ? " " : "s", s.p50, s.p95, s.max, search.p50, search.p95);
        alone.insert(alone.end(), ms.begin(), ms.end());
    }
    const Stats aloneStats = stats(alone);
    const QString aloneLoad = loadAverage();
    std::printf("  all sizes       p50 %6.1f ms  p95 %6.1f ms  (target: p95 under 50 ms)\n", aloneStats.p50,
                aloneStats.p95);

    if (newFiles == 0)
        return 0;

    // A save of a meeting as the GUI thread makes it, alone.
    Meeting probe = Meeting::create(QDateTime::currentDateTimeUtc(), {});
    probe.id = QStringLiteral("bench-probe");
    meetings.insert(probe);
    std::vector<double> quietSaves;
    for (int i = 0; i < 200; ++i) {
        probe.userNotes = QStringLiteral("note %1").arg(i);
        QElapsedTimer timer;
        timer.start();
        meetings.update(probe);
        quietSaves.push_back(millisecondsSince(timer));
    }

    // The indexer reads a folder of new files twice: first with only the
    // saves beside it, so their longest wait is the indexer's own longest
    // hold of the lock, then with the questions too.
    QTemporaryDir work;
    const QString root = work.path() + QStringLiteral("/new");
    std::printf("writing %d new text files for the indexer...\n", newFiles);
    std::fflush(stdout);
    writeNewFiles(root, newFiles, rng);

    struct Run {
        std::vector<std::vector<double>> retrievals = std::vector<std::vector<double>>(8);
        std::vector<double> saves;
        double seconds = 0;
        int64_t passages = 0;
        bool settled = false;
        QString load;
    };
    std::optional<SlowStatements> slow;
    // Each read of the folder goes on with the questions where the last one stopped.
    size_t nextQuestion = 0;
    const auto runIndexer = [&](bool asking) {
        Run run;
        IndexingStatus status;
        std::atomic_bool indexing{true};
        std::mutex figuresMutex;
        std::thread asker([&] {
            for (; asking && indexing; ++nextQuestion) {
                for (int size = 1; size <= 8 && indexing; ++size) {
                    const double ms =
                        timeRetrieval(retriever, questionSets[size - 1][nextQuestion % kQuestionsPerSize]);
                    {
                        std::lock_guard lock(figuresMutex);
                        if (indexing)
                            run.retrievals[size - 1].push_back(ms);
                    }
                    // Live answers come one at a time, a Claude request apart.
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                }
            }
        });
        std::thread saver([&] {
            Meeting edited = probe;
            for (int i = 0; indexing; ++i) {
                edited.userNotes = QStringLiteral("typed %1").arg(i);
                QElapsedTimer timer;
                timer.start();
                meetings.update(edited);
                const double ms = millisecondsSince(timer);
                {
                    std::lock_guard lock(figuresMutex);
                    if (indexing)
                        run.saves.push_back(ms);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        QElapsedTimer timer;
        timer.start();
        {
            Indexer indexer(store, status);
            indexer.start({root});
            // Busy from the first phase it reports until text extraction is done.
            runUntil([&] { return status.busy(); }, 60000);
            run.settled = runUntil([&] { return !status.busy(); }, 30 * 60 * 1000);
            indexing = false;
            if (slow)
                slow->stop();
            asker.join();
            saver.join();
            indexer.stop();
        }
        run.seconds = double(timer.elapsed()) / 1000;
        run.load = loadAverage();
        run.passages =
            std::get<int64_t>(store.db().scalar(QStringLiteral("SELECT COUNT(*) FROM passages")).storage()) - expected;
        store.fileRows().removeRoot(root);
        return run;
    };

    // The indexer's writes one by one, to tell which of them holds the lock
    // longest: a scan batch of new records, then the text of each file.
    {
        const IndexerSources sources = IndexerSources::standard();
        QList<FileRecord> records;
        sources.walk(
            root, Indexer::batchSize, [&](const QList<FileRecord>& batch) { records += batch; },
            CancellationToken(),
            [&](const QStringList& paths) { return store.fileRows().recordedHeaders(paths); }, std::nullopt);
        std::vector<double> upsertMs, textMs;
        for (qsizetype start = 0; start < records.size(); start += Indexer::batchSize) {
            QElapsedTimer timer;
            timer.start();
            store.fileRows().upsert(records.mid(start, Indexer::batchSize), root, 1);
            upsertMs.push_back(millisecondsSince(timer));
        }
        FileFilter inRoot;
        inRoot.folder = root;
        const QList<FileRecord> stored = store.fileRows().files(inRoot, FileSort::Name, newFiles);
        for (const FileRecord& record : stored.mid(0, 1000)) {
            const std::optional<IndexerSources::Text> text = sources.extract(record, CancellationToken());
            if (!text)
                continue;
            QElapsedTimer timer;
            timer.start();
            store.passages().storeText(record.id, record, text->text, text->pages);
            textMs.push_back(millisecondsSince(timer));
        }
        const Stats upserts = stats(upsertMs);
        const Stats texts = stats(textMs);
        std::printf("the indexer's writes timed alone: upsert of %d new records p50 %.1f ms max %.1f ms; "
                    "text of one file p50 %.2f ms p95 %.1f ms max %.1f ms (%zu files)\n",
                    Indexer::batchSize, upserts.p50, upserts.max, texts.p50, texts.p95, texts.max, texts.count);
        store.fileRows().removeRoot(root);
    }

    slow.emplace(store.db());
    const Run quietRun = runIndexer(false);
    std::printf("the slowest statements while the indexer ran alone (each at its worst):\n");
    slow->print();
    slow.reset();
    // The questions come a Claude request apart, so one read of the folder
    // times few of them: the folder is read several times over and the
    // figures pooled, so that the 95th percentile is not the worst of a few.
    Run askingRun;
    for (int round = 0; round < kAskingRounds; ++round) {
        Run one = runIndexer(true);
        for (int size = 0; size < 8; ++size)
            askingRun.retrievals[size].insert(askingRun.retrievals[size].end(), one.retrievals[size].begin(),
                                              one.retrievals[size].end());
        askingRun.saves.insert(askingRun.saves.end(), one.saves.begin(), one.saves.end());
        askingRun.seconds += one.seconds;
        askingRun.passages = one.passages;
        askingRun.settled = round == 0 ? one.settled : askingRun.settled && one.settled;
        askingRun.load = one.load;
    }

    std::printf("while the indexer read %d files (%lld new passages) %d times, in %.1f s%s:\n", newFiles,
                (long long)askingRun.passages, kAskingRounds, askingRun.seconds,
                askingRun.settled ? "" : " (did not settle)");
    std::vector<double> busy;
    for (int size = 1; size <= 8; ++size) {
        const Stats s = stats(askingRun.retrievals[size - 1]);
        std::printf("  %d common word%s  p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (%zu runs)\n", size,
                    size == 1 ? " " : "s", s.p50, s.p95, s.max, s.count);
        busy.insert(busy.end(), askingRun.retrievals[size - 1].begin(), askingRun.retrievals[size - 1].end());
    }
    const Stats busyStats = stats(busy);
    std::printf(
        "  all sizes       p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (%zu runs; target: p95 under 150 ms)\n",
        busyStats.p50, busyStats.p95, busyStats.max, busyStats.count);

    const Stats quiet = stats(quietSaves);
    const Stats indexerOnly = stats(quietRun.saves);
    const Stats withQuestions = stats(askingRun.saves);
    std::printf("a meeting save as the GUI thread makes it:\n");
    std::printf("  alone                          p50 %6.2f ms  max %6.1f ms\n", quiet.p50, quiet.max);
    std::printf("  while indexing (%5.1f s%s)     p50 %6.2f ms  p95 %6.1f ms  max %6.1f ms  (%zu saves)\n",
                quietRun.seconds, quietRun.settled ? "" : ", did not settle", indexerOnly.p50, indexerOnly.p95,
                indexerOnly.max, indexerOnly.count);
    std::printf("  while indexing and retrieving  p50 %6.2f ms  p95 %6.1f ms  max %6.1f ms  (%zu saves)\n",
                withQuestions.p50, withQuestions.p95, withQuestions.max, withQuestions.count);
    // A save waits for whatever holds the lock; the saves come every 3 ms, so
    // the longest wait is the longest hold to within that.
    std::printf("the indexer's longest hold of the database lock (the longest wait of a save): %.1f ms\n",
                indexerOnly.max);
    std::printf("load average after the runs: alone %s; indexing %s; indexing and retrieving %s (%d cores)\n",
                qPrintable(aloneLoad), qPrintable(quietRun.load), qPrintable(askingRun.load),
                std::thread::hardware_concurrency());

    // Leave the generated library as it was.
    meetings.deleteMeeting(probe.id);
    return 0;
}
