/*
 * Records audio from the sound server through a PulseAudio threaded main loop, whose calls come
 * from a module loaded on first use. PulseCapture::start builds a Loop and takes it through three
 * steps in turn: open connects, resolve turns the requested Source into a server source name, and
 * record creates and connects the record stream. Only after all three succeed is the Loop handed
 * to the capture under its mutex. Each step blocks the calling thread in waitUntil with the loop's
 * lock held, while the loop's thread runs callbacks that set flags and signal it. Audio is copied
 * out in onRead on the loop's thread, and destroying a Loop disconnects, stops its thread and
 * frees its objects.
 */
#include "PulseCapture.h"

#include "ModuleLoader.h"
#include "PulseLibrary.h"

#include <algorithm>
#include <functional>
#include <string>

#ifndef ONDREL_PULSE_MODULE_BUILD_PATH
#define ONDREL_PULSE_MODULE_BUILD_PATH ""
#endif

namespace {

// The calls of a loaded module: every object below was made through them.
const PulseLibrary& pulse()
{
    // Dereferenced without a check. open tests get() before any object exists, and shutDown
    // returns at once while no main loop was made, so the calls in this file reach here only with
    // the module loaded.
    return *PulseLibrary::get();
}

// Deleters for unique_ptr, so each object is released through the module's calls rather than
// through a direct link to libpulse.
struct MainloopFree {
    void operator()(pa_threaded_mainloop* mainloop) const { pulse().threadedMainloopFree(mainloop); }
};
struct ContextUnref {
    void operator()(pa_context* context) const { pulse().contextUnref(context); }
};
struct StreamUnref {
    void operator()(pa_stream* stream) const { pulse().streamUnref(stream); }
};
struct OperationUnref {
    void operator()(pa_operation* operation) const { pulse().operationUnref(operation); }
};
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

// Holds the loop's lock for a scope; callbacks run with it held already.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop)
    {
        pulse().threadedMainloopLock(mainloop_);
    }
    ~LoopLock() { pulse().threadedMainloopUnlock(mainloop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* mainloop_;
};

const QString kConnectStep = QStringLiteral("connect to the sound server");
const QString kMicrophoneStep = QStringLiteral("find the microphone");
const QString kOutputStep = QStringLiteral("find the output device");
const QString kOutputInfoStep = QStringLiteral("read the output device");
const QString kSeparateStep = QStringLiteral("tell the output device from the microphone");
const QString kCreateStep = QStringLiteral("create the capture stream");
const QString kAttachStep = QStringLiteral("attach to the capture device");
const QString kStartStep = QStringLiteral("start the capture device");
const QString kKeepStep = QStringLiteral("keep recording");

} // namespace

const PulseLibrary* PulseLibrary::get()
{
    // A function-local static, so the module is looked up once, and the C++ rules make its
    // initialisation thread-safe. A failed load stays null for every later call.
    static const PulseLibrary* library = ModuleLoader::calls<PulseLibrary>(
        "ONDREL_PULSE_MODULE", QStringLiteral("ondrel-pulse.so"),
        QStringLiteral(ONDREL_PULSE_MODULE_BUILD_PATH), "ondrel_pulse_library");
    return library;
}

// The base class is built before the members, so `step` goes into the message before it is moved
// into step_. With kConnectStep and PA_ERR_TIMEOUT, the message reads "Couldn't connect to the
// sound server (PulseAudio error N)", where N is that code's value.
PulseAudioError::PulseAudioError(QString step, int code, bool missingDevice)
    : UserError(QStringLiteral("Couldn't %1 (PulseAudio error %2).").arg(step).arg(code)),
      step_(std::move(step)), code_(code), missingDevice_(missingDevice)
{}

// Owns the main loop, context and stream of one connection, and the state its callbacks share.
// Every callback gets `this` as userdata, so a Loop stays in one place (behind loop_ or on
// findSource's stack) while callbacks can run.
struct PulseCapture::Loop {
    // Declared first, so that it is released last.
    std::unique_ptr<pa_threaded_mainloop, MainloopFree> mainloop;
    std::unique_ptr<pa_context, ContextUnref> context;
    // Declared last, so it is released first: the stream before its context, the context before
    // the loop.
    std::unique_ptr<pa_stream, StreamUnref> stream;

