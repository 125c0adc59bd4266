#pragma once

#include <sys/types.h>

// Collects the exit of child processes that were killed, away from whoever
// killed them. A killed child dies only when it next leaves the kernel: one
// in uninterruptible sleep (reading a file on a share that stopped
// answering) dies when the share answers, which may be never. Nothing that
// stops a child, a Quit least of all, waits for that.
namespace ChildReaper {
// Collects `pid`, a child of this process already sent SIGKILL, once it has
// ended; returns at once.
void reapLater(pid_t pid);
} // namespace ChildReaper
