#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Who spoke: the microphone (the user) or the call audio.
enum class Speaker { Me, Them };

namespace Speakers {
// "me" or "them".
QString toString(Speaker speaker);
std::optional<Speaker> fromString(const QString& name);
} // namespace Speakers

// One final line of a meeting's transcript.
struct TranscriptSegment {
    int64_t id = 0;
    QString meetingID;
    Speaker speaker = Speaker::Them;
    double start = 0;
    double end = 0;
    QString text;

    bool operator==(const TranscriptSegment& other) const = default;
};
