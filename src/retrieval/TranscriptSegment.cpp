/*
 * Names, hashes, orders and renders transcript segments. toString and fromString map speakers to
 * and from "me" and "them", and label gives the display name. startsBefore orders segments by
 * start time, with NaN last, and listedBefore adds tie-breaks on top of it. transcriptText
 * stable-sorts the segments, merges same-speaker segments into paragraphs of under 90 seconds
 * counted from their first line, and heads each paragraph with timestampLabel.
 */
#include "TranscriptSegment.h"

#include "TextTrimming.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <limits>

QString Speakers::toString(Speaker speaker)
{
    return speaker == Speaker::Me ? QStringLiteral("me") : QStringLiteral("them");
}

std::optional<Speaker> Speakers::fromString(const QString& name)
{
    // Matching is exact, so "Me" or " me" gives nullopt.
    if (name == QLatin1String("me"))
        return Speaker::Me;
    if (name == QLatin1String("them"))
        return Speaker::Them;
    return std::nullopt;
}

QString Speakers::label(Speaker speaker)
{
    return speaker == Speaker::Me ? QStringLiteral("You") : QStringLiteral("Them");
}

size_t qHash(Speaker speaker, size_t seed)
{
    return qHash(Speakers::toString(speaker), seed);
}

size_t qHash(const TranscriptSegment& segment, size_t seed)
{
    return qHashMulti(seed, segment.id, segment.meetingID, segment.speaker, segment.start, segment.end,
                      segment.text);
}

bool TranscriptSegment::startsBefore(const TranscriptSegment& a, const TranscriptSegment& b)
{
    const bool aNaN = std::isnan(a.start);
    const bool bNaN = std::isnan(b.start);
    // NaN starts sort after every number and two NaNs tie, which keeps the ordering strict and
    // weak for the sort.
    if (aNaN || bNaN)
        return !aNaN && bNaN;
    return a.start < b.start;
}

bool TranscriptSegment::listedBefore(const TranscriptSegment& a, const TranscriptSegment& b)
{
    if (startsBefore(a, b))
        return true;
    if (startsBefore(b, a))
        return false;
    // At equal starts, or both NaN, Me comes first and then the lower id.
    if (a.speaker != b.speaker)
        return a.speaker == Speaker::Me;
    return a.id < b.id;
}

QList<TranscriptSegment> TranscriptSegment::sortedByStart(QList<TranscriptSegment> segments)
{
    // Only start times order the list; segments with equal starts keep their input order.
    std::stable_sort(segments.begin(), segments.end(), &TranscriptSegment::startsBefore);
    return segments;
}

QString TranscriptSegment::transcriptText(const QList<TranscriptSegment>& segments)
{
    // Merging is measured from a paragraph's first line, so one speaker
    // talking on without a pause still gets a fresh time label now and then.
    constexpr double kParagraphSpan = 90;
    struct Paragraph {
        Speaker speaker;
        double start;
        QString text;
    };
    QStringList lines;
    std::optional<Paragraph> open;
    const auto close = [&] {
        if (open)
            lines.append(QLatin1Char('[') + timestampLabel(open->start) + QStringLiteral("] ") +
                         Speakers::label(open->speaker) + QStringLiteral(": ") + open->text);
    };
    for (const TranscriptSegment& segment : sortedByStart(segments)) {
        const QString text = TextTrimming::trimmed(segment.text);
        if (text.isEmpty())
            continue;
        // A NaN difference fails the comparison and so opens a new paragraph.
        if (open && segment.speaker == open->speaker && segment.start - open->start < kParagraphSpan) {
            open->text += QLatin1Char(' ') + text;
            continue;
        }
        // The open paragraph is written out before it is replaced, and once more after the loop
        // for the last one.
        close();
        open = Paragraph{segment.speaker, segment.start, text};
    }
    close();
    // Segments that are all blank give an empty string.
    return lines.join(QLatin1Char('\n'));
}

QString TranscriptSegment::timestampLabel(double seconds)
{
    // A plain cast of NaN or of a double beyond 64 bits is undefined behaviour.
    int64_t whole = 0;
    // Zero, negative and NaN times all show as "00:00".
    if (std::isnan(seconds) || seconds <= 0)
        whole = 0;
    else if (seconds >= 9223372036854775808.0)
        whole = std::numeric_limits<int64_t>::max();
    else
        whole = int64_t(std::trunc(seconds));
    const auto minutes = (long long)(whole / 60 % 60);
    const auto secs = (long long)(whole % 60);
    // Example: 3725 gives "1:02:05" and 125 gives "02:05"; under an hour, the minutes never exceed
    // 59.
    if (whole >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", (long long)(whole / 3600), minutes, secs);
    return QString::asprintf("%02lld:%02lld", (long long)(whole / 60), secs);
}
