/*
 * Holds microphone lines until a deadline and keeps recent call lines to test them against;
 * release decides which held lines go out, stay or are dropped.
 */
#include "EchoHold.h"

#include "retrieval/TranscriptHeuristics.h"

void EchoHold::holdMine(const TranscriptSegment& line, Clock::time_point now)
{
    heldMine_.append(Held{line, now + mineWait});
}

void EchoHold::heardThem(const TranscriptSegment& line)
{
    recentThem_.append(line);
    // Pruning against the newest line bounds the list: a line starting at 100 s drops the call
    // lines ending before 70 s.
    recentThem_.removeIf(
        [&](const TranscriptSegment& earlier) { return earlier.end < line.start - recentThemSeconds; });
}

QList<TranscriptSegment> EchoHold::release(bool force, bool callBehind, Clock::time_point now)
{
    QList<TranscriptSegment> due;
    QList<Held> keep;
    for (const Held& pair : std::as_const(heldMine_)) {
        // The echo test comes first, so an echo is dropped even when forced. While the call side
        // lags, a line waits until its deadline plus 30 s.
        if (TranscriptHeuristics::isEcho(pair.segment, recentThem_, echoTolerance))
            continue;
        const bool waited = pair.until <= now && !(callBehind && now < pair.until + holdBehindCall);
        if (force || waited)
            due.append(pair.segment);
        else
            keep.append(pair);
    }
    heldMine_ = keep;
    return due;
}

QStringList EchoHold::heldTexts() const
{
    QStringList texts;
    for (const Held& pair : heldMine_)
        texts.append(pair.segment.text);
    return texts;
}

void EchoHold::clear()
{
    recentThem_.clear();
    heldMine_.clear();
}
