// How prints are stored in the library.
#include "DuplicateScanner.h"

#include "platform/SHA256.h"

#include <QtEndian>

#include <cstring>

namespace DuplicateScanner {

QByteArray encodePrint(const Print& print)
{
    // Each float is written as four little-endian bytes, so a stored print reads back the same on
    // either byte order.
    QByteArray blob(qsizetype(print.size() * 4), Qt::Uninitialized);
    for (size_t i = 0; i < print.size(); ++i) {
        uint32_t bits = 0;
        // memcpy carries the float's bits into an integer without type-punning through a pointer
        // cast.
        std::memcpy(&bits, &print[i], 4);
        qToLittleEndian(bits, blob.data() + i * 4);
    }
    return blob;
}

Print decodePrint(const QByteArray& blob)
{
    // Any trailing bytes beyond a multiple of four are dropped.
    Print print(size_t(blob.size() / 4));
    for (size_t i = 0; i < print.size(); ++i) {
        const uint32_t bits = qFromLittleEndian<uint32_t>(blob.constData() + i * 4);
        std::memcpy(&print[i], &bits, 4);
    }
    return print;
}

namespace {
constexpr qsizetype kGreyBytes = qsizetype(FeaturePrint::detailEdge) * FeaturePrint::detailEdge;
constexpr qsizetype kColourBytes = 2 * qsizetype(FeaturePrint::colourMapEdge) * FeaturePrint::colourMapEdge;
constexpr qsizetype kPrintBytes = qsizetype(FeaturePrint::length) * 4;
} // namespace

const qsizetype storedDescriptionSize = kPrintBytes + kGreyBytes + kColourBytes;

QByteArray encodeDescribed(const FeaturePrint::Described& described)
{
    QByteArray blob = encodePrint(described.print);
    // A print or detail of another size is stored as the print alone, and decodeDescribed then
    // returns it with an empty detail.
    if (described.print.size() != size_t(FeaturePrint::length) || described.detail.grey.size() != size_t(kGreyBytes) ||
        described.detail.colour.size() != size_t(kColourBytes))
        return blob;
    blob.append(reinterpret_cast<const char*>(described.detail.grey.data()), kGreyBytes);
    blob.append(reinterpret_cast<const char*>(described.detail.colour.data()), kColourBytes);
    return blob;
}

FeaturePrint::Described decodeDescribed(const QByteArray& blob)
{
    // Any blob not exactly storedDescriptionSize is read as a print only.
    if (blob.size() != storedDescriptionSize)
        return {decodePrint(blob), {}};
    FeaturePrint::Described described{decodePrint(blob.left(kPrintBytes)), {}};
    const auto* bytes = reinterpret_cast<const uint8_t*>(blob.constData()) + kPrintBytes;
    described.detail.grey.assign(bytes, bytes + kGreyBytes);
    // Colour bytes are read as signed values from -128 to 127, the range PlaceGrid divides by 127.
    const auto* colour = reinterpret_cast<const int8_t*>(bytes + kGreyBytes);
    described.detail.colour.assign(colour, colour + kColourBytes);
    return described;
}

int64_t printDigest(const QByteArray& stored)
{
    SHA256 hasher;
    hasher.update(stored);
    // The digest is the first eight bytes of the SHA-256 of the stored bytes, read as a
    // little-endian 64-bit integer.
    return qFromLittleEndian<qint64>(hasher.finish().constData());
}

} // namespace DuplicateScanner
