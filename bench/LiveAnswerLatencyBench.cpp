// Where the time goes from the end of a question asked on the call to the
// live answer's request, beside bare pocketsphinx decoding the same audio at
// the same load.
//
// Both sides of a call are fed in real time, in pieces of 0.1 s as a capture
// delivers them: the call says a greeting and a question (espeak-ng), the
// microphone answers over it. Our path is the app's: two transcribers, the
// recorder's handling of each result on the main thread, the meeting's
// session picking out the question and its live answerer retrieving passages
// and sending the request to a Messages API on 127.0.0.1. The peer is two
// pocketsphinx decoders fed alike, each ending its utterance where its own
// voice activity detection ends it, as the app's decoder does.
//
// Each load runs a few rounds: idle, then with a busy loop on every core (as
// `stress --cpu N` makes). Figures are seconds after the question's last
// sample was captured.
//
// Usage: live_answer_latency_bench [rounds]
#include "claude/ClaudeClient.h"
#include "index/IndexStore.h"
#include "meetings/notes/MeetingsModel.h"
#include "meetings/recording/MeetingRecorder.h"
#include "meetings/recording/MeetingStore.h"
#include "meetings/recording/BufferConverter.h"
#include "meetings/recording/StreamTranscriber.h"
#include "platform/BackgroundTask.h"
#include "platform/SpeechDecoder.h"
#include "settings/AppSettings.h"
#include "settings/PreferencesStore.h"
#include "support/SpeechAudio.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A Messages API that notes when each request arrives and declines to answer.
class RequestClock {
public:
    RequestClock()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RequestClock()
    {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    QByteArray baseURL() const { return "http://127.0.0.1:" + QByteArray::number(port_); }
    std::optional<Clock::time_point> firstSince(Clock::time_point since) const
    {
        std::lock_guard lock(mutex_);
        for (const Clock::time_point at : arrivals_) {
            if (at >= since)
                return at;
        }
        return std::nullopt;
    }

private:
    void serve()
    {
        for (;;) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0)
                return;
            char buffer[65536];
            QByteArray request;
            bool noted = false;
            for (;;) {
                const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                if (!noted) {
                    std::lock_guard lock(mutex_);
                    arrivals_.push_back(Clock::now());
                    noted = true;
                }
                request.append(buffer, qsizetype(got));
                const qsizetype head = request.indexOf("\r\n\r\n");
                if (head < 0)
                    continue;
                const qsizetype lengthAt = request.toLower().indexOf("content-length:");
                const qsizetype length =
                    lengthAt < 0 ? 0 : request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                           .trimmed()
                                           .toLongLong();
                if (request.size() - head - 4 >= length)
                    break;
            }
            const QByteArray text = R"({"answerable":false,"answer":"","sources":[]})";
            QByteArray text2 = text;
            text2.replace('"', "\\\"");
            const QByteArray body = R"({"id":"msg_bench","type":"message","role":"assistant","model":"claude-bench",)"
                                    R"("content":[{"type":"text","text":")" +
                                    text2 + R"("}],"stop_reason":"end_turn","usage":{"input_tokens":1,"output_tokens":1}})";
            const QByteArray reply = "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " +
                                     QByteArray::number(body.size()) + "\r\nconnection: close\r\n\r\n" + body;
            send(connection, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            close(connection);
        }
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> arrivals_;
};

// Busy loops on `threads` cores until it goes.
class Load {
public:
    explicit Load(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] {
                volatile double x = 1;
                while (!stop_)
                    x = std::sqrt(x + 1.0);
            });
    }
    ~Load()
    {
        stop_ = true;
        for (std::thread& thread : threads_)
            thread.join();
    }

private:
    std::atomic_bool stop_{false};
    std::vector<std::thread> threads_;
};

