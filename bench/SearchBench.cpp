// The request parser and the search engine, from outside and timed.
//
//   search_bench parse [--now ISO-8601] [--zone IANA] [--first-weekday N] REQUEST
//       prints the request's SearchQuery as JSON (every field; dates in
//       ISO-8601 in the calendar's zone). --now defaults to this instant (a
//       time without an offset is read in --zone), --zone to the system's,
//       --first-weekday (1 Sunday … 7 Saturday) to the locale's.
//   search_bench query LIBRARY-FILE REQUEST
//       parses REQUEST now, runs it on an existing library file (limit 80) and
//       prints one line per hit: path, a tab, the snippet.
//   search_bench trace LIBRARY-FILE REQUEST
//       runs REQUEST as `query` does, a few times, and prints each statement
//       of the last run with the time it took; a REQUEST in braces, such as
//       {("a" OR "b")}, is a full-text expression run as the passage search
//       of a live answer.
//   search_bench
//       the timing run: parse p50/p99 over 10,000 varied requests, then search
//       p50/p95 on a generated library of 100,000 files and 1,000,000 passages
//       (made once at /tmp/ondrel-search-bench.sqlite, or the file named by
//       ONDREL_SEARCH_BENCH_LIBRARY, and reused), each case
//       interleaved with the same statements run bare: in the sqlite3 shell,
//       and through the C interface in this process.
#include "BenchTiming.h"
#include "SearchBenchLibrary.h"
#include "SearchBenchStatements.h"
#include "index/IndexStore.h"
#include "search/LocalQueryParser.h"
#include "search/SearchEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace {
using namespace SearchBenchLibrary;
using namespace SearchBenchStatements;

// Prints the synopsis to standard error and returns 2, the same status the modes return when an
// argument is malformed, so a caller can tell bad usage from a failed search (1).
int usage()
{
    std::fprintf(stderr,
                 "usage: search_bench parse [--now ISO-8601] [--zone IANA] [--first-weekday N] REQUEST\n"
                 "       search_bench query LIBRARY-FILE REQUEST\n"
                 "       search_bench trace LIBRARY-FILE REQUEST\n"
                 "       search_bench   (the timing run)\n");
    return 2;
}

