#pragma once

#include "MeetingSession.h"

#include "platform/BackgroundTask.h"
#include "platform/Cancellation.h"
#include "retrieval/Meeting.h"
#include "retrieval/TranscriptSegment.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class ClaudeClient;
class IndexStore;
class MeetingRecorder;
class MeetingStore;

// The one model behind meetings: the list, the selected meeting and its open
// session, creating meetings, starting and stopping the one recorder,
// deleting, and routing each stored transcript line to the open meeting. The
// screens, the home screen and the menus call it. A database error of the
// list, of creating, opening or deleting changes nothing and is shown in
// `error` until the next of those succeeds.
//
// The asynchronous operations take an optional `done` run when they are
// over; the rest of the main thread goes on meanwhile. The Claude requests
// and retrieval of its sessions run on a pool of its own, which it cancels
// and waits for when it goes. Main thread only.
class MeetingsModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int meetingCount READ meetingCount NOTIFY meetingsChanged)
    Q_PROPERTY(QString selectedID READ selectedIDText WRITE setSelectedIDText NOTIFY selectedIDChanged)
    Q_PROPERTY(MeetingSession* session READ sessionObject NOTIFY sessionChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    static constexpr int64_t listLimit = 500;
    // How long after a Stop a press of Record starts nothing: a double click
    // on Stop, or a shortcut pressed twice, must not record the meeting again
    // from the Record button that takes Stop's place.
    static constexpr auto startHoldOff = std::chrono::milliseconds(1000);

    // Empty list, nothing selected, no session; starts nothing. Follows the
    // recorder's interrupted recordings, which are finished like stopped ones.
    MeetingsModel(MeetingStore& store, IndexStore& index, MeetingRecorder& recorder, ClaudeClient& claude,
                  AppSettings& settings, QObject* parent = nullptr);
    // Cancels the sessions' running requests and waits for them.
    ~MeetingsModel() override;

    MeetingStore& store() const { return store_; }
    IndexStore& index() const { return index_; }
    MeetingRecorder& recorder() const { return recorder_; }
    ClaudeClient& claude() const { return claude_; }
    AppSettings& settings() const { return settings_; }

    // MARK: The list
    // Newest start first.
    const QList<Meeting>& meetings() const { return meetings_; }
    int meetingCount() const { return int(meetings_.size()); }
    // The row of the meeting with this id, or -1.
    Q_INVOKABLE int indexOf(const QString& id) const;
    // What the last failed list read, create, open or delete met; empty once one succeeds.
    const QString& error() const { return error_; }

    // Reads the newest meetings again (a failed read gives an empty list) and
    // selects the newest when nothing is selected.
    Q_INVOKABLE void reload();
    // Puts a saved meeting in place of the listed one with its id, if any.
    void replaceInList(const Meeting& meeting);

    // MARK: Selection and session
    const std::optional<QString>& selectedID() const { return selectedID_; }
    QString selectedIDText() const { return selectedID_.value_or(QString()); }
    // A different id saves and closes the open session, then opens that
    // meeting as the store holds it; the same id does nothing at all.
    void setSelectedID(const std::optional<QString>& id);
    void setSelectedIDText(const QString& id)
    {
        setSelectedID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    }

    const std::shared_ptr<MeetingSession>& session() const { return session_; }
    // The open session when it is of this meeting.
    MeetingSession* session(const QString& meetingID) const;
    // A session of `meeting` owned by this model, writing and answering with
    // the "smartModel" preference as it is now.
    std::shared_ptr<MeetingSession> makeSession(const Meeting& meeting);

    // MARK: Meetings and recordings
    // Whether the store is the library of the run. While the library file
    // still opens the store is an empty stand-in, and a meeting made or
    // recorded there would be lost when the file takes its place: new
    // meetings and recordings wait until then (they do nothing).
    bool libraryReady() const { return libraryReady_; }
    // How long a write-up may take in all, however steadily its answer
    // still arrives, before it fails as timed out; for sessions made later.
    void setNoteDeadline(std::chrono::milliseconds deadline) { noteDeadline_ = deadline; }
    void setLibraryReady(bool ready) { libraryReady_ = ready; }
    // A new empty meeting, stored, listed and selected, then recorded when
    // asked. A failed insert changes nothing but `error`. Asked to record
    // while the recorder is busy (preparing, recording or stopping), it
    // makes nothing. When its recording cannot start, the meeting goes again
    // unless something was typed into it meanwhile: nothing was recorded,
    // and the recorder's warning says why. Asked to record within a second
    // of a Stop (a double click, a repeated shortcut), it makes nothing.
    Q_INVOKABLE void newMeeting(bool startRecording) { newMeeting(startRecording, {}); }
    void newMeeting(bool startRecording, std::function<void()> done);
    // Records the open meeting when the recorder is idle, and not within a
    // second of a Stop.
    Q_INVOKABLE void startRecording() { startRecording({}); }
    void startRecording(std::function<void()> done);
    // Stops the recorder and finishes the meeting it recorded: end time,
    // save, re-index and, when "autoEnhance" is on and a key is present,
    // written notes; then reloads the list.
    Q_INVOKABLE void stopRecording() { stopRecording({}); }
    void stopRecording(std::function<void()> done);
    // Before the process ends: a recording is stopped and its meeting
    // finished (end, save, re-index; its notes are not written, which would
    // keep the process waiting for Claude, but left owed for the next start),
    // and `done` runs once no recording or finish is left. A recording still
    // being prepared is given up and its meeting finished at once. At once
    // when nothing records.
    void finishBeforeQuit(std::function<void()> done);
    // At start, with nothing recording: every meeting whose recording the
    // process ended without finishing (lines or none) is finished as a
    // stopped one, its end at its last line's end or else its recording's
    // start, and written up when "autoEnhance" is on and a key is present;
    // the notes a quit or a failure left owed are written then too (dropped
    // when "autoEnhance" is off, kept owed while there is no key, and after a
    // failure only once its wait is over: MeetingSession::writeUpRetryAt).
    // `done` runs when all are over.
    void closeUnfinished(std::function<void()> done = {});
    // Deletes a meeting that is not being recorded.
    Q_INVOKABLE void deleteMeeting(const QString& id);

    // Each line the recorder stored: a line of the open meeting goes to its session.
    void onSegmentHandler(const TranscriptSegment& segment);

signals:
    // Any change of the list; a saved meeting put in place of its entry also
    // tells its row first, so that a view can redraw that row alone.
    void meetingReplaced(int row);
    void meetingsChanged();
    void selectedIDChanged();
    void sessionChanged();
    void errorChanged();

private:
    void setError(const QString& error);
    MeetingSession* sessionObject() const { return session_.get(); }
    void openSelected();
    // Records the open meeting; `madeForIt` when newMeeting made it to be
    // recorded, so that a failed start takes it away again.
    void startRecording(bool madeForIt, std::function<void()> done);
    // Whether a Stop was pressed too short a while ago for Record to start.
    bool startHeldOff() const;
    // Deletes the meeting of `session` when nothing is in it.
    void discardIfEmpty(const MeetingSession& session);
    // The open session of the meeting, else one made from the store for a
    // job of this model; none when the meeting cannot be read.
    std::shared_ptr<MeetingSession> sessionFor(const QString& meetingID);
    // Finishes the meeting the recorder last recorded, ended at the time it
    // recorded (or one found unfinished, ended at `endedAt`), its notes as
    // `writeUp` says when given, then reloads.
    void finishRecorded(const std::optional<QString>& meetingID, std::function<void()> done,
                        std::optional<QDateTime> endedAt = {},
                        std::optional<MeetingSession::WriteUp> writeUp = {});
    // Closes a recording of `meeting` that was left unfinished or given up
    // while it was prepared, at the end of what it recorded. A meeting
    // recorded before that got nothing new keeps its end and owes no notes:
    // only the mark that it is being recorded goes.
    void closeLeft(const Meeting& meeting, std::function<void()> done);
    // Writes the notes a finished recording owes, then reloads.
    void writeUpOwed(const Meeting& meeting, std::function<void()> done);
    // Runs what waited for the finishes under way to end.
    void finishEnded();

    MeetingStore& store_;
    IndexStore& index_;
    MeetingRecorder& recorder_;
    ClaudeClient& claude_;
    AppSettings& settings_;
    QList<Meeting> meetings_;
    std::optional<QString> selectedID_;
    QString error_;
    bool libraryReady_ = true;
    // When the user last pressed Stop, on the recorder's monotonic clock.
    std::optional<std::chrono::steady_clock::time_point> stopPressed_;
    std::chrono::milliseconds noteDeadline_ = NoteEnhancer::defaultDeadline;
    // Set once the process is ending: finishes write no notes.
    bool quitting_ = false;
    // Stops and finishes under way, and what waits for them.
    int finishing_ = 0;
    // Meetings this model is finishing or writing up, once per job: a
    // start-up close leaves them to it.
    QStringList closing_;
    QList<std::function<void()>> afterFinishing_;
    std::shared_ptr<MeetingSession> session_;
    PostChannel posts_{this};
    CancellationToken jobsToken_;
    TaskGroup jobs_;
};
