// A helper for the worker tests: echoes, crashes, hangs, naps, works without
// end, has a program of its own work while it waits, or floods on request.
#include "platform/WorkerServer.h"

#include <QCborMap>
#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to each posix_spawn call so that children inherit this process's environment.
extern char** environ;

namespace {
// Works until this process has spent `ms` milliseconds of processor time.
int spin(long long ms)
{
    for (;;) {
        timespec spent{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
        // Turns the spent CPU time into milliseconds: 1 s and 250000000 ns come to 1250 ms, which
        // ends a spin of 1250.
        if (spent.tv_sec * 1000LL + spent.tv_nsec / 1000000 >= ms)
            return 0;
    }
}
} // namespace

int main(int argc, char** argv)
{
    // Checked before the application and server exist, so the child that childWork starts only
    // burns CPU and exits 0, with no server of its own.
    if (argc == 3 && std::strcmp(argv[1], "--spin-ms") == 0)
        return spin(std::atoll(argv[2]));
    QCoreApplication app(argc, argv);
    WorkerServer::Options options;
    // An unset or non-numeric variable reads as 0 ms.
    options.requestLimit =
        std::chrono::milliseconds(qEnvironmentVariableIntValue("TEST_WORKER_REQUEST_LIMIT_MS"));
    return WorkerServer::run(
        [](const QCborMap& request) {
            const QString op = request.value(QStringLiteral("op")).toString();
            // The whole request, "op" included, comes back as the reply.
            if (op == QLatin1String("echo"))
                return request;
            if (op == QLatin1String("pid"))
                return QCborMap{{QStringLiteral("pid"), qint64(::getpid())},
                                {QStringLiteral("env"), qEnvironmentVariable("TEST_WORKER_VALUE")}};
            // Ends the process by a signal; "exit" below ends it with code 3 instead, and neither
            // sends a reply.
            if (op == QLatin1String("crash"))
                std::raise(SIGSEGV);
            if (op == QLatin1String("exit"))
                ::_exit(3);
            if (op == QLatin1String("hang")) {
                // Also leave a grandchild behind, which stopping must end too.
                pid_t child = 0;
                // Kept in writable arrays because posix_spawn takes its arguments as non-const
                // char pointers.
                char sleep[] = "/bin/sleep";
                char seconds[] = "300";
                char* arguments[] = {sleep, seconds, nullptr};
                ::posix_spawn(&child, sleep, nullptr, nullptr, arguments, environ);
                // Never returns, so the request gets no reply while the spawned sleep keeps
                // running.
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            if (op == QLatin1String("nap")) {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(request.value(QStringLiteral("ms")).toInteger()));
                return request;
            }
            if (op == QLatin1String("spin")) {
                // Works on a thread of its own while the one serving waits.
                std::thread([] {
                    // The relaxed atomic load keeps this empty loop from being optimised away,
                    // since a loop without side effects could be assumed to end.
                    static std::atomic<bool> never{false};
                    while (!never.load(std::memory_order_relaxed)) {
                    }
                }).detach();
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            if (op == QLatin1String("childWork")) {
                // Waits, doing nothing itself, for a program of its own that works.
                std::string self = QCoreApplication::applicationFilePath().toStdString();
                std::string flag = "--spin-ms";
                std::string ms = std::to_string(request.value(QStringLiteral("ms")).toInteger());
                // Gives the child exactly three arguments, the form the check at the top of main
                // looks for.
                char* arguments[] = {self.data(), flag.data(), ms.data(), nullptr};
                pid_t child = 0;
                if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, environ) != 0)
                    throw std::runtime_error("no child");
                int status = 0;
                // Retries when a signal interrupts the wait, so the reply waits for the child's
                // real end; its exit status is not looked at.
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
                return request;
            }
            if (op == QLatin1String("throw"))
                throw std::runtime_error("broken request");
            // Replies with "size" bytes of 'x'; a size of 1048576 gives a 1 MiB reply.
            if (op == QLatin1String("big"))
                return QCborMap{{QStringLiteral("data"),
                                 QByteArray(request.value(QStringLiteral("size")).toInteger(), 'x')}};
            // Any other op gets an error map as an ordinary reply rather than an exception.
            return QCborMap{{QStringLiteral("error"), QStringLiteral("unknown")}};
        },
        options);
}
