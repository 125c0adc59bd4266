/*
 * Supplies speech audio for recognition tests and plays it into a sound server. Clips come from
 * the transcription file of pocketsphinx's test data or from espeak-ng writing a temporary WAV
 * file; silence, joined and capturePieces build and cut sample buffers; speechSpan locates the
 * speech by windowed loudness. SinkPlayer runs playWhole on its own thread with the PulseAudio
 * client library, uploading the whole buffer into a corked stream before uncorking it; a caller
 * starts with play and collects the result with wait.
 */
#include "SpeechAudio.h"

#include "platform/WaveFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <pulse/sample.h>
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace {
const QString kLibrivox = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");
// As much as the sound server keeps of one stream.
constexpr size_t kMostBuffered = size_t(4) << 20;
} // namespace

QList<SpeechAudio::Clip> SpeechAudio::librivoxClips()
{
    QFile file(QDir(kLibrivox).filePath(QStringLiteral("transcription")));
    // A missing transcription file gives no clips rather than an error.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // "<s> words </s> (id)"
    static const QRegularExpression line(QStringLiteral("^<s>\\s*(.*?)\\s*</s>\\s*\\((\\S+)\\)"));
    QList<Clip> clips;
    QTextStream in(&file);
    while (!in.atEnd()) {
        // A line such as "<s> hello world </s> (clip1)" gives transcript "hello world" and id
        // "clip1"; lines that do not match are skipped, and so are listed clips without their WAV
        // file.
        const QRegularExpressionMatch match = line.match(in.readLine().trimmed());
        if (!match.hasMatch())
            continue;
        Clip clip;
        clip.id = match.captured(2);
        clip.path = QDir(kLibrivox).filePath(clip.id + QStringLiteral(".wav"));
        clip.transcript = match.captured(1);
        if (QFile::exists(clip.path))
            clips.append(clip);
    }
    return clips;
}

AudioBuffer SpeechAudio::read(const Clip& clip)
{
    return WaveFile::read(clip.path);
}

AudioBuffer SpeechAudio::spoken(const QString& text)
{
    // The temporary folder and the file in it are removed when this returns, after the WAV has
    // been read.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("speech.wav"));
    QProcess espeak;
    // Standard input is the null device, so espeak-ng never waits on it; only the text argument is
    // spoken, in a fixed voice and rate.
    espeak.setStandardInputFile(QProcess::nullDevice());
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
                  QStringLiteral("-w"), path, text});
    // A run past 60 seconds or ending with a nonzero exit code throws.
    if (!espeak.waitForFinished(60000) || espeak.exitCode() != 0)
        throw std::runtime_error("espeak-ng failed");
    return WaveFile::read(path);
}

AudioBuffer SpeechAudio::silence(double seconds, AudioFormat format)
{
    AudioBuffer audio;
    audio.format = format;
    // Samples interleave channels: 0.5 s at 16,000 Hz mono gives 8,000 zeros, in stereo 16,000.
    audio.samples.assign(size_t(std::lround(seconds * format.sampleRate)) * size_t(format.channels), 0.0f);
    return audio;
}

AudioBuffer SpeechAudio::joined(const QList<AudioBuffer>& parts)
{
    AudioBuffer audio;
    if (parts.isEmpty())
        return audio;
    audio.format = parts.first().format;
    for (const AudioBuffer& part : parts) {
        // Each part, the first included, is compared with the first one's format before its
        // samples are appended; an empty list gives an empty buffer.
        if (!(part.format == audio.format))
            throw std::invalid_argument("audio of different formats");
        audio.samples.insert(audio.samples.end(), part.samples.begin(), part.samples.end());
    }
    return audio;
}

