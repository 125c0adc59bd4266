#pragma once

#include <QString>

// The two trims that meeting texts use. White space is a tab or a space
// separator (Zs); line breaks are line feed through carriage return, U+0085
// and the line and paragraph separators.
namespace TextTrimming {

inline bool isWhiteSpace(char16_t c)
{
    return c == u'\t' || QChar::category(char32_t(c)) == QChar::Separator_Space;
}

inline bool isWhiteSpaceOrLineBreak(char16_t c)
{
    return isWhiteSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

template <typename Predicate> QString trimmedBy(const QString& text, Predicate trims)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trims(text[begin].unicode()))
        ++begin;
    while (end > begin && trims(text[end - 1].unicode()))
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

// Without white space at either end; line breaks stay.
inline QString trimmedSpaces(const QString& text)
{
    return trimmedBy(text, isWhiteSpace);
}
// Without white space or line breaks at either end.
inline QString trimmed(const QString& text)
{
    return trimmedBy(text, isWhiteSpaceOrLineBreak);
}

} // namespace TextTrimming
