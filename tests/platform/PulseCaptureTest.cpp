/*
 * Exercises PulseCapture against a private sound server that each test takes in SetUp. A capture
 * starts on the default source or on the default sink's monitor, hands float buffers to a handler
 * on its loop's thread, and reports failures through a second handler. A Heard collects what one
 * capture delivers under its own mutex, and the tests read it through read() so that no total is
 * read while a buffer is still being added. The tests cover the format and separation of
 * microphone and output, time kept across a suspended sink, failures reported once when a sink or
 * the server vanishes, two stops at once, and starting with no server.
 */
#include "platform/PulseCapture.h"
#include "support/Gate.h"
#include "support/PrivatePulseServer.h"
#include "support/SpeechAudio.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// What a capture handed over, gathered from its loop's thread.
struct Heard {
    // Guards every field below, since the handlers write them on the capture's thread while the
    // test body reads them.
    std::mutex mutex;
    double seconds = 0;
    float peak = 0;
    int buffers = 0;
    // Starts true and can only turn false, so one buffer in another format, or one with no
    // samples, leaves it false for good.
    bool allMonoAt16k = true;
    // Every failure is counted, but failure keeps only the last description.
    int failures = 0;
    QString failure;

    // The handler captures this, so a Heard must outlive its capture's deliveries; each test
    // declares its Heard before the PulseCapture, which is therefore destroyed first.
    PulseCapture::BufferHandler buffersHandler()
    {
        return [this](AudioBuffer&& buffer) {
            std::lock_guard lock(mutex);
            ++buffers;
            seconds += buffer.seconds();
            // An empty buffer counts as a wrong format here, even when its format field is right.
            allMonoAt16k = allMonoAt16k && buffer.format == AudioFormat{16000, 1} && !buffer.samples.empty();
            // peak is the largest magnitude seen: a sample of -0.3 raises a peak of 0.2 to 0.3.
            for (float sample : buffer.samples)
                peak = std::max(peak, std::fabs(sample));
        };
    }
    PulseCapture::FailureHandler failureHandler()
    {
        return [this](const PulseAudioError& error) {
            std::lock_guard lock(mutex);
            ++failures;
            failure = error.errorDescription();
        };
    }
    // Runs f under the mutex and returns its result, for values read while a capture may still be
    // delivering.
    template <typename F> auto read(F f)
    {
        std::lock_guard lock(mutex);
        return f();
    }
};

// The two capture kinds differ only in source; the stream name is the same for both.
PulseCapture::Options optionsFor(PulseCapture::Source source)
{
    PulseCapture::Options options;
    options.source = source;
    options.streamName = QStringLiteral("Ondrel test capture");
    return options;
}

class PulseCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The error text must be empty for the server to be usable; an ASSERT failure in SetUp
        // keeps the test body from running.
        server = &PrivatePulseServer::ready();
        ASSERT_TRUE(server->error().isEmpty()) << server->error().toStdString();
    }
    PrivatePulseServer* server = nullptr;
};

} // namespace

