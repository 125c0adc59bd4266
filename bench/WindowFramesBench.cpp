// How much the main window draws while the app indexes a new library: the
// frames it swaps in a few seconds, and the processor time of its rendering
// threads (Qt Quick's render thread and Mesa's llvmpipe rasterisers, which
// draw without a GPU) and of the whole app, its helpers aside. The program
// starts on a tree given as a new library, with folders of its own, as a
// returning user who has finished onboarding; measuring begins a few seconds
// in, once the window is up and indexing runs. It reports each frame it
// swaps (ONDREL_REPORT_FRAMES).
//
// Usage: window_frames_bench TREE [--runs N] [--wait S] [--seconds S] [--work DIR] [--app PATH]
// Without a desktop: dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" window_frames_bench TREE
// Figures mean most from a build without sanitizers (`make bench`, build/app).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <optional>

namespace {
struct Options {
    QString tree;
    int runs = 3;
    int wait = 8;
    int seconds = 5;
    QString work = QDir::tempPath() + QStringLiteral("/ondrel-frames-bench-") + QString::number(getuid());
    QString app = QStringLiteral(ONDREL_APP_BINARY);
};

std::optional<Options> parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (!name.startsWith(QLatin1String("--"))) {
            options.tree = QFileInfo(name).absoluteFilePath();
            continue;
        }
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments[++i];
        if (name == QLatin1String("--runs"))
            options.runs = std::max(1, value.toInt());
        else if (name == QLatin1String("--wait"))
            options.wait = std::max(0, value.toInt());
        else if (name == QLatin1String("--seconds"))
            options.seconds = std::max(1, value.toInt());
        else if (name == QLatin1String("--work"))
            options.work = QFileInfo(value).absoluteFilePath();
        else if (name == QLatin1String("--app"))
            options.app = QFileInfo(value).absoluteFilePath();
        else
            return std::nullopt;
    }
    if (options.tree.isEmpty() || !QFileInfo(options.tree).isDir())
        return std::nullopt;
    return options;
}

// Processor time in clock ticks: of the whole process, and of its rendering threads.
struct Ticks {
    long long process = 0;
    long long rendering = 0;
};

long long ticksOf(const QString& statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may hold spaces, start after its ")".
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

Ticks ticks(qint64 pid)
{
    Ticks t;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    t.process = ticksOf(base + QStringLiteral("/stat"));
    const QStringList tasks = QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(base + QStringLiteral("/task/") + task + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        if (name == "QSGRenderThread" || name.startsWith("llvmpipe"))
            t.rendering += ticksOf(base + QStringLiteral("/task/") + task + QStringLiteral("/stat"));
    }
    return t;
}

struct Figures {
    int frames = 0;
    double renderingSeconds = 0;
    double processSeconds = 0;
};

std::optional<Figures> run(const Options& options)
{
    QDir().mkpath(options.work);
    QTemporaryDir home(options.work + QStringLiteral("/run-XXXXXX"));
    const QString base = home.path();
    for (const char* folder : {"config/Ondrel", "data", "runtime", "cache"})
        QDir(base).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(base + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), base);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), base + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("ONDREL_REPORT_FRAMES"), QStringLiteral("1"));
    environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(base + QStringLiteral("/stderr.txt"));
    process.start(options.app, {QStringLiteral("-OndrelIndexRoots"), options.tree, QStringLiteral("-OndrelDatabase"),
                                base + QStringLiteral("/data/Library.sqlite"), QStringLiteral("-onboardingComplete"),
                                QStringLiteral("true"), QStringLiteral("-automaticallyChecksForUpdates"),
                                QStringLiteral("false")});
    if (!process.waitForStarted(30'000))
        return std::nullopt;
    // The frames reported over `seconds`, read as they come (the pipe holds only so many).
    const auto framesDuring = [&process](int seconds) {
        int frames = 0;
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < seconds * 1000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(50);
            output += process.readAllStandardOutput();
            const qsizetype end = output.lastIndexOf('\n');
            if (end >= 0) {
                for (const QByteArray& line : output.left(end).split('\n'))
                    frames += line.startsWith("frame ") ? 1 : 0;
                output.remove(0, end + 1);
            }
        }
        return frames;
    };
    framesDuring(options.wait);
    const Ticks before = ticks(process.processId());
    Figures figures;
    figures.frames = framesDuring(options.seconds);
    const Ticks after = ticks(process.processId());
    const double tick = double(sysconf(_SC_CLK_TCK));
    figures.renderingSeconds = double(after.rendering - before.rendering) / tick;
    figures.processSeconds = double(after.process - before.process) / tick;
    const bool alive = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(10'000);
    if (!alive)
        return std::nullopt;
    return figures;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> parsed = parse(app.arguments());
    if (!parsed) {
        std::fprintf(stderr, "usage: window_frames_bench TREE [--runs N] [--wait S] [--seconds S] [--work DIR] "
                             "[--app PATH]\n");
        return 2;
    }
    const Options& options = *parsed;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "no display: run it under xvfb-run (see the head of bench/WindowFramesBench.cpp)\n");
        return 2;
    }
    for (int i = 1; i <= options.runs; ++i) {
        const std::optional<Figures> figures = run(options);
        if (!figures) {
            std::fprintf(stderr, "run %d: the program did not run to the end of the measurement\n", i);
            return 1;
        }
        std::printf("run %d: %d frames in %d s of indexing (%.1f a second); rendering threads %.2f s of processor "
                    "time, whole app without its helpers %.2f s\n",
                    i, figures->frames, options.seconds, figures->frames / double(options.seconds),
                    figures->renderingSeconds, figures->processSeconds);
        std::fflush(stdout);
    }
    return 0;
}
