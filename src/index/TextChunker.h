#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Cuts text into passages for full-text search. A character here is a
// user-perceived character (grapheme cluster); sizes and offsets count them.
namespace TextChunker {
// The size and overlap every caller uses.
inline constexpr int kPassageSize = 900;
inline constexpr int kPassageOverlap = 120;

// Passages of at most `size` characters, consecutive ones overlapping by up to
// `overlap`, each cut preferably at a paragraph, sentence, line or word end.
QStringList chunks(const QString& text, int size = kPassageSize, int overlap = kPassageOverlap);
// Single spaces inside lines, single line feeds between lines, one empty line
// between paragraphs, nothing at either end.
QString normalize(const QString& text);
// A line's words, split at spaces and tabs.
QStringList words(const QString& line);
// The character position (counted from the text's start) after which the window
// [start, end) is cut, or none when no mark lies in its second half.
std::optional<int> cutPoint(const QString& normalized, int start, int end);
} // namespace TextChunker
