// Times what the rows of a folder removed from the indexed folders cost the
// next start of the real program: a library of a listed folder (a few
// hundred files) and of a removed one (20,000 files by default, each with a
// few passages of text, as a folder of documents leaves them) is opened as
// the folder's removal leaves it, with those rows still in it.
//
// For each program given, the median of several launches of:
// - launch to the first search answered: the program searches for a word as
//   soon as its library is open (ONDREL_REPORT_SEARCH), over the library with
//   the removed folder's rows to drop, and over the same library with nothing
//   to drop (both folders listed); and the processor time the program had
//   used by then, all its threads, the launch taken together;
// - a Quit (SIGTERM, as the session's end sends it) half a second after the
//   first frame, while the rows go: from the signal to the end of the process;
// - whether the removed folder's rows were all gone when the quit ended.
// Each launch gets a fresh copy of the library, since the program writes to it.
//
// Usage: sweep_bench [--runs N] [--files N] [--work DIR] [--app PATH]...
// Times the program of this build, or each --app given (say, a build before a
// change and one after), their launches taking turns.
// Without a desktop: dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" sweep_bench
// Figures mean most from a build without sanitizers.
#include "RemovedFolderLibrary.h"

#include "index/ContentTypes.h"
#include "index/FileFilter.h"
#include "index/FileKind.h"
#include "index/IndexStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Options {
    int runs = 5;
    int64_t files = 20'000;
    QString work = QDir::tempPath() + QStringLiteral("/ondrel-sweep-bench-") + QString::number(getuid());
    QStringList apps;
};

std::optional<Options> parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments[++i];
        if (name == QLatin1String("--runs"))
            options.runs = std::max(1, value.toInt());
        else if (name == QLatin1String("--files"))
            options.files = std::max<int64_t>(1, value.toLongLong());
        else if (name == QLatin1String("--work"))
            options.work = QFileInfo(value).absoluteFilePath();
        else if (name == QLatin1String("--app"))
            options.apps.append(QFileInfo(value).absoluteFilePath());
        else
            return std::nullopt;
    }
    if (options.apps.isEmpty())
        options.apps.append(QStringLiteral(ONDREL_APP_BINARY));
    return options;
}

// The processor time a process has used so far, all its threads, user and
// system, in milliseconds.
std::optional<double> processorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name, in parentheses, may hold spaces: the fields count from its end.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    bool userOk = false, systemOk = false;
    const double ticks = double(fields[11].toLongLong(&userOk) + fields[12].toLongLong(&systemOk));
    if (!userOk || !systemOk)
        return std::nullopt;
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

QString loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    if (!load.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(load.readAll().split(' ').mid(0, 3).join(' '));
}

int64_t monotonicNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The folders' rows and texts; see RemovedFolderLibrary.
QString library(const Options& options, const QString& listed, const QString& removed)
{
    const QString path = options.work + QStringLiteral("/library-%1.sqlite").arg(options.files);
    RemovedFolderLibrary::make(path, options.files, listed, removed);
    return path;
}

struct Launch {
    std::optional<double> firstSearchMs;
    std::optional<double> firstSearchCpuMs;
    std::optional<double> quitMs;
    std::optional<bool> rowsAllGone;
};

