#include "Utf8.h"

#include <algorithm>
#include <cstdint>

namespace {
// Length of the sequence a lead byte starts, or 0 for a byte that cannot lead.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}
} // namespace

bool Utf8::isValid(const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII are the common case: skip them eight at a time.
        while (i + 8 <= size) {
            uint64_t word;
            __builtin_memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char lead = bytes[i];
        const int length = sequenceLength(lead);
        if (length == 0 || i + std::size_t(length) > size)
            return false;
        if (length == 1) {
            ++i;
            continue;
        }
        const unsigned char second = bytes[i + 1];
        if (!isContinuation(second))
            return false;
        // The second byte's range rules out overlong forms, surrogates and
        // code points past U+10FFFF.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return false;
        for (int k = 2; k < length; ++k) {
            if (!isContinuation(bytes[i + std::size_t(k)]))
                return false;
        }
        i += std::size_t(length);
    }
    return true;
}

qsizetype Utf8::boundaryAtOrBefore(const QByteArray& bytes, qsizetype limit)
{
    limit = std::min(limit, bytes.size());
    if (limit <= 0)
        return 0;
    // Step back over continuation bytes to the lead of the character that
    // the cut falls in; keep that character only when it ends by the limit.
    qsizetype start = limit;
    int steps = 0;
    while (start > 0 && steps < 4 && isContinuation(static_cast<unsigned char>(bytes[start - 1]))) {
        --start;
        ++steps;
    }
    if (start == 0)
        return 0;
    const qsizetype lead = start - 1;
    const int length = sequenceLength(static_cast<unsigned char>(bytes[lead]));
    if (length > 1 && lead + length > limit)
        return lead;
    return limit;
}

std::optional<QString> Utf8::decode(const QByteArray& bytes)
{
    if (!isValid(bytes))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

QString Utf8::withoutNul(QString text)
{
    if (text.contains(QChar(0)))
        text.replace(QChar(0), QLatin1Char(' '));
    return text;
}
