#pragma once

#include <httplib.h>

#include <QString>
#include <chrono>
#include <thread>

// A cpp-httplib server on 127.0.0.1 at a free port, serving on its own thread
// for the life of the object. Routes are added to `server` before `start`.
class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer()
    {
        server.stop();
        if (thread_.joinable())
            thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void start()
    {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int port() const { return port_; }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

    httplib::Server server;

private:
    std::thread thread_;
    int port_ = 0;
};
