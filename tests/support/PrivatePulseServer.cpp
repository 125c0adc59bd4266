#include "PrivatePulseServer.h"

#include "support/Waiting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pulse/simple.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path) << contents;
}

constexpr const char* kFormat = "format=float32le rate=16000 channels=1";
constexpr const char* kQuiet = "ondrel_quiet";

// The modules of one sink: the null sink, and a loopback that keeps playing
// silence into it at a low latency. An idle null sink renders ahead in blocks
// of seconds, which holds back both new playback and its monitor; a running
// one renders as it plays, like a sound card.
QStringList sinkModules(const char* name)
{
    return {QStringLiteral("module-null-sink sink_name=%1 %2 sink_properties=device.description=%1")
                .arg(QLatin1String(name), QLatin1String(kFormat)),
            QStringLiteral("module-loopback source=%1 sink=%2 latency_msec=20 source_dont_move=true "
                           "sink_dont_move=true")
                .arg(QLatin1String(kQuiet), QLatin1String(name))};
}

// The server of this process, once the first use has made it.
PrivatePulseServer* theServer = nullptr;

// How many threads of libpulse's threaded main loops run in this process,
// told by the name libpulse gives them.
int pulseLoopThreads()
{
    int count = 0;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "threaded-ml")
            ++count;
    }
    return count;
}

// Qt Multimedia's sound engine (Qt 6.4) disconnects from its server at the
// process's exit without holding its main loop's lock: the loop's thread,
// woken by that very disconnect, may tidy the loop's events while the
// disconnect still frees them, and libpulse's own checks abort the exit.
// When the server goes first, the loop's own thread tears the connection
// down as it hears the hang-up, and the disconnect at the exit finds nothing
// left to free. So the server goes once the tests have run, while the
// application object still lives to run the event loop.
class EndOfTests : public ::testing::Environment {
public:
    void TearDown() override { PrivatePulseServer::endOfTests(); }
};
[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new EndOfTests);

} // namespace

void PrivatePulseServer::endOfTests()
{
    if (!theServer || theServer->pid_ <= 0)
        return;
    theServer->stop();
    if (!QCoreApplication::instance())
        return;
    // An engine made on a thread that has ended (the player's) never hears
    // of the failure and keeps its loop; its own loop thread still reads the
    // hang-up at once, so that its disconnect at the exit finds nothing left
    // to free. The loops that can go do so within a few turns of the event
    // loop: wait for them while any goes.
    waitUntil([] { return pulseLoopThreads() == 0; }, pulseLoopThreads, std::chrono::seconds(2));
}

PrivatePulseServer::PrivatePulseServer()
{
    theServer = this;
    char pattern[] = "/tmp/ondrel-pulse-XXXXXX";
    if (!mkdtemp(pattern)) {
        error_ = QStringLiteral("cannot make a folder for the sound server");
        return;
    }
    folder_ = QString::fromLocal8Bit(pattern);
    socket_ = folder_ + QStringLiteral("/native");
    const std::string folder = pattern;
    QStringList script = {
        QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket_),
        QStringLiteral("module-null-source source_name=%1 %2")
            .arg(QLatin1String(kQuiet), QLatin1String(kFormat))};
    script += sinkModules(kCallSink);
    script += sinkModules(kMicSink);
    for (QString& line : script)
        line.prepend(QStringLiteral("load-module "));
    script.append(QStringLiteral("set-default-sink %1").arg(QLatin1String(kCallSink)));
    script.append(QStringLiteral("set-default-source %1.monitor").arg(QLatin1String(kMicSink)));
    writeFile(folder + "/script.pa", script.join(QLatin1Char('\n')).toStdString() + "\n");
    // Clients of this process (pactl too) never start a server of their own.
    writeFile(folder + "/client.conf", "autospawn = no\n");
    setenv("PULSE_SERVER", ("unix:" + socket_).toLocal8Bit().constData(), 1);
    setenv("PULSE_CLIENTCONFIG", (folder + "/client.conf").c_str(), 1);
}

PrivatePulseServer::~PrivatePulseServer()
{
    theServer = nullptr;
    stop();
    if (!folder_.isEmpty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_.toStdString(), ignored);
    }
}

PrivatePulseServer& PrivatePulseServer::ready()
{
    static PrivatePulseServer server;
    if (server.folder_.isEmpty())
        return server;
    if (!server.alive())
        server.start();
    else if (!server.arrange())
        server.error_ = QStringLiteral("cannot set up the sound server's sinks");
    return server;
}

