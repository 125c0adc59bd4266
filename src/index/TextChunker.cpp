/*
 * Splits text into overlapping passages whose sizes are counted in grapheme clusters. chunks first
 * normalizes the text and computes the cluster boundaries once. It then moves a window of `size`
 * clusters along the text, pulling each window's end back to the last paragraph, sentence, line or
 * word break in the window's second half. The next window starts inside the overlap, just after a
 * space or line feed. cutPoint runs the same cut search on a single window of an already
 * normalized text.
 */
#include "TextChunker.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace {
// Line feed through carriage return (0x0A to 0x0D), next line (0x85), and the line and paragraph
// separators each end a line.
bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// 0x85 is trimmable in addition to whatever QChar::isSpace accepts.
bool isTrimmable(QChar c) { return c.isSpace() || c.unicode() == 0x85; }

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text[begin]))
        ++begin;
    while (end > begin && isTrimmable(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Grapheme boundaries of a text: bounds[i] is where character i starts in
// UTF-16 units; bounds.back() is the text's length.
class Characters {
public:
    // Text made only of ASCII without CR gets one boundary per code unit; any other text asks
    // QTextBoundaryFinder, so "e" followed by a combining accent is one character spanning two
    // units.
    explicit Characters(const QString& text) : text_(text)
    {
        bounds_.reserve(size_t(text.size()) + 1);
        bool ascii = true;
        for (QChar c : text)
            if (c.unicode() >= 0x80 || c.unicode() == '\r') {
                ascii = false;
                break;
            }
        if (ascii) {
            // Every ASCII character but CR LF (gone after normalizing) is its own cluster.
            for (qsizetype i = 0; i <= text.size(); ++i)
                bounds_.push_back(i);
            return;
        }
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        bounds_.push_back(0);
        while (finder.toNextBoundary() != -1)
            bounds_.push_back(finder.position());
        // Makes the last bound equal the length, so slice(i, count()) always reaches the text's
        // end.
        if (bounds_.back() != text.size())
            bounds_.push_back(text.size());
    }

    int count() const { return int(bounds_.size()) - 1; }
    // Whether character i is exactly the single code unit c.
    bool is(int i, char16_t c) const
    {
        // A cluster longer than one unit, such as a space followed by a combining mark, never
        // matches, so a cut never splits it.
        return bounds_[i + 1] - bounds_[i] == 1 && text_[bounds_[i]].unicode() == c;
    }
    QString slice(int from, int to) const { return text_.mid(bounds_[from], bounds_[to] - bounds_[from]); }

private:
    const QString& text_;
    std::vector<qsizetype> bounds_;
};

// Marks are tried in order of preference; for each mark only its last occurrence in the window
// counts, and it is used only if it starts past the middle. In window [0, 10) the middle is 5: ".
// " at 7 cuts at 9, while ". " at 3 is ignored and the next mark is tried.
std::optional<int> cutPointIn(const Characters& chars, int start, int end)
{
    const int middle = start + (end - start) / 2;
    static const std::u16string_view marks[] = {u"\n\n", u". ", u"? ", u"! ", u".\n", u"\n"};
    for (const auto& mark : marks) {
        const int length = int(mark.size());
        for (int j = end - length; j >= start; --j) {
            bool found = true;
            for (int k = 0; k < length && found; ++k)
                found = chars.is(j + k, mark[k]);
            if (!found)
                continue;
            if (j > middle)
                return j + length;
            break; // only the last occurrence counts
        }
    }
    // When no mark qualifies, the last space past the middle is used; with none, the caller keeps
    // the window's own end.
    for (int j = end - 1; j >= start; --j) {
        if (chars.is(j, u' ')) {
            if (j > middle)
                return j + 1;
            break;
        }
    }
    return std::nullopt;
}
} // namespace

// Runs of spaces and tabs separate words, and leading or trailing ones add no empty word: "\ta  b
// " gives "a" and "b".
QStringList TextChunker::words(const QString& line)
{
    QStringList result;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool separator = i == line.size() || line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t');
        if (separator) {
            if (start >= 0)
                result.append(line.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return result;
}

QString TextChunker::normalize(const QString& text)
{
    QStringList output;
    int blankRun = 0;
    // A line with words is joined by single spaces; the first blank line after some text adds one
    // empty line, while blank lines before any text, or later in the same run, add nothing.
    auto takeLine = [&](const QString& line) {
        const QString joined = words(line).join(QLatin1Char(' '));
        if (!joined.isEmpty()) {
            output.append(joined);
            blankRun = 0;
        } else if (++blankRun == 1 && !output.isEmpty()) {
            output.append(QString());
        }
    };
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i].unicode())) {
            takeLine(text.mid(lineStart, i - lineStart));
            lineStart = i + 1;
        }
    }
    takeLine(text.mid(lineStart));
    // Trimming drops the empty line that trailing blank lines leave.
    return trimmed(output.join(QLatin1Char('\n')));
}

std::optional<int> TextChunker::cutPoint(const QString& normalized, int start, int end)
{
    const Characters chars(normalized);
    // Clamped so that 0 <= start <= end <= count().
    start = std::clamp(start, 0, chars.count());
    end = std::clamp(end, start, chars.count());
    return cutPointIn(chars, start, end);
}

QStringList TextChunker::chunks(const QString& text, int size, int overlap)
{
    const QString normalized = normalize(text);
    const Characters chars(normalized);
    const int n = chars.count();
    size = std::max(size, 1);
    overlap = std::max(overlap, 0);
    // A text that fits in one passage is returned whole; an empty text gives no passage.
    if (size >= n)
        return normalized.isEmpty() ? QStringList() : QStringList{normalized};

    QStringList passages;
    int start = 0;
    while (true) {
        int end = std::min(start + size, n);
        if (end < n)
            if (auto cut = cutPointIn(chars, start, end))
                end = *cut;
        const QString passage = trimmed(chars.slice(start, end));
        if (!passage.isEmpty())
            passages.append(passage);
        if (end == n)
            break;
        // The overlap is at most half the passage, so every step moves forward. For a
        // 900-character passage with overlap 120, the search starts at 780, and the next passage
        // begins just after the first space or line feed from there, or at 780 if there is none.
        const int overlapLength = std::min((end - start) / 2, overlap);
        const int overlapStart = end - overlapLength;
        int next = overlapStart;
        for (int j = overlapStart; j < end; ++j) {
            if (chars.is(j, u' ') || chars.is(j, u'\n')) {
                next = j + 1;
                break;
            }
        }
        if (next <= start)
            next = end;
        if (next >= n)
            break;
        start = next;
    }
    return passages;
}
