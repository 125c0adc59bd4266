/*
 * Checks that BufferConverter hands back a buffer already in the target format untouched and
 * uncounted, and otherwise mixes channels by averaging and resamples with filtering in either
 * direction. It also checks that a stream fed in pieces converts like one whole buffer, that only
 * a change of input format counts as a new conversion, and that a rate or channel count of zero or
 * less is refused.
 */
#include "meetings/recording/BufferConverter.h"
#include "meetings/recording/AudioCaptureError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The target of every conversion here: 16000 samples a second, one channel.
const AudioFormat kSpeech{16000, 1};

// A tone of `hertz` on every channel (the right one at half the amplitude).
AudioBuffer tone(double hertz, double seconds, AudioFormat format)
{
    AudioBuffer audio;
    audio.format = format;
    // Truncates, so 0.1 s at 16000 Hz gives 1600 frames, each holding one interleaved sample per
    // channel.
    const size_t frames = size_t(seconds * format.sampleRate);
    for (size_t i = 0; i < frames; ++i) {
        // An amplitude of 0.5, so a full channel's RMS is 0.5 / √2 ≈ 0.354.
        const float value =
            float(0.5 * std::sin(2 * std::numbers::pi * hertz * double(i) / format.sampleRate));
        for (int c = 0; c < format.channels; ++c)
            audio.samples.push_back(c == 1 ? value / 2 : value);
    }
    return audio;
}

// Leaves out the first `skip` samples so the start of the output does not weigh in; expects `skip`
// below the sample count.
double rms(const std::vector<float>& samples, size_t skip)
{
    double sum = 0;
    for (size_t i = skip; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(samples.size() - skip));
}

// Counts steps from a negative sample to a non-negative one, one per period: a 1000 Hz tone over
// one second gives about 1000.
int upwardZeroCrossings(const std::vector<float>& samples)
{
    int count = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        count += samples[i - 1] < 0 && samples[i] >= 0;
    return count;
}

} // namespace

TEST(BufferConverter, AudioInTheTargetFormatIsTheVerySameBuffer)
{
    BufferConverter converter;
    AudioBuffer audio = tone(440, 0.1, kSpeech);
    const float* data = audio.samples.data();
    // The buffer is passed by move, and the unchanged data pointer shows its storage came back
    // rather than a copy.
    const AudioBuffer same = converter.convert(std::move(audio), kSpeech);
    EXPECT_EQ(same.samples.data(), data);
    EXPECT_EQ(converter.conversionsMade(), 0);
}

TEST(BufferConverter, MixesAndResamplesWithoutAliasing)
{
    BufferConverter converter;
    // One second of 48 kHz stereo should come out as about 16000 mono frames, still at 1000 Hz.
    const AudioBuffer out = converter.convert(tone(1000, 1.0, {48000, 2}), kSpeech);
    EXPECT_EQ(out.format, kSpeech);
    EXPECT_NEAR(double(out.samples.size()), 16000, 40);
    EXPECT_NEAR(upwardZeroCrossings(out.samples), 1000, 3);
    // The channels are averaged: 0.5 and 0.25 make 0.375 in amplitude.
    EXPECT_NEAR(rms(out.samples, 100), 0.375 / std::sqrt(2.0), 0.01);

    // A tone above the new Nyquist frequency is filtered out, not folded down.
    const AudioBuffer high = converter.convert(tone(12000, 1.0, {48000, 2}), kSpeech);
    // 12000 Hz lies above the 8000 Hz limit of a 16 kHz stream; folded down it would show at 4000
    // Hz with an RMS near 0.265, far above 0.02.
    EXPECT_LT(rms(high.samples, 100), 0.02);

    // Up is as good as down.
    BufferConverter up;
    const AudioBuffer raised = up.convert(tone(1000, 1.0, {8000, 1}), kSpeech);
    EXPECT_NEAR(double(raised.samples.size()), 16000, 40);
    // 1000 Hz is below the 4000 Hz limit of the 8 kHz input, so the full 0.5 amplitude should
    // remain.
    EXPECT_NEAR(rms(raised.samples, 100), 0.5 / std::sqrt(2.0), 0.01);
}

TEST(BufferConverter, PiecesConvertLikeTheWholeAndAFormatChangeMakesANewConversion)
{
    const AudioBuffer whole = tone(700, 0.5, {44100, 1});
    BufferConverter once;
    const AudioBuffer expected = once.convert(whole, kSpeech);

    BufferConverter pieces;
    std::vector<float> joined;
    // 0.5 s at 44100 Hz is 22050 samples, fed as 22 pieces of 1000 and a last piece of 50; the
    // converter must carry its state across calls to match the whole within 1e-6.
    for (size_t offset = 0; offset < whole.samples.size(); offset += 1000) {
        AudioBuffer piece;
        piece.format = whole.format;
        piece.samples.assign(whole.samples.begin() + ptrdiff_t(offset),
                             whole.samples.begin() +
                                 ptrdiff_t(std::min(offset + 1000, whole.samples.size())));
        const AudioBuffer out = pieces.convert(piece, kSpeech);
        joined.insert(joined.end(), out.samples.begin(), out.samples.end());
    }
    EXPECT_EQ(pieces.conversionsMade(), 1);
    ASSERT_EQ(joined.size(), expected.samples.size());
    for (size_t i = 0; i < joined.size(); ++i)
        ASSERT_NEAR(joined[i], expected.samples[i], 1e-6) << i;

    // A new input format starts a second conversion, and the same format again reuses it.
    pieces.convert(tone(700, 0.1, {48000, 2}), kSpeech);
    EXPECT_EQ(pieces.conversionsMade(), 2);
    pieces.convert(tone(700, 0.1, {48000, 2}), kSpeech);
    EXPECT_EQ(pieces.conversionsMade(), 2);
}

TEST(BufferConverter, AFormatWithoutRateOrChannelsIsUnsupported)
{
    BufferConverter converter;
    // A zero rate, zero channels and a negative rate must each raise UnsupportedFormat.
    for (const AudioFormat format : {AudioFormat{0, 1}, AudioFormat{16000, 0}, AudioFormat{-8000, 2}}) {
        try {
            converter.convert(AudioBuffer{format, {0.1f, 0.2f}}, kSpeech);
            ADD_FAILURE() << "converted a format of rate " << format.sampleRate;
        } catch (const AudioCaptureError& error) {
            EXPECT_EQ(error.kind(), AudioCaptureError::Kind::UnsupportedFormat);
        }
    }
    // A partial frame at the end is left out.
    const AudioBuffer out = converter.convert(AudioBuffer{{16000, 2}, {0.5f, 0.5f, 0.25f}}, kSpeech);
    // Three samples in stereo make one whole frame, averaged to (0.5 + 0.5) / 2; the lone 0.25 is
    // dropped.
    EXPECT_EQ(out.samples, std::vector<float>{0.5f});
}
