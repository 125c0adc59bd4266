// An "ondrel-extract" that fails as a hostile file can make the real one
// fail: it never answers for a file whose name holds "hang", crashes on one
// whose name holds "crash", and serves every other request as the real one.
#include "index/ExtractionHelper.h"
#include "platform/WorkerServer.h"

#include <QCborMap>
#include <QCoreApplication>

#include <csignal>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return WorkerServer::run(
        [](const QCborMap& request) {
            const QString name =
                request.value(QStringLiteral("path")).toString().section(QLatin1Char('/'), -1);
            if (name.contains(QLatin1String("hang"))) {
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            if (name.contains(QLatin1String("crash")))
                std::raise(SIGSEGV);
            return ExtractionHelper::handle(request);
        },
        {});
}