bool PrivatePulseServer::alive()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void PrivatePulseServer::start()
{
    error_.clear();
    const std::string folder = folder_.toStdString();
    std::filesystem::remove(socket_.toStdString());
    for (const char* sub : {"/home", "/runtime", "/state", "/config"})
        std::filesystem::create_directories(folder + sub);

    // Everything the child needs is made before the fork.
    const auto replaced = [](const std::string& entry) {
        for (const char* prefix :
             {"HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "PULSE_", "DBUS_SESSION_BUS_ADDRESS="}) {
            if (entry.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!replaced(*entry))
            environment.emplace_back(*entry);
    }
    environment.push_back("HOME=" + folder + "/home");
    environment.push_back("XDG_RUNTIME_DIR=" + folder + "/runtime");
    environment.push_back("XDG_CONFIG_HOME=" + folder + "/config");
    environment.push_back("PULSE_RUNTIME_PATH=" + folder + "/runtime");
    environment.push_back("PULSE_STATE_PATH=" + folder + "/state");
    // Off the session bus: a server there claims one well-known name, and the
    // test binaries that run at once each start their own.
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/no-bus");
    std::vector<std::string> arguments = {"pulseaudio",
                                          "-n",
                                          "--daemonize=no",
                                          "--system=false",
                                          "--exit-idle-time=-1",
                                          "--use-pid-file=no",
                                          "--realtime=no",
                                          "--high-priority=no",
                                          "--log-target=stderr",
                                          "--log-level=error",
                                          "-F",
                                          folder + "/script.pa"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string log = folder + "/daemon.log";
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        error_ = QStringLiteral("cannot start pulseaudio");
        return;
    }
    if (pid == 0) {
        // The server goes when the test process goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        if (in >= 0)
            dup2(in, STDIN_FILENO);
        execvpe("pulseaudio", argv.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;

    // A busy machine may take a while; give up only when the server died or
    // has not answered for a long time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!alive()) {
            std::ifstream in(log);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            error_ = QStringLiteral("pulseaudio exited: ") + QString::fromStdString(text);
            return;
        }
        if (std::filesystem::exists(socket_.toStdString()) && pactl({QStringLiteral("info")})) {
            warmUp();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = QStringLiteral("pulseaudio did not answer");
    stop();
}

void PrivatePulseServer::warmUp()
{
    // A new null sink renders its first block of seconds ahead; what plays or
    // is recorded meanwhile is held back. Reading a little from each monitor
    // waits that out.
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = 16000;
    spec.channels = 1;
    for (const char* sink : {kCallSink, kMicSink}) {
        const std::string monitor = std::string(sink) + ".monitor";
        int error = 0;
        pa_simple* stream = pa_simple_new(nullptr, "Ondrel tests", PA_STREAM_RECORD, monitor.c_str(),
                                          "warm-up", &spec, nullptr, nullptr, &error);
        if (!stream)
            continue;
        float samples[160];
        pa_simple_read(stream, samples, sizeof samples, &error);
        pa_simple_free(stream);
    }
}

void PrivatePulseServer::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void PrivatePulseServer::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool PrivatePulseServer::pactl(const QStringList& arguments, QString* output) const
{
    QProcess process;
    process.setProgram(QStringLiteral("pactl"));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PrivatePulseServer::arrange()
{
    QString sinks;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}, &sinks))
        return false;
    for (const char* name : {kCallSink, kMicSink}) {
        const QRegularExpression listed(QStringLiteral("^\\d+\\t%1\\t").arg(QLatin1String(name)),
                                        QRegularExpression::MultilineOption);
        if (!listed.match(sinks).hasMatch()) {
            for (const QString& module : sinkModules(name)) {
                if (!pactl(QStringList{QStringLiteral("load-module")} + module.split(QLatin1Char(' '))))
                    return false;
            }
        }
    }
    return pactl({QStringLiteral("suspend-sink"), QLatin1String(kCallSink), QStringLiteral("0")}) &&
           pactl({QStringLiteral("set-default-sink"), QLatin1String(kCallSink)}) &&
           pactl(
               {QStringLiteral("set-default-source"), QLatin1String(kMicSink) + QStringLiteral(".monitor")});
}

bool PrivatePulseServer::unloadCallSink()
{
    QString modules;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &modules))
        return false;
    for (const QString& line : modules.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("sink_name=%1 ").arg(QLatin1String(kCallSink))))
            return pactl({QStringLiteral("unload-module"), line.section(QLatin1Char('\t'), 0, 0)});
    }
    return false;
}

bool PrivatePulseServer::suspendCallSink(bool suspended)
{
    return pactl({QStringLiteral("suspend-sink"), QLatin1String(kCallSink),
                  suspended ? QStringLiteral("1") : QStringLiteral("0")});
}
