#pragma once

#include "support/LogCapture.h"

// Collects what the indexer writes to its log category while it lives, from
// any thread. `enable` false leaves the category as it is by default.
class IndexLogCapture : public LogCapture {
public:
    explicit IndexLogCapture(bool enable = true) : LogCapture("ondrel.index", enable) {}
};
