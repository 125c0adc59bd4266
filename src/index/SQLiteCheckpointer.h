#pragma once

#include "SQLiteDatabase.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Copies the write-ahead log back into the database file on a thread and a
// connection of its own. A checkpoint writes and syncs megabytes; made by the
// connection that commits, as SQLite does by default, it would hold the
// connection's lock all the while, and every search and every save on the GUI
// thread would wait for it. A passive checkpoint takes no lock that writers
// or readers wait for.
class SQLiteDatabase::Checkpointer {
public:
    explicit Checkpointer(QByteArray path) : path_(std::move(path)) {}
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Any thread, after a commit: a checkpoint soon, on the thread it starts at the first.
    void request();
    int64_t count() const { return count_; }

private:
    void run();

    const QByteArray path_;
    std::mutex mutex_; // guards the fields below but count_
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::thread thread_;
    bool read_ = false; // on thread_ only
    std::atomic<int64_t> count_ = 0;
};
