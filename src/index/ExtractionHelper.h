#pragma once

#include "ContentExtractor.h"
#include "FileKind.h"
#include "FileRecord.h"
#include "HeaderFacts.h"

#include <QCborMap>
#include <QImage>
#include <QString>

#include <optional>

// The "ondrel-extract" helper program: it serves the requests sent by
// IsolatedExtractor, running the parsers of file contents away from the app.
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
namespace ExtractionHelper {
QCborMap extractRequest(const FileRecord& record);
QCborMap headersRequest(const QString& path, FileKind kind, bool isPDF);
QCborMap headersRequest(const QList<HeaderRequest>& files);
QCborMap pdfPagesRequest(const QString& path);
QCborMap pdfPageRequest(const QString& path, int page, int maxEdge);

// The helper's answer to one request.
QCborMap handle(const QCborMap& request);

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

// What the helper does for a "headers" request, in this process.
HeaderFacts readHeaders(const QString& path, FileKind kind, bool isPDF);

// The program's main: serves requests on its channel until the caller leaves.
int run(int argc, char** argv);
} // namespace ExtractionHelper
