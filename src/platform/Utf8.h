#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

// Strict UTF-8 checks and cuts for text read from files and other programs.
namespace Utf8 {
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValid(const char* data, std::size_t size);
inline bool isValid(const QByteArray& bytes)
{
    return isValid(bytes.constData(), std::size_t(bytes.size()));
}

// The largest length not above `limit` (nor the size) that does not end
// inside a multi-byte sequence, so a cut there keeps whole characters; a
// sequence that the end of the bytes already cut off is left out too.
qsizetype boundaryAtOrBefore(const QByteArray& bytes, qsizetype limit);

// The text of well-formed UTF-8 bytes, or none.
std::optional<QString> decode(const QByteArray& bytes);

// Zero characters become spaces: the full-text index and the library treat
// text as C strings in places, and a NUL would silently cut it there.
QString withoutNul(QString text);
} // namespace Utf8
