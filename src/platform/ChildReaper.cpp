#include "ChildReaper.h"

#include <cerrno>
#include <sys/wait.h>
#include <thread>

void ChildReaper::reapLater(pid_t pid)
{
    if (pid <= 0)
        return;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
        return;
    // A thread of its own for each such child, holding nothing but its
    // number: one stuck for good holds up no other, and nothing it needs
    // goes away when the program ends while it waits.
    std::thread([pid] {
        int ended = 0;
        while (::waitpid(pid, &ended, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
