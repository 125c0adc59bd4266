#pragma once

#include "BoundedProcess.h"
#include "Cancellation.h"

#include <QString>

#include <optional>

// Plain text of word-processing documents: RTF and RTF packages through
// unrtf, Word 97 through antiword, OpenDocument text and WordML read as XML.
namespace RichTextImport {
enum class Format { RTF, RTFD, Word97, OpenDocumentText, WordML };

struct Limits {
    // For each external program (unrtf, antiword, unzip): its work is
    // counted, so that a loaded machine does not cut a document short.
    BoundedProcess::Limits process = BoundedProcess::Limits::forWork(std::chrono::seconds(20));
    // Reading stops once this many characters were collected; the caller
    // cuts the text to what it keeps.
    qsizetype maxCharacters = 200000;
    // XML documents larger than this are read only this far.
    int64_t maxDocumentBytes = 64 * 1024 * 1024;
};

// The document's text, paragraphs as lines. None when the file cannot be
// read as that format (or the program for it is missing or failed).
std::optional<QString> plainText(const QString& path, Format format, const Limits& limits = {},
                                 const CancellationToken* token = nullptr);

// Removes the folders that processes since gone (killed before they could
// clean up) left in the temporary folder for unrtf: a program that runs the
// converters calls it when it starts.
void removeLeftovers();

// The text of an OpenDocument `content.xml` or of a WordML document:
// paragraphs and headings end with a newline, tabs and line breaks kept.
QString openDocumentText(const QByteArray& contentXml, qsizetype maxCharacters);
QString wordMLText(const QByteArray& document, qsizetype maxCharacters);
} // namespace RichTextImport
