/*
 * Installs handlers for a set of signals, and each handler writes the signal's number as one byte
 * into a non-blocking socket pair. A QSocketNotifier on the other end runs readSignals on the
 * event loop, which emits received with a running count. The two socket ends are process-wide
 * state: while one watcher holds them, a later watcher installs nothing. The destructor restores
 * the default handlers and closes both ends.
 */
#include "QuitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the socket pair, read by the handler.
std::atomic<int> writeEnd{-1};
int readEnd = -1;

extern "C" void forwardSignal(int signal)
{
    // write may change errno, and the interrupted code may be about to read it, so the handler
    // restores errno before returning.
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full socket drops the byte: the signals already waiting say enough.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QuitSignals({SIGTERM, SIGINT, SIGHUP}, parent) {}

QuitSignals::QuitSignals(std::initializer_list<int> watched, QObject* parent) : QObject(parent)
{
    if (writeEnd.load() >= 0)
        return; // another watcher owns the handlers
    int fds[2];
    // Non-blocking so a handler never stalls on a full socket; if the pair cannot be made,
    // notifier_ stays null and isWatching reports false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return;
    readEnd = fds[0];
    writeEnd.store(fds[1]);
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignals);
    for (const int signal : watched) {
        struct sigaction action {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, nullptr) == 0)
            signals_.append(signal);
    }
}

QuitSignals::~QuitSignals()
{
    if (!notifier_)
        return;
    for (const int signal : std::as_const(signals_)) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    delete notifier_;
    notifier_ = nullptr;
    // Swapping in -1 before closing makes any handler still running skip its write.
    const int fd = writeEnd.exchange(-1);
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
}

void QuitSignals::readSignals()
{
    unsigned char numbers[64];
    for (;;) {
        // Reads up to 64 bytes at a time until read gives 0 or -1 (EAGAIN on the empty
        // non-blocking socket), so a burst of signals gives one received per byte, with counts
        // rising from 1.
        const ssize_t got = ::read(readEnd, numbers, sizeof numbers);
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            emit received(int(numbers[i]), ++count_);
    }
}
