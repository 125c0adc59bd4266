/*
 * Checks LevelMeter::rmsLevel, which gives four times the first channel's RMS capped at one, and 0
 * for no frames, NaN or no channels. It also checks how the meter's held value rises and falls,
 * and the user-facing texts of AudioCaptureError.
 */
#include "meetings/recording/LevelMeter.h"
#include "meetings/recording/AudioCaptureError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

AudioBuffer mono(std::vector<float> samples)
{
    return AudioBuffer{{16000, 1}, std::move(samples)};
}

} // namespace

TEST(LevelMeter, LevelIsFourTimesTheFirstChannelsRmsCappedAtOne)
{
    struct Case {
        const char* name;
        AudioBuffer buffer;
        float level;
    };
    // An RMS of 0.1 gives 0.4, while an RMS of 0.3 gives 1.2 and is capped to 1.
    const Case cases[] = {
        {"full-scale square wave", mono({1, -1, 1, -1}), 1.0f},
        {"rms 0.1", mono({0.1f, -0.1f, 0.1f, -0.1f}), 0.4f},
        {"rms 0.3 is capped", mono({0.3f, -0.3f}), 1.0f},
        {"no frames", mono({}), 0.0f},
        {"only the first channel counts", AudioBuffer{{16000, 2}, {0.1f, 1, -0.1f, -1}}, 0.4f},
        {"not a number", mono({std::numeric_limits<float>::quiet_NaN()}), 0.0f},
        {"no channels", AudioBuffer{{16000, 0}, {1, 1}}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LevelMeter::rmsLevel(c.buffer), c.level, 1e-6) << c.name;
}

TEST(LevelMeter, RisesAtOnceAndDecaysPerBufferAndPerTick)
{
    LevelMeter meter;
    meter.push(0.5f);
    meter.push(0.2f);
    // 0.425 is 0.5 × 0.85, which beats the quieter 0.2; a tick then takes 0.425 × 0.6 = 0.255, and
    // the numbers fit those factors.
    EXPECT_FLOAT_EQ(meter.value(), 0.425f);
    EXPECT_FLOAT_EQ(meter.takeAndDecay(), 0.425f);
    EXPECT_FLOAT_EQ(meter.value(), 0.255f);
    meter.push(0.9f);
    // A louder buffer replaces the decayed value at once.
    EXPECT_FLOAT_EQ(meter.value(), 0.9f);
}

TEST(AudioCaptureError, TextsNameThisComputersSoundServer)
{
    // The PulseAudio text embeds the failed action and its error code.
    EXPECT_EQ(
        AudioCaptureError::pulseAudio(QStringLiteral("start the capture device"), -10).errorDescription(),
        QStringLiteral("Couldn't start the capture device (PulseAudio error -10)."));
    EXPECT_EQ(AudioCaptureError::noMicrophone().errorDescription(),
              QStringLiteral("No microphone is available."));
    EXPECT_EQ(AudioCaptureError::microphoneDenied().errorDescription(),
              QStringLiteral(
                  "Ondrel can't open a microphone. Check that one is connected and allowed in your system's "
                  "sound or privacy settings."));
    EXPECT_EQ(AudioCaptureError::unsupportedFormat().errorDescription(),
              QStringLiteral("The audio format isn't supported."));
}
