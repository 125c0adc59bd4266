/*
 * Decodes a stream of float samples with a speech engine from a loadable module and turns the
 * engine's voice-activity state into partial and final RecognizedSpeech reports. process converts
 * at most kChunkSamples at a time to 16-bit PCM in the reused buffer pcm_ and passes each chunk to
 * processChunk. processChunk advances a sample clock, opens an utterance when speech starts, reads
 * the hypothesis at intervals and closes the utterance through endUtterance. finish closes one
 * still open. SpeechModel maps locale spellings to the only model it handles, en-US, and checks
 * that its files exist.
 */
#include "SpeechDecoder.h"

#include "ModuleLoader.h"
#include "SpeechEngine.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#ifndef ONDREL_SPEECH_MODULE_BUILD_PATH
#define ONDREL_SPEECH_MODULE_BUILD_PATH ""
#endif

namespace {

// The server hands over float samples; the engine reads 16-bit integers.
int16_t toPcm(float sample)
{
    // NaN would make the conversion undefined; it becomes silence.
    if (std::isnan(sample))
        return 0;
    const float scaled = sample * 32768.0f;
    // 1.0 scales to 32768, which does not fit int16, so it clips to 32767; -1.0 gives -32768
    // exactly.
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    // Rounded to the nearest integer, not truncated: 0.5/32768 becomes 1.
    return int16_t(std::lrintf(scaled));
}

// A tenth of a second of the stream at a time at most, so that the end of an
// utterance and a changed hypothesis are noticed promptly.
constexpr size_t kChunkSamples = SpeechDecoder::kSampleRate / 10;
// 16000 × 3 / 10 = 4800 samples (0.3 s) between hypothesis reads; kChunkSamples is 1600.
constexpr int64_t kPartialInterval = SpeechDecoder::kSampleRate * 3 / 10;

} // namespace

QString SpeechModel::defaultFolder()
{
    return QStringLiteral("/usr/share/pocketsphinx/model");
}

std::optional<QString> SpeechModel::supportedLocale(const QString& wanted, const QString& folder)
{
    QString name = wanted.trimmed();
    // "en_US.UTF-8@euro" names the same language as "en_US".
    name = name.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    // Only the en-US spelling is compared case-insensitively ("EN-us" matches); "C" and "POSIX"
    // must match exactly.
    const bool english = name.compare(QStringLiteral("en-US"), Qt::CaseInsensitive) == 0 ||
                         name == QStringLiteral("C") || name == QStringLiteral("POSIX");
    if (!english)
        return std::nullopt;
    const QString locale = QStringLiteral("en-US");
    if (!installed(locale, folder))
        return std::nullopt;
    return locale;
}

QStringList SpeechModel::supportedLocales(const QString& folder)
{
    QStringList locales;
    if (installed(QStringLiteral("en-US"), folder))
        locales.append(QStringLiteral("en-US"));
    return locales;
}

std::optional<SpeechModel> SpeechModel::installed(const QString& locale, const QString& folder)
{
    if (locale != QStringLiteral("en-US"))
        return std::nullopt;
    // Expected layout: folder/en-us/ holds the acoustic model folder en-us, the language model and
    // the dictionary.
    const QDir root(QDir(folder).filePath(QStringLiteral("en-us")));
    SpeechModel model;
    model.locale = locale;
    model.acousticModel = root.filePath(QStringLiteral("en-us"));
    model.languageModel = root.filePath(QStringLiteral("en-us.lm.bin"));
    model.dictionary = root.filePath(QStringLiteral("cmudict-en-us.dict"));
    // The acoustic model is a folder, so its mdef file stands for it; any missing file means not
    // installed.
    for (const QString& part : {QDir(model.acousticModel).filePath(QStringLiteral("mdef")),
                                model.languageModel, model.dictionary}) {
        if (!QFileInfo(part).isFile())
            return std::nullopt;
    }
    return model;
}

