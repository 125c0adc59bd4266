#pragma once

#include <QCborMap>

#include <chrono>
#include <cstdint>
#include <functional>

// The helper's side: serves requests on descriptor 3 until the caller closes
// it or goes away.
namespace WorkerServer {
struct Options {
    // Address-space limit for the helper (ignored under AddressSanitizer,
    // which reserves far more than it uses); 0 for none.
    int64_t memoryLimitBytes = 0;
    // A request still running after this long ends the helper: a last guard
    // should the caller be unable to.
    std::chrono::milliseconds requestLimit{0};
};

// Returns the process's exit status once the caller is gone. `handle` may
// throw; its message goes back as the reply's "error".
int run(const std::function<QCborMap(const QCborMap&)>& handle, const Options& options);
} // namespace WorkerServer
