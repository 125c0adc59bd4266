#include "meetings/recording/StreamTranscriber.h"

#include "platform/SpeechDecoder.h"
#include "support/LogCapture.h"
#include "support/SpeechAudio.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

const QString kModels = SpeechModel::defaultFolder();

// Every update a transcriber reported, with whether it came on the thread
// that drives the test.
struct Updates {
    std::mutex mutex;
    QList<TranscriptUpdate> all;
    bool onCallersThread = false;
    std::thread::id caller = std::this_thread::get_id();

    StreamTranscriber::UpdateHandler handler()
    {
        return [this](const TranscriptUpdate& update) {
            std::lock_guard lock(mutex);
            all.append(update);
            onCallersThread = onCallersThread || std::this_thread::get_id() == caller;
        };
    }
    QList<TranscriptUpdate> finals()
    {
        std::lock_guard lock(mutex);
        QList<TranscriptUpdate> spoken;
        for (const TranscriptUpdate& update : all) {
            if (update.isFinal && !update.text.isEmpty())
                spoken.append(update);
        }
        return spoken;
    }
};

// Appends `audio` in pieces of 0.1 s, as a capture would.
void feed(StreamTranscriber& transcriber, const AudioBuffer& audio)
{
    for (AudioBuffer& piece : SpeechAudio::capturePieces(audio))
        transcriber.append(std::move(piece));
}

SpeechAudio::Clip clip(int index)
{
    const QList<SpeechAudio::Clip> clips = SpeechAudio::librivoxClips();
    if (clips.size() <= index)
        throw std::runtime_error("pocketsphinx-testdata is not installed");
    return clips[index];
}

} // namespace

TEST(StreamTranscriber, EveryLocaleIsTranscribedInUsEnglishWhenItsModelIsThere)
{
    for (const char* wanted : {"en_US", "de_DE", "C", "POSIX", "fr_CA.UTF-8", ""})
        EXPECT_EQ(StreamTranscriber::prepareModel(QString::fromLatin1(wanted), kModels),
                  QStringLiteral("en-US"))
            << wanted;
    TempDir empty;
    for (const char* wanted : {"en_US", "de_DE"})
        EXPECT_THROW(StreamTranscriber::prepareModel(QString::fromLatin1(wanted), empty.path()),
                     SpeechModelError);
}

TEST(StreamTranscriber, DropsAudioOutsideARecordingAndFinishesAtOnceWhenNeverStarted)
{
    StreamTranscriber idle(Speaker::Me, kModels);
    idle.append(SpeechAudio::silence(1));
    EXPECT_EQ(idle.pending(), 0u);
    idle.finish();
    idle.finish();

    // A start that fails leaves nothing running; dropping it is immediate.
    TempDir empty;
    StreamTranscriber failed(Speaker::Me, empty.path());
    Updates updates;
    EXPECT_THROW(failed.start(QStringLiteral("en-US"), updates.handler()), SpeechModelError);
    failed.append(SpeechAudio::silence(1));
    EXPECT_EQ(failed.pending(), 0u);
}

TEST(StreamTranscriber, ReportsPartialsThenTimedFinalsOffTheCallersThreadAndDrainsAtFinish)
{
    const AudioBuffer speech = SpeechAudio::read(clip(3));
    const SpeechAudio::Span span = SpeechAudio::speechSpan(speech);
    StreamTranscriber transcriber(Speaker::Them, kModels);
    Updates updates;
    transcriber.start(QStringLiteral("en-US"), updates.handler());

    // Empty buffers are harmless; the speech comes after a second of silence,
    // half of it as 48 kHz stereo that must be converted, the rest as it is.
    transcriber.append(AudioBuffer{{16000, 1}, {}});
    transcriber.append(AudioBuffer{{48000, 2}, {}});
    // Audio in a format without a rate is dropped, and said once.
    {
        LogCapture log("ondrel.meetings");
        for (int i = 0; i < 3; ++i)
            transcriber.append(AudioBuffer{{0, 1}, {0.25f, 0.25f}});
        EXPECT_EQ(log.captured().size(), 1) << log.captured().join('\n').toStdString();
    }
    EXPECT_EQ(transcriber.pending(), 0u);
    feed(transcriber, SpeechAudio::silence(1));
    const size_t half = speech.samples.size() / 2;
    AudioBuffer first{speech.format, {speech.samples.begin(), speech.samples.begin() + ptrdiff_t(half)}};
    AudioBuffer second{speech.format, {speech.samples.begin() + ptrdiff_t(half), speech.samples.end()}};
    BufferConverter widen;
    feed(transcriber, widen.convert(first, {48000, 2}));
    feed(transcriber, second);
    transcriber.finish();
    const QList<TranscriptUpdate> all = updates.all;

    ASSERT_FALSE(all.isEmpty());
    EXPECT_FALSE(all.first().isFinal);
    EXPECT_TRUE(all.last().isFinal) << "finish returns after the last result";
    EXPECT_FALSE(updates.onCallersThread);
    for (const TranscriptUpdate& update : all) {
        EXPECT_EQ(update.speaker, Speaker::Them);
        EXPECT_EQ(update.text, update.text.trimmed());
        EXPECT_LE(update.start, update.end);
    }
    const QList<TranscriptUpdate> finals = updates.finals();
    ASSERT_FALSE(finals.isEmpty());
    EXPECT_NEAR(finals.first().start, 1 + span.start, 0.5);
    EXPECT_NEAR(finals.last().end, 1 + span.end, 0.5);
    EXPECT_EQ(transcriber.pending(), 0u);

    // After finish, audio is dropped again.
    transcriber.append(SpeechAudio::silence(1));
    EXPECT_EQ(transcriber.pending(), 0u);
    EXPECT_EQ(updates.all.size(), all.size());
}

TEST(StreamTranscriber, DroppedUnfinishedItStopsAndReportsNothingMore)
{
    auto updates = std::make_shared<Updates>();
    const AudioBuffer speech = SpeechAudio::read(clip(0));
    {
        StreamTranscriber transcriber(Speaker::Me, kModels);
        transcriber.start(QStringLiteral("en-US"), updates->handler());
        for (int i = 0; i < 8; ++i)
            feed(transcriber, speech);
        EXPECT_GT(transcriber.pending(), 0u) << "a minute of speech takes longer to decode than to queue";
    }
    const qsizetype reported = updates->all.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(updates->all.size(), reported);
}
