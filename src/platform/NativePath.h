#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>

// Linux names are bytes, not text. A path is kept as a QString everywhere
// (and stored as TEXT), in a reversible form: well-formed UTF-8 reads as the
// text it is, and each byte of a sequence that is not UTF-8 becomes one
// private-use code point, U+EF80 + (byte - 0x80). A name that really holds a
// character of that range has its UTF-8 bytes written the same way, so two
// different byte paths never share a form. Qt's file classes would encode such
// a QString as UTF-8, i.e. as another file: every path that reaches the system
// goes through `toNative` first.
namespace NativePath {
// The bytes the system knows the path by.
QByteArray toNative(const QString& path);
// The QString form of the bytes a system call gave.
QString fromNative(const char* data, std::size_t size);
inline QString fromNative(const QByteArray& bytes)
{
    return fromNative(bytes.constData(), std::size_t(bytes.size()));
}

// Whether `path` is `folder` or lies below it, both in this form and cleaned:
// compared at a "/" boundary ("/a/b2" is not inside "/a/b"), which no byte of
// a name that is no text can fake.
bool isWithin(const QString& path, const QString& folder);

// Whether the path holds bytes that are no text.
bool hasRawBytes(const QString& path);
// The text to show for a path or name: each byte that is no text is U+FFFD.
QString displayed(const QString& path);

// A "file:" address whose path is the percent-encoded bytes of `path`, so
// whoever decodes it (a file manager, an opener) reaches the very file.
QUrl fileUrl(const QString& path);
// The path of a "file:" address made by `fileUrl` (or any local one); empty
// when it is no local file.
QString fromFileUrl(const QUrl& url);
} // namespace NativePath