// Writes the bytes as they are with fwrite, not through a format string, and flushes at once so
// the output is complete on standard output before the process returns.
void print(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// MARK: parse

template <typename T, typename Name> QJsonArray sortedNames(const QSet<T>& set, Name name)
{
    // Gathers a display name for each member and sorts them, so the JSON does not depend on the
    // iteration order of the QSet, which Qt leaves unspecified.
    QStringList names;
    for (const T& item : set)
        names.append(name(item));
    names.sort();
    return QJsonArray::fromStringList(names);
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    // An absent value becomes JSON null (a default QJsonValue), so every key is always present in
    // the object and only its value tells whether it was set.
    return text ? QJsonValue(*text) : QJsonValue();
}

QJsonValue optionalCount(const std::optional<int64_t>& count)
{
    return count ? QJsonValue(qint64(*count)) : QJsonValue();
}

QJsonValue optionalDate(const std::optional<QDateTime>& date, const SearchCalendar& calendar)
{
    if (!date)
        return QJsonValue();
    // Converts the instant into the calendar's zone before formatting, so a date prints as the
    // wall-clock time of that zone, with its offset, rather than in UTC.
    return calendar.local(*date).toString(Qt::ISODate);
}

QJsonObject toJSON(const SearchQuery& query, const SearchCalendar& calendar)
{
    const FileFilter& f = query.filter;
    // Sets such as kinds, extensions and sources go through sortedNames; optional bounds and the
    // folder become null when unset.
    QJsonObject filter{
        {QStringLiteral("kinds"), sortedNames(f.kinds, [](FileKind k) { return FileKinds::toString(k); })},
        {QStringLiteral("extensions"), sortedNames(f.extensions, [](const QString& e) { return e; })},
        {QStringLiteral("dateField"), DateFields::toString(f.dateField)},
        {QStringLiteral("dateFrom"), optionalDate(f.dateFrom, calendar)},
        {QStringLiteral("dateTo"), optionalDate(f.dateTo, calendar)},
        {QStringLiteral("minSize"), optionalCount(f.minSize)},
        {QStringLiteral("maxSize"), optionalCount(f.maxSize)},
        {QStringLiteral("sources"), sortedNames(f.sources, [](const QString& s) { return s; })},
        {QStringLiteral("screenshotsOnly"), f.screenshotsOnly},
        {QStringLiteral("folder"), optionalText(f.folder)},
    };
    return QJsonObject{
        {QStringLiteral("raw"), query.raw},
        {QStringLiteral("keywords"), QJsonArray::fromStringList(query.keywords)},
        {QStringLiteral("relatedTerms"), QJsonArray::fromStringList(query.relatedTerms)},
        {QStringLiteral("filter"), filter},
        {QStringLiteral("dateLabel"), optionalText(query.dateLabel)},
        {QStringLiteral("summary"), optionalText(query.summary)},
    };
}

int parseMode(const QStringList& args)
{
    // Options may come in any order around the request. The first argument that is not a
    // recognised option with a value is the request, and a second one is a usage error. An option
    // given last with no value falls through and is taken as the request, so `parse --now` parses
    // the text "--now".
    std::optional<QString> nowText;
    std::optional<QString> zoneText;
    std::optional<int> firstWeekday;
    std::optional<QString> request;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--now") && hasValue) {
            nowText = args[++i];
        } else if (arg == QLatin1String("--zone") && hasValue) {
            zoneText = args[++i];
        } else if (arg == QLatin1String("--first-weekday") && hasValue) {
            bool ok = false;
            const int day = args[++i].toInt(&ok);
            // Rejects anything that is not an integer from 1 to 7, for example "0", "8" or "mon",
            // before it reaches the calendar.
            if (!ok || day < 1 || day > 7) {
                std::fprintf(stderr, "--first-weekday takes 1 (Sunday) to 7 (Saturday)\n");
                return 2;
            }
            firstWeekday = day;
        } else if (!request) {
            request = arg;
        } else {
            return usage();
        }
    }
    if (!request)
        return usage();

    // Starts from the system's calendar and replaces only the zone and the first weekday when they
    // are given; the locale always stays the system's.
    const SearchCalendar current = SearchCalendar::current();
    QTimeZone zone = current.timeZone();
    if (zoneText) {
        zone = QTimeZone(zoneText->toUtf8());
        if (!zone.isValid()) {
            std::fprintf(stderr, "unknown time zone: %s\n", qPrintable(*zoneText));
            return 2;
        }
    }
    const SearchCalendar calendar(zone, firstWeekday.value_or(current.firstWeekday()), current.locale());

    // Without --now the parser sees this instant in UTC; relative phrases such as "yesterday" are
    // then resolved against it in the chosen zone.
    QDateTime now = QDateTime::currentDateTimeUtc();
    if (nowText) {
        now = QDateTime::fromString(*nowText, Qt::ISODateWithMs);
        if (!now.isValid()) {
            std::fprintf(stderr, "not an ISO-8601 date and time: %s\n", qPrintable(*nowText));
            return 2;
        }
        // A string with Z or an explicit offset keeps its own spec and is used unchanged.
        if (now.timeSpec() == Qt::LocalTime) // no offset given: a wall-clock time in the zone
            now = QDateTime(now.date(), now.time(), zone);
    }
    const SearchQuery query = LocalQueryParser(now, calendar).parse(*request);
    print(QJsonDocument(toJSON(query, calendar)).toJson(QJsonDocument::Indented));
    return 0;
}

// MARK: query

int queryMode(const QStringList& args)
{
    // Takes exactly the library path and the request, and checks the file first so a missing path
    // is reported here and not handed to IndexStore.
    if (args.size() != 2)
        return usage();
    const QString& path = args[0];
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "no library file at %s\n", qPrintable(path));
        return 1;
    }
    try {
        IndexStore store(path);
        const SearchQuery query =
            LocalQueryParser(QDateTime::currentDateTimeUtc(), SearchCalendar::current()).parse(args[1]);
        const SearchEngine engine(store);
        // At most 80 hits, matching the limit the usage text gives.
        QList<FileHit> hits = engine.search(query, 80);
        // Snippets are cut for the whole range of hits, from 0 to their count, before any is
        // printed.
        engine.cutSnippets(hits, 0, hits.size());
        QByteArray out;
        for (const FileHit& hit : hits) {
            QString snippet = hit.snippet.value_or(QString());
            // Newlines and tabs inside a snippet become spaces, so each hit stays on one line and
            // the tab after the path remains the only separator.
            snippet.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
            out += hit.file.path.toUtf8() + '\t' + snippet.toUtf8() + '\n';
        }
        print(out);
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.errorDescription()));
        return 1;
    }
    return 0;
}

// MARK: trace

