#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The source of one piece of an AI answer: a file's text, or a meeting's
// notes or transcript.
struct Citation {
    enum class Kind { File, Note, Transcript };

    Kind kind = Kind::File;
    // A file's row id in decimal for kind file, a meeting's id otherwise.
    QString ownerID;
    QString title;
    QString detail;
    QString excerpt;

    // The file's row id: `ownerID` as a decimal 64-bit integer (optional
    // sign, digits only) for kind file; none otherwise.
    std::optional<int64_t> fileID() const;

    bool operator==(const Citation& other) const = default;
};

namespace CitationKinds {
// "file", "note" or "transcript".
QString toString(Citation::Kind kind);
std::optional<Citation::Kind> fromString(const QString& name);
} // namespace CitationKinds
