/*
 * Transcribes one speaker's audio on a worker thread of its own. Capture threads call `append`,
 * which converts each buffer to the decoder's format and queues its samples under `lock_`. `run`
 * takes the chunks in order, decodes them and reports results through `onUpdate_`, tagged with the
 * speaker. Audio is dropped until `start` sets `accepting_`. `finish` drains the queue and flushes
 * the decoder, whereas destruction abandons whatever is still queued.
 */
#include "StreamTranscriber.h"

#include "MeetingsLog.h"
#include "SpeechModelCheck.h"

#include "platform/SpeechDecoder.h"
#include "platform/UserError.h"

#include <cmath>

namespace {

double finiteOrZero(double seconds)
{
    // A NaN or infinite time from the decoder becomes 0, so updates always carry finite seconds.
    return std::isfinite(seconds) ? seconds : 0;
}

} // namespace

QString StreamTranscriber::prepareModel(const QString& wanted, const QString& modelFolder,
                                       const CancellationToken* token)
{
    // A locale the folder has no model for falls back to en-US.
    const QString locale =
        SpeechModel::supportedLocale(wanted, modelFolder).value_or(QStringLiteral("en-US"));
    const std::optional<SpeechModel> model = SpeechModel::installed(locale, modelFolder);
    if (!model)
        throw SpeechModelError(QStringLiteral("The English speech model isn't installed. Install the "
                                              "pocketsphinx-en-us package to transcribe meetings."));
    // Verified before any transcriber loads the model; throws SpeechModelError or TaskCancelled.
    SpeechModelCheck::verify(*model, token);
    return locale;
}

StreamTranscriber::StreamTranscriber(Speaker speaker, QString modelFolder)
    : speaker_(speaker), modelFolder_(std::move(modelFolder))
{}

StreamTranscriber::~StreamTranscriber()
{
    stopWorker(true);
}

void StreamTranscriber::start(const QString& locale, UpdateHandler onUpdate)
{
    // A second start is ignored, keeping the first decoder and worker.
    if (decoder_ || worker_.joinable())
        return;
    const std::optional<SpeechModel> model = SpeechModel::installed(locale, modelFolder_);
    if (!model)
        throw SpeechModelError(QStringLiteral("The speech model for %1 isn't installed.").arg(locale));
    decoder_ = std::make_unique<SpeechDecoder>(*model);
    onUpdate_ = std::move(onUpdate);
    {
        std::lock_guard guard(lock_);
        analyzerFormat_ = AudioFormat{SpeechDecoder::kSampleRate, 1};
        accepting_ = true;
    }
    // The worker starts last, after the decoder and handler are set, since `run` reads them
    // without the lock.
    worker_ = std::thread([this] { run(); });
}

void StreamTranscriber::append(AudioBuffer buffer)
{
    std::optional<AudioFormat> target;
    {
        std::lock_guard guard(lock_);
        if (accepting_)
            target = analyzerFormat_;
    }
    // Drops audio before `start`, after a stop, and empty buffers.
    if (!target || buffer.frames() == 0)
        return;
    // Converted outside the lock: a slow conversion never holds up finish.
    AudioBuffer converted;
    try {
        converted = converter_.convert(std::move(buffer), *target);
    } catch (...) {
        // `exchange` makes only the first conversion failure of this transcriber log a warning.
        if (!toldUnconverted_.exchange(true))
            qCWarning(meetingsLog).noquote() << "Audio that can't be converted for the transcriber is dropped:"
                                             << failureText(std::current_exception());
        return;
    }
    if (converted.samples.empty())
        return;
    {
        std::lock_guard guard(lock_);
        // Checked again because a stop may have come during conversion; otherwise samples could be
        // queued after the worker ended.
        if (!accepting_)
            return;
        queue_.push_back(std::move(converted.samples));
    }
    wake_.notify_one();
}

void StreamTranscriber::finish()
{
    stopWorker(false);
    // The worker has been joined, so nothing uses the decoder any more.
    decoder_.reset();
}

void StreamTranscriber::stopWorker(bool abandon)
{
    {
        std::lock_guard guard(lock_);
        accepting_ = false;
        // `abandoned_` makes `run` return at once, dropping the queue; `ending_` lets it decode
        // what is queued first.
        if (abandon)
            abandoned_ = true;
        else
            ending_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

size_t StreamTranscriber::pending() const
{
    std::lock_guard guard(lock_);
    return queue_.size();
}

void StreamTranscriber::run()
{
    const auto report = [this](const RecognizedSpeech& result) {
        if (onUpdate_)
            onUpdate_(TranscriptUpdate{speaker_, result.text.trimmed(), result.isFinal,
                                       finiteOrZero(result.start), finiteOrZero(result.end)});
    };
    for (;;) {
        std::vector<float> samples;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return abandoned_ || ending_ || !queue_.empty(); });
            if (abandoned_)
                return;
            // Reached only while ending. An empty queue here means every chunk queued before the
            // stop was decoded, so the decoder flushes its last results.
            if (queue_.empty()) {
                // Ending, and everything before it was decoded.
                guard.unlock();
                decoder_->finish(report);
                return;
            }
            samples = std::move(queue_.front());
            queue_.pop_front();
        }
        // Decoding runs outside the lock, so `append` can keep queuing meanwhile.
        decoder_->process(samples.data(), samples.size(), report);
    }
}