QList<AudioBuffer> SpeechAudio::capturePieces(const AudioBuffer& audio)
{
    // The step counts interleaved samples: at 16,000 Hz mono a piece holds 1,600, so 1.05 s of
    // audio becomes ten full pieces and one of 800.
    const size_t step = size_t(audio.format.sampleRate / 10) * size_t(std::max(audio.format.channels, 1));
    QList<AudioBuffer> pieces;
    for (size_t offset = 0; offset < audio.samples.size(); offset += step) {
        AudioBuffer piece;
        piece.format = audio.format;
        piece.samples.assign(audio.samples.begin() + ptrdiff_t(offset),
                             audio.samples.begin() + ptrdiff_t(std::min(offset + step, audio.samples.size())));
        pieces.append(std::move(piece));
    }
    return pieces;
}

SpeechAudio::Span SpeechAudio::speechSpan(const AudioBuffer& audio)
{
    // Loudness is the RMS of the first channel over 20 ms windows, 320 frames at 16,000 Hz; a
    // trailing partial window is dropped.
    const size_t window = size_t(std::max(1, audio.format.sampleRate / 50));
    const size_t channels = size_t(std::max(1, audio.format.channels));
    std::vector<double> loudness;
    for (size_t start = 0; start + window <= audio.frames(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i)
            sum += double(audio.samples[i * channels]) * audio.samples[i * channels];
        loudness.push_back(std::sqrt(sum / double(window)));
    }
    // Over 0.1 s, so that a click or a breath does not count as speech.
    constexpr size_t kRun = 5;
    // Fewer than five windows, 0.1 s, give an empty span at zero.
    if (loudness.size() < kRun)
        return {};
    std::vector<double> smoothed(loudness.size() - kRun + 1);
    for (size_t i = 0; i < smoothed.size(); ++i)
        smoothed[i] =
            std::accumulate(loudness.begin() + ptrdiff_t(i), loudness.begin() + ptrdiff_t(i + kRun), 0.0) /
            kRun;
    // The threshold is relative, a tenth of the loudest 0.1 s, so the recording's overall level
    // does not matter.
    const double threshold = *std::max_element(smoothed.begin(), smoothed.end()) / 10;
    const auto first =
        std::find_if(smoothed.begin(), smoothed.end(), [&](double l) { return l > threshold; });
    const auto last =
        std::find_if(smoothed.rbegin(), smoothed.rend(), [&](double l) { return l > threshold; });
    const double seconds = double(window) / audio.format.sampleRate;
    // With 20 ms windows, a first run above the threshold at index 10 starts at 0.2 s; a last one
    // at index 40 gives rend() - last = 41, plus the four further windows of that run, so the end
    // is 0.9 s.
    return {double(first - smoothed.begin()) * seconds,
            double(smoothed.rend() - last + ptrdiff_t(kRun) - 1) * seconds};
}

SinkPlayer::~SinkPlayer()
{
    // Joining here keeps the thread from outliving the object whose fields it writes.
    if (thread_.joinable())
        thread_.join();
}

void SinkPlayer::play(const QString& sink, AudioBuffer audio)
{
    // A thread left from an earlier play is joined first: assigning over a joinable std::thread
    // would terminate the program.
    if (thread_.joinable())
        thread_.join();
    finished_ = false;
    ok_ = false;
    // The thread owns its own copy of the sink name and the moved audio, so the caller's arguments
    // may go away once play returns.
    thread_ = std::thread([this, sink = sink.toStdString(), audio = std::move(audio)] {
        ok_ = playWhole(sink, audio);
        finished_ = true;
    });
}

