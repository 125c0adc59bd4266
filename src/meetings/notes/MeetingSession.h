#pragma once

#include "LiveAnswerer.h"
#include "NoteEnhancer.h"

#include "retrieval/LiveAnswer.h"
#include "retrieval/Meeting.h"
#include "retrieval/TranscriptSegment.h"

#include "platform/BackgroundTask.h"
#include "platform/Cancellation.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class MeetingRecorder;
class MeetingStore;

// One open meeting: the meeting as the user edits it, its transcript and live
// answers, the tab the detail screen shows, the debounced saving of edits,
// the end of a recording (end time, save, re-indexing, notes written by
// Claude), notes written on request, and its Markdown. While it is recorded,
// every stored transcript line reaches it; it picks out questions, drops the
// ones asked shortly before and answers the rest one at a time.
//
// Made by the meetings model and always held by a shared pointer: a write-up
// or a drain of live questions that is still running keeps a session alive
// after the model dropped it. It is handed the store, the recorder and the
// settings it reads, and asks Claude through its enhancer's and answerer's
// client; its host runs its jobs, lists its saved meeting and tells which
// session shows the meeting. Once the host's owner is gone it writes nothing
// and starts no more work. Main thread only.
class MeetingSession : public QObject, public std::enable_shared_from_this<MeetingSession> {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString meetingID READ meetingID CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY meetingChanged)
    Q_PROPERTY(QString userNotes READ userNotes WRITE setUserNotes NOTIFY meetingChanged)
    Q_PROPERTY(QDateTime started READ started NOTIFY meetingChanged)
    Q_PROPERTY(QDateTime ended READ endedValue NOTIFY meetingChanged)
    Q_PROPERTY(bool hasEnded READ hasEnded NOTIFY meetingChanged)
    Q_PROPERTY(bool hasEnhancedNotes READ hasEnhancedNotes NOTIFY meetingChanged)
    Q_PROPERTY(int segmentCount READ segmentCount NOTIFY segmentsChanged)
    Q_PROPERTY(int answerCount READ answerCount NOTIFY answersChanged)
    Q_PROPERTY(bool enhancing READ enhancing NOTIFY enhancingChanged)
    Q_PROPERTY(QString answering READ answeringText NOTIFY answeringChanged)
    Q_PROPERTY(bool isAnswering READ isAnswering NOTIFY answeringChanged)
    Q_PROPERTY(QString enhanceError READ enhanceErrorText NOTIFY enhanceErrorChanged)
    Q_PROPERTY(QString saveError READ saveErrorText NOTIFY saveErrorChanged)
    Q_PROPERTY(Tab tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabTitles READ tabTitles CONSTANT)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString markdown READ markdown NOTIFY markdownChanged)

