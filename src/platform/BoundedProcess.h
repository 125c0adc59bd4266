#pragma once

#include "Cancellation.h"
#include "ProcessWork.h"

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
        // On the wall clock. With `work`, only a last resort.
        std::chrono::milliseconds timeout{20000};
        int64_t maxOutputBytes = 32 * 1024 * 1024;
        // Limits on the program's work (see ProcessWork), for programs that
        // should read a file whole however busy the machine is.
        WorkLimits work;
        // Where the kernel shows its processes.
        QString procRoot = QStringLiteral("/proc");

        // For a program that reads one file: `work` of processor time, and as
        // long without doing any work at all, within ten times that on the
        // wall clock.
        static Limits forWork(std::chrono::milliseconds work)
        {
            Limits limits;
            limits.timeout = work * 10;
            limits.work = WorkLimits{work, work};
            return limits;
        }
    };

    enum class Status {
        Finished,     // exited by itself; see exitCode
        Crashed,      // ended by a signal
        TimedOut,     // stopped at a time limit (see limit); noted as cut short (WorkCutShort)
        OutputCapped, // stopped when its output reached the cap
        NotStarted,   // the program could not be run
        Cancelled,    // stopped because the token was cancelled
    };

    struct Result {
        Status status = Status::NotStarted;
        int exitCode = -1;
        // Standard output as far as it was read (at most the cap).
        QByteArray output;
        // The limit that stopped a program that timed out.
        LimitReached limit = LimitReached::None;
    };

    // `passFds` lists descriptors to hand over as (ours, number in the child);
    // a file passed as 3 can be named "/dev/fd/3" on the command line.
    static Result run(const QString& program, const QStringList& arguments, const Limits& limits,
                      const std::vector<std::pair<int, int>>& passFds = {},
                      const CancellationToken* token = nullptr);
};
