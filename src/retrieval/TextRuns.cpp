/*
 * Splits text into user-perceived characters and then into words. charactersOf gives each grapheme
 * cluster's UTF-16 offset, length and first code point. runsOf walks that list, grouping
 * neighbouring characters whose first code point passes a test into Words with a character count
 * and a start offset. The two run kinds differ only in whether the apostrophe joins a run.
 */
#include "TextRuns.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace TextRuns {

QList<Character> charactersOf(const QString& text)
{
    QList<Character> characters;
    characters.reserve(text.size());
    // Every ASCII character but a CR before an LF is a character of its own.
    const bool simple =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
    if (simple) {
        for (qsizetype i = 0; i < text.size(); ++i)
            characters.append({i, 1, text[i].unicode()});
        return characters;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        finder.setPosition(start);
        qsizetype next = finder.toNextBoundary();
        // If the finder makes no progress, the rest of the text is taken as one character, so the
        // loop always ends.
        if (next <= start)
            next = text.size();
        char32_t first = text[start].unicode();
        // A surrogate pair is decoded into its full code point; a lone surrogate keeps its own
        // unit value.
        if (text[start].isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate())
            first = QChar::surrogateToUcs4(text[start], text[start + 1]);
        characters.append({start, next - start, first});
        start = next;
    }
    return characters;
}

namespace {
bool isLetterOrDigit(char32_t c)
{
    return QChar::isLetter(c) || QChar::isNumber(c);
}

template <typename Belongs> QList<Word> runsOf(const QString& text, Belongs belongs)
{
    QList<Word> words;
    qsizetype runStart = -1;
    int count = 0;
    const QList<Character> characters = charactersOf(text);
    for (const Character& c : characters) {
        // "count" counts characters, while the run's text spans UTF-16 units, so "é" written as e
        // plus a combining mark is one character but two units.
        if (belongs(c.first)) {
            if (runStart < 0)
                runStart = c.start;
            ++count;
            continue;
        }
        if (runStart >= 0)
            words.append({text.mid(runStart, c.start - runStart), count, runStart});
        runStart = -1;
        count = 0;
    }
    // Closes a run that reaches the end of the text.
    if (runStart >= 0)
        words.append({text.mid(runStart), count, runStart});
    return words;
}
} // namespace

QList<Word> alphanumericRuns(const QString& text)
{
    return runsOf(text, isLetterOrDigit);
}

QList<Word> questionRuns(const QString& text)
{
    return runsOf(text, [](char32_t c) { return c == U'\'' || isLetterOrDigit(c); });
}

QStringList textsOf(const QList<Word>& words)
{
    QStringList texts;
    texts.reserve(words.size());
    for (const Word& word : words)
        texts.append(word.text);
    return texts;
}

QSet<QString> keywordsOf(const QString& text)
{
    QSet<QString> keywords;
    // The text is lower-cased before splitting. One-character words such as "a" or "i" are
    // dropped, and repeated words collapse in the set.
    for (const Word& word : alphanumericRuns(text.toLower()))
        if (word.characters > 1)
            keywords.insert(word.text);
    return keywords;
}

} // namespace TextRuns
