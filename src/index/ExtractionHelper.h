#pragma once

#include "ContentExtractor.h"
#include "FileKind.h"
#include "FileRecord.h"
#include "HeaderFacts.h"

#include <QCborMap>
#include <QString>

#include <optional>

// The "ondrel-extract" helper program: it serves two kinds of request sent by
// IsolatedExtractor, running the parsers of file contents away from the app.
//   {"op": "extract", record fields}  ->  {"found": bool, "text", "pages"}
//   {"op": "headers", "path", "kind", "pdf"}  ->  {"width", "height", "duration", "pages"}
//   {"op": "headersMany", "items": [{"path", "kind", "pdf"}, …]}  ->  {"items": [{"width", …}, …]}
// A field that has no value is left out.
namespace ExtractionHelper {
QCborMap extractRequest(const FileRecord& record);
QCborMap headersRequest(const QString& path, FileKind kind, bool isPDF);
QCborMap headersRequest(const QList<HeaderRequest>& files);

// The helper's answer to one request.
QCborMap handle(const QCborMap& request);

// Reads the reply of each kind of request; none for a malformed reply.
std::optional<std::optional<ExtractedText>> extractReply(const QCborMap& reply);
std::optional<HeaderFacts> headersReply(const QCborMap& reply);
// The headers of each of `count` files, in the order asked.
std::optional<QList<HeaderFacts>> headersReply(const QCborMap& reply, qsizetype count);

// What the helper does for a "headers" request, in this process.
HeaderFacts readHeaders(const QString& path, FileKind kind, bool isPDF);

// The program's main: serves requests on its channel until the caller leaves.
int run(int argc, char** argv);
} // namespace ExtractionHelper
