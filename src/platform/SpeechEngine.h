#pragma once

#include "SpeechDecoder.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// The recogniser's side of SpeechDecoder: pocketsphinx, in the speech module
// "ondrel-speech.so", loaded when the first decoder is made (see
// ModuleLoader). One thread drives an engine.
class SpeechEngine {
public:
    // A model that cannot be read or loaded gives none and says why in `error`.
    static SpeechEngine* make(const SpeechModel& model, QString* error);
    virtual ~SpeechEngine() = default;

    // Frames of the engine per second of audio.
    virtual double frameRate() const = 0;
    // Takes in samples of the stream; a chunk the engine refuses is skipped.
    virtual void process(const int16_t* samples, size_t count) = 0;
    // Whether the voice-activity detection hears speech at the latest samples.
    virtual bool inSpeech() const = 0;
    // The hypothesis of the utterance in progress.
    virtual QString hypothesis() const = 0;

    // How an utterance ended: its text and the first and last frames of its
    // words (-1 when it has none).
    struct Utterance {
        QString text;
        int firstFrame = -1;
        int lastFrame = -1;
    };
    // Ends the utterance in progress and starts the next.
    virtual Utterance endUtterance() = 0;
    // SpeechDecoder::pronouncedShare.
    virtual double pronouncedShare() const = 0;
};
