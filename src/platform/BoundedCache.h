#pragma once

#include <QHash>

#include <mutex>
#include <utility>

// A map shared by threads that remembers answers worth keeping while their keys
// come from outside (file names, stored texts): it forgets everything once it
// holds `capacity` entries, so no input can make it grow without bound.
template <typename Key, typename Value>
class BoundedCache {
public:
    explicit BoundedCache(qsizetype capacity) : capacity_(capacity) {}

    // The remembered value of `key`, else `compute()` remembered.
    template <typename Compute>
    Value get(const Key& key, Compute&& compute)
    {
        {
            std::lock_guard lock(mutex_);
            const auto found = entries_.constFind(key);
            if (found != entries_.constEnd())
                return *found;
        }
        Value value = compute(); // outside the lock: it may be slow
        std::lock_guard lock(mutex_);
        if (entries_.size() >= capacity_)
            entries_.clear();
        entries_.insert(key, value);
        return value;
    }

private:
    std::mutex mutex_;
    QHash<Key, Value> entries_;
    qsizetype capacity_;
};
