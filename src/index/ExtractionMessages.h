#pragma once

#include "ContentExtractor.h"
#include "FileKind.h"
#include "FileRecord.h"
#include "HeaderFacts.h"

#include <QCborMap>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

// What the app and its "ondrel-extract" helper say to each other, one CBOR
// map each way; the app writes the requests and reads the replies, the helper
// the other way round. Apart from the helper's own code, so that the window,
// which only asks, links none of the readers of file contents.
//   {"op": "extract", record fields}  ->  {"found": bool, "text", "pages", "width", "height"}
//       (a picture's pixel size and a PDF's page count, found or not: the
//       walk leaves those headers to this pass, which opens the file anyway),
//       or {"cutShort": true} when a reader stopped at its limit on work
//       (read as a failure: the file is tried again later)
//   {"op": "headers", "path", "kind", "pdf"}  ->  {"width", "height", "duration", "pages"}
//   {"op": "headersMany", "items": [{"path", "kind", "pdf"}, …]}  ->  {"items": [{"width", …}, …]}
//   {"op": "pdfPages", "path"}  ->  {"pages"}  (an unlocked PDF's page count)
//   {"op": "pdfPage", "path", "page", "edge"}  ->  {"width", "height", "pixels"}
// A field that has no value is left out. A page's pixels are ARGB32 rows of
// `width` × 4 bytes each, with no padding.
namespace ExtractionMessages {
// The fields' names.
namespace Field {
inline const QString kOp = QStringLiteral("op");
inline const QString kPath = QStringLiteral("path");
inline const QString kExt = QStringLiteral("ext");
inline const QString kUti = QStringLiteral("uti");
inline const QString kKind = QStringLiteral("kind");
inline const QString kSize = QStringLiteral("size");
inline const QString kScreenshot = QStringLiteral("isScreenshot");
inline const QString kPDF = QStringLiteral("pdf");
inline const QString kFound = QStringLiteral("found");
inline const QString kText = QStringLiteral("text");
inline const QString kPages = QStringLiteral("pages");
inline const QString kWidth = QStringLiteral("width");
inline const QString kHeight = QStringLiteral("height");
inline const QString kDuration = QStringLiteral("duration");
inline const QString kError = QStringLiteral("error");
inline const QString kPage = QStringLiteral("page");
inline const QString kEdge = QStringLiteral("edge");
inline const QString kPixels = QStringLiteral("pixels");
inline const QString kItems = QStringLiteral("items");
inline const QString kCutShort = QStringLiteral("cutShort");
} // namespace Field

QCborMap extractRequest(const FileRecord& record);
QCborMap headersRequest(const QString& path, FileKind kind, bool isPDF);
QCborMap headersRequest(const QList<HeaderRequest>& files);
QCborMap pdfPagesRequest(const QString& path);
QCborMap pdfPageRequest(const QString& path, int page, int maxEdge);

// Reads the reply of each kind of request; none for a malformed reply (and
// for an extraction cut short).
std::optional<std::optional<ExtractedText>> extractReply(const QCborMap& reply);
std::optional<HeaderFacts> headersReply(const QCborMap& reply);
// None also for a PDF that has no pages to show and a page that could not be drawn.
std::optional<int> pdfPagesReply(const QCborMap& reply);
std::optional<QImage> pdfPageReply(const QCborMap& reply);
// The headers of each of `count` files, in the order asked.
std::optional<QList<HeaderFacts>> headersReply(const QCborMap& reply, qsizetype count);

// The headers an "extract" reply carries beside the text; none for a malformed reply.
std::optional<HeaderFacts> extractedHeaders(const QCborMap& reply);

// Puts `value` in `map` under `key`, or nothing when there is none.
void putIfPresent(QCborMap& map, const QString& key, const std::optional<int64_t>& value);
void putIfPresent(QCborMap& map, const QString& key, const std::optional<double>& value);
void putIfPresent(QCborMap& map, const QString& key, const std::optional<QString>& value);
} // namespace ExtractionMessages