// Feeds both sides in real time, each piece at its capture time; gives when
// the call began.
Clock::time_point feedInRealTime(const AudioBuffer& call, const AudioBuffer& mic,
                                 const std::function<void(bool call, AudioBuffer&& piece)>& onPiece)
{
    const QList<AudioBuffer> callPieces = SpeechAudio::capturePieces(call);
    const QList<AudioBuffer> micPieces = SpeechAudio::capturePieces(mic);
    const auto begin = Clock::now();
    for (qsizetype i = 0; i < std::max(callPieces.size(), micPieces.size()); ++i) {
        std::this_thread::sleep_until(begin + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(double(i + 1) * 0.1)));
        if (i < callPieces.size()) {
            AudioBuffer piece = callPieces[i];
            onPiece(true, std::move(piece));
        }
        if (i < micPieces.size()) {
            AudioBuffer piece = micPieces[i];
            onPiece(false, std::move(piece));
        }
    }
    return begin;
}

// When the piece holding the audio up to `second` was captured.
Clock::time_point capturedAt(Clock::time_point begin, double second)
{
    return begin + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(std::ceil(second * 10 - 1e-9) / 10));
}

AudioBuffer at16kHz(const AudioBuffer& audio)
{
    BufferConverter converter;
    return converter.convert(audio, AudioFormat{SpeechDecoder::kSampleRate, 1});
}

std::vector<int16_t> pcm16(const AudioBuffer& audio)
{
    std::vector<int16_t> out(audio.frames());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(std::clamp(std::lrintf(audio.samples[i * size_t(audio.format.channels)] * 32768.0f),
                                    -32768L, 32767L));
    return out;
}

// pocketsphinx alone over a stream, ending each utterance where its voice
// activity detection does; notes when the first utterance with words ended.
class BareStream {
public:
    explicit BareStream(const SpeechModel& model)
    {
        err_set_logfp(nullptr);
        const QByteArray hmm = model.acousticModel.toLocal8Bit();
        const QByteArray lm = model.languageModel.toLocal8Bit();
        const QByteArray dict = model.dictionary.toLocal8Bit();
        config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                              dict.constData(), nullptr);
        decoder_ = ps_init(config_);
        ps_start_utt(decoder_);
    }
    ~BareStream()
    {
        ps_free(decoder_);
        cmd_ln_free_r(config_);
    }
    // The first utterance with words that ends at or after `second` of the stream.
    explicit BareStream(const SpeechModel& model, double second) : BareStream(model) { after_ = second; }
    void append(const std::vector<int16_t>& samples)
    {
        ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, FALSE);
        processed_ += samples.size();
        const bool speech = ps_get_in_speech(decoder_) != 0;
        if (speech) {
            inUtterance_ = true;
            return;
        }
        if (!inUtterance_)
            return;
        inUtterance_ = false;
        ps_end_utt(decoder_);
        const char* hypothesis = ps_get_hyp(decoder_, nullptr);
        if (hypothesis && *hypothesis && !firstLine_ && double(processed_) / 16000.0 >= after_)
            firstLine_ = Clock::now();
        ps_start_utt(decoder_);
    }
    std::optional<Clock::time_point> firstLine() const { return firstLine_; }

private:
    cmd_ln_t* config_ = nullptr;
    ps_decoder_t* decoder_ = nullptr;
    bool inUtterance_ = false;
    size_t processed_ = 0;
    double after_ = 0;
    std::optional<Clock::time_point> firstLine_;
};

// A side of the peer on a thread of its own, fed as the app's transcriber is.
class BareSide {
public:
    BareSide(const SpeechModel& model, double after) : stream_(model, after), thread_([this] { run(); }) {}
    ~BareSide()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void append(AudioBuffer&& piece)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(pcm16(piece));
        }
        wake_.notify_one();
    }
    std::optional<Clock::time_point> firstLine()
    {
        std::lock_guard lock(mutex_);
        return stream_.firstLine();
    }

private:
    void run()
    {
        for (;;) {
            std::vector<int16_t> samples;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                samples = std::move(queue_.front());
                queue_.erase(queue_.begin());
            }
            std::lock_guard lock(mutex_);
            stream_.append(samples);
        }
    }

    BareStream stream_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::vector<int16_t>> queue_;
    bool ending_ = false;
    std::thread thread_;
};

