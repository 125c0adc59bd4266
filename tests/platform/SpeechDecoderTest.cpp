/*
 * Tests SpeechModel's locale matching and install check, and SpeechDecoder, which takes float
 * samples in pieces, reports partial and final RecognizedSpeech results through a callback, and
 * ends the last utterance on finish(). Audio comes from installed test clips joined with silences,
 * so where the speech lies is known. The helpers throw when the model or the clips are not
 * installed.
 */
#include "platform/SpeechDecoder.h"
#include "support/SpeechAudio.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

SpeechModel englishModel()
{
    const std::optional<SpeechModel> model = SpeechModel::installed(QStringLiteral("en-US"));
    if (!model)
        throw std::runtime_error("pocketsphinx-en-us is not installed");
    return *model;
}

SpeechAudio::Clip clip(int index)
{
    const QList<SpeechAudio::Clip> clips = SpeechAudio::librivoxClips();
    // The index must be below the number of installed clips.
    if (clips.size() <= index)
        throw std::runtime_error("pocketsphinx-testdata is not installed");
    return clips[index];
}

// Feeds `audio` in pieces of 0.1 s, as the sound server hands them over.
QList<RecognizedSpeech> decode(SpeechDecoder& decoder, const AudioBuffer& audio, bool finish = true)
{
    QList<RecognizedSpeech> results;
    const auto report = [&](const RecognizedSpeech& result) { results.append(result); };
    // 1600 samples are 0.1 s at 16 kHz; the last piece is shorter, so 4000 samples go in as 1600,
    // 1600 and 800.
    for (size_t offset = 0; offset < audio.samples.size(); offset += 1600)
        decoder.process(audio.samples.data() + offset, std::min<size_t>(1600, audio.samples.size() - offset),
                        report);
    // Without finish the last utterance stays open, for tests that call finish themselves.
    if (finish)
        decoder.finish(report);
    return results;
}

QList<RecognizedSpeech> spokenFinals(const QList<RecognizedSpeech>& results)
{
    QList<RecognizedSpeech> finals;
    for (const RecognizedSpeech& result : results) {
        // Finals with empty text are skipped.
        if (result.isFinal && !result.text.isEmpty())
            finals.append(result);
    }
    return finals;
}

} // namespace

TEST(SpeechModel, EveryEnglishSpellingAndThePosixLocaleAreUsEnglish)
{
    // Hyphen, underscore and case variants, encoding and modifier suffixes, and the C and POSIX
    // locales all map to en-US.
    for (const char* wanted :
         {"en_US", "en-US", "en-us", "en_US.UTF-8", "en_US.utf8@euro", "C", "POSIX", "C.UTF-8"})
        EXPECT_EQ(SpeechModel::supportedLocale(QString::fromLatin1(wanted)), QStringLiteral("en-US"))
            << wanted;
    // Other languages, other English variants, the empty string, a bare word and a lowercase "c"
    // match nothing.
    for (const char* wanted : {"de_DE", "en_GB", "fr", "", "english", "c"})
        EXPECT_EQ(SpeechModel::supportedLocale(QString::fromLatin1(wanted)), std::nullopt) << wanted;
}

TEST(SpeechModel, AModelWithAnyFileMissingIsNotInstalled)
{
    TempDir folder;
    // An empty folder holds no model, so no locale is supported from it.
    EXPECT_EQ(SpeechModel::supportedLocale(QStringLiteral("en_US"), folder.path()), std::nullopt);
    EXPECT_FALSE(SpeechModel::installed(QStringLiteral("en-US"), folder.path()));
    folder.write(QStringLiteral("en-us/en-us.lm.bin"), "x");
    folder.write(QStringLiteral("en-us/cmudict-en-us.dict"), "x");
    EXPECT_FALSE(SpeechModel::installed(QStringLiteral("en-US"), folder.path()));
    folder.write(QStringLiteral("en-us/en-us/mdef"), "x");
    // Only with the language model, the dictionary and mdef all present is the model installed.
    EXPECT_TRUE(SpeechModel::installed(QStringLiteral("en-US"), folder.path()));
    EXPECT_FALSE(SpeechModel::installed(QStringLiteral("de-DE"), folder.path()));
}

