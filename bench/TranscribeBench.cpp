// Runs the meeting transcriber the way a recording side does (float buffers
// of 0.1 s appended to a StreamTranscriber, decoded on its own thread).
//
// Usage:
//   transcribe_bench FILE.wav   prints the final text of a 16 kHz recording,
//                               one utterance a line
//   transcribe_bench            measures the word error rate on pocketsphinx's
//                               LibriVox test clips against their transcription
//                               and the real-time factor per side, next to bare
//                               pocketsphinx decoding the same audio
//
// Times are CPU seconds (what decoding costs the machine, whatever else runs
// on it), each clip's best of five rounds; the real-time factor is CPU
// seconds per second of audio.
#include "meetings/recording/StreamTranscriber.h"
#include "platform/SpeechDecoder.h"
#include "platform/WaveFile.h"
#include "support/SpeechAudio.h"

#include <QCoreApplication>
#include <QStringList>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Each clip is decoded this many times on each path, and its fastest round is kept.
constexpr int kRounds = 5;

// One test clip, with its reference transcript already split by words() so it compares directly
// with a hypothesis.
struct Clip {
    QString id;
    AudioBuffer audio;
    QStringList words;
};

// CLOCK_PROCESS_CPUTIME_ID sums all threads of the process, so the time the transcriber spends on
// its own decoding thread is counted.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QStringList words(const QString& text)
{
    // The text is lower-cased and split on spaces with empty pieces dropped, so double spaces add
    // no words; punctuation stays attached to its word.
    return text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Substitutions, insertions and deletions that turn `hypothesis` into `reference`.
int editDistance(const QStringList& reference, const QStringList& hypothesis)
{
    // This keeps one row of the edit-distance table. After outer step i, row[j] is the distance
    // between the first i reference words and the first j hypothesis words, and `diagonal` carries
    // the previous row's row[j - 1]. Reference "a b c" against "a c" ends at 1. With an empty
    // reference the result is the hypothesis length.
    std::vector<int> row(size_t(hypothesis.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= hypothesis.size(); ++j) {
            const int above = row[size_t(j)];
            const int cost = reference[i - 1] == hypothesis[j - 1] ? 0 : 1;
            // The cheapest of deletion, insertion, or match and substitution.
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row.back();
}

// Empty when SpeechAudio lists no clips; measure treats that as missing test data.
QList<Clip> librivoxClips()
{
    QList<Clip> clips;
    for (const SpeechAudio::Clip& listed : SpeechAudio::librivoxClips())
        clips.append({listed.id, SpeechAudio::read(listed), words(listed.transcript)});
    return clips;
}

// The final texts of one recording side, in order.
class Side {
public:
    // start is called in the body, after mutex_ and finals_ exist, because the callback can run on
    // the transcriber's decoding thread. Only non-empty final texts are kept, in arrival order.
    explicit Side(Speaker speaker) : transcriber_(speaker, SpeechModel::defaultFolder())
    {
        transcriber_.start(QStringLiteral("en-US"), [this](const TranscriptUpdate& update) {
            std::lock_guard lock(mutex_);
            if (update.isFinal && !update.text.isEmpty())
                finals_.append(update.text);
        });
    }
    void append(const AudioBuffer& audio)
    {
        // The buffer is cut into capture-sized pieces, and each is moved in as a live recording
        // would append it.
        for (AudioBuffer& piece : SpeechAudio::capturePieces(audio))
            transcriber_.append(std::move(piece));
    }
    QStringList finish()
    {
        // finals_ is copied under the lock after finish returns, so the caller gets its own list.
        transcriber_.finish();
        std::lock_guard lock(mutex_);
        return finals_;
    }

private:
    StreamTranscriber transcriber_;
    std::mutex mutex_;
    QStringList finals_;
};

// pocketsphinx alone, as its own examples drive it: one utterance per clip.
class BareDecoder {
public:
    // Silences sphinxbase logging, then builds a strict config from the model's three paths. If
    // either step fails, decoder_ stays null and ok() is false.
    explicit BareDecoder(const SpeechModel& model)
    {
        err_set_logfp(nullptr);
        const QByteArray hmm = model.acousticModel.toLocal8Bit();
        const QByteArray lm = model.languageModel.toLocal8Bit();
        const QByteArray dict = model.dictionary.toLocal8Bit();
        config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                              "-dict", dict.constData(), nullptr);
        decoder_ = config_ ? ps_init(config_) : nullptr;
    }
    // The decoder is freed before the config it was built from.
    ~BareDecoder()
    {
        if (decoder_)
            ps_free(decoder_);
        if (config_)
            cmd_ln_free_r(config_);
    }
    bool ok() const { return decoder_ != nullptr; }
    // The whole clip is one utterance, fed 1600 samples at a time (0.1 s at 16 kHz); 4000 samples
    // go in as 1600, 1600 and 800. A null hypothesis becomes an empty string.
    QString decode(const std::vector<int16_t>& pcm)
    {
        ps_start_utt(decoder_);
        for (size_t offset = 0; offset < pcm.size(); offset += 1600)
            ps_process_raw(decoder_, pcm.data() + offset, std::min<size_t>(1600, pcm.size() - offset), FALSE,
                           FALSE);
        ps_end_utt(decoder_);
        const char* hypothesis = ps_get_hyp(decoder_, nullptr);
        return QString::fromUtf8(hypothesis ? hypothesis : "");
    }

private:
    cmd_ln_t* config_ = nullptr;
    ps_decoder_t* decoder_ = nullptr;
};

std::vector<int16_t> pcm(const AudioBuffer& audio)
{
    std::vector<int16_t> out(audio.frames());
    for (size_t i = 0; i < out.size(); ++i) {
        // Takes the first channel of each frame and scales it to 16 bits with rounding; 1.0 gives
        // 32768, which is clamped to 32767, and -1.0 gives -32768.
        const float scaled = audio.samples[i * size_t(audio.format.channels)] * 32768.0f;
        out[i] = int16_t(std::clamp(std::lrintf(scaled), -32768L, 32767L));
    }
    return out;
}

// Prints one final text a line. Read or transcription failures reported as UserError give exit
// code 1.
int transcribeFile(const QString& path)
{
    AudioBuffer audio;
    try {
        audio = WaveFile::read(path);
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.errorDescription()));
        return 1;
    }
    // This is only a note; the audio is still handed to the Side unchanged.
    if (audio.format.sampleRate != 16000)
        std::fprintf(stderr, "note: %d Hz audio is converted to 16 kHz first\n", audio.format.sampleRate);
    try {
        Side side(Speaker::Them);
        side.append(audio);
        for (const QString& line : side.finish())
            std::printf("%s\n", qPrintable(line));
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.errorDescription()));
        return 1;
    }
    return 0;
}