    // Guarded by the loop's lock once its thread runs.
    bool threadRunning = false;
    // Set only once record has a ready stream. Before that, reportFailure ignores state changes,
    // since a start that fails throws instead.
    bool recording = false;
    // Set by shutDown under the lock. It blocks failure reports and buffer delivery during
    // teardown.
    bool stopping = false;
    // Keeps the failure handler to at most one call per Loop.
    bool failureReported = false;
    // Set by onTimer and cleared at the start of each wait.
    bool timedOut = false;
    // When the stream began to record, and whether its first audio has come.
    pa_usec_t readyAt = 0;
    bool heard = false;
    std::chrono::milliseconds fragment{100};
    AudioFormat format;
    BufferHandler onBuffer;
    FailureHandler onFailure;

    ~Loop() { shutDown(); }

    // With no context, the connection is reported as terminated.
    int contextError() const
    {
        return context ? pulse().contextErrno(context.get()) : PA_ERR_CONNECTIONTERMINATED;
    }

    // Wakes any threadedMainloopWait. The 0 means the loop's thread does not wait for the waiter
    // to accept the signal.
    void signal() { pulse().threadedMainloopSignal(mainloop.get(), 0); }

    // Waits with the lock held until `done` holds or `timeout` passes; the
    // loop's thread runs callbacks meanwhile. Whether `done` held.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        timedOut = false;
        // An absolute deadline on the realtime clock: a 5000 ms timeout gives now plus 5,000,000
        // µs.
        const pa_usec_t at = pulse().rtclockNow() + pa_usec_t(timeout.count()) * PA_USEC_PER_MSEC;
        pa_time_event* timer = pulse().contextRttimeNew(context.get(), at, &Loop::onTimer, this);
        // The wait releases the lock while blocked, so callbacks can run. Any callback may signal,
        // so `done` is tested again at each wake-up.
        while (!done() && !timedOut)
            pulse().threadedMainloopWait(mainloop.get());
        // Freed whether it fired or not, so a leftover timer cannot end a later wait early.
        if (timer)
            pulse().threadedMainloopGetApi(mainloop.get())->time_free(timer);
        return done();
    }

    // Runs a server request and waits for its answer; on a time-out the
    // request is cancelled, so its callback never sees `answered` again.
    bool await(pa_operation* raw, const bool& answered, std::chrono::milliseconds timeout,
               const QString& step)
    {
        // Owns the request's reference, released on every exit, the throws included.
        Operation operation(raw);
        // A null operation means the request could not be sent; the context's error says why.
        if (!operation)
            throw PulseAudioError(step, contextError());
        if (!waitUntil([&] { return answered; }, timeout)) {
            // Cancelled before the throw: the callback's target (a ServerNames or DeviceLookup)
            // lives on the caller's stack and goes out of scope with the exception.
            pulse().operationCancel(operation.get());
            throw PulseAudioError(step, timedOut ? int(PA_ERR_TIMEOUT) : contextError());
        }
        return true;
    }

