/*
 * Checks WaveFile in three ways: a 16-bit encode and decode round trip, decoding of each sample
 * encoding from a hand-built file, and errors or partial results on bad input. The wave helper
 * writes the RIFF layout field by field, so each test controls every header value.
 */
#include "platform/WaveFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A WAVE file by hand: one fmt chunk and one data chunk of the given bytes.
QByteArray wave(uint16_t encoding, int channels, int rate, int bits, const QByteArray& data,
                bool extraChunk = false)
{
    // Writes v least significant byte first, because RIFF fields are little-endian.
    auto u32 = [](uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    auto u16 = [](uint16_t v) {
        QByteArray b(2, '\0');
        b[0] = char(v & 0xff);
        b[1] = char(v >> 8);
        return b;
    };
    QByteArray body = "WAVE";
    if (extraChunk)
        body += "LIST" + u32(3) + "abc" + QByteArray(1, '\0');
    body += "fmt " + u32(16) + u16(encoding) + u16(uint16_t(channels)) + u32(uint32_t(rate)) +
            u32(uint32_t(rate * channels * bits / 8)) + u16(uint16_t(channels * bits / 8)) +
            u16(uint16_t(bits));
    body += "data" + u32(uint32_t(data.size())) + data;
    // The RIFF size counts everything after its own field, starting from "WAVE".
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

} // namespace

TEST(WaveFile, SixteenBitAudioSurvivesARoundTrip)
{
    AudioBuffer audio;
    audio.format = {16000, 2};
    audio.samples = {0.0f, 0.5f, -0.5f, 0.25f, 1.0f, -1.0f};
    const AudioBuffer back = WaveFile::decode(WaveFile::encode(audio));
    EXPECT_EQ(back.format, audio.format);
    ASSERT_EQ(back.samples.size(), audio.samples.size());
    for (size_t i = 0; i < audio.samples.size(); ++i)
        EXPECT_NEAR(back.samples[i], audio.samples[i], 1e-4);
}

TEST(WaveFile, ReadsEveryEncodingItKnows)
{
    float half = 0.5f;
    QByteArray floatData(4, '\0');
    std::memcpy(floatData.data(), &half, 4);
    struct Case {
        uint16_t encoding;
        int bits;
        QByteArray data;
        float expected;
    };
    // Each value decodes to one half. 8-bit data is unsigned around 128, so 192 gives 64/128. The
    // others are little-endian signed: 0x4000 of 32768, 0x400000 of 2^23 and 0x40000000 of 2^31.
    // Encoding 3 is IEEE float.
    const Case cases[] = {
        {1, 8, QByteArray(1, char(192)), 0.5f},
        {1, 16, QByteArray::fromHex("0040"), 0.5f},
        {1, 24, QByteArray::fromHex("000040"), 0.5f},
        {1, 32, QByteArray::fromHex("00000040"), 0.5f},
        {3, 32, floatData, 0.5f},
    };
    for (const Case& c : cases) {
        const AudioBuffer audio = WaveFile::decode(wave(c.encoding, 1, 8000, c.bits, c.data, true));
        ASSERT_EQ(audio.samples.size(), 1u) << c.bits;
        EXPECT_NEAR(audio.samples[0], c.expected, 1e-6) << c.bits;
        EXPECT_EQ(audio.format, (AudioFormat{8000, 1}));
    }
}

TEST(WaveFile, BadFilesFailClearlyAndCutOnesGiveWhatTheyHold)
{
    EXPECT_THROW(WaveFile::decode(QByteArray()), WaveFile::Error);
    EXPECT_THROW(WaveFile::decode("RIFF\0\0\0\0AVI "), WaveFile::Error);
    EXPECT_THROW(WaveFile::decode(wave(2, 1, 8000, 4, "xx")), WaveFile::Error);
    EXPECT_THROW(WaveFile::decode(wave(1, 0, 8000, 16, "xx")), WaveFile::Error);
    EXPECT_THROW(WaveFile::read(QStringLiteral("/nonexistent/file.wav")), WaveFile::Error);

    QByteArray cut = wave(1, 1, 8000, 16, QByteArray(100, '\0'));
    cut.chop(51);
    // Trace: the header takes 44 bytes, so chopping 51 of 144 leaves 49 data bytes, although the
    // data chunk still claims 100. At two bytes per mono frame that is 24 frames, and the odd byte
    // is dropped.
    EXPECT_EQ(WaveFile::decode(cut).frames(), 24u);
}
