#pragma once

#include "support/NotesFixture.h"

#include "meetings/notes/MeetingSession.h"
#include "meetings/notes/MeetingsModel.h"
#include "meetings/recording/MeetingRecorder.h"
#include "settings/AppSettings.h"
#include "settings/PreferencesStore.h"
#include "support/TestText.h"
#include "support/Waiting.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The meetings model over the seeded library, a Claude client on the
// loopback fake, preferences in the test's folder and an idle recorder.
class MeetingsModelTest : public ::testing::Test {
protected:
    MeetingsModelTest();
    ~MeetingsModelTest() override;

    MeetingsModel& model() { return *model_; }
    // Drops the model: its running requests are cancelled and waited for.
    void dropModel() { model_.reset(); }
    // A new model over the same library and recorder, as the next start of
    // the app makes it: nothing listed, selected or open.
    void restartModel();
    MeetingSession& session();

    // A meeting stored with a title and start, nothing else.
    Meeting addMeeting(const QString& id, const QString& title, const QDateTime& started);
    // A meeting recorded an hour ago for half an hour, with one line, whose
    // notes are owed; the seeded meetings count as stopped long ago.
    Meeting addOwedWriteUp();
    // The meeting as the store holds it now.
    Meeting stored(const QString& id);

    // A one-shot Messages reply whose text is `json` (a live answer).
    void replyWith(const QString& json, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // A streamed Messages reply whose text is `json` (written notes).
    void replyWithNotes(const QString& json, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Notes Claude wrote, titled `title`.
    static QString notesJSON(const QString& title);

    // Runs the event loop until `done` holds; fails only after a long standstill.
    bool waitFor(const std::function<bool()>& done);
    // Keeps the event loop running for `ms`.
    static void idle(int ms);
    // Waits until the open session answers nothing and its write-up is over.
    bool waitUntilQuiet(MeetingSession& session);

    // The key the client sends from now on; safe while requests run.
    void setKey(const std::optional<QString>& key);

    struct KeyBox {
        std::mutex mutex;
        std::optional<QString> key = QStringLiteral("sk-ant-test-0123456789abcdef");
    };
    // First, so that the client can read it from its construction on.
    std::shared_ptr<KeyBox> key_ = std::make_shared<KeyBox>();
    SeededLibrary library;
    ClaudeLoopback loopback;
    ClaudeClient client;
    AppSettings settings;
    // While set, the time the recorder's monotonic clock reads.
    std::optional<MeetingRecorder::Clock::time_point> frozenNow;
    MeetingRecorder recorder{library.meetings, recorderOptions()};

private:
    MeetingRecorder::Options recorderOptions();

    std::unique_ptr<MeetingsModel> model_;
};
