#include "Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <vector>

namespace {
// Whether the first `length` code units are ASCII cut between every two of
// them: ASCII clusters are single characters except CR LF.
bool isPlainASCII(const QString& text, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80 || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            return false;
    }
    return true;
}

// A regional indicator symbol (a flag's half) is a surrogate pair from
// U+1F1E6 to U+1F1FF: high unit 0xD83C, low units 0xDDE6 to 0xDDFF.
bool isRegionalIndicatorAt(const QString& text, qsizetype at)
{
    return at >= 0 && at + 1 < text.size() && text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6 &&
           text[at + 1].unicode() <= 0xDDFF;
}

// The end of every character, in order. Qt's boundaries are mended inside
// runs of regional indicators, which Qt splits wrongly after an emoji: such a
// run pairs up into flags from its start, so inside it only every second
// indicator starts a character.
std::vector<qsizetype> characterEnds(const QString& text)
{
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary())
        ends.push_back(end);
    bool mended = false;
    for (qsizetype at = 0; at < text.size();) {
        if (!isRegionalIndicatorAt(text, at)) {
            ++at;
            continue;
        }
        const qsizetype runStart = at;
        while (isRegionalIndicatorAt(text, at))
            at += 2;
        std::erase_if(ends, [&](qsizetype end) { return end > runStart && end < at; });
        for (qsizetype flagEnd = runStart + 4; flagEnd < at; flagEnd += 4)
            ends.push_back(flagEnd);
        mended = true;
    }
    if (mended)
        std::sort(ends.begin(), ends.end());
    return ends;
}

// The first `limit` characters where no boundary needs looking up: none, the
// whole text, or plain text. None when the boundaries decide.
std::optional<QString> leadingWithoutBoundaries(const QString& text, qsizetype limit)
{
    if (limit <= 0)
        return QString();
    // No cluster is shorter than one code unit.
    if (text.size() <= limit)
        return text;
    // The unit after the cut must be plain too: a combining mark there would
    // belong to the last character kept.
    if (isPlainASCII(text, limit + 1))
        return text.left(limit);
    return std::nullopt;
}
} // namespace

qsizetype Graphemes::count(const QString& text)
{
    if (isPlainASCII(text, text.size()))
        return text.size();
    return qsizetype(characterEnds(text).size());
}

QString Graphemes::leading(const QString& text, qsizetype limit)
{
    if (std::optional<QString> cut = leadingWithoutBoundaries(text, limit))
        return *std::move(cut);
    const std::vector<qsizetype> ends = characterEnds(text);
    if (qsizetype(ends.size()) <= limit)
        return text;
    return text.left(ends[size_t(limit - 1)]);
}

QString Graphemes::leadingUnits(const QString& text, qsizetype limit)
{
    if (std::optional<QString> cut = leadingWithoutBoundaries(text, limit))
        return *std::move(cut);
    // Whether a character ends at the cut depends on the code point after
    // it, which may take two units; nothing further on matters.
    const std::vector<qsizetype> ends = characterEnds(text.left(limit + 2));
    const auto past = std::upper_bound(ends.begin(), ends.end(), limit);
    return past == ends.begin() ? QString() : text.left(*(past - 1));
}

char32_t Graphemes::firstCodePoint(QStringView character)
{
    const QChar first = character.front();
    if (first.isHighSurrogate() && character.size() > 1 && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, character[1]);
    if (first.isSurrogate())
        return 0xFFFD;
    return first.unicode();
}
