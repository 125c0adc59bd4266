#pragma once

#include <QList>
#include <QString>
#include <optional>

// The coarse kind of a file; drives destinations, statistics, colours and which
// files get their text extracted. Stored under its lower-case name.
enum class FileKind { Image, Video, Audio, Document, Archive, App, Other };

namespace FileKinds {
// The seven kinds in declared order.
const QList<FileKind>& all();
QString toString(FileKind kind);
// The kind's name in a sentence or a column, singular: "Image", … and "File" for `Other`.
QString displayName(FileKind kind);
// The kind stored under exactly this name, or none ("Image" is none).
std::optional<FileKind> fromString(const QString& name);
// The kind of a content type (a MIME type name, see ContentTypes); none is `Other`.
// Tested in order: application, image, audio, movie, archive, document.
FileKind fromContentType(const std::optional<QString>& mimeTypeName);
} // namespace FileKinds
