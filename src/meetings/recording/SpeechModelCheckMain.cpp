// ondrel-speech-check: proves that a speech model can transcribe before the
// app loads it itself (the recogniser ends the process that loads a damaged
// one). Loading is not enough: a dictionary that is empty, cut short or
// garbled loads without complaint and then hears nothing. So the model must
// also pronounce the words of its language model and hear 6 of the 7 words of a
// short clip of speech built into this program. Arguments: the acoustic
// model folder, the language model and the dictionary. Exit status 0 when the
// model transcribes; otherwise one line on standard output says why.
#include "platform/SpeechDecoder.h"

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// What the clip says (scripts/speech-check-clip makes it).
constexpr const char* kClipWords = "the weather today is warm and sunny";
const char* const kClipPath = ":/speech-check/speech-check-clip.wav";

// An intact model pronounces every word of its language model; a few missing
// are tolerated, so that a later package pairing a slightly different
// dictionary is not taken for a damaged one.
constexpr double kLeastPronouncedShare = 0.99;
// The intact model hears all 7 of the clip's words. 6 of the 7 is the least
// that shows it transcribes, leaving room for one word that a later package's
// model hears otherwise; with two words lost the model mishears.
constexpr qsizetype kLeastHeardWords = 6;

enum Status { Transcribes = 0, NotLoaded = 2, Unpronounced = 3, Deaf = 4, Usage = 64, NoClip = 70 };

[[noreturn]] void finish(Status status)
{
    std::fflush(stdout);
    // Nothing else to do: the engine's tables are left to the exit.
    _exit(status);
}

quint32 littleEndian(const char* bytes, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

// The samples of the clip, a 16 kHz mono 16-bit WAV file; none when it is
// not one.
std::optional<std::vector<float>> clipSamples()
{
    QFile file(QString::fromLatin1(kClipPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    bool pcm16Mono = false;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = littleEndian(bytes.constData() + at + 4, 4);
        const qsizetype body = at + 8;
        if (size > bytes.size() - body)
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            const char* format = bytes.constData() + body;
            pcm16Mono = littleEndian(format, 2) == 1 && littleEndian(format + 2, 2) == 1 &&
                        littleEndian(format + 4, 4) == quint32(SpeechDecoder::kSampleRate) &&
                        littleEndian(format + 14, 2) == 16;
        } else if (id == "data" && pcm16Mono) {
            std::vector<float> samples(size_t(size / 2));
            for (size_t i = 0; i < samples.size(); ++i) {
                const auto sample = int16_t(littleEndian(bytes.constData() + body + 2 * qsizetype(i), 2));
                samples[i] = float(sample) / 32768.0f;
            }
            return samples;
        }
        at = body + size + (size % 2); // chunks are padded to an even size
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ondrel-speech-check ACOUSTIC-MODEL LANGUAGE-MODEL DICTIONARY\n");
        return Usage;
    }
    SpeechModel model;
    model.locale = QStringLiteral("en-US");
    model.acousticModel = QString::fromLocal8Bit(argv[1]);
    model.languageModel = QString::fromLocal8Bit(argv[2]);
    model.dictionary = QString::fromLocal8Bit(argv[3]);
    const std::optional<std::vector<float>> clip = clipSamples();
    if (!clip) {
        std::printf("the check's own clip is missing or not 16 kHz mono 16-bit audio\n");
        finish(NoClip);
    }
    std::optional<SpeechDecoder> decoder;
    try {
        decoder.emplace(model);
    } catch (const SpeechModelError& error) {
        std::printf("%s\n", error.errorDescription().toUtf8().constData());
        finish(NotLoaded);
    }
    const double pronounced = decoder->pronouncedShare();
    if (pronounced < kLeastPronouncedShare) {
        std::printf("the dictionary pronounces %.1f%% of the language model's words\n", pronounced * 100);
        finish(Unpronounced);
    }
    QStringList heard;
    const SpeechDecoder::Report keep = [&](const RecognizedSpeech& speech) {
        if (speech.isFinal)
            heard += speech.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    decoder->process(clip->data(), clip->size(), keep);
    decoder->finish(keep);
    const QSet<QString> heardWords(heard.cbegin(), heard.cend());
    const QStringList expected = QString::fromLatin1(kClipWords).split(QLatin1Char(' '));
    const QSet<QString> expectedWords(expected.cbegin(), expected.cend());
    const auto found =
        qsizetype(std::count_if(expectedWords.cbegin(), expectedWords.cend(),
                                [&](const QString& word) { return heardWords.contains(word); }));
    if (found < kLeastHeardWords) {
        std::printf("\"%s\" was heard as \"%s\"\n", kClipWords,
                    heard.join(QLatin1Char(' ')).left(200).toUtf8().constData());
        finish(Deaf);
    }
    finish(Transcribes);
}