int traceMode(const QStringList& args)
{
    // Same arguments as query mode, but it prints timings per statement instead of hits.
    if (args.size() != 2)
        return usage();
    try {
        IndexStore store(args[0]);
        const SearchQuery query =
            LocalQueryParser(QDateTime::currentDateTimeUtc(), SearchCalendar::current()).parse(args[1]);
        const SearchEngine engine(store);
        // A request in braces is a full-text expression for the passage search as answers run it.
        const bool passages = args[1].startsWith(QLatin1Char('{'));
        const QString expression = args[1].mid(1, args[1].size() - 2);
        const QSet<QString> owners{QStringLiteral("file"), QStringLiteral("note"),
                                   QStringLiteral("transcript")};
        // Both branches return a count of hits, so the timed run reports the same kind of number
        // whichever search it makes.
        const auto run = [&] {
            return passages ? store.fullText()
                                  .searchPassages(expression, owners, QStringLiteral("bench-meeting-7"), 6)
                                  .size()
                            : engine.search(query, 80).size();
        };
        // Three untimed runs first, so the traced run meets warm caches.
        for (int i = 0; i < 3; ++i)
            run();
        // Created after the warm-up runs, so it records only the statements of the final run.
        // take() yields each statement's SQL with the milliseconds it took.
        StatementTimer timer(store.db());
        QElapsedTimer whole;
        whole.start();
        const qsizetype hits = run();
        const double ms = double(whole.nsecsElapsed()) / 1e6;
        for (const auto& [sql, took] : timer.take())
            std::printf("%8.2f ms  %s\n", took,
                        qPrintable(QString(sql).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::printf("%8.2f ms  in all, %lld hits\n", ms, (long long)hits);
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.errorDescription()));
        return 1;
    }
    return 0;
}

// MARK: timing run

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

double median(const std::vector<double>& values)
{
    // For an even count this is the upper of the two middle values; with 4 values it picks index
    // 2.
    return percentile(values, 0.5);
}

// MARK: parse timing

QStringList variedRequests(const Vocabulary& words, int count)
{
    // The repeated empty entries leave a slot blank in a share of requests, for example 3 of the 9
    // size choices. Some entries are deliberately varied forms such as "1,5 g" or "jan. 2023".
    const char* const sizes[] = {"",         "",    "",     "over 5 mb",     "under 2gb",
                                 ">= 300kb", "big", "huge", "at least 1,5 g"};
    const char* const sources[] = {"",
                                   "",
                                   "",
                                   "from gmail",
                                   "slack",
                                   "via google drive",
                                   "email attachments",
                                   "on whatsapp",
                                   "from chat gpt"};
    const char* const verbs[] = {"", "", "", "downloaded", "opened", "created", "edited"};
    const char* const dates[] = {
        "",           "",           "",       "yesterday",         "last week", "in march",
        "3 days ago", "since 2021", "recent", "older than a year", "on monday", "past 2 months",
        "this year",  "jan. 2023",  "today"};
    const char* const kinds[] = {"",
                                 "",
                                 "",
                                 "pdfs",
                                 "photos",
                                 "screenshots",
                                 "word documents",
                                 "videos",
                                 "spreadsheets",
                                 "zip files",
                                 "png photos",
                                 "keynote"};
    const char* const fillers[] = {"",      "find",         "show me", "my",       "the",
                                   "about", "where is the", "all",     "something"};
    // A fixed seed gives the same 10,000 requests on every run, so timings from different runs
    // compare like for like.
    std::mt19937 rng(11);
    // Picks an entry uniformly by index, from 0 to the array's length minus one.
    const auto any = [&](const auto& list) {
        return QString::fromUtf8(list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)]);
    };
    QStringList requests;
    for (int i = 0; i < count; ++i) {
        QStringList parts{any(fillers), any(sizes), any(sources), any(verbs), any(dates), any(kinds)};
        const int keywordCount = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int k = 0; k < keywordCount; ++k)
            parts.append(words.pick(rng));
        // The shuffle starts after the first part, so the filler always leads while the other
        // slots and the keywords land in random order.
        std::shuffle(parts.begin() + 1, parts.end(), rng);
        // simplified() collapses the runs of spaces that empty parts leave behind and trims the
        // ends.
        QString request = parts.join(QLatin1Char(' ')).simplified();
        // Every fifth request is upper-cased and every seventh has its spaces turned into no-break
        // spaces (U+00A0); request 0, and every 35th, gets both.
        if (i % 5 == 0)
            request = request.toUpper();
        if (i % 7 == 0)
            request.replace(QLatin1Char(' '), QChar(0x00A0));
        requests.append(request);
    }
    return requests;
}

