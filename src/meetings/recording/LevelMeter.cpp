/*
 * Computes a buffer's loudness and keeps a peak under a mutex, which decays on each push and each
 * take.
 */
#include "LevelMeter.h"

#include <algorithm>
#include <cmath>

float LevelMeter::rmsLevel(const AudioBuffer& buffer)
{
    const size_t frames = buffer.frames();
    if (frames == 0)
        return 0;
    const size_t channels = size_t(buffer.format.channels);
    float sum = 0;
    for (size_t i = 0; i < frames; ++i) {
        const float sample = buffer.samples[i * channels];
        sum += sample * sample;
    }
    // An RMS of 0.1 reads 0.4, and any RMS from 0.25 up is capped at 1. NaN or infinite samples
    // read 0.
    const float level = std::sqrt(sum / float(frames)) * 4.0f;
    if (!std::isfinite(level))
        return 0;
    return std::min(level, 1.0f);
}

void LevelMeter::push(float level)
{
    std::lock_guard guard(lock_);
    value_ = std::max(level, value_ * 0.85f);
}

float LevelMeter::takeAndDecay()
{
    std::lock_guard guard(lock_);
    const float taken = value_;
    // Taken on every tick with no pushes in between, a value of 1 reads 1, 0.6, 0.36.
    value_ = taken * 0.6f;
    return taken;
}

float LevelMeter::value() const
{
    std::lock_guard guard(lock_);
    return value_;
}
