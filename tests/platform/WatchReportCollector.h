/*
 * Keeps every WatchReport a watcher delivers in a vector guarded by one mutex, and wakes waiters
 * through a condition variable on each add. The wait helpers hand ::waitUntil a predicate over the
 * stored reports, plus the report count as its measure of progress. The predicates run with the
 * mutex already held, which is why they call the Locked helpers directly instead of the public
 * ones.
 */
#pragma once

#include "platform/InotifyWatcher.h"
#include "support/Waiting.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// Gathers what a watcher reports, from its thread, and lets a test wait for a
// path or a rescan to show up. A wait fails only once no report has come for
// a long time; no test depends on how long they take.
class WatchReportCollector {
public:
    std::function<void(const WatchReport&)> handler()
    {
        // The callback captures this, so the collector must outlive every call the watcher makes
        // through it.
        return [this](const WatchReport& report) { add(report); };
    }

    void add(const WatchReport& report)
    {
        std::lock_guard lock(mutex_);
        reports_.push_back(report);
        changed_.notify_all();
    }

    bool waitUntil(const std::function<bool(const std::vector<WatchReport>&)>& condition)
    {
        std::unique_lock lock(mutex_);
        return ::waitUntil(
            changed_, lock, [&] { return condition(reports_); }, [&] { return reports_.size(); });
    }
    bool waitForPath(const QString& path)
    {
        return waitUntil([&](const auto&) { return sawPathLocked(path); });
    }
    bool waitForPaths(const QStringList& paths)
    {
        return waitUntil([&](const auto&) {
            for (const QString& path : paths)
                if (!sawPathLocked(path))
                    return false;
            return true;
        });
    }
    bool waitForRescan(const QString& root)
    {
        return waitUntil([&](const auto&) { return sawRescanLocked(root); });
    }

    bool sawPath(const QString& path) const
    {
        std::lock_guard lock(mutex_);
        return sawPathLocked(path);
    }
    // Whether any reported path starts with `prefix`.
    bool sawPathUnder(const QString& prefix) const
    {
        std::lock_guard lock(mutex_);
        // This is a plain string prefix: "/a/b" also matches "/a/bc/file", not only paths inside
        // the folder /a/b.
        for (const auto& report : reports_)
            for (const QString& path : report.paths)
                if (path.startsWith(prefix))
                    return true;
        return false;
    }
    bool sawRescan(const QString& root) const
    {
        std::lock_guard lock(mutex_);
        return sawRescanLocked(root);
    }
    std::vector<WatchReport> reports() const
    {
        std::lock_guard lock(mutex_);
        // The copy is taken under the lock, so the caller can read it while the watcher keeps
        // adding.
        return reports_;
    }
    // Lets a test drop the reports of earlier steps before it waits for the next one.
    void clear()
    {
        std::lock_guard lock(mutex_);
        reports_.clear();
    }

private:
    // Callers must already hold mutex_.
    bool sawPathLocked(const QString& path) const
    {
        for (const auto& report : reports_)
            if (report.paths.contains(path))
                return true;
        return false;
    }
    bool sawRescanLocked(const QString& root) const
    {
        for (const auto& report : reports_)
            if (report.rescanRoots.contains(root))
                return true;
        return false;
    }

    // It is mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<WatchReport> reports_;
};
