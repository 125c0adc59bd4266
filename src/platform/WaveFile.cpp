/*
 * Converts between RIFF WAVE bytes and float AudioBuffers. decode walks the chunks after the
 * 12-byte header, keeps the fields of the fmt chunk and stops at the first data chunk. It then
 * rejects any format it cannot convert and maps each sample to about [-1, 1]. read runs decode
 * over a whole file's bytes. encode always writes a 44-byte header followed by 16-bit PCM.
 */
#include "WaveFile.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint32_t readU32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Little-endian: bytes 01 02 00 00 read as 0x0201 = 513.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t readU16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(b[0] | b[1] << 8);
}

void appendU32(QByteArray& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void appendU16(QByteArray& out, uint16_t value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

} // namespace

AudioBuffer WaveFile::decode(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        throw Error(QStringLiteral("This isn't a WAVE file."));

    uint16_t encoding = 0;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    const char* samples = nullptr;
    qsizetype sampleBytes = 0;
    qsizetype offset = 12;
    // Each chunk is an 8-byte header (four-letter id, then a little-endian length) followed by its
    // body.
    while (offset + 8 <= size) {
        const char* chunk = data + offset;
        const qsizetype length = qsizetype(readU32(chunk + 4));
        // A length that claims more than the file holds is cut to what remains, so a truncated
        // data chunk gives only the frames present.
        const qsizetype available = std::min(length, size - offset - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            encoding = readU16(chunk + 8);
            channels = readU16(chunk + 10);
            sampleRate = int(readU32(chunk + 12));
            // Offsets count from the chunk start and the body begins at +8, so +22 is the body's
            // bits-per-sample field.
            bits = readU16(chunk + 22);
            // For the extensible format, the real encoding is the first two bytes of the
            // sub-format GUID at body offset 24 (chunk+32), which needs 26 body bytes.
            if (encoding == kExtensible && available >= 26)
                encoding = readU16(chunk + 32);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            sampleBytes = available;
            break;
        }
        // An odd-length body is followed by one pad byte: a length of 3 advances 8 + 3 + 1 = 12.
        offset += 8 + length + (length & 1);
    }

    const bool known = (encoding == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                       (encoding == kFloat && bits == 32);
    if (!samples || !known || channels <= 0 || sampleRate <= 0 || sampleRate > 1'000'000)
        throw Error(QStringLiteral("This WAVE file's audio format isn't supported."));

    AudioBuffer audio;
    audio.format = {sampleRate, channels};
    const int width = bits / 8;
    // A partial frame at the end is dropped: 10 bytes of 16-bit stereo give 10 / (2 * 2) = 2
    // frames.
    const qsizetype frames = sampleBytes / (qsizetype(width) * channels);
    audio.samples.resize(size_t(frames) * size_t(channels));
    for (size_t i = 0; i < audio.samples.size(); ++i) {
        const char* p = samples + qsizetype(i) * width;
        float value = 0;
        if (encoding == kFloat) {
            std::memcpy(&value, p, sizeof value);
            if (!std::isfinite(value))
                value = 0;
        } else if (bits == 8) {
            // 8-bit PCM is unsigned around 128: 0 maps to -1.0, 128 to 0 and 255 to about 0.99.
            value = (float(uint8_t(p[0])) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            value = float(int16_t(readU16(p))) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes fill the top of a 32-bit word and are shifted back down by 8 so the
            // sign carries: bytes 00 00 80 give -8388608, which is -1.0.
            const int32_t raw = int32_t(uint32_t(uint8_t(p[0])) << 8 | uint32_t(uint8_t(p[1])) << 16 |
                                        uint32_t(uint8_t(p[2])) << 24) >>
                                8;
            value = float(raw) / 8388608.0f;
        } else {
            // Divided in double because a float cannot hold every 32-bit integer exactly.
            value = float(double(int32_t(readU32(p))) / 2147483648.0);
        }
        audio.samples[i] = value;
    }
    return audio;
}

AudioBuffer WaveFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Couldn't read %1.").arg(path));
    return decode(file.readAll());
}

QByteArray WaveFile::encode(const AudioBuffer& audio)
{
    // A channel count below 1 is written as one channel.
    const int channels = std::max(audio.format.channels, 1);
    const uint32_t dataBytes = uint32_t(audio.frames() * size_t(channels) * 2);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF");
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
    appendU32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    appendU32(out, 16);
    appendU16(out, kPcm);
    appendU16(out, uint16_t(channels));
    appendU32(out, uint32_t(audio.format.sampleRate));
    // Byte rate: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    appendU32(out, uint32_t(audio.format.sampleRate * channels * 2));
    appendU16(out, uint16_t(channels * 2));
    appendU16(out, 16);
    out.append("data");
    appendU32(out, dataBytes);
    for (size_t i = 0; i < audio.frames() * size_t(channels); ++i) {
        // NaN becomes silence and other values are clipped before scaling by 32767, so 1.0 writes
        // 32767 and -1.0 writes -32767.
        const float sample = std::isnan(audio.samples[i]) ? 0.0f : std::clamp(audio.samples[i], -1.0f, 1.0f);
        appendU16(out, uint16_t(int16_t(std::lrintf(sample * 32767.0f))));
    }
    return out;
}
