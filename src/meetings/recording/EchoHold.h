#pragma once

#include "retrieval/TranscriptSegment.h"

#include <QList>
#include <QStringList>

#include <chrono>

// The echo test of a recording that captures the call: the microphone hears
// the call from the speakers, so a microphone line is held back until the
// call side's lines of the same moments are known, and dropped when it is
// one of them heard again. Plain data, main thread only.
class EchoHold {
public:
    using Clock = std::chrono::steady_clock;

    // How long a microphone line waits for the call audio that it may echo.
    static constexpr auto mineWait = std::chrono::milliseconds(2500);
    // A busy machine can decode the call side seconds behind the microphone:
    // a line is held on, up to this much longer, while the call side still
    // has audio to decode or an utterance under way that the line may echo.
    static constexpr auto holdBehindCall = std::chrono::seconds(30);
    // The call lines kept for the test, by how far they end before a new one.
    static constexpr double recentThemSeconds = 30.0;
    static constexpr double echoTolerance = 4.0;

    // A microphone line, held from `now`.
    void holdMine(const TranscriptSegment& line, Clock::time_point now);
    // A call line, kept for the test of the microphone lines held and to come.
    void heardThem(const TranscriptSegment& line);
    // Takes out the held lines that are due at `now` (every one when
    // `force`), in the order held, and drops those found to be echoes.
    // `callBehind` while the call side still has audio to decode.
    QList<TranscriptSegment> release(bool force, bool callBehind, Clock::time_point now);
    bool holding() const { return !heldMine_.isEmpty(); }
    // The texts of the microphone lines held, in the order held.
    QStringList heldTexts() const;
    void clear();

private:
    struct Held {
        TranscriptSegment segment;
        Clock::time_point until;
    };

    QList<TranscriptSegment> recentThem_;
    QList<Held> heldMine_;
};
