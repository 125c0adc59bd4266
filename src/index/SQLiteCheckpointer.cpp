/*
 * Runs checkpoints on a thread that request() starts at its first call. The destructor stops that
 * thread and joins it. Since wanted_ is a flag, any number of requests made during one checkpoint
 * add up to one more pass.
 */
#include "SQLiteCheckpointer.h"

#include <sqlite3.h>

SQLiteDatabase::Checkpointer::~Checkpointer()
{
    {
        std::lock_guard guard(mutex_);
        // Set under the mutex so the wait's predicate cannot miss it between its test and its
        // sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void SQLiteDatabase::Checkpointer::request()
{
    {
        std::lock_guard guard(mutex_);
        wanted_ = true;
        // Starting the thread under the mutex means two concurrent first requests start only one
        // thread.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void SQLiteDatabase::Checkpointer::run()
{
    sqlite3* handle = nullptr;
    for (;;) {
        {
            std::unique_lock guard(mutex_);
            wake_.wait(guard, [this] { return wanted_ || stopping_; });
            if (stopping_)
                break;
            wanted_ = false;
        }
        if (!handle &&
            sqlite3_open_v2(path_.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // The committing connection checkpoints itself once the log grows far.
            sqlite3_close_v2(handle);
            handle = nullptr;
            continue;
        }
        // Checkpoints only once it has read from the file, and so found the log.
        if (!read_) {
            if (sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
                continue;
            read_ = true;
        }
        int logged = -1;
        const int rc =
            sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, nullptr);
        // Only a successful checkpoint that reported its log size (not -1) is counted.
        if (rc == SQLITE_OK && logged >= 0)
            ++count_;
    }
    if (handle)
        sqlite3_close_v2(handle);
}