struct Round {
    double decoded = NAN;  // the question's line out of the call side's transcriber
    double handled = NAN;  // stored and handed to the meeting on the main thread
    double requested = NAN; // the live answer's request at the Messages API
    double micShown = NAN;  // the microphone's line shown, after its own end, while the call side decodes
    double bare = NAN;      // the peer's line for the question
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    const std::optional<SpeechModel> model = SpeechModel::installed(QStringLiteral("en-US"));
    if (!model) {
        std::fprintf(stderr, "needs pocketsphinx-en-us\n");
        return 1;
    }
    AudioBuffer question;
    AudioBuffer answer;
    try {
        question = SpeechAudio::spoken(QStringLiteral("Thanks for joining. So what is the weather going to be like tomorrow?"));
        answer = SpeechAudio::spoken(QStringLiteral("I think the deck is nearly ready, we can send it on Friday."));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "needs espeak-ng: %s\n", error.what());
        return 1;
    }
    // The call: a second of quiet, the question, four seconds of quiet. The
    // microphone speaks half a second after the call begins.
    const AudioBuffer call = at16kHz(SpeechAudio::joined(
        {SpeechAudio::silence(1.0, question.format), question, SpeechAudio::silence(4.0, question.format)}));
    const AudioBuffer mic = at16kHz(SpeechAudio::joined(
        {SpeechAudio::silence(1.5, answer.format), answer, SpeechAudio::silence(3.0, answer.format)}));
    const double questionEnd = SpeechAudio::speechSpan(call).end;
    const double micEnd = SpeechAudio::speechSpan(mic).end;
    // A line holds the question when it ends near the question's end.
    const double questionLineEnd = questionEnd - 1.0;

    QTemporaryDir temporary;
    IndexStore index(temporary.filePath(QStringLiteral("Library.sqlite")));
    MeetingStore store(index);
    // What answers it: notes of an earlier meeting.
    Meeting earlier = Meeting::create(QDateTime::currentDateTimeUtc().addDays(-1), QStringLiteral("en_US"));
    earlier.title = QStringLiteral("Site visit");
    earlier.userNotes = QStringLiteral("Weather for tomorrow: rain in the morning, dry from noon, the weather "
                                       "is going to be like spring.");
    store.insert(earlier);
    store.update(earlier);
    store.reindex(earlier);
    RequestClock api;
    auto defaults = std::make_shared<PreferencesStore>(temporary.filePath(QStringLiteral("Ondrel.json")));
    AppSettings settings(defaults);
    settings.setLiveAnswersEnabled(true);
    settings.setAutoEnhance(false);
    ClaudeClient::Options options;
    options.baseURL = api.baseURL();
    ClaudeClient claude([] { return std::optional<QString>(QStringLiteral("sk-ant-bench-0123456789")); }, options);

    std::printf("question ends %.2f s into the call audio; median of %d rounds per load\n", questionEnd, rounds);
    std::printf("%-22s %9s %9s %9s %9s %11s\n", "seconds after its end", "decoded", "handled", "request",
                "bare line", "mic shown");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (const unsigned busy : {0u, cores}) {
        std::vector<Round> measured;
        for (int round = 0; round < rounds; ++round) {
            std::unique_ptr<Load> load = std::make_unique<Load>(busy);
            Round figures;
            {
                // Our path. The recorder's start fails at once without a sound
                // server, which leaves it handling results for this meeting.
                qputenv("PULSE_SERVER", "unix:" + temporary.filePath(QStringLiteral("no-server")).toUtf8());
                MeetingRecorder recorder(store);
                MeetingsModel meetings(store, index, recorder, claude, settings);
                meetings.newMeeting(false);
                const QString meetingID = meetings.selectedIDText();
                QEventLoop waitStart;
                recorder.start(meetingID, QStringLiteral("en_US"), [&] { waitStart.quit(); });
                if (recorder.state() != MeetingRecorder::State::Idle)
                    waitStart.exec();

                std::mutex times;
                std::optional<Clock::time_point> decoded;
                std::optional<Clock::time_point> handled;
                std::optional<Clock::time_point> micShown;
                QObject::connect(&recorder, &MeetingRecorder::segmentStored, &app,
                                 [&](const TranscriptSegment& line) {
                                     std::lock_guard lock(times);
                                     if (line.speaker == Speaker::Them && line.end >= questionLineEnd && !handled)
                                         handled = Clock::now();
                                     if (line.speaker == Speaker::Me && !micShown)
                                         micShown = Clock::now();
                                 });
                // The transcribers report on their own threads, as in the app.
                const PostChannel toRecorder(&recorder);
                const auto updates = [&](const TranscriptUpdate& update) {
                    if (update.isFinal && !update.text.isEmpty() && update.speaker == Speaker::Them &&
                        update.end >= questionLineEnd) {
                        std::lock_guard lock(times);
                        if (!decoded)
                            decoded = Clock::now();
                    }
                    toRecorder.post([&recorder, update] { recorder.handle(update); });
                };
                StreamTranscriber me(Speaker::Me, SpeechModel::defaultFolder());
                StreamTranscriber them(Speaker::Them, SpeechModel::defaultFolder());
                me.start(QStringLiteral("en-US"), updates);
                them.start(QStringLiteral("en-US"), updates);
                Clock::time_point begin;
                std::thread feeder([&] {
                    begin = feedInRealTime(call, mic, [&](bool fromCall, AudioBuffer&& piece) {
                        (fromCall ? them : me).append(std::move(piece));
                    });
                });
                // The main thread runs meanwhile, as the app's does.
                while (feeder.joinable()) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    std::lock_guard lock(times);
                    if (handled && api.firstSince(*handled))
                        break;
                }
                feeder.join();
                const auto settle = Clock::now() + std::chrono::seconds(20);
                while (Clock::now() < settle && !(handled && api.firstSince(*handled)))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                me.finish();
                them.finish();
                QCoreApplication::processEvents();
                toRecorder.close();
                const Clock::time_point ended = capturedAt(begin, questionEnd);
                std::lock_guard lock(times);
                if (decoded)
                    figures.decoded = seconds(*decoded - ended);
                if (handled) {
                    figures.handled = seconds(*handled - ended);
                    if (const auto at = api.firstSince(*handled))
                        figures.requested = seconds(*at - ended);
                }
                if (micShown)
                    figures.micShown = seconds(*micShown - capturedAt(begin, micEnd));
            }
            {
                // The peer, the same audio at the same load.
                BareSide me(*model, 0);
                BareSide them(*model, questionLineEnd);
                const Clock::time_point begin = feedInRealTime(call, mic, [&](bool fromCall, AudioBuffer&& piece) {
                    (fromCall ? them : me).append(std::move(piece));
                });
                const auto settle = Clock::now() + std::chrono::seconds(20);
                while (Clock::now() < settle && !them.firstLine())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (const auto line = them.firstLine())
                    figures.bare = seconds(*line - capturedAt(begin, questionEnd));
            }
            measured.push_back(figures);
        }
        const auto column = [&](double Round::*field) {
            std::vector<double> values;
            for (const Round& round : measured) {
                if (!std::isnan(round.*field))
                    values.push_back(round.*field);
            }
            return median(values);
        };
        char label[64];
        std::snprintf(label, sizeof label, busy ? "busy loops on %u cores" : "idle", busy);
        std::printf("%-22s %9.2f %9.2f %9.2f %9.2f %11.2f\n", label, column(&Round::decoded),
                    column(&Round::handled), column(&Round::requested), column(&Round::bare),
                    column(&Round::micShown));
    }
    std::printf("decoded: the question's line leaves the call side's transcriber; handled: the recorder\n"
                "stored it and the meeting took it in; request: the live answer's request reached the API;\n"
                "bare line: bare pocketsphinx's line for it; mic shown: the microphone's line reached the\n"
                "transcript, after the microphone's own speech ended.\n");
    return 0;
}
