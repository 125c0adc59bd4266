#pragma once

#include <QString>

// Lengths of text counted the way people count characters: in user-perceived
// characters (extended grapheme clusters). A cut made here never splits a
// surrogate pair, a letter from its combining marks, an emoji sequence or a
// flag. Pure, thread-safe.
namespace Graphemes {

// How many user-perceived characters `text` holds.
qsizetype count(const QString& text);

// The first `limit` user-perceived characters of `text`; the whole text when
// it holds no more, and empty for a limit of 0 or less.
QString leading(const QString& text, qsizetype limit);

// The longest start of `text` that is made of whole characters and holds at
// most `limit` UTF-16 code units; reads only that start of the text.
QString leadingUnits(const QString& text, qsizetype limit);

// The first code point of one user-perceived character, which decides what
// the character is: a base letter with combining marks is a letter, an emoji
// sequence neither letter nor number. A lone surrogate gives U+FFFD.
char32_t firstCodePoint(QStringView character);

} // namespace Graphemes
