#pragma once

#include "Cancellation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

// Runs an external program with its arguments passed as a list (never
// through a shell), with nothing on its standard input, no terminal to ask
// anything on, its errors discarded, a time limit and a cap on its output.
class BoundedProcess {
public:
    struct Limits {
        std::chrono::milliseconds timeout{20000};
        int64_t maxOutputBytes = 32 * 1024 * 1024;
    };

    enum class Status {
        Finished,     // exited by itself; see exitCode
        Crashed,      // ended by a signal
        TimedOut,     // stopped at the time limit
        OutputCapped, // stopped when its output reached the cap
        NotStarted,   // the program could not be run
        Cancelled,    // stopped because the token was cancelled
    };

    struct Result {
        Status status = Status::NotStarted;
        int exitCode = -1;
        // Standard output as far as it was read (at most the cap).
        QByteArray output;
    };

    // `passFds` lists descriptors to hand over as (ours, number in the child);
    // a file passed as 3 can be named "/dev/fd/3" on the command line.
    static Result run(const QString& program, const QStringList& arguments, const Limits& limits,
                      const std::vector<std::pair<int, int>>& passFds = {},
                      const CancellationToken* token = nullptr);
};