// The whole audio waits in the server, the stream held, before any of it
// plays: fed a little at a time, a player thread that a busy machine holds up
// leaves the sink silent meanwhile, and the sink then carries the audio with
// gaps the recogniser hears (a pause splits an utterance, a cut word becomes
// another), so two players of the same audio would play two different
// recordings. Only audio longer than the server keeps of one stream starts
// once the server's buffer is full.
bool SinkPlayer::playWhole(const std::string& sink, const AudioBuffer& audio)
{
    // The loop is declared before the context and the context before the stream, so they are
    // released in reverse: stream, context, then loop.
    std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(), &pa_mainloop_free);
    if (!loop)
        return false;
    // run iterates the loop, blocking for events, until done holds; it returns false only when the
    // loop itself fails.
    const auto run = [&](const std::function<bool()>& done) {
        while (!done()) {
            if (pa_mainloop_iterate(loop.get(), 1, nullptr) < 0)
                return false;
        }
        return true;
    };
    const auto releaseContext = [](pa_context* context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    };
    std::unique_ptr<pa_context, decltype(releaseContext)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Ondrel tests"), releaseContext);
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    // Waits for READY or for a failed or terminated state, and goes on only on READY; NOAUTOSPAWN
    // above means no server is started.
    if (!run([&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context.get())) ||
                          pa_context_get_state(context.get()) == PA_CONTEXT_READY; }) ||
        pa_context_get_state(context.get()) != PA_CONTEXT_READY)
        return false;

    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = uint32_t(audio.format.sampleRate);
    spec.channels = uint8_t(audio.format.channels);
    const auto releaseStream = [](pa_stream* stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    };
    std::unique_ptr<pa_stream, decltype(releaseStream)> stream(
        pa_stream_new(context.get(), "speech", &spec, nullptr), releaseStream);
    if (!stream)
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(audio.samples.data());
    const size_t total = audio.samples.size() * sizeof(float);
    // held is the whole audio in bytes, at least one sample and at most kMostBuffered: 3 s at
    // 16,000 Hz mono is 192,000 bytes, all of it prebuffered before playing; minreq and fragsize
    // are left to the server.
    const auto held = uint32_t(std::clamp<size_t>(total, sizeof(float), kMostBuffered));
    pa_buffer_attr attributes;
    attributes.maxlength = held;
    attributes.tlength = held;
    attributes.prebuf = held;
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    // The stream starts corked, so nothing plays while it is being filled.
    if (pa_stream_connect_playback(stream.get(), sink.c_str(), &attributes, PA_STREAM_START_CORKED, nullptr,
                                   nullptr) < 0)
        return false;
    const auto streamFailed = [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream.get())); };
    if (!run([&] { return streamFailed() || pa_stream_get_state(stream.get()) == PA_STREAM_READY; }) ||
        streamFailed())
        return false;

    bool corked = true;
    size_t offset = 0;
    for (;;) {
        const size_t writable = pa_stream_writable_size(stream.get());
        // Uncorks once everything is written or once the server takes no more, and marks that
        // moment in startedAtMs_.
        if (corked && (offset == total || writable == 0)) {
            pa_operation* uncork = pa_stream_cork(stream.get(), 0, nullptr, nullptr);
            if (!uncork)
                return false;
            pa_operation_unref(uncork);
            corked = false;
            startedAtMs_ = QDateTime::currentMSecsSinceEpoch();
        }
        if (offset == total)
            break;
        // size_t(-1) is the library's error value; it and a full buffer both wait in the loop
        // until space opens or the stream fails.
        if (writable == 0 || writable == size_t(-1)) {
            if (!run([&] { return streamFailed() || pa_stream_writable_size(stream.get()) > 0; }) ||
                streamFailed())
                return false;
            continue;
        }
        const size_t count = std::min(writable, total - offset);
        if (pa_stream_write(stream.get(), data + offset, count, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return false;
        offset += count;
    }

    int drained = -1;
    // drained stays -1 until the callback stores the server's answer; only an answer of 1 counts
    // as played.
    pa_operation* drain = pa_stream_drain(
        stream.get(), [](pa_stream*, int success, void* result) { *static_cast<int*>(result) = success; },
        &drained);
    if (!drain)
        return false;
    const bool answered = run([&] { return drained >= 0 || streamFailed(); });
    pa_operation_unref(drain);
    return answered && drained == 1;
}

bool SinkPlayer::wait()
{
    if (thread_.joinable())
        thread_.join();
    // ok_ is set by the thread before it ends, so after the join it holds the result of the last
    // play.
    return ok_;
}

QDateTime SinkPlayer::startedAt() const
{
    return QDateTime::fromMSecsSinceEpoch(startedAtMs_, Qt::UTC);
}
