/*
 * Builds the CBOR request maps the app sends to its extraction helper and reads the helper's reply
 * maps back into optional values. Requests are assembled whole from their arguments, and optional
 * fields go through putIfPresent so that an absent value leaves no key at all. Replies are read
 * field by field through integerAt and doubleAt, so a missing or mistyped number becomes none
 * rather than zero. The many-file headers reply checks the outer array, then reads each item with
 * the single-file reader, keeping the order asked.
 */
#include "ExtractionMessages.h"

#include "platform/ThumbnailReaders.h"

#include <QCborArray>
#include <QCborValue>

#include <climits>
#include <cstring>

using namespace ExtractionMessages::Field;
using ExtractionMessages::putIfPresent;

namespace {
// None when the key is missing or holds anything but a CBOR integer; a double such as 3.0 is not
// accepted here.
std::optional<int64_t> integerAt(const QCborMap& map, const QString& key)
{
    const QCborValue value = map.value(key);
    if (!value.isInteger())
        return std::nullopt;
    return value.toInteger();
}

std::optional<double> doubleAt(const QCborMap& map, const QString& key)
{
    const QCborValue value = map.value(key);
    // An integer is also taken and widened, so a duration sent as 90 reads as 90.0 rather than as
    // missing.
    if (!value.isDouble() && !value.isInteger())
        return std::nullopt;
    return value.toDouble();
}
} // namespace

void ExtractionMessages::putIfPresent(QCborMap& map, const QString& key, const std::optional<int64_t>& value)
{
    if (value)
        map.insert(key, qint64(*value));
}

void ExtractionMessages::putIfPresent(QCborMap& map, const QString& key, const std::optional<double>& value)
{
    if (value)
        map.insert(key, *value);
}

void ExtractionMessages::putIfPresent(QCborMap& map, const QString& key, const std::optional<QString>& value)
{
    if (value)
        map.insert(key, *value);
}

QCborMap ExtractionMessages::extractRequest(const FileRecord& record)
{
    QCborMap request{{kOp, QStringLiteral("extract")},
                     {kPath, record.path},
                     {kExt, record.ext},
                     {kKind, FileKinds::toString(record.kind)},
                     {kSize, qint64(record.size)},
                     {kScreenshot, record.isScreenshot}};
    // The UTI is optional on the record, so the key is added only when it has one.
    putIfPresent(request, kUti, record.uti);
    return request;
}

QCborMap ExtractionMessages::headersRequest(const QString& path, FileKind kind, bool isPDF)
{
    return QCborMap{
        {kOp, QStringLiteral("headers")}, {kPath, path}, {kKind, FileKinds::toString(kind)}, {kPDF, isPDF}};
}

QCborMap ExtractionMessages::pdfPagesRequest(const QString& path)
{
    return QCborMap{{kOp, QStringLiteral("pdfPages")}, {kPath, path}};
}

QCborMap ExtractionMessages::pdfPageRequest(const QString& path, int page, int maxEdge)
{
    return QCborMap{{kOp, QStringLiteral("pdfPage")}, {kPath, path}, {kPage, page}, {kEdge, maxEdge}};
}

QCborMap ExtractionMessages::headersRequest(const QList<HeaderRequest>& files)
{
    QCborArray items;
    for (const HeaderRequest& file : files)
        items.append(
            QCborMap{{kPath, file.path}, {kKind, FileKinds::toString(file.kind)}, {kPDF, file.isPDF}});
    return QCborMap{{kOp, QStringLiteral("headersMany")}, {kItems, items}};
}

// The outer none means the reply is unusable, and the inner none means the helper looked and found
// no text. For example, {"found": false} gives an engaged outer value holding an empty inner one,
// while {"found": true} with no string "text" gives the outer none.
std::optional<std::optional<ExtractedText>> ExtractionMessages::extractReply(const QCborMap& reply)
{
    // Checked first, so a cut-short reply counts as a failure even when it also carries "found"
    // and "text".
    if (reply.value(kCutShort).toBool())
        return std::nullopt;
    if (!reply.value(kFound).isBool())
        return std::nullopt;
    if (!reply.value(kFound).toBool())
        return std::optional<ExtractedText>();
    if (!reply.value(kText).isString())
        return std::nullopt;
    return std::optional<ExtractedText>(
        ExtractedText{reply.value(kText).toString(), integerAt(reply, kPages)});
}

// Only a boolean "found" is required, so the headers are read whether or not text was found;
// duration is not read here.
std::optional<HeaderFacts> ExtractionMessages::extractedHeaders(const QCborMap& reply)
{
    if (!reply.value(kFound).isBool())
        return std::nullopt;
    HeaderFacts facts;
    facts.width = integerAt(reply, kWidth);
    facts.height = integerAt(reply, kHeight);
    facts.pages = integerAt(reply, kPages);
    return facts;
}

std::optional<QList<HeaderFacts>> ExtractionMessages::headersReply(const QCborMap& reply, qsizetype count)
{
    // toArray() on a missing or non-array value yields an empty array, which then passes only when
    // `count` is 0.
    const QCborArray items = reply.value(kItems).toArray();
    // The whole batch fails on an "error" key or a length mismatch; for example, a count of 3 with
    // 2 items gives none.
    if (reply.contains(kError) || items.size() != count)
        return std::nullopt;
    QList<HeaderFacts> facts;
    facts.reserve(count);
    for (const QCborValue& item : items) {
        if (!item.isMap())
            return std::nullopt;
        facts.append(*headersReply(item.toMap()));
    }
    return facts;
}

std::optional<HeaderFacts> ExtractionMessages::headersReply(const QCborMap& reply)
{
    // Only an "error" key makes the reply fail; every header field is separately optional.
    if (reply.contains(kError))
        return std::nullopt;
    HeaderFacts facts;
    facts.width = integerAt(reply, kWidth);
    facts.height = integerAt(reply, kHeight);
    facts.duration = doubleAt(reply, kDuration);
    facts.pages = integerAt(reply, kPages);
    return facts;
}

std::optional<int> ExtractionMessages::pdfPagesReply(const QCborMap& reply)
{
    const std::optional<int64_t> pages = integerAt(reply, kPages);
    // The accepted range is 1 to INT_MAX, so zero, negative and oversized counts give none, and
    // the int conversion below keeps the value.
    if (!pages || *pages < 1 || *pages > INT_MAX)
        return std::nullopt;
    return int(*pages);
}

std::optional<QImage> ExtractionMessages::pdfPageReply(const QCborMap& reply)
{
    const std::optional<int64_t> width = integerAt(reply, kWidth);
    const std::optional<int64_t> height = integerAt(reply, kHeight);
    const QByteArray pixels = reply.value(kPixels).toByteArray();
    // Both sides are bounded before the byte count is compared; for example, a page of 100 × 50
    // must arrive with exactly 20000 bytes.
    if (!width || !height || *width < 1 || *height < 1 || *width > ThumbnailReaders::kMaxEdge ||
        *height > ThumbnailReaders::kMaxEdge || pixels.size() != *width * *height * 4)
        return std::nullopt;
    QImage image(int(*width), int(*height), QImage::Format_ARGB32);
    // A null image means the allocation failed, which is reported as none rather than as an empty
    // page.
    if (image.isNull())
        return std::nullopt;
    // The reply's rows are packed at width × 4 bytes, so each one is copied into the image row
    // that scanLine() addresses.
    const qsizetype row = qsizetype(*width) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + row * y, size_t(row));
    return image;
}
