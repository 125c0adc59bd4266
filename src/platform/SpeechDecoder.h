#pragma once

#include "UserError.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SpeechEngine;

// A speech model that is missing or cannot be loaded.
class SpeechModelError : public UserError {
public:
    using UserError::UserError;
};

// The files of one installed pocketsphinx model. Models come as packages
// (English: pocketsphinx-en-us); only installed ones are supported.
struct SpeechModel {
    QString locale; // "en-US"
    QString acousticModel;
    QString languageModel;
    QString dictionary;

    // Where the packages install their models.
    static QString defaultFolder();
    // The supported locale a wanted one amounts to: English (United States)
    // in any spelling ("en_US", "en-US", "en_US.UTF-8"), and "C" or "POSIX",
    // become "en-US" when that model is installed; anything else is none.
    static std::optional<QString> supportedLocale(const QString& wanted,
                                                  const QString& folder = defaultFolder());
    // The locales of the models installed in `folder` ("en-US"), in no particular order.
    static QStringList supportedLocales(const QString& folder = defaultFolder());
    // The model of `locale` when its files are all in `folder`, or none.
    static std::optional<SpeechModel> installed(const QString& locale,
                                                const QString& folder = defaultFolder());
};

// One recognition result: a partial hypothesis of the utterance in progress,
// or the final text of an utterance that ended. Times are seconds of audio
// counted from the first sample the decoder was given.
struct RecognizedSpeech {
    QString text;
    bool isFinal = false;
    double start = 0;
    double end = 0;

    bool operator==(const RecognizedSpeech&) const = default;
};

// A pocketsphinx decoder (in the speech module, SpeechEngine, loaded when
// the first decoder is made) over one continuous stream of 16 kHz mono audio.
// Its voice-activity detection cuts the stream into utterances: a partial
// result is reported when the hypothesis of the utterance in progress has
// changed, and a final one when the utterance ends (speech turning to
// silence, about 30 s of unbroken speech, or the end of the input), its time
// range taken from its words. The hypothesis in progress is read about every
// 0.3 s of audio. Not thread-safe: one thread drives a decoder.
// Decoders are made and released one at a time across the process, and the
// engine's own logging goes nowhere.
class SpeechDecoder {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr double kLongestUtterance = 30.0;

    using Report = std::function<void(const RecognizedSpeech&)>;

    // Loads the model (a fraction of a second). Throws SpeechModelError.
    // Utterances end after `longestUtterance` seconds of unbroken speech.
    explicit SpeechDecoder(const SpeechModel& model, double longestUtterance = kLongestUtterance);
    ~SpeechDecoder();
    SpeechDecoder(const SpeechDecoder&) = delete;
    SpeechDecoder& operator=(const SpeechDecoder&) = delete;

    // Decodes the next samples of the stream (values in [-1, 1]; others are
    // clipped, and NaN reads as silence).
    void process(const float* samples, size_t count, const Report& report);
    // Ends the utterance in progress, reporting it as final. The stream can
    // go on afterwards.
    void finish(const Report& report);

    // Seconds of audio given so far.
    double secondsProcessed() const { return double(samplesProcessed_) / kSampleRate; }

    // The share of the language model's words that the dictionary can
    // pronounce: 1 for an intact model. A word without a pronunciation can
    // never be heard, so a dictionary cut short loads but transcribes less.
    double pronouncedShare() const;

private:
    void processChunk(const int16_t* samples, size_t count, const Report& report);
    void endUtterance(const Report& report);

    std::unique_ptr<SpeechEngine> engine_;
    double longestUtterance_;
    double frameRate_ = 100;
    int64_t samplesProcessed_ = 0;
    bool inUtterance_ = false;
    int64_t utteranceStartSample_ = 0;
    int64_t partialAtSample_ = 0;
    QString partial_;
    std::vector<int16_t> pcm_;
};