TEST_F(PulseCaptureTest, RecordsTheMicrophoneAndTheOutputApartAsFloatMonoAt16kHz)
{
    Heard mic;
    Heard output;
    PulseCapture micCapture;
    PulseCapture outputCapture;
    micCapture.start(optionsFor(PulseCapture::Source::DefaultSource), mic.buffersHandler(),
                     mic.failureHandler());
    outputCapture.start(optionsFor(PulseCapture::Source::DefaultSinkMonitor), output.buffersHandler(),
                        output.failureHandler());
    // The source names show which monitor of the private server each capture resolved to.
    EXPECT_EQ(micCapture.sourceName(), QStringLiteral("ondrel_mic.monitor"));
    EXPECT_EQ(outputCapture.sourceName(), QStringLiteral("ondrel_call.monitor"));

    SinkPlayer player;
    player.play(QLatin1String(PrivatePulseServer::kMicSink),
                SpeechAudio::spoken(QStringLiteral("testing one two")));
    ASSERT_TRUE(player.wait());
    // waitUntil keeps checking until the microphone has heard a sample above 0.1 in magnitude.
    ASSERT_TRUE(waitUntil([&] { return mic.read([&] { return mic.peak > 0.1f; }); }));
    // Requiring 0.3 s more output audio after the playback proves the output capture kept running
    // past it, so the low output peak checked below is meaningful.
    const double heardAfterPlaying = output.read([&] { return output.seconds; });
    ASSERT_TRUE(
        waitUntil([&] { return output.read([&] { return output.seconds > heardAfterPlaying + 0.3; }); }));
    micCapture.stop();
    outputCapture.stop();

    EXPECT_TRUE(mic.allMonoAt16k);
    EXPECT_TRUE(output.allMonoAt16k);
    EXPECT_GT(mic.buffers, 5);
    // The speech went only to the microphone's sink, so the output monitor must hear close to
    // nothing.
    EXPECT_LT(output.peak, 0.01f) << "what the microphone hears is not played by the computer";
    EXPECT_EQ(mic.failures + output.failures, 0);

    // Nothing arrives after a stop, and stopping again is harmless.
    const int buffers = mic.read([&] { return mic.buffers; });
    // The count is taken just after the stop and compared 300 ms later, so any buffer delivered
    // after stop() would show up.
    QTest::qWait(300);
    EXPECT_EQ(mic.read([&] { return mic.buffers; }), buffers);
    // A second stop on an already stopped capture.
    micCapture.stop();
    EXPECT_FALSE(micCapture.isRunning());
}

TEST_F(PulseCaptureTest, AnOutputThatStartsLateKeepsTheStreamsTimeLine)
{
    // The call sink is suspended before the start, so the capture begins on a sink that delivers
    // nothing.
    ASSERT_TRUE(server->suspendCallSink(true));
    Heard output;
    PulseCapture outputCapture;
    QElapsedTimer clock;
    clock.start();
    outputCapture.start(optionsFor(PulseCapture::Source::DefaultSinkMonitor), output.buffersHandler(),
                        output.failureHandler());
    QTest::qWait(1500);
    EXPECT_EQ(output.read([&] { return output.buffers; }), 0) << "a suspended output plays nothing";
    ASSERT_TRUE(server->suspendCallSink(false));
    ASSERT_TRUE(waitUntil([&] { return output.read([&] { return output.buffers > 2; }); }));
    // The time it delivered nothing arrived as silence: the stream is as long
    // as the time it has run.
    EXPECT_NEAR(output.read([&] { return output.seconds; }), double(clock.elapsed()) / 1000, 0.5);
    EXPECT_LT(output.peak, 0.01f);
}

TEST_F(PulseCaptureTest, AVanishedOutputOrServerIsReportedOnce)
{
    Heard output;
    PulseCapture outputCapture;
    outputCapture.start(optionsFor(PulseCapture::Source::DefaultSinkMonitor), output.buffersHandler(),
                        output.failureHandler());
    // Unloading the call sink under a running output capture must reach its failure handler.
    ASSERT_TRUE(server->unloadCallSink());
    ASSERT_TRUE(waitUntil([&] { return output.read([&] { return output.failures > 0; }); }));

    // With the call sink gone the default sink is the microphone's, whose
    // monitor is the microphone itself: that is no output to capture.
    PulseCapture again;
    try {
        // Start reports a missing device by throwing PulseAudioError at once, and needs no failure
        // handler for that.
        again.start(optionsFor(PulseCapture::Source::DefaultSinkMonitor), [](AudioBuffer&&) {});
        ADD_FAILURE() << "the microphone was taken for the output";
    } catch (const PulseAudioError& error) {
        EXPECT_TRUE(error.missingDevice());
    }
    EXPECT_FALSE(again.isRunning());

    Heard mic;
    PulseCapture micCapture;
    micCapture.start(optionsFor(PulseCapture::Source::DefaultSource), mic.buffersHandler(),
                     mic.failureHandler());
    ASSERT_TRUE(waitUntil([&] { return mic.read([&] { return mic.buffers > 0; }); }));
    // Killing the server makes the microphone capture fail as well.
    server->kill();
    ASSERT_TRUE(waitUntil([&] { return mic.read([&] { return mic.failures > 0; }); }));
    // The extra 200 ms lets a repeated report arrive before counting; output.failures must still
    // be 1, so killing the server did not report the earlier failure again.
    QTest::qWait(200);
    EXPECT_EQ(mic.failures, 1);
    EXPECT_EQ(output.failures, 1);
    // Only the prefix is fixed; the error code that follows it varies.
    EXPECT_TRUE(mic.failure.startsWith(QStringLiteral("Couldn't keep recording (PulseAudio error ")))
        << mic.failure.toStdString();
    micCapture.stop();
    outputCapture.stop();
}

