#pragma once

#include <QLatin1String>
#include <QString>

// The text without the characters of `ends` at either end; what lies between
// them stays as written. QString::trimmed takes every kind of white space, a
// line break too, which some readers must keep as the text's own.
inline QString trimmedOf(const QString& text, QLatin1String ends)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && ends.contains(text[first]))
        ++first;
    while (last > first && ends.contains(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}