void timeParsing(const Vocabulary& words)
{
    QElapsedTimer timer;
    timer.start();
    // The warm-up is timed on its own, so compiling the patterns is kept out of the per-request
    // figures below.
    LocalQueryParser::warmUp();
    const double warmUp = double(timer.nsecsElapsed()) / 1e6;

    const LocalQueryParser parser(QDateTime::currentDateTimeUtc(), SearchCalendar::current());
    const QStringList requests = variedRequests(words, 10'000);
    std::vector<double> ms;
    ms.reserve(size_t(requests.size()));
    qsizetype keywords = 0;
    for (const QString& request : requests) {
        timer.restart();
        // The keyword counts are summed and printed, so each parse's result is used.
        keywords += parser.parse(request).keywords.size();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QString pasted;
    // Appends requests until the text reaches 10,000 characters. The index is the current length
    // modulo the request count, so the choice follows the growing length rather than a counter.
    // The result ends a little past 10,000 characters.
    while (pasted.size() < 10'000)
        pasted += requests[pasted.size() % requests.size()] + QLatin1Char(' ');
    // The best of five parses of the long text.
    const double big = bestOf(5, [&] { parser.parse(pasted); });
    std::printf("parse: warm-up (every pattern compiled) %.1f ms\n", warmUp);
    std::printf("parse: %lld varied requests: p50 %.3f ms  p99 %.3f ms  max %.3f ms (target p99 < 1 ms)\n",
                (long long)requests.size(), median(ms), percentile(ms, 0.99), percentile(ms, 1.0));
    std::printf("parse: one 10 KB request: %.2f ms (%lld keywords in all)\n", big, (long long)keywords);
}

// MARK: search timing

// How many passages hold `word`.
int64_t passagesWith(IndexStore& store, const QString& word)
{
    // The word is put in double quotes, so MATCH reads it as a string to find and not as query
    // syntax. A result that is not an integer counts as 0.
    const SQLValue count =
        store.db().scalar(QStringLiteral("SELECT COUNT(*) FROM passages WHERE passages MATCH ?"),
                          {SQLValue::text(QLatin1Char('"') + word + QLatin1Char('"'))});
    return count.isInteger() ? std::get<int64_t>(count.storage()) : 0;
}

int timingRun()
{
    const Vocabulary words;
    timeParsing(words);

    const QString path = qEnvironmentVariable("ONDREL_SEARCH_BENCH_LIBRARY",
                                              QStringLiteral("/tmp/ondrel-search-bench.sqlite"));
    IndexStore store(path);
    // Regenerates the library when either table's row count differs from the expected total;
    // otherwise the existing file is reused as it is.
    if (store.db().scalar(QStringLiteral("SELECT COUNT(*) FROM files")) != SQLValue::integer(kFiles) ||
        store.db().scalar(QStringLiteral("SELECT COUNT(*) FROM passages")) !=
            SQLValue::integer(kFiles * kPassagesPerFile))
        generate(store, words);
    const int64_t passages = kFiles * kPassagesPerFile;

    // The word found in the share of passages closest to a third.
    QString common;
    double commonShare = 0;
    // Scans the 12 words at ranks 0 to 11 and keeps the one whose share is nearest one third. The
    // first is taken unconditionally; for example, shares 0.50 and then 0.30 give distances 0.167
    // and 0.033, so the second wins.
    for (size_t rank = 0; rank < 12; ++rank) {
        const double share = double(passagesWith(store, words.at(rank))) / double(passages);
        if (common.isEmpty() || std::fabs(share - 1.0 / 3) < std::fabs(commonShare - 1.0 / 3)) {
            common = words.at(rank);
            commonShare = share;
        }
    }
    struct Case {
        const char* label;
        QString request;
        double target;
    };
    // Targets are p95 limits in milliseconds: 50 for most cases and 120 for the two built on the
    // common word.
    const Case cases[] = {
        {"one keyword", words.at(400), 50},
        {"two keywords", words.at(60) + QLatin1Char(' ') + words.at(900), 50},
        {"three keywords",
         words.at(25) + QLatin1Char(' ') + words.at(200) + QLatin1Char(' ') + words.at(2000), 50},
        {"3-letter prefix", words.at(150).left(3), 50},
        {"common word", common, 120},
        {"common + kind", QStringLiteral("pdfs ") + common, 120},
        {"filter only", QStringLiteral("pdfs from slack over 1 mb in the last 2 years"), 50},
    };
    std::printf("search: %d files, %lld passages; common word \"%s\" in %.0f %% of passages; limit 80\n",
                kFiles, (long long)passages, qPrintable(common), commonShare * 100);

    // A second, read-only connection to the same file, with the same settings and the ranking
    // extension, so the recorded statements can run bare through the C interface. Loading must be
    // enabled first, or sqlite3_load_extension refuses.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(raw, kConnectionSettings, nullptr, nullptr, nullptr);
    sqlite3_enable_load_extension(raw, 1);
    char* loadError = nullptr;
    if (sqlite3_load_extension(raw, rankingExtension().toUtf8().constData(), nullptr, &loadError) !=
        SQLITE_OK) {
        std::fprintf(stderr, "search_bench: can't load %s: %s\n", qPrintable(rankingExtension()),
                     loadError ? loadError : "unknown error");
        sqlite3_free(loadError);
        return 1;
    }
    const SearchEngine engine(store);
    const LocalQueryParser parser(QDateTime::currentDateTimeUtc(), SearchCalendar::current());
    constexpr int kRounds = 15;
    constexpr int kPasses = 4;
    double worstRatio = 0;
    bool met = true;
    for (const Case& c : cases) {
        const SearchQuery query = parser.parse(c.request);
        QList<FileHit> hits;
        QStringList statements;
        {
            // Scoped so that recording covers this one search only; its statements are then
            // replayed bare in each round.
            StatementTimer recorder(store.db());
            hits = engine.search(query, 80);
            statements = recorder.statements();
        }
        // ours holds every timed pass; oursPerRound holds one mean per round, to match the single
        // figure per round that shellMs and rawMs give over the same number of passes.
        std::vector<double> ours;
        std::vector<double> oursPerRound;
        std::vector<double> bare;
        std::vector<double> api;
        // Interleaved: each round times ours, then the same statements in the
        // shell, so a drift of the machine's speed hits both alike.
        for (int round = 0; round < kRounds; ++round) {
            // Each side's first pass after another process ran is slower (the
            // machine's caches hold the other's pages); the shell's is left
            // out of its times, so ours is too, and the bare C one's.
            engine.search(query, 80);
            double sum = 0;
            for (int pass = 0; pass < kPasses; ++pass) {
                QElapsedTimer timer;
                timer.start();
                engine.search(query, 80);
                const double ms = double(timer.nsecsElapsed()) / 1e6;
                ours.push_back(ms);
                sum += ms;
            }
            oursPerRound.push_back(sum / kPasses);
            bare.push_back(shellMs(path, statements, kPasses));
            api.push_back(rawMs(raw, statements, kPasses));
        }
        // With 15 rounds of 4 passes there are 60 samples, so p95 is index 57, the 58th smallest.
        const double p95 = percentile(ours, 0.95);
        const double bareMedian = median(bare);
        // The ratio compares the medians of per-round figures, and is 0 when the shell median is
        // 0, which avoids dividing by zero.
        const double ratio = bareMedian > 0 ? median(oursPerRound) / bareMedian : 0;
        worstRatio = std::max(worstRatio, ratio);
        // met holds only if every case keeps its p95 under its target and its ratio at or below
        // 1.2.
        met = met && p95 < c.target && ratio <= 1.2;
        std::printf(
            "search %-16s %-40s %2lld hits, %lld statement(s): p50 %6.2f ms  p95 %6.2f ms (target < %.0f)"
            " | sqlite3 shell median %6.2f ms  ratio %.2f | C API here %6.2f ms  ratio %.2f\n",
            c.label, qPrintable(QLatin1Char('"') + c.request + QLatin1Char('"')), (long long)hits.size(),
            (long long)statements.size(), median(ours), p95, c.target, bareMedian, ratio, median(api),
            median(api) > 0 ? median(oursPerRound) / median(api) : 0);
        // Flushes after each case, so a long run shows its lines as they finish.
        std::fflush(stdout);
    }
    sqlite3_close(raw);
    std::printf("worst ours / bare ratio %.2f (target <= 1.2); %s\n", worstRatio,
                met ? "every target met" : "SOME TARGETS MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name. The first word picks a mode and the rest goes to that mode; any
    // other word is a usage error, and no arguments at all starts the timing run.
    QStringList args = app.arguments().mid(1);
    const QString mode = args.isEmpty() ? QString() : args.first();
    if (mode == QLatin1String("parse"))
        return parseMode(args.mid(1));
    if (mode == QLatin1String("query"))
        return queryMode(args.mid(1));
    if (mode == QLatin1String("trace"))
        return traceMode(args.mid(1));
    if (!args.isEmpty())
        return usage();
    return timingRun();
}
