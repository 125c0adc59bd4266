#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>

#include <cstdint>

// The helper protocol: each message is a CBOR map preceded by its length as
// four little-endian bytes, sent over descriptor 3 of the helper.
namespace WorkerFrame {
inline constexpr int kChannel = 3;
inline constexpr uint32_t kLargestRequest = 64u * 1024 * 1024;

inline QByteArray encode(const QCborMap& map)
{
    const QByteArray body = QCborValue(map).toCbor();
    QByteArray out(4, Qt::Uninitialized);
    const auto size = uint32_t(body.size());
    out[0] = char(size & 0xFF);
    out[1] = char((size >> 8) & 0xFF);
    out[2] = char((size >> 16) & 0xFF);
    out[3] = char((size >> 24) & 0xFF);
    return out + body;
}

inline uint32_t size(const char* header)
{
    const auto* b = reinterpret_cast<const unsigned char*>(header);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
} // namespace WorkerFrame