// One launch over a copy of `source` with `folders` listed. With `quit`, a
// SIGTERM half a second after the first frame, timed to the process's end;
// without, the time to the first search's answer.
Launch launch(const Options& options, const QString& app, const QString& source, const QStringList& folders,
              const QString& removed, bool quit)
{
    Launch result;
    QTemporaryDir run(options.work + QStringLiteral("/run-XXXXXX"));
    const QString base = run.path();
    for (const char* folder : {"config", "data", "runtime"})
        QDir(base).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(base + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString database = base + QStringLiteral("/data/Library.sqlite");
    if (!QFile::copy(source, database)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return result;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), options.work + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("ONDREL_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ONDREL_REPORT_SEARCH"), QStringLiteral("quarterly"));
    environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
    environment.remove(QStringLiteral("ANTHROPIC_API_KEY"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    QStringList quoted;
    for (const QString& folder : folders)
        quoted.append(QLatin1Char('"') + folder + QLatin1Char('"'));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(base + QStringLiteral("/stderr.txt"));
    const QStringList arguments{QStringLiteral("-indexedFolders"),
                                QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']'),
                                QStringLiteral("-OndrelDatabase"),
                                database,
                                QStringLiteral("-onboardingComplete"),
                                QStringLiteral("true")};
    const int64_t started = monotonicNow();
    process.start(app, arguments);
    QByteArray output;
    std::optional<int64_t> firstFrame;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120'000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        output += process.readAllStandardOutput();
        for (const QByteArray& line : output.split('\n')) {
            bool ok = false;
            if (line.startsWith("first-frame ") && !firstFrame) {
                const int64_t at = line.mid(12).trimmed().toLongLong(&ok);
                if (ok)
                    firstFrame = at;
            } else if (line.startsWith("search-answered ") && !result.firstSearchMs) {
                const int64_t at = line.mid(16).split(' ').value(0).toLongLong(&ok);
                if (ok) {
                    result.firstSearchCpuMs = processorMs(process.processId());
                    result.firstSearchMs = double(at - started) / 1e6;
                }
            }
        }
        if (quit && firstFrame && monotonicNow() - *firstFrame >= 500'000'000)
            break;
        if (!quit && result.firstSearchMs)
            break;
    }
    if (quit && firstFrame && process.state() != QProcess::NotRunning) {
        const int64_t asked = monotonicNow();
        ::kill(pid_t(process.processId()), SIGTERM);
        if (process.waitForFinished(120'000))
            result.quitMs = double(monotonicNow() - asked) / 1e6;
        IndexStore left(database);
        const QList<SQLRow> rows = left.db().query(QStringLiteral("SELECT COUNT(*) AS n FROM files WHERE root = ?"),
                                                   {SQLValue::text(removed)});
        result.rowsAllGone = !rows.isEmpty() && rows.first().integer(QStringLiteral("n")) == 0;
    }
    if ((quit && !result.quitMs) || (!quit && !result.firstSearchMs)) {
        QFile errors(base + QStringLiteral("/stderr.txt"));
        errors.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "the launch reported nothing; the program said:\n%s\n", errors.readAll().constData());
    }
    process.kill();
    process.waitForFinished(10'000);
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

QString figures(const std::vector<double>& values)
{
    if (values.empty())
        return QStringLiteral("none reported");
    return QStringLiteral("p50 %1 ms  (min %2, max %3, %4 runs)")
        .arg(median(values), 0, 'f', 0)
        .arg(*std::min_element(values.begin(), values.end()), 0, 'f', 0)
        .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 0)
        .arg(values.size());
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> parsed = parse(app.arguments());
    if (!parsed) {
        std::fprintf(stderr, "usage: sweep_bench [--runs N] [--files N] [--work DIR] [--app PATH]...\n");
        return 2;
    }
    const Options& options = *parsed;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "no display: run it under xvfb-run (see the head of bench/SweepBench.cpp)\n");
        return 2;
    }
    QDir().mkpath(options.work);
    const QString loadBefore = loadAverage();
    const QString listed = options.work + QStringLiteral("/listed");
    const QString removed = options.work + QStringLiteral("/removed");
    const QString source = library(options, listed, removed);

    struct Times {
        std::vector<double> searchToSweep, searchNothing, quit;
        std::vector<double> cpuToSweep, cpuNothing, cpuExtra;
        int gone = 0, kept = 0;
    };
    std::vector<Times> times(size_t(options.apps.size()));
    // The first round warms the caches and is not counted.
    for (int round = 0; round <= options.runs; ++round) {
        for (qsizetype a = 0; a < options.apps.size(); ++a) {
            Times& t = times[size_t(a)];
            const QString& program = options.apps[a];
            const Launch sweeping = launch(options, program, source, {listed}, removed, false);
            const Launch nothing = launch(options, program, source, {listed, removed}, removed, false);
            const Launch quitting = launch(options, program, source, {listed}, removed, true);
            if (round == 0)
                continue;
            if (sweeping.firstSearchMs)
                t.searchToSweep.push_back(*sweeping.firstSearchMs);
            if (nothing.firstSearchMs)
                t.searchNothing.push_back(*nothing.firstSearchMs);
            if (sweeping.firstSearchCpuMs)
                t.cpuToSweep.push_back(*sweeping.firstSearchCpuMs);
            if (nothing.firstSearchCpuMs)
                t.cpuNothing.push_back(*nothing.firstSearchCpuMs);
            // The launches of a pair ran one after the other, under much the same load.
            if (sweeping.firstSearchCpuMs && nothing.firstSearchCpuMs)
                t.cpuExtra.push_back(*sweeping.firstSearchCpuMs - *nothing.firstSearchCpuMs);
            if (quitting.quitMs)
                t.quit.push_back(*quitting.quitMs);
            if (quitting.rowsAllGone)
                (*quitting.rowsAllGone ? t.gone : t.kept)++;
            QThread::msleep(200);
        }
    }
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    for (qsizetype a = 0; a < options.apps.size(); ++a) {
        const Times& t = times[size_t(a)];
        std::printf("%lld rows of a removed folder, %s\n", (long long)options.files, qPrintable(options.apps[a]));
        std::printf("    launch to first search answered, rows to drop:   %s\n", qPrintable(figures(t.searchToSweep)));
        std::printf("    launch to first search answered, nothing to drop: %s\n", qPrintable(figures(t.searchNothing)));
        std::printf("    processor time by then, rows to drop:             %s\n", qPrintable(figures(t.cpuToSweep)));
        std::printf("    processor time by then, nothing to drop:          %s\n", qPrintable(figures(t.cpuNothing)));
        std::printf("    the rows' cost, paired launches:                  %s\n", qPrintable(figures(t.cpuExtra)));
        std::printf("    quit 0.5 s after the first frame, to its end:     %s\n", qPrintable(figures(t.quit)));
        std::printf("    rows all gone at that quit's end: %d of %d\n", t.gone, t.gone + t.kept);
    }
    std::fflush(stdout);
    return 0;
}
