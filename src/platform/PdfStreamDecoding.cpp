/*
 * Decodes PDF stream data for size checks. A zlib inflater, fed in pieces, counts what it produces
 * against a limit and can keep at most limit + 1 bytes. The other routine undoes PNG row
 * predictors.
 */
#include "PdfStreamDecoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace PdfStreamDecoding {

Inflater::Inflater()
{
    std::memset(&stream_, 0, sizeof stream_);
    // Window bits 15 + 32 give the largest window with automatic detection of a zlib or gzip
    // header.
    ok_ = ::inflateInit2(&stream_, 15 + 32) == Z_OK;
}

Inflater::~Inflater()
{
    if (ok_)
        ::inflateEnd(&stream_);
}

bool Inflater::feed(const QByteArray& input, int64_t limit, bool keep)
{
    // Once the stream has ended, more input is ignored and reported as success; a failed
    // initialisation always gives false.
    if (!ok_ || finished_)
        return ok_;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream_.avail_in = uInt(input.size());
    char buffer[64 * 1024];
    // The loop stops once more than limit bytes have come out, so even a stream that inflates
    // enormously costs at most one 64 KiB buffer beyond the limit.
    while (stream_.avail_in > 0 && produced_ <= limit) {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        stream_.avail_out = sizeof buffer;
        const int result = ::inflate(&stream_, Z_NO_FLUSH);
        const int64_t made = int64_t(sizeof buffer - stream_.avail_out);
        produced_ += made;
        if (keep)
            output_.append(
                buffer, qsizetype(std::min<int64_t>(made, std::max<int64_t>(0, limit + 1 - output_.size()))));
        if (result == Z_STREAM_END) {
            finished_ = true;
            return true;
        }
        // Damaged data past some good output: what came out counts.
        if (result != Z_OK && result != Z_BUF_ERROR)
            return produced_ > 0;
        // Z_BUF_ERROR with no output means zlib could make no progress; without this break the
        // loop would spin on the same input.
        if (result == Z_BUF_ERROR && made == 0)
            break;
    }
    return true;
}

// Undoes the PNG predictors (10 to 15) of rows of `columns` bytes.
std::optional<QByteArray> unpredict(const QByteArray& data, int64_t columns, int64_t bytesPerPixel)
{
    // The bounds keep the row sizes and the reserve small: at most 2^20 columns, and pixels of 1
    // to 16 bytes.
    if (columns <= 0 || columns > 1 << 20 || bytesPerPixel <= 0 || bytesPerPixel > 16)
        return std::nullopt;
    // Each row starts with one filter byte, so 4 columns give rows of 5 bytes. A trailing partial
    // row is dropped.
    const int64_t row = columns + 1;
    QByteArray out;
    out.reserve(qsizetype(data.size() / row * columns));
    // The row above the first is all zeros.
    QByteArray previous(qsizetype(columns), '\0');
    for (int64_t start = 0; start + row <= data.size(); start += row) {
        const auto filter = static_cast<unsigned char>(data[qsizetype(start)]);
        QByteArray current = data.mid(qsizetype(start + 1), qsizetype(columns));
        auto* c = reinterpret_cast<unsigned char*>(current.data());
        const auto* p = reinterpret_cast<const unsigned char*>(previous.constData());
        for (int64_t i = 0; i < columns; ++i) {
            // Before the first whole pixel, left and upper-left count as zero. c[i -
            // bytesPerPixel] is already decoded, because this row is undone left to right in
            // place.
            const int left = i >= bytesPerPixel ? c[i - bytesPerPixel] : 0;
            const int up = p[i];
            const int upLeft = i >= bytesPerPixel ? p[i - bytesPerPixel] : 0;
            int add = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                add = left;
                break;
            case 2:
                add = up;
                break;
            case 3:
                add = (left + up) / 2;
                break;
            case 4: {
                const int guess = left + up - upLeft;
                const int pa = std::abs(guess - left), pb = std::abs(guess - up),
                          pc = std::abs(guess - upLeft);
                // Picks the neighbour nearest to left + up - upLeft, with ties going to left, then
                // up: left 10, up 20 and upLeft 15 give a guess of 15 and distances 5, 5 and 0, so
                // upLeft wins.
                add = pa <= pb && pa <= pc ? left : (pb <= pc ? up : upLeft);
                break;
            }
            default:
                // Any filter byte above 4 abandons the whole decode.
                return std::nullopt;
            }
            // The cast wraps the sum modulo 256.
            c[i] = static_cast<unsigned char>(c[i] + add);
        }
        out += current;
        previous = current;
    }
    return out;
}

} // namespace PdfStreamDecoding
