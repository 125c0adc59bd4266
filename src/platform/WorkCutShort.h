#pragma once

#include <cstdint>

// A reader stopped at a limit on its work (a converter ended at its
// processor budget or for making no progress, a recognition pass over its
// share) still answers, with what it had or with nothing. That says nothing
// of the file: whoever reads a file whole asks here whether any reader was
// cut short meanwhile, so that the file is tried again later rather than
// taken as holding no text. Counted per thread: a file's readers report on
// the thread that asked for them.
namespace WorkCutShort {
inline thread_local uint64_t notes = 0;

// A reader on this thread was stopped at a limit on its work.
inline void note()
{
    ++notes;
}

// Whether a reader on this thread was cut short since the watch was made.
class Watch {
public:
    Watch() : start_(notes) {}
    bool cutShort() const { return notes != start_; }

private:
    uint64_t start_;
};
} // namespace WorkCutShort
