#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class JSONReader;
class JSONValue;

// The source of one piece of an AI answer: a file's text, or a meeting's
// notes or transcript.
struct Citation {
    // Also the owner types of the passages the index keeps.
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

    // The stored JSON object: keys "kind", "ownerID", "title", "detail", "excerpt".
    JSONValue toJSON() const;
    // Every key must be there and hold text, and the kind must be one of the
    // three; other keys are ignored. Throws JSONDecodeError.
    static Citation fromJSON(const JSONReader& json);

    // A list as the compact JSON array stored with a live answer.
    static QByteArray listJSONData(const QList<Citation>& citations);
    // The whole list or a JSONDecodeError: one citation that does not read
    // fails them all.
    static QList<Citation> listFromJSONData(const QByteArray& utf8);
};

namespace CitationKinds {
// "file", "note" or "transcript".
QString toString(Citation::Kind kind);
std::optional<Citation::Kind> fromString(const QString& name);
} // namespace CitationKinds

size_t qHash(Citation::Kind kind, size_t seed = 0);
size_t qHash(const Citation& citation, size_t seed = 0);
