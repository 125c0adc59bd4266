#include "platform/MediaProbe.h"
#include "support/TempDir.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

TEST(MediaProbe, ReadsDurationOfSound)
{
    TempDir dir;
    const QString wav = dir.write(QStringLiteral("tone.wav"), Fixtures::wav(2.5));
    const std::optional<MediaFacts> facts = MediaProbe::probe(wav);
    ASSERT_TRUE(facts);
    ASSERT_TRUE(facts->duration);
    EXPECT_NEAR(*facts->duration, 2.5, 0.01);
    EXPECT_FALSE(facts->width);
}

TEST(MediaProbe, ReadsSizeAndDurationOfMovies)
{
    TempDir dir;
    const QString avi = dir.file(QStringLiteral("clip.avi"));
    Fixtures::writeAvi(avi, 64, 48, 50, 25);
    const std::optional<MediaFacts> facts = MediaProbe::probe(avi);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->width, 64);
    EXPECT_EQ(facts->height, 48);
    ASSERT_TRUE(facts->duration);
    EXPECT_NEAR(*facts->duration, 2.0, 0.05);
}

TEST(MediaProbe, FailsCleanlyOnDamageAndLimits)
{
    TempDir dir;
    EXPECT_FALSE(MediaProbe::probe(dir.write(QStringLiteral("text.mp3"), "just some words, no sound")));
    EXPECT_FALSE(MediaProbe::probe(dir.write(QStringLiteral("empty.mp4"), "")));
    EXPECT_FALSE(MediaProbe::probe(dir.file(QStringLiteral("missing.mp4"))));
    const QByteArray wav = Fixtures::wav(1.0);
    // A header cut off in the middle.
    EXPECT_FALSE(MediaProbe::probe(dir.write(QStringLiteral("cut.wav"), wav.left(20))));
    // Random bytes under a movie's name.
    QByteArray noise(200000, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    const std::optional<MediaFacts> random = MediaProbe::probe(dir.write(QStringLiteral("noise.mov"), noise));
    if (random) {
        EXPECT_FALSE(random->width && *random->width > 100000);
    }
    // No byte budget, no answer.
    MediaProbe::Limits starved;
    starved.maxBytesRead = 0;
    EXPECT_FALSE(MediaProbe::probe(dir.write(QStringLiteral("ok.wav"), wav), starved));
    MediaProbe::Limits late;
    late.deadline = std::chrono::milliseconds(0);
    EXPECT_FALSE(MediaProbe::probe(dir.file(QStringLiteral("ok.wav")), late));
}
