#include "SpeechAudio.h"

#include "platform/WaveFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <pulse/sample.h>
#include <pulse/simple.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace {
const QString kLibrivox = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");
}

QList<SpeechAudio::Clip> SpeechAudio::librivoxClips()
{
    QFile file(QDir(kLibrivox).filePath(QStringLiteral("transcription")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // "<s> words </s> (id)"
    static const QRegularExpression line(QStringLiteral("^<s>\\s*(.*?)\\s*</s>\\s*\\((\\S+)\\)"));
    QList<Clip> clips;
    QTextStream in(&file);
    while (!in.atEnd()) {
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
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("speech.wav"));
    QProcess espeak;
    espeak.setStandardInputFile(QProcess::nullDevice());
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
                  QStringLiteral("-w"), path, text});
    if (!espeak.waitForFinished(60000) || espeak.exitCode() != 0)
        throw std::runtime_error("espeak-ng failed");
    return WaveFile::read(path);
}

AudioBuffer SpeechAudio::silence(double seconds, AudioFormat format)
{
    AudioBuffer audio;
    audio.format = format;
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
        if (!(part.format == audio.format))
            throw std::invalid_argument("audio of different formats");
        audio.samples.insert(audio.samples.end(), part.samples.begin(), part.samples.end());
    }
    return audio;
}

QList<AudioBuffer> SpeechAudio::capturePieces(const AudioBuffer& audio)
{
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
    if (loudness.size() < kRun)
        return {};
    std::vector<double> smoothed(loudness.size() - kRun + 1);
    for (size_t i = 0; i < smoothed.size(); ++i)
        smoothed[i] =
            std::accumulate(loudness.begin() + ptrdiff_t(i), loudness.begin() + ptrdiff_t(i + kRun), 0.0) /
            kRun;
    const double threshold = *std::max_element(smoothed.begin(), smoothed.end()) / 10;
    const auto first =
        std::find_if(smoothed.begin(), smoothed.end(), [&](double l) { return l > threshold; });
    const auto last =
        std::find_if(smoothed.rbegin(), smoothed.rend(), [&](double l) { return l > threshold; });
    const double seconds = double(window) / audio.format.sampleRate;
    return {double(first - smoothed.begin()) * seconds,
            double(smoothed.rend() - last + ptrdiff_t(kRun) - 1) * seconds};
}

SinkPlayer::~SinkPlayer()
{
    if (thread_.joinable())
        thread_.join();
}

void SinkPlayer::play(const QString& sink, AudioBuffer audio)
{
    if (thread_.joinable())
        thread_.join();
    finished_ = false;
    ok_ = false;
    thread_ = std::thread([this, sink = sink.toStdString(), audio = std::move(audio)] {
        pa_sample_spec spec;
        spec.format = PA_SAMPLE_FLOAT32NE;
        spec.rate = uint32_t(audio.format.sampleRate);
        spec.channels = uint8_t(audio.format.channels);
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(pa_usec_to_bytes(40 * PA_USEC_PER_MSEC, &spec));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        int error = 0;
        pa_simple* stream = pa_simple_new(nullptr, "Ondrel tests", PA_STREAM_PLAYBACK, sink.c_str(), "speech",
                                          &spec, nullptr, &attributes, &error);
        bool ok = stream != nullptr;
        if (stream) {
            startedAtMs_ = QDateTime::currentMSecsSinceEpoch();
            const size_t step = size_t(audio.format.sampleRate / 50) * size_t(audio.format.channels);
            for (size_t offset = 0; ok && offset < audio.samples.size(); offset += step) {
                const size_t count = std::min(step, audio.samples.size() - offset);
                ok = pa_simple_write(stream, audio.samples.data() + offset, count * sizeof(float), &error) ==
                     0;
            }
            if (ok)
                ok = pa_simple_drain(stream, &error) == 0;
            pa_simple_free(stream);
        }
        ok_ = ok;
        finished_ = true;
    });
}

bool SinkPlayer::wait()
{
    if (thread_.joinable())
        thread_.join();
    return ok_;
}

QDateTime SinkPlayer::startedAt() const
{
    return QDateTime::fromMSecsSinceEpoch(startedAtMs_, Qt::UTC);
}
