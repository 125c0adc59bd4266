#pragma once

#include <QString>

// A download-source id: a known source's id, or "web:" followed by a host.
struct DownloadSource {
    QString id;

    bool operator==(const DownloadSource& other) const = default;
};

inline size_t qHash(const DownloadSource& source, size_t seed = 0) { return qHash(source.id, seed); }
