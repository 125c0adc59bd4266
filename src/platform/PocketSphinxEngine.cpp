// The speech module, "ondrel-speech.so": SpeechEngine over pocketsphinx,
// which only this module links.
#include "SpeechEngine.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>

#include <algorithm>
#include <mutex>

namespace {

// The engine keeps process-wide state (its log, its argument tables) that
// making and freeing decoders touch, so those happen one at a time.
std::mutex& engineMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Silence, breath and noise markers of the model's dictionary, and the
// sentence marks, are not words.
bool isWord(const char* word)
{
    return word && word[0] != '\0' && word[0] != '<' && word[0] != '[' && word[0] != '+';
}

// The engine's name for the search it makes from the language model given
// when the decoder is made.
constexpr const char* kSearch = "_default";

class PocketSphinxEngine final : public SpeechEngine {
public:
    PocketSphinxEngine(ps_decoder_t* decoder, cmd_ln_t* config) : decoder_(decoder), config_(config)
    {
        frameRate_ = std::max(1, int(cmd_ln_int32_r(config_, "-frate")));
        // Word times count from the start of the stream, across utterances.
        ps_start_stream(decoder_);
        ps_start_utt(decoder_);
    }

    ~PocketSphinxEngine() override
    {
        std::lock_guard lock(engineMutex());
        ps_end_utt(decoder_);
        ps_free(decoder_);
        cmd_ln_free_r(config_);
    }

    double frameRate() const override { return frameRate_; }

    void process(const int16_t* samples, size_t count) override
    {
        ps_process_raw(decoder_, samples, count, FALSE, FALSE);
    }

    bool inSpeech() const override { return ps_get_in_speech(decoder_) != 0; }

    QString hypothesis() const override
    {
        const char* hypothesis = ps_get_hyp(decoder_, nullptr);
        return QString::fromUtf8(hypothesis ? hypothesis : "").trimmed();
    }

    Utterance endUtterance() override
    {
        ps_end_utt(decoder_);
        Utterance utterance;
        utterance.text = hypothesis();
        for (ps_seg_t* segment = ps_seg_iter(decoder_); segment; segment = ps_seg_next(segment)) {
            if (!isWord(ps_seg_word(segment)))
                continue;
            int startFrame = 0;
            int endFrame = 0;
            ps_seg_frames(segment, &startFrame, &endFrame);
            if (utterance.firstFrame < 0 || startFrame < utterance.firstFrame)
                utterance.firstFrame = startFrame;
            utterance.lastFrame = std::max(utterance.lastFrame, endFrame);
        }
        ps_start_utt(decoder_);
        return utterance;
    }

    double pronouncedShare() const override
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

private:
    ps_decoder_t* decoder_;
    cmd_ln_t* config_;
    double frameRate_ = 100;
};

} // namespace

extern "C" __attribute__((visibility("default"))) SpeechEngine* ondrel_speech_engine(const SpeechModel& model,
                                                                                    QString* error)
{
    const QByteArray acoustic = model.acousticModel.toLocal8Bit();
    const QByteArray language = model.languageModel.toLocal8Bit();
    const QByteArray dictionary = model.dictionary.toLocal8Bit();

    std::lock_guard lock(engineMutex());
    err_set_logfp(nullptr);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm",
                                   language.constData(), "-dict", dictionary.constData(), nullptr);
    if (!config) {
        *error = QStringLiteral("The speech model couldn't be read.");
        return nullptr;
    }
    ps_decoder_t* decoder = ps_init(config);
    if (!decoder) {
        cmd_ln_free_r(config);
        *error = QStringLiteral("The speech model couldn't be loaded.");
        return nullptr;
    }
    return new PocketSphinxEngine(decoder, config);
}
