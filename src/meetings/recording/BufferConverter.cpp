/*
 * Converts captured buffers to a target format in two stages: run averages each frame's channels
 * into one mono sample, and resample changes that sample's rate with a Hann-windowed sinc filter.
 * The result is then copied into every target channel. convert keeps one Conversion for the
 * current pair of formats, so the filter's history and position carry across consecutive buffers
 * only while neither format changes.
 */
#include "BufferConverter.h"

#include "AudioCaptureError.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {
// Zero crossings of the interpolation kernel on each side, at the lower rate.
constexpr int kZeroCrossings = 8;
} // namespace

struct BufferConverter::Conversion {
    AudioFormat from;
    AudioFormat to;
    // The kernel's cut-off as a fraction of the input's Nyquist frequency
    // (below 1 only when the rate goes down), and its reach on each side.
    double cutoff = 1;
    int halfWidth = 0;
    // Mixed input not used up yet, led by `halfWidth` samples of context.
    // Output sample n falls at input sample n × from ÷ to; counting in
    // whole samples keeps that exact however the input is cut into buffers.
    std::vector<float> history;
    int64_t produced = 0;
    int64_t dropped = 0;

    // With equal rates the history stays empty and resample passes samples through. Going from
    // 48000 to 16000 gives a cutoff of 1/3 and a halfWidth of ceil(8 × 3) = 24. The 24 leading
    // zeros stand for silence before the first sample.
    Conversion(AudioFormat input, AudioFormat output) : from(input), to(output)
    {
        if (from.sampleRate == to.sampleRate)
            return;
        cutoff = std::min(1.0, double(to.sampleRate) / from.sampleRate);
        halfWidth = int(std::ceil(kZeroCrossings / cutoff));
        history.assign(size_t(halfWidth), 0.0f);
    }

    // A sinc narrowed to the cut-off and scaled by it, so a steady signal keeps its level. A Hann
    // window tapers it to zero at halfWidth + 1.
    double kernel(double distance) const
    {
        const double x = distance * cutoff;
        const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double window = 0.5 * (1 + std::cos(std::numbers::pi * distance / (halfWidth + 1)));
        return cutoff * sinc * window;
    }

    std::vector<float> resample(const std::vector<float>& mono)
    {
        if (from.sampleRate == to.sampleRate)
            return mono;
        history.insert(history.end(), mono.begin(), mono.end());
        std::vector<float> out;
        out.reserve(size_t(double(mono.size()) * to.sampleRate / from.sampleRate) + 2);
        for (;;) {
            // Each output needs halfWidth input samples after its position, so the loop stops
            // short and the rest waits for the next buffer. Going from 48000 to 16000 with 480
            // samples first, the history holds 504 and base is 24 + 3n. So n runs from 0 to 151,
            // giving 152 outputs.
            const int64_t scaled = produced * from.sampleRate;
            const int64_t base = halfWidth + scaled / to.sampleRate - dropped;
            const double fraction = double(scaled % to.sampleRate) / to.sampleRate;
            if (base + halfWidth > int64_t(history.size()) - 1)
                break;
            double sum = 0;
            for (int64_t k = std::max<int64_t>(base - halfWidth + 1, 0); k <= base + halfWidth; ++k)
                sum += history[size_t(k)] * kernel(double(base - k) + fraction);
            out.push_back(float(sum));
            ++produced;
        }
        // Drops the samples no later output can reach, keeping halfWidth of them before the next
        // output's base; `dropped` shifts later indices to match. In the example, next is 480, so
        // 456 samples go and 48 stay.
        const int64_t next = halfWidth + produced * from.sampleRate / to.sampleRate - dropped;
        const int64_t used = std::min<int64_t>(next - halfWidth, int64_t(history.size()));
        if (used > 0) {
            history.erase(history.begin(), history.begin() + used);
            dropped += used;
        }
        return out;
    }

    AudioBuffer run(const AudioBuffer& buffer)
    {
        const size_t frames = buffer.frames();
        const size_t channels = size_t(from.channels);
        std::vector<float> mono(frames);
        for (size_t i = 0; i < frames; ++i) {
            float sum = 0;
            for (size_t c = 0; c < channels; ++c)
                sum += buffer.samples[i * channels + c];
            mono[i] = sum / float(channels);
        }
        const std::vector<float> converted = resample(mono);
        AudioBuffer out;
        out.format = to;
        out.samples.resize(converted.size() * size_t(to.channels));
        for (size_t i = 0; i < converted.size(); ++i) {
            for (size_t c = 0; c < size_t(to.channels); ++c)
                out.samples[i * size_t(to.channels) + c] = converted[i];
        }
        return out;
    }
};

BufferConverter::BufferConverter() = default;
BufferConverter::~BufferConverter() = default;

AudioBuffer BufferConverter::convert(AudioBuffer buffer, const AudioFormat& target)
{
    if (buffer.format == target)
        return buffer;
    if (!buffer.format.isValid() || !target.isValid()) {
        conversion_.reset();
        throw AudioCaptureError::unsupportedFormat();
    }
    // A change of either format starts a fresh filter with new history, and made_ counts it.
    if (!conversion_ || !(conversion_->from == buffer.format) || !(conversion_->to == target)) {
        conversion_ = std::make_unique<Conversion>(buffer.format, target);
        ++made_;
    }
    return conversion_->run(buffer);
}
