#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Words of transcript text, as the transcript heuristics see them.
// Characters are user-perceived characters (grapheme clusters); a letter or a
// digit is judged by a character's first code point, so an accented letter
// written with a combining mark stays one letter.
namespace TextRuns {

// A word with its length in characters and where it starts in its text.
struct Word {
    QString text;
    int characters;
    qsizetype start = 0;
};

// Where each character starts and its first code point.
struct Character {
    qsizetype start;
    qsizetype length;
    char32_t first;
};

QList<Character> charactersOf(const QString& text);
// Maximal runs of letters and digits.
QList<Word> alphanumericRuns(const QString& text);
// Maximal runs of letters, digits and apostrophes (U+0027).
QList<Word> questionRuns(const QString& text);
QStringList textsOf(const QList<Word>& words);
// The lower-cased words of more than one character.
QSet<QString> keywordsOf(const QString& text);

} // namespace TextRuns