public:
    // The detail screen's tabs, in order; their titles are `tabTitle`.
    enum class Tab { Notes, Transcript, Answers };
    Q_ENUM(Tab)

    // What becomes of the notes when a recording is finished.
    enum class WriteUp {
        // None are written by themselves.
        Skip,
        // Written now; owed in the store until that is over, so that a
        // process that ends first writes them at its next start.
        Now,
        // Owed only: the process is ending and does not wait for Claude.
        Owed,
    };

    static constexpr int saveDelayMs = 600;
    // How many recent questions the repeat test remembers.
    static constexpr qsizetype recentQuestionLimit = 12;
    // A question sharing more keywords than this with a recent one is a repeat.
    static constexpr qsizetype repeatKeywordLimit = 3;
    // Notes a recording owed whose writing failed are tried again at a later
    // start, each time after a longer wait, and by themselves this many
    // times in all; the meeting says so, and the write action tries any time.
    static constexpr int64_t writeUpAttempts = 5;

    // "Notes", "Transcript", "Live answers".
    Q_INVOKABLE static QString tabTitle(Tab tab);
    static QStringList tabTitles();
    // The text shown when writing the meeting failed.
    static QString saveErrorText(const QString& description);
    // When a start may try again to write owed notes after `failures` failed
    // write-ups, the last at `failedAt`; none once they were tried enough.
    static std::optional<QDateTime> writeUpRetryAt(int64_t failures, const QDateTime& failedAt);

    // What a session reads and writes besides its meeting: the owner's
    // store, recorder and settings, which outlive the owner.
    struct Services {
        MeetingStore& store;
        MeetingRecorder& recorder;
        AppSettings& settings;
    };

    // What a session does through the model that keeps it. Each call is made
    // only while `owner` exists; once it is gone none is, and the session
    // writes nothing more.
    struct Host {
        using Job = std::function<void(const CancellationToken&)>;
        // Gets the job's failure, or none; on the main thread.
        using JobDone = std::function<void(std::exception_ptr)>;

        QPointer<QObject> owner;
        // The owner's jobs, among which a Claude request or a retrieval runs
        // off the main thread: the owner waits for them as it goes, since they
        // use what the owner was handed. Cancelled as the owner goes.
        TaskGroup* jobs = nullptr;
        CancellationToken ending;
        // Shows a saved meeting in place of its listed entry.
        std::function<void(const Meeting& meeting)> replaceInList;
        // The session open on this meeting, if any.
        std::function<MeetingSession*(const QString& meetingID)> openSession;
    };

    // The session of `meeting` kept by `host`'s owner, its transcript and
    // answers read from the store (a failed read gives an empty list), on the
    // notes tab when it has written notes, no transcript or a failed
    // write-up to show, else on the transcript tab.
    static std::shared_ptr<MeetingSession> create(const Meeting& meeting, Host host, const Services& services,
                                                  NoteEnhancer enhancer, LiveAnswerer answerer);
    ~MeetingSession() override;

    // MARK: The meeting
    const Meeting& meeting() const { return meeting_; }
    QString meetingID() const { return meeting_.id; }
    QString title() const { return meeting_.title; }
    QString userNotes() const { return meeting_.userNotes; }
    QDateTime started() const { return meeting_.started; }
    QDateTime endedValue() const { return meeting_.ended.value_or(QDateTime()); }
    bool hasEnded() const { return meeting_.ended.has_value(); }
    bool hasEnhancedNotes() const { return meeting_.enhanced.has_value(); }
    // The title field and the notes editor: each change is kept and a save scheduled.
    void setTitle(const QString& title);
    void setUserNotes(const QString& notes);

    const QList<TranscriptSegment>& segments() const { return segments_; }
    int segmentCount() const { return int(segments_.size()); }
    // Oldest first.
    const QList<LiveAnswer>& answers() const { return answers_; }
    int answerCount() const { return int(answers_.size()); }

    bool enhancing() const { return enhancing_; }
    const std::optional<QString>& answering() const { return answering_; }
    QString answeringText() const { return answering_.value_or(QString()); }
    bool isAnswering() const { return answering_.has_value(); }
    // The last failed write-up's text; a meeting opened later shows the one
    // its store kept.
    const std::optional<QString>& enhanceError() const { return enhanceError_; }
    QString enhanceErrorText() const { return enhanceError_.value_or(QString()); }
    // While `enhanceError` is of notes still owed: when a start tries again.
    const std::optional<QDateTime>& writeUpRetry() const { return writeUpRetry_; }
    // Set while the last write of the meeting failed; the edits stay here.
    const std::optional<QString>& saveError() const { return saveError_; }
    QString saveErrorText() const { return saveError_.value_or(QString()); }

    Tab tab() const { return tab_; }
    void setTab(Tab tab);

    const QStringList& questionQueue() const { return questionQueue_; }
    const QStringList& recentQuestions() const { return recentQuestions_; }

    // The model that keeps this session; none once it is gone.
    QObject* owner() const { return host_.owner.data(); }
    const NoteEnhancer& enhancer() const { return enhancer_; }
    const LiveAnswerer& answerer() const { return answerer_; }

    // Whether the recorder is busy with this meeting (preparing, recording or stopping).
    bool isRecording() const;

    // MARK: Saving
    // Called on every edit: one save 0.6 s after the last of a burst.
    Q_INVOKABLE void scheduleSave();
    bool isSaveScheduled() const { return saveTimer_.isActive(); }
    // Cancels the pending save and writes the meeting now; a failure is kept
    // in `saveError`.
    Q_INVOKABLE void saveNow();

    // MARK: Recording
    // A recording of this meeting began at `at`: the start of a meeting
    // never recorded moves there (also in the store); the transcript tab is
    // shown.
    void recordingStarted(const QDateTime& at);
    // After a recording: the end time is set (now, or `endedAt` for a
    // recording closed later), the meeting saved, marked finished and
    // re-indexed and, as `writeUp` says and when there is anything to write
    // from, its notes are written or left owed. `done` runs when all that
    // is over.
    void finish(WriteUp writeUp, std::function<void()> done = {}, std::optional<QDateTime> endedAt = {});

    // MARK: Written notes
    // Has Claude write the notes from the meeting as saved now and its
    // transcript; does nothing while a write-up runs. Notes owed by a
    // recording are owed no more once they are stored. A failure is kept in
    // the store for the meeting to show; owed notes stay owed for a later
    // start until they were tried `writeUpAttempts` times. A write-up
    // cancelled by the end of the process leaves them owed.
    // `done` runs when it ended (at once when nothing was started).
    void enhance(std::function<void()> done);
    Q_INVOKABLE void enhance() { enhance({}); }

    // The meeting as Markdown: the written notes when there are any, else the
    // title, the date, the user's notes and the transcript.
    QString markdown() const;

    // MARK: Live questions
    // One stored transcript line of this meeting: put into the transcript in
    // its order and, while live answers are on and a key is present, its last question
    // queued unless it repeats a recent one. Returns at once.
    void receive(const TranscriptSegment& segment);
    // Answers the queue one question at a time until it is empty. Started by
    // `receive`; keeps this session alive until it ends.
    void drainQuestions();

    // Notes written for this meeting by another session of it (one that was
    // dropped or made only to finish a recording) are taken in here.
    void adoptNotes(const EnhancedNotes& notes, const QDateTime& at);
    // An answer found by another session of this meeting is shown here too.
    void adoptAnswer(const LiveAnswer& answer);