SpeechEngine* SpeechEngine::make(const SpeechModel& model, QString* error)
{
    using Entry = SpeechEngine* (*)(const SpeechModel&, QString*);
    // Looked up once per process; a failed lookup stays null for every later call.
    static const auto entry = reinterpret_cast<Entry>(
        ModuleLoader::entry("ONDREL_SPEECH_MODULE", QStringLiteral("ondrel-speech.so"),
                            QStringLiteral(ONDREL_SPEECH_MODULE_BUILD_PATH), "ondrel_speech_engine"));
    // `error` is written without a check, so callers must pass a valid pointer.
    if (!entry) {
        *error = QStringLiteral("The speech recogniser couldn't be loaded.");
        return nullptr;
    }
    return entry(model, error);
}

SpeechDecoder::SpeechDecoder(const SpeechModel& model, double longestUtterance)
    : longestUtterance_(longestUtterance)
{
    QString error;
    engine_.reset(SpeechEngine::make(model, &error));
    if (!engine_)
        throw SpeechModelError(error);
    // Kept to turn the engine's frame numbers into seconds in endUtterance.
    frameRate_ = engine_->frameRate();
}

SpeechDecoder::~SpeechDecoder() = default;

double SpeechDecoder::pronouncedShare() const
{
    return engine_->pronouncedShare();
}

void SpeechDecoder::process(const float* samples, size_t count, const Report& report)
{
    // For example, 4000 samples go in as chunks of 1600, 1600 and 800.
    for (size_t offset = 0; offset < count; offset += kChunkSamples) {
        const size_t length = std::min(kChunkSamples, count - offset);
        pcm_.resize(length);
        std::transform(samples + offset, samples + offset + length, pcm_.begin(), toPcm);
        processChunk(pcm_.data(), length, report);
    }
}

void SpeechDecoder::processChunk(const int16_t* samples, size_t count, const Report& report)
{
    // A chunk the engine refuses is skipped; the stream's clock still moves.
    engine_->process(samples, count);
    samplesProcessed_ += int64_t(count);
    const bool speech = engine_->inSpeech();
    if (!inUtterance_) {
        if (!speech)
            return;
        inUtterance_ = true;
        // The utterance starts at the beginning of the chunk where speech was first heard, so its
        // start is rounded down to a chunk boundary.
        utteranceStartSample_ = samplesProcessed_ - int64_t(count);
        // The first hypothesis is read once 4800 samples of the utterance have passed.
        partialAtSample_ = utteranceStartSample_;
        partial_.clear();
    }
    const double length = double(samplesProcessed_ - utteranceStartSample_) / kSampleRate;
    // With the default 30 s the limit is 480000 samples; the utterance closes at the end of the
    // chunk that reaches it.
    if (!speech || length >= longestUtterance_) {
        endUtterance(report);
        return;
    }
    // Reading the hypothesis mid-utterance costs a search of its own: a few
    // times a second is enough for text that is only shown.
    if (samplesProcessed_ - partialAtSample_ < kPartialInterval)
        return;
    partialAtSample_ = samplesProcessed_;
    const QString text = engine_->hypothesis();
    // An unchanged hypothesis is not reported again.
    if (text == partial_)
        return;
    partial_ = text;
    report(RecognizedSpeech{text, false, double(utteranceStartSample_) / kSampleRate, secondsProcessed()});
}

void SpeechDecoder::finish(const Report& report)
{
    if (inUtterance_)
        endUtterance(report);
}

void SpeechDecoder::endUtterance(const Report& report)
{
    const SpeechEngine::Utterance ended = engine_->endUtterance();
    RecognizedSpeech result;
    result.text = ended.text;
    result.isFinal = true;
    // The end is the frame after the last one: frames 50 to 149 at 100 frames per second give 0.5
    // s to 1.5 s.
    if (ended.firstFrame >= 0) {
        result.start = ended.firstFrame / frameRate_;
        result.end = (ended.lastFrame + 1) / frameRate_;
    } else {
        result.start = double(utteranceStartSample_) / kSampleRate;
        result.end = secondsProcessed();
    }
    // Reset so the next speech the engine hears opens a new utterance with a fresh partial.
    inUtterance_ = false;
    partial_.clear();
    report(result);
}
