#pragma once

#include "FileKind.h"
#include "HeaderFacts.h"

#include <QCborMap>
#include <QString>

// The "ondrel-extract" helper program: it serves the requests sent by
// IsolatedExtractor (ExtractionMessages), running the parsers of file
// contents away from the app.
namespace ExtractionHelper {
// The helper's answer to one request.
QCborMap handle(const QCborMap& request);

// What the helper does for a "headers" request, in this process.
HeaderFacts readHeaders(const QString& path, FileKind kind, bool isPDF);

// The program's main: serves requests on its channel until the caller leaves.
int run(int argc, char** argv);
} // namespace ExtractionHelper
