#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// A PulseAudio server of the test process's own, in a temporary folder: no
// system or session daemon is needed or touched, and it runs as root too.
// It has two null sinks: "ondrel_call", the default sink (what the computer
// plays: the other side of a call), and "ondrel_mic", whose monitor is the
// default source (what the microphone hears). Playing into "ondrel_mic" is
// speaking into the microphone.
//
// The first use starts it and points the process (PULSE_SERVER) at it; it is
// stopped once the tests have run, while the application object still
// lives, and its clients in the process are given the event loop to let go
// of it (see endOfTests()).
class PrivatePulseServer {
public:
    static constexpr const char* kCallSink = "ondrel_call";
    static constexpr const char* kMicSink = "ondrel_mic";

    // The process's server, started (or restarted after a kill) and set up
    // with both sinks as above. Check `error()` afterwards.
    static PrivatePulseServer& ready();

    // Why the server could not be started; empty when it runs.
    const QString& error() const { return error_; }
    const QString& folder() const { return folder_; }

    // Kills the server the way a crash would.
    void kill();
    // Runs pactl against the server; its standard output, or none on failure.
    bool pactl(const QStringList& arguments, QString* output = nullptr) const;
    // Unloads the call sink (the microphone's sink becomes the default one).
    bool unloadCallSink();
    // Suspends or resumes the call sink: a suspended sink's monitor delivers nothing.
    bool suspendCallSink(bool suspended);

    // Stops the server of this process, if one runs, and runs the event loop
    // until no threaded main loop of libpulse is left, or nothing has moved
    // for a while. Called once the tests have run.
    static void endOfTests();

    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

private:
    PrivatePulseServer();
    bool alive();
    void start();
    void stop();
    void warmUp();
    // Loads what is missing of the two sinks and sets the defaults.
    bool arrange();

    QString folder_;
    QString socket_;
    QString error_;
    pid_t pid_ = -1;
};
