#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

// Turns the signals that ask a process to end (SIGTERM from the session or a
// service manager, SIGINT from a terminal, SIGHUP when the terminal goes)
// into a Qt signal on the thread that made the watcher, so that the program
// can end the way its Quit command does. The signal handler itself only
// writes the signal's number into a socket pair, which is all a handler may
// safely do; the socket's notifier reads it on the event loop.
//
// One watcher per process at a time; the handlers it installed are put back
// to the default when it goes.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    QuitSignals(std::initializer_list<int> watched, QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers were installed.
    bool isWatching() const { return notifier_ != nullptr; }

signals:
    // One of the watched signals arrived; `count` says how many did so far,
    // so that a second request can end the process without waiting.
    void received(int signal, int count);

private:
    void readSignals();

    QSocketNotifier* notifier_ = nullptr;
    QList<int> signals_;
    int count_ = 0;
};