signals:
    void meetingChanged();
    // Every change of the transcript; `segmentInserted` also tells the row
    // where a line was added (in the order of TranscriptSegment::listedBefore).
    void segmentsChanged();
    void segmentInserted(int row);
    void answersChanged();
    void answerAppended(int row);
    void enhancingChanged();
    void answeringChanged();
    void enhanceErrorChanged();
    void saveErrorChanged();
    void tabChanged();
    void isRecordingChanged();
    void markdownChanged();
    // The meeting was written to the store.
    void saved();

private:
    MeetingSession(const Meeting& meeting, Host host, const Services& services, NoteEnhancer enhancer,
                   LiveAnswerer answerer);

    // The host while its owner exists, else none.
    const Host* host() const { return host_.owner ? &host_ : nullptr; }

    void setEnhancing(bool value);
    void setAnswering(const std::optional<QString>& question);
    void setEnhanceError(const std::optional<QString>& error, const std::optional<QDateTime>& retry = {});
    // A write-up that failed, shown where this meeting is shown (logged when nowhere).
    void failWriteUp(const std::optional<QString>& failure, const std::optional<QDateTime>& retry = {});
    // Stores the failure of a write-up; gives when a start tries the owed
    // notes again, none when they are not owed (any more).
    std::optional<QDateTime> keepWriteUpFailure(const QString& failure);
    void setSaveError(const std::optional<QString>& error);
    void notifyMeeting();
    // Puts `notes` into the meeting (and a blank title), saves and re-indexes.
    void applyNotes(const EnhancedNotes& notes, const QDateTime& at);
    // Notes were written: owed no more, no failure kept.
    void markWrittenUp();
    // Where notes written by this session go: the open session of the
    // meeting when there is one, else this session and the stored row.
    void deliverNotes(const EnhancedNotes& notes);
    void answerNext();
    void keepAnswer(const LiveAnswer& answer);
    // Writes the meeting; false (and `saveError` set) when that failed.
    bool write();
    void reindex();

    Meeting meeting_;
    QList<TranscriptSegment> segments_;
    QList<LiveAnswer> answers_;
    bool enhancing_ = false;
    std::optional<QString> answering_;
    std::optional<QString> enhanceError_;
    std::optional<QDateTime> writeUpRetry_;
    std::optional<QString> saveError_;
    Tab tab_ = Tab::Notes;
    Host host_;
    Services services_;
    NoteEnhancer enhancer_;
    LiveAnswerer answerer_;
    QTimer saveTimer_;
    QStringList questionQueue_;
    QStringList recentQuestions_;
};