TEST_F(PulseCaptureTest, StopsOnTwoThreadsAtOnceEachReturnOnlyOnceTheStreamIsGone)
{
    // The first buffer's handler after the start is held at a gate, so that
    // both stops are under way while a handler runs. Buffers can come before
    // start() returns, while it still holds the sound loop: one held then
    // would hold the start too.
    Gate gate;
    std::atomic_bool armed = false;
    std::atomic_bool held = false;
    // Counts handler calls in progress; each stop reads it right after returning.
    std::atomic_int handling = 0;
    PulseCapture capture;
    capture.start(optionsFor(PulseCapture::Source::DefaultSource), [&](AudioBuffer&&) {
        ++handling;
        // exchange lets exactly one armed call pass the gate; later calls go straight through.
        if (armed && !held.exchange(true))
            gate.pass();
        --handling;
    });
    armed = true;
    ASSERT_TRUE(gate.waitForArrivals(1));
    std::atomic_int returned = 0;
    std::atomic_int returnedWhileHandling = 0;
    const auto stop = [&] {
        capture.stop();
        // A stop that returns while a handler is still running is counted here.
        if (handling > 0)
            ++returnedWhileHandling;
        ++returned;
    };
    std::thread first(stop);
    std::thread second(stop);
    // Neither returns while the handler runs. (On a slow machine the stops
    // may not have begun by the end of this look; they may never return
    // early either way.)
    waitUntil([&] { return returned > 0; }, Waiting::NoProgress{}, std::chrono::milliseconds(1000));
    EXPECT_EQ(returned, 0);
    // Letting the held handler finish is what allows both stops to return.
    gate.release();
    first.join();
    second.join();
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(returnedWhileHandling, 0);
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(PulseCaptureTest, WithoutAServerStartsFailAndLeaveNothingBehind)
{
    // PULSE_SERVER points at a socket path that does not exist, for this test's scope only.
    ScopedEnvironment nowhere("PULSE_SERVER", "unix:/nonexistent/ondrel/native");
    PulseCapture capture;
    try {
        capture.start(optionsFor(PulseCapture::Source::DefaultSource), [](AudioBuffer&&) {});
        ADD_FAILURE() << "started without a server";
    } catch (const PulseAudioError& error) {
        // The step text is built into the description: this step gives "Couldn't connect to the
        // sound server (PulseAudio error N)." with N the error's code.
        EXPECT_EQ(error.step(), QStringLiteral("connect to the sound server"));
        EXPECT_FALSE(error.missingDevice());
        EXPECT_EQ(
            error.errorDescription(),
            QStringLiteral("Couldn't connect to the sound server (PulseAudio error %1).").arg(error.code()));
    }
    EXPECT_FALSE(capture.isRunning());
    // Stopping a capture that never started.
    capture.stop();
    // Looking up a source also fails when there is no server.
    EXPECT_THROW(PulseCapture::findSource(PulseCapture::Source::DefaultSinkMonitor), PulseAudioError);
}