// 1e18 stands for no time measured yet, so the first min() always takes a real value; measure
// overwrites cpu and wall with sums.
struct Figures {
    double errorRate = 0;
    double cpu = 1e18;
    double wall = 1e18;
};

// A pooled rate: total edits over total reference words, not a mean of per-clip rates. For
// example, 3 edits against 50 words gives 0.06, printed as 6.0%. No reference words gives 0, and
// `hypotheses` must hold one entry per clip.
double errorRate(const QList<Clip>& clips, const QList<QStringList>& hypotheses)
{
    int edits = 0;
    int reference = 0;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        edits += editDistance(clips[i].words, hypotheses[i]);
        reference += int(clips[i].words.size());
    }
    return reference ? double(edits) / reference : 0;
}

int measure()
{
    const QList<Clip> clips = librivoxClips();
    const std::optional<SpeechModel> model = SpeechModel::installed(QStringLiteral("en-US"));
    if (clips.isEmpty() || !model) {
        std::fprintf(stderr, "needs pocketsphinx-testdata and pocketsphinx-en-us\n");
        return 1;
    }
    double audioSeconds = 0;
    int referenceWords = 0;
    for (const Clip& clip : clips) {
        audioSeconds += clip.audio.seconds();
        referenceWords += int(clip.words.size());
    }

    // Each clip in a fresh decoder on both paths, one path after the other,
    // so that both meet the same load; loading is not timed. Each clip's
    // best round counts.
    Figures bare;
    Figures ours;
    QList<QStringList> bareWords;
    QList<QStringList> ourWords;
    // Per-clip best times, starting at 1e18 so the first round's time always replaces them.
    std::vector<double> bareCpu(size_t(clips.size()), 1e18), bareWall(size_t(clips.size()), 1e18);
    std::vector<double> ourCpu(size_t(clips.size()), 1e18), ourWall(size_t(clips.size()), 1e18);
    for (int round = 0; round < kRounds; ++round) {
        // Cleared each round, so the word lists compared later come from the last round.
        bareWords.clear();
        ourWords.clear();
        for (qsizetype i = 0; i < clips.size(); ++i) {
            const Clip& clip = clips[i];
            {
                // Construction and PCM conversion happen before the clocks start, and destruction
                // after they stop, so model loading is not timed.
                BareDecoder decoder(*model);
                if (!decoder.ok())
                    return 1;
                const std::vector<int16_t> samples = pcm(clip.audio);
                const auto start = std::chrono::steady_clock::now();
                const double before = cpuSeconds();
                bareWords.append(words(decoder.decode(samples)));
                bareCpu[size_t(i)] = std::min(bareCpu[size_t(i)], cpuSeconds() - before);
                bareWall[size_t(i)] =
                    std::min(bareWall[size_t(i)],
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            {
                // Constructing the Side starts its transcriber outside the timed span. finish is
                // inside it, so waiting for the decoding thread counts.
                Side side(Speaker::Them);
                const auto start = std::chrono::steady_clock::now();
                const double before = cpuSeconds();
                side.append(clip.audio);
                // The finals are joined and then re-split, so a clip heard as several utterances
                // compares as one word list.
                ourWords.append(words(side.finish().join(QLatin1Char(' '))));
                ourCpu[size_t(i)] = std::min(ourCpu[size_t(i)], cpuSeconds() - before);
                ourWall[size_t(i)] =
                    std::min(ourWall[size_t(i)],
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
        }
    }
    // Totals are sums of each clip's best round, which can be lower than any single round's total.
    bare.cpu = std::accumulate(bareCpu.begin(), bareCpu.end(), 0.0);
    bare.wall = std::accumulate(bareWall.begin(), bareWall.end(), 0.0);
    ours.cpu = std::accumulate(ourCpu.begin(), ourCpu.end(), 0.0);
    ours.wall = std::accumulate(ourWall.begin(), ourWall.end(), 0.0);
    bare.errorRate = errorRate(clips, bareWords);
    ours.errorRate = errorRate(clips, ourWords);

    // Both sides of a meeting at once: each hears every clip in turn, with a
    // second of silence after each, as a recording would; fed as fast as they
    // take it.
    AudioBuffer meeting;
    // 16 kHz mono. The clip samples are appended as stored, each followed by 16000 zero samples,
    // one second of silence.
    meeting.format = {16000, 1};
    for (const Clip& clip : clips) {
        meeting.samples.insert(meeting.samples.end(), clip.audio.samples.begin(), clip.audio.samples.end());
        meeting.samples.insert(meeting.samples.end(), 16000, 0.0f);
    }
    double bothCpu = 1e18;
    double bothWall = 1e18;
    // Three rounds here, with the best kept.
    for (int round = 0; round < 3; ++round) {
        Side me(Speaker::Me);
        Side them(Speaker::Them);
        const auto start = std::chrono::steady_clock::now();
        const double before = cpuSeconds();
        // "me" is fed on a second thread while "them" is fed here, so both transcribers take audio
        // at once. The join comes before finish so that all audio is appended first.
        std::thread feedMe([&] { me.append(meeting); });
        them.append(meeting);
        feedMe.join();
        me.finish();
        them.finish();
        bothCpu = std::min(bothCpu, cpuSeconds() - before);
        bothWall = std::min(bothWall,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    std::printf("LibriVox test clips: %lld, %.1f s of speech, %d words\n",
                static_cast<long long>(clips.size()), audioSeconds, referenceWords);
    std::printf("%-28s %10s %9s %9s %10s\n", "", "word error", "CPU s", "wall s", "real-time");
    // The real-time factor is CPU seconds over audio seconds: 12 CPU s for 60 s of speech prints
    // 0.200.
    std::printf("%-28s %9.1f%% %9.2f %9.2f %10.3f\n", "bare pocketsphinx", bare.errorRate * 100, bare.cpu,
                bare.wall, bare.cpu / audioSeconds);
    std::printf("%-28s %9.1f%% %9.2f %9.2f %10.3f\n", "transcriber, one side", ours.errorRate * 100, ours.cpu,
                ours.wall, ours.cpu / audioSeconds);
    std::printf("%-28s %10s %9.2f %9.2f %10.3f  (%.1f s of meeting)\n", "transcriber, both sides", "",
                bothCpu, bothWall, bothCpu / meeting.seconds(), meeting.seconds());
    // The relative CPU cost: 11 s against 10 s prints +10.0%.
    std::printf("time against bare pocketsphinx: %+.1f%%\n", (ours.cpu / bare.cpu - 1) * 100);
    std::printf("both sides together use %.2f of one core while the meeting runs\n",
                bothCpu / meeting.seconds());
    // Compares the last round's hypotheses word for word.
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (ourWords[i] != bareWords[i])
            std::printf("differs from bare on %s:\n  ours: %s\n  bare: %s\n", qPrintable(clips[i].id),
                        qPrintable(ourWords[i].join(QLatin1Char(' '))),
                        qPrintable(bareWords[i].join(QLatin1Char(' '))));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // `arguments` includes the program name. One entry runs measure, two transcribe the file, and
    // more print usage and exit with 2.
    if (arguments.size() > 2) {
        std::fprintf(stderr, "usage: transcribe_bench [FILE.wav]\n");
        return 2;
    }
    return arguments.size() == 2 ? transcribeFile(arguments[1]) : measure();
}
