// Times the real program from its launch to the first frame of its main
// window, over an empty library and over one of 100,000 files (the median of
// several launches each). The program runs under the current display with
// folders of its own (preferences, data, runtime), as a returning user who has
// finished onboarding, and reports the moment its first frame is swapped
// (ONDREL_REPORT_FIRST_FRAME). The large library indexes a folder of 100,000
// small text files, which the program scans again at start as it would any
// day; its rows and texts are made once through the store's own API (no walk),
// and the folder and library are kept in the work folder for the next run.
// Each launch gets a fresh copy of the library, since the program writes to it.
//
// Usage: startup_bench [--runs N] [--files N] [--work DIR] [--app PATH]...
// Times the program of this build, or each --app given (say, a build before a
// change and one after), their launches taking turns.
// Without a desktop: dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" startup_bench
// Figures mean most from a build without sanitizers (`make bench`, build/app).
#include "index/ContentTypes.h"
#include "index/FileFilter.h"
#include "index/FileKind.h"
#include "index/IndexStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
constexpr int kBatch = 2'000;

struct Options {
    int runs = 7;
    int64_t files = 100'000;
    QString work = QDir::tempPath() + QStringLiteral("/ondrel-startup-bench-") + QString::number(getuid());
    // With several programs, the launches take turns, so that a busy machine weighs on each alike.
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
            options.files = std::max<int64_t>(0, value.toLongLong());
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

const char* const kExtensions[] = {"txt", "md", "csv", "json", "log", "html", "xml", "py"};

QString libraryPath(const Options& options, int64_t files)
{
    return options.work + QStringLiteral("/library-%1.sqlite").arg(files);
}

void removeLibrary(const QString& path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// A folder of `files` small text files, 500 to a folder, made unless a complete one is there.
QString tree(const Options& options, int64_t files)
{
    const QString root = options.work + QStringLiteral("/tree-%1").arg(files);
    const QString done = root + QStringLiteral("/.complete");
    if (QFile::exists(done))
        return root;
    QDir(root).removeRecursively();
    // A library of the files made before would not match these.
    removeLibrary(libraryPath(options, files));
    std::printf("making %lld files in %s ...\n", (long long)files, qPrintable(root));
    std::fflush(stdout);
    for (int64_t i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/project %2").arg(root).arg(i / 500);
        if (i % 500 == 0)
            QDir().mkpath(folder);
        QFile file(
            QStringLiteral("%1/notes %2.%3").arg(folder).arg(i).arg(QLatin1String(kExtensions[i % 8])));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("Notes on topic ") + QByteArray::number(i * 7919 % 1000) + '\n');
    }
    QFile(done).open(QIODevice::WriteOnly);
    return root;
}

FileRecord record(const QFileInfo& info)
{
    FileRecord r;
    r.path = info.absoluteFilePath();
    r.name = info.fileName();
    r.ext = info.suffix().toLower();
    r.uti = ContentTypes::forExtension(r.ext);
    r.kind = FileKinds::fromContentType(r.uti);
    r.size = info.size();
    r.modified = info.lastModified().toUTC();
    r.created = r.modified;
    r.added = r.modified;
    return r;
}

// The library of the files of `root` (none when empty), as a finished index
// leaves it: a row and its text for each. Made through the store's own API
// (no walk and no reading of the files), unless a complete one is there.
QString library(const Options& options, const QString& root, int64_t files)
{
    const QString path = libraryPath(options, files);
    if (QFile::exists(path)) {
        try {
            IndexStore store(path);
            if (store.fileRows().count(FileFilter{}).files == files &&
                store.fileRows().pendingTextCount() == 0)
                return path;
        } catch (const UserError&) {
        }
    }
    removeLibrary(path);
    std::printf("making a library of %lld files in %s ...\n", (long long)files, qPrintable(path));
    std::fflush(stdout);
    IndexStore store(path);
    if (files > 0) {
        QList<FileRecord> batch;
        QDirIterator it(root, {QStringLiteral("notes *")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            batch.append(record(it.fileInfo()));
            if (batch.size() == kBatch) {
                store.fileRows().upsert(batch, root, 1'700'000'000);
                batch.clear();
            }
        }
        store.fileRows().upsert(batch, root, 1'700'000'000);
        for (QList<FileRecord> waiting = store.fileRows().pendingText(kBatch); !waiting.isEmpty();
             waiting = store.fileRows().pendingText(kBatch)) {
            for (const FileRecord& file : waiting) {
                if (!store.passages().storeText(
                        file.id, file, QStringLiteral("Notes on the topic of ") + file.name, std::nullopt))
                    store.fileRows().setTextState(file.id, TextState::None);
            }
        }
    }
    store.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return path;
}

int64_t monotonicNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One launch over a copy of `source` indexing `root` (a fresh empty folder
// when none): milliseconds to the first frame, or none.
std::optional<double> launch(const Options& options, const QString& app, const QString& source, QString root)
{
    QTemporaryDir run(options.work + QStringLiteral("/run-XXXXXX"));
    const QString base = run.path();
    for (const char* folder : {"config", "data", "runtime", "files"})
        QDir(base).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (root.isEmpty())
        root = base + QStringLiteral("/files");
    const QString database = base + QStringLiteral("/data/Library.sqlite");
    if (!QFile::copy(source, database)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return std::nullopt;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
    // Shared by every launch, as a person's caches are: only the first launch finds them cold.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), options.work + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("ONDREL_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(base + QStringLiteral("/stderr.txt"));
    const QStringList arguments{QStringLiteral("-OndrelIndexRoots"),   root,
                                QStringLiteral("-OndrelDatabase"),     database,
                                QStringLiteral("-onboardingComplete"), QStringLiteral("true")};
    const int64_t started = monotonicNow();
    process.start(app, arguments);
    std::optional<double> elapsed;
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (!elapsed && waited.elapsed() < 30'000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("first-frame ")) {
                bool ok = false;
                const int64_t at = line.mid(12).trimmed().toLongLong(&ok);
                if (ok)
                    elapsed = double(at - started) / 1e6;
            }
        }
    }
    if (!elapsed) {
        QFile errors(base + QStringLiteral("/stderr.txt"));
        errors.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "no first frame reported; the program said:\n%s\n",
                     errors.readAll().constData());
    }
    process.kill();
    process.waitForFinished(10'000);
    return elapsed;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const double position = fraction * double(values.size() - 1);
    const size_t below = size_t(position);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - double(below));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> parsed = parse(app.arguments());
    if (!parsed) {
        std::fprintf(stderr, "usage: startup_bench [--runs N] [--files N] [--work DIR] [--app PATH]...\n");
        return 2;
    }
    const Options& options = *parsed;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "no display: run it under xvfb-run (see the head of bench/StartupBench.cpp)\n");
        return 2;
    }
    QDir().mkpath(options.work);

    std::vector<int64_t> sizes{0};
    if (options.files > 0)
        sizes.push_back(options.files);
    for (int64_t files : sizes) {
        const QString root = files > 0 ? tree(options, files) : QString();
        const QString source = library(options, root, files);
        std::vector<std::vector<double>> times(options.apps.size());
        // The first round warms the caches (fonts, shaders, pages of the programs) and is not counted.
        for (int round = 0; round <= options.runs; ++round) {
            for (qsizetype app = 0; app < options.apps.size(); ++app) {
                const std::optional<double> ms = launch(options, options.apps[app], source, root);
                if (ms && round > 0)
                    times[size_t(app)].push_back(*ms);
                QThread::msleep(200);
            }
        }
        for (qsizetype app = 0; app < options.apps.size(); ++app) {
            const std::vector<double>& runs = times[size_t(app)];
            std::printf("library of %7lld files, %s\n", (long long)files, qPrintable(options.apps[app]));
            if (runs.empty()) {
                std::printf("    no launch reported a first frame\n");
                continue;
            }
            std::printf("    launch to first frame p50 %5.0f ms  (min %.0f, max %.0f, %zu runs)\n",
                        percentile(runs, 0.5), *std::min_element(runs.begin(), runs.end()),
                        *std::max_element(runs.begin(), runs.end()), runs.size());
        }
        std::fflush(stdout);
    }
    return 0;
}
