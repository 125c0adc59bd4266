#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// Who spoke: the microphone (the user) or the call audio.
enum class Speaker { Me, Them };

namespace Speakers {
// "me" or "them".
QString toString(Speaker speaker);
// Exactly "me" or "them"; anything else, other cases included, is none.
std::optional<Speaker> fromString(const QString& name);
// "You" or "Them", as transcripts show them.
QString label(Speaker speaker);
} // namespace Speakers

// One final line of a meeting's transcript. Times are seconds from the start
// of the recording; nothing here trusts them to be finite or in order.
struct TranscriptSegment {
    int64_t id = 0; // the stored row's id; 0 when it was not stored
    QString meetingID;
    Speaker speaker = Speaker::Them;
    double start = 0;
    double end = 0;
    QString text;

    bool operator==(const TranscriptSegment& other) const = default;

    // Whether `a` starts before `b`: a strict weak order even over NaN, which
    // counts as later than every number, so sorting never misbehaves.
    static bool startsBefore(const TranscriptSegment& a, const TranscriptSegment& b);
    // The segments by start; lines with the same start keep their given order.
    static QList<TranscriptSegment> sortedByStart(QList<TranscriptSegment> segments);
    // The one order of a transcript's lines, live and stored: by start, then
    // the microphone before the call, then by row id.
    static bool listedBefore(const TranscriptSegment& a, const TranscriptSegment& b);

    // The speaker-labelled text of a transcript: lines of one speaker that
    // start less than 90 s after their paragraph began are merged into it;
    // blank lines are skipped. No line break at the end.
    static QString transcriptText(const QList<TranscriptSegment>& segments);
    // "MM:SS" under an hour, "H:MM:SS" from an hour on; negative and NaN
    // times read as 0, times beyond 64 bits as the largest such number.
    static QString timestampLabel(double seconds);
};

size_t qHash(Speaker speaker, size_t seed = 0);
size_t qHash(const TranscriptSegment& segment, size_t seed = 0);
