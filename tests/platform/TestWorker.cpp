// A helper for the worker tests: echoes, crashes, hangs, naps, works without
// end or floods on request.
#include "platform/WorkerServer.h"

#include <QCborMap>
#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <thread>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    WorkerServer::Options options;
    options.requestLimit =
        std::chrono::milliseconds(qEnvironmentVariableIntValue("TEST_WORKER_REQUEST_LIMIT_MS"));
    return WorkerServer::run(
        [](const QCborMap& request) {
            const QString op = request.value(QStringLiteral("op")).toString();
            if (op == QLatin1String("echo"))
                return request;
            if (op == QLatin1String("pid"))
                return QCborMap{{QStringLiteral("pid"), qint64(::getpid())},
                                {QStringLiteral("env"), qEnvironmentVariable("TEST_WORKER_VALUE")}};
            if (op == QLatin1String("crash"))
                std::raise(SIGSEGV);
            if (op == QLatin1String("exit"))
                ::_exit(3);
            if (op == QLatin1String("hang")) {
                // Also leave a grandchild behind, which stopping must end too.
                pid_t child = 0;
                char sleep[] = "/bin/sleep";
                char seconds[] = "300";
                char* arguments[] = {sleep, seconds, nullptr};
                ::posix_spawn(&child, sleep, nullptr, nullptr, arguments, environ);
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
                    static std::atomic<bool> never{false};
                    while (!never.load(std::memory_order_relaxed)) {
                    }
                }).detach();
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            if (op == QLatin1String("throw"))
                throw std::runtime_error("broken request");
            if (op == QLatin1String("big"))
                return QCborMap{{QStringLiteral("data"),
                                 QByteArray(request.value(QStringLiteral("size")).toInteger(), 'x')}};
            return QCborMap{{QStringLiteral("error"), QStringLiteral("unknown")}};
        },
        options);
}
