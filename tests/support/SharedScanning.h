#pragma once

#include "index/FileScanner.h"
#include "index/IsolatedExtractor.h"
#include "support/TempDir.h"

// One scanner, helper pool and recently-used file for every test of a
// binary: the extraction helpers are slow to start.
struct SharedScanning {
    TempDir home;
    IsolatedExtractor extractor;
    RecentlyUsedCache recentlyUsed{home.file(QStringLiteral("recently-used.xbel"))};
    FileScanner scanner{extractor, recentlyUsed};
};

inline SharedScanning& scanning()
{
    static SharedScanning shared;
    return shared;
}
