/*
 * Tests MediaProbe::probe on sound and movie files made by the fixtures, on live-stream WebM files
 * made by ffmpeg, and on damaged, empty or missing files and exhausted limits. Each case writes
 * its file into a TempDir, probes it, and checks the optional MediaFacts. The checks cover whether
 * facts come back at all, and the duration, width and height they hold, within a tolerance.
 */
#include "platform/MediaProbe.h"
#include "support/TempDir.h"

#include "Fixtures.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(MediaProbe, ReadsDurationOfSound)
{
    TempDir dir;
    const QString wav = dir.write(QStringLiteral("tone.wav"), Fixtures::wav(2.5));
    const std::optional<MediaFacts> facts = MediaProbe::probe(wav);
    ASSERT_TRUE(facts);
    ASSERT_TRUE(facts->duration);
    EXPECT_NEAR(*facts->duration, 2.5, 0.01);
    // A sound has no picture, so no width may be reported.
    EXPECT_FALSE(facts->width);
}

TEST(MediaProbe, ReadsSizeAndDurationOfMovies)
{
    TempDir dir;
    const QString avi = dir.file(QStringLiteral("clip.avi"));
    // The expected 2.0 seconds below equals 50 divided by 25.
    Fixtures::writeAvi(avi, 64, 48, 50, 25);
    const std::optional<MediaFacts> facts = MediaProbe::probe(avi);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->width, 64);
    EXPECT_EQ(facts->height, 48);
    ASSERT_TRUE(facts->duration);
    EXPECT_NEAR(*facts->duration, 2.0, 0.05);
}

TEST(MediaProbe, ARecordingWhoseHeaderHoldsNoLengthGetsTheEndOfItsLastPackets)
{
    // Written as a browser's recorder writes them: as a live stream, whose
    // header goes out before the length is known.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffmpeg is not installed (scripts/setup installs it)";
    struct Case {
        const char* name;
        QStringList input;
        double length;
        // Empty for the sound-only cases, whose facts must then carry no width.
        std::optional<int64_t> width;
    };
    const Case cases[] = {
        {"screen.webm",
         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=4", "-c:v", "libvpx", "-b:v", "200k"},
         4.0,
         160},
        {"voice.webm", {"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "libopus"}, 3.0, {}},
        // Its last packets lie megabytes past its header.
        {"long-voice.webm",
         {"-f", "lavfi", "-i", "anoisesrc=d=60:c=white:r=48000", "-ac", "2", "-c:a", "libopus", "-b:a",
          "510k"},
         60.0,
         {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        // "-live 1" and "-f webm" come after each case's own options, so every file is written as
        // a live WebM stream at path. A nonzero exit status stops the test.
        ASSERT_EQ(Fixtures::run(QStringLiteral("ffmpeg"),
                                QStringList{"-nostdin", "-loglevel", "error", "-y"} + c.input +
                                    QStringList{"-live", "1", "-f", "webm", path}),
                  0);
        const std::optional<MediaFacts> facts = MediaProbe::probe(path);
        ASSERT_TRUE(facts);
        ASSERT_TRUE(facts->duration);
        EXPECT_NEAR(*facts->duration, c.length, 0.1);
        EXPECT_EQ(facts->width, c.width);
    }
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
    // The bytes follow the fixed pattern (i * 7919 + 13) mod 251, so the file is the same on every
    // run. Probing may succeed or fail, but any width it reports must not exceed 100000.
    const std::optional<MediaFacts> random = MediaProbe::probe(dir.write(QStringLiteral("noise.mov"), noise));
    if (random) {
        EXPECT_FALSE(random->width && *random->width > 100000);
    }
    // No byte budget, no answer.
    MediaProbe::Limits starved;
    starved.maxBytesRead = 0;
    // A byte budget of zero leaves nothing to read, so even a well-formed sound must give no
    // answer.
    EXPECT_FALSE(MediaProbe::probe(dir.write(QStringLiteral("ok.wav"), wav), starved));
    MediaProbe::Limits late;
    // A zero deadline must also give no answer; dir.file names the ok.wav already written just
    // above.
    late.deadline = std::chrono::milliseconds(0);
    EXPECT_FALSE(MediaProbe::probe(dir.file(QStringLiteral("ok.wav")), late));
}
