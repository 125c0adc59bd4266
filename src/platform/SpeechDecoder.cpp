#include "SpeechDecoder.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The engine keeps process-wide state (its log, its argument tables) that
// making and freeing decoders touch, so those happen one at a time.
std::mutex& engineMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The server hands over float samples; the engine reads 16-bit integers.
int16_t toPcm(float sample)
{
    if (std::isnan(sample))
        return 0;
    const float scaled = sample * 32768.0f;
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return int16_t(std::lrintf(scaled));
}

// Silence, breath and noise markers of the model's dictionary, and the
// sentence marks, are not words.
bool isWord(const char* word)
{
    return word && word[0] != '\0' && word[0] != '<' && word[0] != '[' && word[0] != '+';
}

// A tenth of a second of the stream at a time at most, so that the end of an
// utterance and a changed hypothesis are noticed promptly.
constexpr size_t kChunkSamples = SpeechDecoder::kSampleRate / 10;
constexpr int64_t kPartialInterval = SpeechDecoder::kSampleRate * 3 / 10;

// The engine's name for the search it makes from the language model given
// when the decoder is made.
constexpr const char* kSearch = "_default";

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
    const QDir root(QDir(folder).filePath(QStringLiteral("en-us")));
    SpeechModel model;
    model.locale = locale;
    model.acousticModel = root.filePath(QStringLiteral("en-us"));
    model.languageModel = root.filePath(QStringLiteral("en-us.lm.bin"));
    model.dictionary = root.filePath(QStringLiteral("cmudict-en-us.dict"));
    for (const QString& part : {QDir(model.acousticModel).filePath(QStringLiteral("mdef")),
                                model.languageModel, model.dictionary}) {
        if (!QFileInfo(part).isFile())
            return std::nullopt;
    }
    return model;
}

SpeechDecoder::SpeechDecoder(const SpeechModel& model, double longestUtterance)
    : longestUtterance_(longestUtterance)
{
    const QByteArray acoustic = model.acousticModel.toLocal8Bit();
    const QByteArray language = model.languageModel.toLocal8Bit();
    const QByteArray dictionary = model.dictionary.toLocal8Bit();

    std::lock_guard lock(engineMutex());
    err_set_logfp(nullptr);
    config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm", language.constData(),
                          "-dict", dictionary.constData(), nullptr);
    if (!config_)
        throw SpeechModelError(QStringLiteral("The speech model couldn't be read."));
    decoder_ = ps_init(config_);
    if (!decoder_) {
        cmd_ln_free_r(config_);
        config_ = nullptr;
        throw SpeechModelError(QStringLiteral("The speech model couldn't be loaded."));
    }
    frameRate_ = std::max(1, int(cmd_ln_int32_r(config_, "-frate")));
    // Word times count from the start of the stream, across utterances.
    ps_start_stream(decoder_);
    ps_start_utt(decoder_);
}

SpeechDecoder::~SpeechDecoder()
{
    std::lock_guard lock(engineMutex());
    if (decoder_) {
        ps_end_utt(decoder_);
        ps_free(decoder_);
    }
    if (config_)
        cmd_ln_free_r(config_);
}

double SpeechDecoder::pronouncedShare() const
{
    // The search keeps its language models in a set whose own words are
    // already those of the dictionary; the models inside keep their own. The
    // search is named, not asked for: asking leaks a little each time.
    ngram_model_t* models = ps_get_lm(decoder_, kSearch);
    if (!models)
        return 0;
    int64_t words = 0;
    int64_t pronounced = 0;
    ngram_model_set_iter_t* each = ngram_model_set_iter(models);
    for (; each; each = ngram_model_set_iter_next(each)) {
        const char* name = nullptr;
        ngram_model_t* languageModel = ngram_model_set_iter_model(each, &name);
        const auto count = int32(ngram_model_get_counts(languageModel)[0]);
        for (int32 id = 0; id < count; ++id) {
            const char* word = ngram_word(languageModel, id);
            // The sentence marks are the model's own, not words.
            if (!word || word[0] == '<')
                continue;
            ++words;
            if (char* pronunciation = ps_lookup_word(decoder_, word)) {
                ++pronounced;
                ckd_free(pronunciation);
            }
        }
    }
    ngram_model_set_iter_free(each);
    return words == 0 ? 0 : double(pronounced) / double(words);
}

void SpeechDecoder::process(const float* samples, size_t count, const Report& report)
{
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
    ps_process_raw(decoder_, samples, count, FALSE, FALSE);
    samplesProcessed_ += int64_t(count);
    const bool speech = ps_get_in_speech(decoder_) != 0;
    if (!inUtterance_) {
        if (!speech)
            return;
        inUtterance_ = true;
        utteranceStartSample_ = samplesProcessed_ - int64_t(count);
        partialAtSample_ = utteranceStartSample_;
        partial_.clear();
    }
    const double length = double(samplesProcessed_ - utteranceStartSample_) / kSampleRate;
    if (!speech || length >= longestUtterance_) {
        endUtterance(report);
        return;
    }
    // Reading the hypothesis mid-utterance costs a search of its own: a few
    // times a second is enough for text that is only shown.
    if (samplesProcessed_ - partialAtSample_ < kPartialInterval)
        return;
    partialAtSample_ = samplesProcessed_;
    const char* hypothesis = ps_get_hyp(decoder_, nullptr);
    const QString text = QString::fromUtf8(hypothesis ? hypothesis : "").trimmed();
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
    ps_end_utt(decoder_);
    const char* hypothesis = ps_get_hyp(decoder_, nullptr);
    RecognizedSpeech result;
    result.text = QString::fromUtf8(hypothesis ? hypothesis : "").trimmed();
    result.isFinal = true;
    int first = -1;
    int last = -1;
    for (ps_seg_t* segment = ps_seg_iter(decoder_); segment; segment = ps_seg_next(segment)) {
        if (!isWord(ps_seg_word(segment)))
            continue;
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(segment, &startFrame, &endFrame);
        if (first < 0 || startFrame < first)
            first = startFrame;
        last = std::max(last, endFrame);
    }
    if (first >= 0) {
        result.start = first / frameRate_;
        result.end = (last + 1) / frameRate_;
    } else {
        result.start = double(utteranceStartSample_) / kSampleRate;
        result.end = secondsProcessed();
    }
    ps_start_utt(decoder_);
    inUtterance_ = false;
    partial_.clear();
    report(result);
}
