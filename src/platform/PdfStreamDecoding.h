#pragma once

#include <QByteArray>

#include <zlib.h>

#include <cstdint>
#include <optional>

// Undoing the filters of a PDF's streams: deflate and the PNG predictors.
namespace PdfStreamDecoding {
// Inflates zlib data, giving up past `limit` bytes of output. With `keep`
// false only the count is kept.
class Inflater {
public:
    Inflater();
    ~Inflater();

    // False when the data is damaged. Stops once `limit` is passed.
    bool feed(const QByteArray& input, int64_t limit, bool keep);
    int64_t produced() const { return produced_; }
    QByteArray& output() { return output_; }

    // The stream points into itself.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

private:
    z_stream stream_;
    bool ok_ = false;
    bool finished_ = false;
    int64_t produced_ = 0;
    QByteArray output_;
};

// Undoes the PNG predictors (10 to 15) of rows of `columns` bytes.
std::optional<QByteArray> unpredict(const QByteArray& data, int64_t columns, int64_t bytesPerPixel);
} // namespace PdfStreamDecoding