TEST(SpeechDecoder, ReportsPartialsThenFinalsTimedWhereTheSpeechIs)
{
    SpeechDecoder decoder(englishModel());
    const AudioBuffer first = SpeechAudio::read(clip(1));
    const AudioBuffer second = SpeechAudio::read(clip(4));
    const AudioBuffer audio = SpeechAudio::joined(
        {SpeechAudio::silence(2), first, SpeechAudio::silence(3), second, SpeechAudio::silence(1.5)});
    // The second clip starts after 2 s of silence, the first clip and 3 s more: with a 4.2 s first
    // clip, at 9.2 s.
    const double secondAt = 2 + first.seconds() + 3;
    // Each span shifts the speech inside a clip by where that clip starts in the joined audio.
    const SpeechAudio::Span spans[] = {
        {2 + SpeechAudio::speechSpan(first).start, 2 + SpeechAudio::speechSpan(first).end},
        {secondAt + SpeechAudio::speechSpan(second).start, secondAt + SpeechAudio::speechSpan(second).end}};

    // Odd input first: nothing, values out of range, NaN and infinities.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 5.0f, -5.0f};
    QList<RecognizedSpeech> results;
    // A count of 0 first, then five values that are NaN, infinite or far out of range.
    decoder.process(odd, 0, [&](const RecognizedSpeech& r) { results.append(r); });
    decoder.process(odd, 5, [&](const RecognizedSpeech& r) { results.append(r); });
    AudioBuffer rest = audio;
    // Dropping the first five samples keeps the total fed equal to the audio's length, which the
    // secondsProcessed check at the end relies on.
    rest.samples.erase(rest.samples.begin(), rest.samples.begin() + 5);
    results += decode(decoder, rest);

    const QList<RecognizedSpeech> finals = spokenFinals(results);
    ASSERT_FALSE(finals.isEmpty());
    ASSERT_FALSE(results.first().isFinal) << "a partial result comes before the first final one";
    double previousEnd = 0;
    for (const RecognizedSpeech& final : finals) {
        EXPECT_LE(final.start, final.end);
        // The 0.05 s slack allows adjacent finals to overlap slightly.
        EXPECT_GE(final.start, previousEnd - 0.05) << "finals come in the order of the audio";
        previousEnd = final.end;
    }
    for (const SpeechAudio::Span& span : spans) {
        QList<RecognizedSpeech> inside;
        for (const RecognizedSpeech& final : finals) {
            // A final belongs to a span when it overlaps the span widened by 0.5 s on each side.
            if (final.end > span.start - 0.5 && final.start < span.end + 0.5)
                inside.append(final);
        }
        ASSERT_FALSE(inside.isEmpty()) << "nothing heard at " << span.start;
        EXPECT_NEAR(inside.first().start, span.start, 0.5);
        EXPECT_NEAR(inside.last().end, span.end, 0.5);
    }
    // Every final must lie within one widened span, so nothing is reported from the silences.
    for (const RecognizedSpeech& final : finals) {
        const bool placed = (final.start >= spans[0].start - 0.5 && final.end <= spans[0].end + 0.5) ||
                            (final.start >= spans[1].start - 0.5 && final.end <= spans[1].end + 0.5);
        EXPECT_TRUE(placed) << final.text.toStdString() << " at " << final.start << "-" << final.end;
    }
    EXPECT_NEAR(decoder.secondsProcessed(), audio.seconds(), 0.001);
}

TEST(SpeechDecoder, KeepsTimeThroughTenMinutesOfDigitalSilence)
{
    SpeechDecoder decoder(englishModel());
    const AudioBuffer speech = SpeechAudio::read(clip(4));
    const SpeechAudio::Span span = SpeechAudio::speechSpan(speech);
    const QList<RecognizedSpeech> results =
        decode(decoder, SpeechAudio::joined({SpeechAudio::silence(600), speech, SpeechAudio::silence(1)}));
    ASSERT_FALSE(results.isEmpty());
    // The first result comes after 599 s: ten minutes of silence report nothing, and the time
    // still counts them.
    EXPECT_GT(results.first().start, 599) << "silence alone reports nothing";
    const QList<RecognizedSpeech> finals = spokenFinals(results);
    ASSERT_FALSE(finals.isEmpty());
    EXPECT_NEAR(finals.first().start, 600 + span.start, 0.5);
    EXPECT_NEAR(finals.last().end, 600 + span.end, 0.5);
}

TEST(SpeechDecoder, CutsUnbrokenSpeechAndEndsTheLastUtteranceAtFinish)
{
    // With 2.0 as the second argument, unbroken speech is split so that each final lasts at most
    // 2.5 s, as checked below.
    SpeechDecoder decoder(englishModel(), 2.0);
    const AudioBuffer speech = SpeechAudio::read(clip(0));
    const QList<RecognizedSpeech> unfinished = decode(decoder, speech, false);
    QList<RecognizedSpeech> results = unfinished;
    decoder.finish([&](const RecognizedSpeech& r) { results.append(r); });
    // finish adds results, and the last of them is final.
    ASSERT_GT(results.size(), unfinished.size());
    EXPECT_TRUE(results.last().isFinal);

    const QList<RecognizedSpeech> finals = spokenFinals(results);
    EXPECT_GE(finals.size(), 3);
    for (const RecognizedSpeech& final : finals)
        EXPECT_LE(final.end - final.start, 2.5) << final.text.toStdString();

    const qsizetype reported = results.size();
    // A second finish reports nothing more.
    decoder.finish([&](const RecognizedSpeech& r) { results.append(r); });
    EXPECT_EQ(results.size(), reported) << "a second finish has nothing left to end";
}

TEST(SpeechDecoder, PronouncesEveryWordOfTheLanguageModelOnlyWithItsWholeDictionary)
{
    const SpeechModel whole = englishModel();
    // The whole dictionary pronounces every word of the language model, giving a share of exactly
    // 1.0.
    EXPECT_EQ(SpeechDecoder(whole).pronouncedShare(), 1.0);

    // The dictionary is sorted: its first half pronounces about half the words.
    TempDir folder;
    QFile dictionary(whole.dictionary);
    ASSERT_TRUE(dictionary.open(QIODevice::ReadOnly));
    const QByteArray entries = dictionary.readAll();
    SpeechModel cut = whole;
    // The first half of the dictionary's bytes must give a share between 0.4 and 0.6.
    cut.dictionary = folder.write(QStringLiteral("half.dict"), entries.left(entries.size() / 2));
    EXPECT_NEAR(SpeechDecoder(cut).pronouncedShare(), 0.5, 0.1);
    // An empty dictionary pronounces nothing, giving a share of 0.
    cut.dictionary = folder.write(QStringLiteral("empty.dict"), {});
    EXPECT_EQ(SpeechDecoder(cut).pronouncedShare(), 0.0);
}
