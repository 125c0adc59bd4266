#pragma once

#include "platform/AudioBuffer.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// Speech for tests: the LibriVox recordings of pocketsphinx's test data (real
// read speech with its transcription) and sentences spoken by espeak-ng, with
// helpers to place them in time and to play them into a sound server's sink.
namespace SpeechAudio {

struct Clip {
    QString id;
    QString path;
    QString transcript; // lower case, no sentence marks
};

// The LibriVox test clips (16 kHz mono), in their listed order; empty when
// pocketsphinx-testdata is not installed.
QList<Clip> librivoxClips();
// A clip's audio; throws when it cannot be read.
AudioBuffer read(const Clip& clip);
// `text` spoken by espeak-ng (22,050 Hz mono); throws when it cannot run.
AudioBuffer spoken(const QString& text);

// Digital silence.
AudioBuffer silence(double seconds, AudioFormat format = {16000, 1});
// `parts` one after the other; all must have the first one's format.
AudioBuffer joined(const QList<AudioBuffer>& parts);
// `audio` cut into pieces of 0.1 s (the last one shorter), as a capture
// delivers it.
QList<AudioBuffer> capturePieces(const AudioBuffer& audio);

// Where the speech in `audio` begins and ends, in seconds: where its
// loudness over 0.1 s first and last passes a tenth of its highest.
struct Span {
    double start = 0;
    double end = 0;
};
Span speechSpan(const AudioBuffer& audio);

} // namespace SpeechAudio

// Plays audio into one sink of the sound server (PULSE_SERVER) on a thread
// of its own. The server is handed the whole audio before it starts playing
// it, so the sink carries it unbroken however busy the machine is.
class SinkPlayer {
public:
    SinkPlayer() = default;
    ~SinkPlayer();
    SinkPlayer(const SinkPlayer&) = delete;
    SinkPlayer& operator=(const SinkPlayer&) = delete;

    // Starts playing; returns at once.
    void play(const QString& sink, AudioBuffer audio);
    // Waits until everything was played; false when playing failed.
    bool wait();
    bool finished() const { return finished_; }
    // When the server had the audio and began playing it (wall clock, UTC).
    QDateTime startedAt() const;

private:
    bool playWhole(const std::string& sink, const AudioBuffer& audio);

    std::thread thread_;
    std::atomic_bool finished_{false};
    std::atomic_bool ok_{false};
    std::atomic<qint64> startedAtMs_{0};
};
