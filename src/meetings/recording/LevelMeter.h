#pragma once

#include "platform/AudioBuffer.h"

#include <mutex>

// The level of one side behind its level bars: a peak that rises at once to
// a louder buffer and decays while the sound is gone. Pushed from a capture
// thread and read from the main thread.
class LevelMeter {
public:
    // The loudness of a buffer from 0 to 1: the RMS of its first channel,
    // times 4, capped at 1; 0 for an empty buffer or one that is not finite.
    static float rmsLevel(const AudioBuffer& buffer);

    // value ← max(level, value × 0.85).
    void push(float level);
    // Returns the value and keeps 0.6 of it.
    float takeAndDecay();
    float value() const;

private:
    mutable std::mutex lock_;
    float value_ = 0;
};