    void open(std::chrono::milliseconds timeout)
    {
        // A module that cannot be loaded is reported as a connect failure with an internal error.
        if (!PulseLibrary::get())
            throw PulseAudioError(kConnectStep, PA_ERR_INTERNAL);
        mainloop.reset(pulse().threadedMainloopNew());
        if (!mainloop)
            throw PulseAudioError(kConnectStep, PA_ERR_INTERNAL);
        context.reset(pulse().contextNew(pulse().threadedMainloopGetApi(mainloop.get()), "Ondrel"));
        if (!context)
            throw PulseAudioError(kConnectStep, PA_ERR_INTERNAL);
        // Registered before the connect, so that every state change wakes the wait below.
        pulse().contextSetStateCallback(context.get(), &Loop::onContextState, this);
        // Never start a server of our own: only the session's counts.
        if (pulse().contextConnect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            throw PulseAudioError(kConnectStep, contextError());
        // Started only after the connect request. From here on, callbacks run on the loop's thread
        // and shared state needs the lock.
        if (pulse().threadedMainloopStart(mainloop.get()) < 0)
            throw PulseAudioError(kConnectStep, PA_ERR_INTERNAL);
        // Tells shutDown to disconnect under the lock and stop the thread.
        threadRunning = true;

        LoopLock lock(mainloop.get());
        const bool ready = waitUntil(
            [&] {
                const pa_context_state_t state = pulse().contextGetState(context.get());
                // A failed or terminated state ends the wait at once, rather than at the time-out.
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            timeout);
        // A time-out gives PA_ERR_TIMEOUT; a refused or failed connection gives the context's own
        // error.
        if (!ready || pulse().contextGetState(context.get()) != PA_CONTEXT_READY)
            throw PulseAudioError(kConnectStep, ready ? contextError() : int(PA_ERR_TIMEOUT));
    }

    // Filled by onServerInfo on the loop's thread while resolve waits.
    struct ServerNames {
        explicit ServerNames(Loop* owner) : loop(owner) {}
        Loop* loop;
        bool answered = false;
        std::string defaultSource;
        std::string defaultSink;
    };

    // `found` is set by an entry; `answered` is set only by the end of the list.
    struct DeviceLookup {
        explicit DeviceLookup(Loop* owner) : loop(owner) {}
        Loop* loop;
        bool answered = false;
        bool found = false;
        std::string monitor;
    };

    // Both sources start by asking the server for its default names. A microphone must exist under
    // the default source's name. An output gives its default sink's monitor, which is refused when
    // it equals the default source; that refusal carries code 0. Every missing device sets
    // missingDevice.
    QString resolve(Source source, std::chrono::milliseconds timeout)
    {
        LoopLock lock(mainloop.get());
        ServerNames names(this);
        await(pulse().contextGetServerInfo(context.get(), &Loop::onServerInfo, &names), names.answered, timeout,
              kConnectStep);

        if (source == Source::DefaultSource) {
            if (names.defaultSource.empty())
                throw PulseAudioError(kMicrophoneStep, PA_ERR_NOENTITY, true);
            DeviceLookup lookup(this);
            await(pulse().contextGetSourceInfoByName(context.get(), names.defaultSource.c_str(),
                                                     &Loop::onSourceInfo, &lookup),
                  lookup.answered, timeout, kMicrophoneStep);
            if (!lookup.found)
                throw PulseAudioError(kMicrophoneStep, PA_ERR_NOENTITY, true);
            return QString::fromStdString(names.defaultSource);
        }

        if (names.defaultSink.empty())
            throw PulseAudioError(kOutputStep, PA_ERR_NOENTITY, true);
        DeviceLookup lookup(this);
        await(pulse().contextGetSinkInfoByName(context.get(), names.defaultSink.c_str(), &Loop::onSinkInfo,
                                               &lookup),
              lookup.answered, timeout, kOutputInfoStep);
        if (!lookup.found || lookup.monitor.empty())
            throw PulseAudioError(kOutputInfoStep, PA_ERR_NOENTITY, true);
        if (lookup.monitor == names.defaultSource)
            throw PulseAudioError(kSeparateStep, 0, true);
        return QString::fromStdString(lookup.monitor);
    }

    void record(const Options& options, const QString& source, BufferHandler buffers, FailureHandler failures)
    {
        LoopLock lock(mainloop.get());
        // Set under the lock before the stream exists, so onRead sees the format and the handlers
        // from its first call.
        format = options.format;
        fragment = options.fragment;
        onBuffer = std::move(buffers);
        onFailure = std::move(failures);

        pa_sample_spec spec;
        // Native-endian floats, which onRead copies straight into the float samples of
        // AudioBuffer.
        spec.format = PA_SAMPLE_FLOAT32NE;
        // Clamped only to fit the spec's unsigned fields. The check below still rejects, for
        // example, 40 channels when PA_CHANNELS_MAX is 32.
        spec.rate = uint32_t(std::max(options.format.sampleRate, 0));
        spec.channels = uint8_t(std::clamp(options.format.channels, 0, int(PA_CHANNELS_MAX)));
        if (!options.format.isValid() || options.format.channels > int(PA_CHANNELS_MAX) ||
            !pulse().sampleSpecValid(&spec))
            throw PulseAudioError(kCreateStep, PA_ERR_INVALID);
        pa_channel_map map;
        // The default layout for the channel count, extended for counts the default map does not
        // name.
        if (!pulse().channelMapInitExtend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT))
            throw PulseAudioError(kCreateStep, PA_ERR_INVALID);

        stream.reset(pulse().streamNew(context.get(), options.streamName.toUtf8().constData(), &spec, &map));
        if (!stream)
            throw PulseAudioError(kCreateStep, contextError());
        pulse().streamSetStateCallback(stream.get(), &Loop::onStreamState, this);
        pulse().streamSetReadCallback(stream.get(), &Loop::onRead, this);

        pa_buffer_attr attributes;
        // -1 leaves these sizes to the server. fragsize asks for one fragment per read: 100 ms at
        // 16000 Hz mono float is 1600 frames, which is 6400 bytes.
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(-1);
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize =
            uint32_t(pulse().usecToBytes(pa_usec_t(options.fragment.count()) * PA_USEC_PER_MSEC, &spec));
        // A stream that may not move dies with its device, instead of quietly
        // recording some other source.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        // ADJUST_LATENCY asks the server to fit the source's latency to fragsize.
        if (pulse().streamConnectRecord(stream.get(), source.toUtf8().constData(), &attributes, flags) < 0)
            throw PulseAudioError(kAttachStep, contextError());

        // Waits under the lock taken above, as the state callback signals each change.
        const bool settled = waitUntil(
            [&] {
                const pa_stream_state_t state = pulse().streamGetState(stream.get());
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            },
            options.timeout);
        if (!settled || pulse().streamGetState(stream.get()) != PA_STREAM_READY)
            throw PulseAudioError(kStartStep, settled ? contextError() : int(PA_ERR_TIMEOUT));
        // Only from here can failures reach onFailure; any earlier failure throws from start
        // instead.
        recording = true;
    }

    // Removes the callbacks and disconnects under the lock, so no handler runs once the lock is
    // released. The thread is stopped after the lock is released, as libpulse requires, and then
    // stream, context and loop are freed in that order. A second call finds no main loop and
    // returns at once.
    void shutDown()
    {
        if (!mainloop)
            return;
        if (threadRunning) {
            {
                LoopLock lock(mainloop.get());
                stopping = true;
                if (stream) {
                    pulse().streamSetReadCallback(stream.get(), nullptr, nullptr);
                    pulse().streamSetStateCallback(stream.get(), nullptr, nullptr);
                    // Only a stream still connecting or ready is disconnected.
                    if (PA_STREAM_IS_GOOD(pulse().streamGetState(stream.get())))
                        pulse().streamDisconnect(stream.get());
                }
                if (context) {
                    pulse().contextSetStateCallback(context.get(), nullptr, nullptr);
                    pulse().contextDisconnect(context.get());
                }
            }
            pulse().threadedMainloopStop(mainloop.get());
            threadRunning = false;
        } else if (context) {
            pulse().contextSetStateCallback(context.get(), nullptr, nullptr);
            pulse().contextDisconnect(context.get());
        }
        stream.reset();
        context.reset();
        mainloop.reset();
    }

    void reportFailure(int code)
    {
        // Ignored before recording begins, during shutdown, and after a first report.
        if (!recording || stopping || failureReported)
            return;
        failureReported = true;
        // Runs on the loop's thread with the lock held.
        if (onFailure)
            onFailure(PulseAudioError(kKeepStep, code));
    }

    static void onTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
    {
        auto* loop = static_cast<Loop*>(userdata);
        loop->timedOut = true;
        loop->signal();
    }

    // Every state change signals, so open's wait looks again. A failed or terminated context is
    // also reported as a failure while recording.
    static void onContextState(pa_context* context, void* userdata)
    {
        auto* loop = static_cast<Loop*>(userdata);
        if (!PA_CONTEXT_IS_GOOD(pulse().contextGetState(context)))
            loop->reportFailure(pulse().contextErrno(context));
        loop->signal();
    }

    static void onStreamState(pa_stream* stream, void* userdata)
    {
        auto* loop = static_cast<Loop*>(userdata);
        // Keeps only the first READY, from which alignStart measures how long the source stayed
        // silent.
        if (pulse().streamGetState(stream) == PA_STREAM_READY && loop->readyAt == 0)
            loop->readyAt = pulse().rtclockNow();
        if (!PA_STREAM_IS_GOOD(pulse().streamGetState(stream)))
            loop->reportFailure(loop->contextError());
        loop->signal();
    }

    static void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
    {
        auto* names = static_cast<ServerNames*>(userdata);
        // A null info still counts as an answer and leaves both names empty, which resolve reports
        // as a missing device.
        if (info) {
            names->defaultSource = info->default_source_name ? info->default_source_name : "";
            names->defaultSink = info->default_sink_name ? info->default_sink_name : "";
        }
        names->answered = true;
        names->loop->signal();
    }

    // Called with last 0 for each entry, then once with last nonzero at the end of the list. Only
    // that final call wakes the waiter, so `found` is settled by then.
    static void onSourceInfo(pa_context*, const pa_source_info* info, int last, void* userdata)
    {
        auto* lookup = static_cast<DeviceLookup*>(userdata);
        if (last == 0 && info)
            lookup->found = true;
        if (last != 0) {
            lookup->answered = true;
            lookup->loop->signal();
        }
    }

    static void onSinkInfo(pa_context*, const pa_sink_info* info, int last, void* userdata)
    {
        auto* lookup = static_cast<DeviceLookup*>(userdata);
        if (last == 0 && info) {
            lookup->found = true;
            // Empty when the sink names no monitor, which resolve then refuses.
            lookup->monitor = info->monitor_source_name ? info->monitor_source_name : "";
        }
        if (last != 0) {
            lookup->answered = true;
            lookup->loop->signal();
        }
    }

    // The monitor of an output that had nothing to play may start to deliver
    // well after the stream began (an idle sink renders ahead in long
    // blocks); that time arrives as silence first, so that the buffers keep
    // the time line of the stream, as a microphone's do.
    void alignStart(pa_stream* stream)
    {
        // Set first, so alignment is tried only on the first read, even when it returns early
        // below.
        heard = true;
        const size_t pending = pulse().streamReadableSize(stream);
        // -1 is the library's error value for the readable size.
        if (pending == size_t(-1) || readyAt == 0 || !format.isValid())
            return;
        const double bytesPerSecond = double(format.sampleRate) * format.channels * sizeof(float);
        const double elapsed = double(pulse().rtclockNow() - readyAt) / PA_USEC_PER_SEC;
        // With the stream ready 3.0 s ago, 12800 bytes pending (0.2 s at 16000 Hz mono) and a 100
        // ms fragment, missing is 3.0 − 0.2 − 0.1 = 2.7 s. That sends 43200 silent samples ahead
        // of the pending audio.
        const double missing = elapsed - double(pending) / bytesPerSecond - double(fragment.count()) / 1000.0;
        // Less is the ordinary delay of a busy machine, not a gap.
        if (missing < 0.5 || stopping || !onBuffer)
            return;
        AudioBuffer silence;
        silence.format = format;
        // Frames times channels, with the fraction of a frame truncated.
        silence.samples.assign(size_t(missing * format.sampleRate) * size_t(format.channels), 0.0f);
        onBuffer(std::move(silence));
    }

    static void onRead(pa_stream* stream, size_t, void* userdata)
    {
        auto* loop = static_cast<Loop*>(userdata);
        // At least one channel, so the frame size below is never zero.
        const size_t frameBytes = sizeof(float) * size_t(std::max(loop->format.channels, 1));
        if (!loop->heard)
            loop->alignStart(stream);
        // Drains all that is readable, one peek and drop at a time, until a peek fails or returns
        // nothing.
        for (;;) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pulse().streamPeek(stream, &data, &bytes) < 0 || bytes == 0)
                return;
            AudioBuffer buffer;
            buffer.format = loop->format;
            // Rounded down to whole frames: 10 bytes of stereo float (8-byte frames) give 2
            // samples.
            const size_t count = bytes / frameBytes * frameBytes / sizeof(float);
            // The peeked memory is the server's until the drop: copy it first.
            // A hole (no data) is audio the server lost; silence keeps the
            // stream's time line.
            if (data) {
                const auto* samples = static_cast<const float*>(data);
                buffer.samples.assign(samples, samples + count);
            } else {
                buffer.samples.assign(count, 0.0f);
            }
            // Dropped whether or not the buffer is delivered, so the server moves on to the next
            // fragment.
            pulse().streamDrop(stream);
            if (!buffer.samples.empty() && !loop->stopping && loop->onBuffer)
                loop->onBuffer(std::move(buffer));
        }
    }
};

