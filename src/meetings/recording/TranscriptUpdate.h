#pragma once

#include "retrieval/TranscriptSegment.h"

#include <QString>

// One transcription result of one side: a partial (volatile) text that later
// results replace, or a final one. Times are seconds of that side's audio,
// counted from its first appended buffer; never NaN or infinite.
struct TranscriptUpdate {
    Speaker speaker = Speaker::Them;
    QString text; // trimmed; may be empty
    bool isFinal = false;
    double start = 0;
    double end = 0;

    bool operator==(const TranscriptUpdate&) const = default;
};
