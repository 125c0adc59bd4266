#pragma once

#include <cstddef>
#include <vector>

// The shape of interleaved 32-bit float audio: frames per second and samples per frame.
struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;

    bool isValid() const { return sampleRate > 0 && channels > 0; }
    bool operator==(const AudioFormat&) const = default;
};

// Audio that its holder owns: interleaved float samples, nominally within
// [-1, 1], in a given format. Buffers lent by a sound server are copied into
// one of these before they are handed on.
struct AudioBuffer {
    AudioFormat format;
    std::vector<float> samples;

    // Whole frames only; a trailing partial frame does not count.
    size_t frames() const { return format.channels > 0 ? samples.size() / size_t(format.channels) : 0; }
    double seconds() const { return format.sampleRate > 0 ? double(frames()) / format.sampleRate : 0; }
};