PulseCapture::PulseCapture() = default;

PulseCapture::~PulseCapture()
{
    // Ends the loop's thread before the members are destroyed.
    stop();
}

void PulseCapture::start(const Options& options, BufferHandler onBuffer, FailureHandler onFailure)
{
    {
        // Refuses a second start before any connection is made. The slow steps below then run
        // outside the mutex, so a stop on another thread is not held up by them.
        std::lock_guard lock(mutex_);
        if (loop_)
            throw PulseAudioError(kStartStep, PA_ERR_BADSTATE);
    }
    auto loop = std::make_unique<Loop>();
    // A throw from any step destroys the local Loop, which shuts it down; nothing is kept.
    loop->open(options.timeout);
    const QString source = loop->resolve(options.source, options.timeout);
    loop->record(options, source, std::move(onBuffer), std::move(onFailure));
    std::lock_guard lock(mutex_);
    // Checked again: another start may have finished while this one was connecting.
    if (loop_)
        throw PulseAudioError(kStartStep, PA_ERR_BADSTATE);
    loop_ = std::move(loop);
    sourceName_ = source;
    running_ = true;
}

void PulseCapture::stop()
{
    // A stop on another thread may be under way (a recording stopped and its
    // recorder going at once): this one waits for it, so that neither
    // returns while a handler may still run.
    std::lock_guard lock(mutex_);
    // Cleared first, so isRunning already reads false while the loop is ending.
    running_ = false;
    // Destroying the Loop stops its thread before this returns, so no handler runs afterwards.
    loop_.reset();
}

QString PulseCapture::findSource(Source source, std::chrono::milliseconds timeout)
{
    // A separate connection used only for the lookup, shut down when it leaves scope, also when
    // resolve throws.
    Loop loop;
    loop.open(timeout);
    return loop.resolve(source, timeout);
}
