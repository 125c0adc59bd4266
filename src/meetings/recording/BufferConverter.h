#pragma once

#include "platform/AudioBuffer.h"

#include <memory>

// Brings captured audio to the format the recogniser takes: channels mixed
// down (or the one channel spread out) and the rate changed by band-limited
// interpolation. The conversion of one pair of formats is kept between calls,
// with the filter state it carries across buffers, so that steady audio
// converts seamlessly; it is replaced when either format changes. One
// converter belongs to one stream of buffers and takes no lock.
class BufferConverter {
public:
    BufferConverter();
    ~BufferConverter();
    BufferConverter(const BufferConverter&) = delete;
    BufferConverter& operator=(const BufferConverter&) = delete;

    // `buffer` in `target`; the very same buffer when it is in it already.
    // Throws AudioCaptureError (unsupported format) for a format without
    // sample rate or channels; the kept conversion is then dropped.
    AudioBuffer convert(AudioBuffer buffer, const AudioFormat& target);

    // How many conversions were made so far (a new one per change of formats).
    int conversionsMade() const { return made_; }

private:
    struct Conversion;
    std::unique_ptr<Conversion> conversion_;
    int made_ = 0;
};
