/*
 * Keeps the list of meetings read from the store, the session of the selected meeting, and the
 * recorder's start and stop, and closes meetings when their recording ends. Selecting a meeting
 * saves the open session, then builds a new one from the store. A stop raises finishing_ until
 * finishRecorded has handed the meeting to its session, and callbacks parked in afterFinishing_
 * run once no finish is left. Meetings being finished or written up sit in closing_, so a second
 * closeUnfinished skips them. Every asynchronous callback checks a QPointer to this model first
 * and still calls its done callback when the model is gone.
 */
#include "MeetingsModel.h"

#include "retrieval/LibraryRetriever.h"

#include "claude/ClaudeClient.h"
#include "meetings/recording/MeetingRecorder.h"
#include "meetings/recording/MeetingStore.h"
#include "meetings/recording/MeetingsLog.h"
#include "platform/SetIfChanged.h"
#include "platform/UserError.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {
// Lets callers pass an empty callback; each early return below ends through here so the caller's
// continuation still runs.
void finished(const std::function<void()>& done)
{
    if (done)
        done();
}
} // namespace

MeetingsModel::MeetingsModel(MeetingStore& store, IndexStore& index, MeetingRecorder& recorder, ClaudeClient& claude,
                             AppSettings& settings, QObject* parent)
    : QObject(parent), store_(store), index_(index), recorder_(recorder), claude_(claude), settings_(settings)
{
    // An interruption passes no end, so finishRecorded works it out from the recorder's seconds
    // while the recorder still names that meeting.
    connect(&recorder_, &MeetingRecorder::recordingInterrupted, this,
            [this](const QString& meetingID) { finishRecorded(meetingID, {}); });
    connect(&recorder_, &MeetingRecorder::segmentStored, this, &MeetingsModel::onSegmentHandler);
}

MeetingsModel::~MeetingsModel()
{
    // Teardown order: queued posts are shut first, then running jobs are cancelled and awaited,
    // all before the referenced stores and client go.
    posts_.close();
    // The jobs use the client and the stores, which go after this model.
    jobsToken_.cancel();
    jobs_.wait();
}

// Linear search by id over the current list; -1 when the meeting is not listed, for example after
// a delete or when it falls beyond listLimit.
int MeetingsModel::indexOf(const QString& id) const
{
    for (qsizetype i = 0; i < meetings_.size(); ++i) {
        if (meetings_[i].id == id)
            return int(i);
    }
    return -1;
}

void MeetingsModel::setError(const QString& error)
{
    setIfChanged(this, error_, error, &MeetingsModel::errorChanged);
}

// A failed read empties the list rather than keeping stale rows, and a good read clears any older
// error.
void MeetingsModel::reload()
{
    QList<Meeting> meetings;
    try {
        meetings = store_.listMeetings(listLimit);
        setError({});
    } catch (const UserError& error) {
        meetings.clear();
        setError(QStringLiteral("Couldn't read the meetings: ") + error.errorDescription());
    }
    setIfChanged(this, meetings_, std::move(meetings), &MeetingsModel::meetingsChanged);
    // With nothing selected, the first listed meeting is opened, so a fresh start or a delete
    // always lands on a meeting when there is one.
    if (!selectedID_ && !meetings_.isEmpty())
        setSelectedID(meetings_.first().id);
}

void MeetingsModel::replaceInList(const Meeting& meeting)
{
    const int row = indexOf(meeting.id);
    // Unlisted meetings and unchanged copies emit nothing; otherwise the row signal goes before
    // the whole-list signal.
    if (row < 0 || meetings_[row] == meeting)
        return;
    meetings_[row] = meeting;
    emit meetingReplaced(row);
    emit meetingsChanged();
}

void MeetingsModel::setSelectedID(const std::optional<QString>& id)
{
    if (id == selectedID_)
        return;
    selectedID_ = id;
    // The new session is in place, and sessionChanged sent, before selectedIDChanged, so listeners
    // of the selection already find its session.
    openSelected();
    emit selectedIDChanged();
}

void MeetingsModel::openSelected()
{
    // Pending edits of the meeting being left are written before the store is read for the next
    // one.
    if (session_)
        session_->saveNow();
    std::shared_ptr<MeetingSession> next;
    if (selectedID_) {
        try {
            if (const std::optional<Meeting> meeting = store_.meeting(*selectedID_))
                next = makeSession(*meeting);
            // A meeting no longer in the store leaves no session and no error; only a read failure
            // sets one.
            setError({});
        } catch (const UserError& error) {
            next.reset();
            setError(QStringLiteral("Couldn't open this meeting: ") + error.errorDescription());
        }
    }
    std::shared_ptr<MeetingSession> previous = std::exchange(session_, std::move(next));
    // Equal only when no session was open and none opens, so no signal is sent then.
    if (previous == session_)
        return;
    emit sessionChanged();
    // The previous session goes on the next turn of the event loop, once the
    // screens have let go of it (a write-up or a drain may hold it longer):
    // the change may have come from one of its own screens' handlers.
    if (QCoreApplication* app = QCoreApplication::instance(); previous && app)
        PostChannel(app).post([previous = std::move(previous)] {});
}

MeetingSession* MeetingsModel::session(const QString& meetingID) const
{
    return session_ && session_->meetingID() == meetingID ? session_.get() : nullptr;
}

std::shared_ptr<MeetingSession> MeetingsModel::makeSession(const Meeting& meeting)
{
    // The model name is read when the session is made; a later change of the setting reaches only
    // sessions made afterwards.
    const QString model = settings_.smartModel();
    // The session calls these only while this model exists.
    MeetingSession::Host host{
        this,
        &jobs_,
        jobsToken_,
        [this](const Meeting& saved) { replaceInList(saved); },
        [this](const QString& meetingID) { return session(meetingID); },
    };
    return MeetingSession::create(meeting, std::move(host), {store_, recorder_, settings_},
                                  NoteEnhancer(claude_, model, noteDeadline_),
                                  LiveAnswerer(claude_, model, LibraryRetriever(index_, store_)));
}

void MeetingsModel::newMeeting(bool startRecording, std::function<void()> done)
{
    // Record pressed again while a recording is prepared or stopped would
    // leave a meeting that nothing records.
    if (!libraryReady_ ||
        (startRecording && (recorder_.state() != MeetingRecorder::State::Idle || startHeldOff()))) {
        finished(done);
        return;
    }
    // Order matters: the meeting is stored, the list reloaded so the row exists, then selected so
    // a session is open before recording starts on it.
    const Meeting meeting = Meeting::create(QDateTime::currentDateTimeUtc(), settings_.transcriptionLocale());
    try {
        store_.insert(meeting);
    } catch (const UserError& error) {
        setError(QStringLiteral("Couldn't create a meeting: ") + error.errorDescription());
        finished(done);
        return;
    }
    reload();
    setSelectedID(meeting.id);
    // madeForIt lets the start's callback delete this meeting again if the recording never begins.
    if (startRecording)
        this->startRecording(true, std::move(done));
    else
        finished(done);
}

void MeetingsModel::startRecording(std::function<void()> done)
{
    startRecording(false, std::move(done));
}

void MeetingsModel::startRecording(bool madeForIt, std::function<void()> done)
{
    if (!libraryReady_ || !session_ || recorder_.state() != MeetingRecorder::State::Idle ||
        startHeldOff()) {
        finished(done);
        return;
    }
    // The transcript tab is shown before the recorder starts, since the recorder's start only
    // completes in its callback.
    session_->setTab(MeetingSession::Tab::Transcript);
    // A copy of the pointer keeps this session alive in the callback even if the selection moves
    // on meanwhile.
    const std::shared_ptr<MeetingSession> session = session_;
    QPointer<MeetingsModel> guard(this);
    recorder_.start(session->meetingID(), settings_.transcriptionLocale(),
                    [guard, session, madeForIt, done = std::move(done)] {
                        // Started only counts when the recorder is recording this very meeting; a
                        // missing start time falls back to now.
                        if (guard && guard->recorder_.isRecording() &&
                            guard->recorder_.meetingID() == session->meetingID())
                            session->recordingStarted(
                                guard->recorder_.startedAt().value_or(QDateTime::currentDateTimeUtc()));
                        else if (guard && madeForIt && !guard->quitting_)
                            guard->discardIfEmpty(*session);
                        finished(done);
                    });
}

bool MeetingsModel::startHeldOff() const
{
    // Measured on the recorder's clock: a start is refused until startHoldOff has passed since the
    // last stop press; with no stop pressed, nothing holds it off.
    return stopPressed_ && recorder_.now() - *stopPressed_ < startHoldOff;
}

void MeetingsModel::discardIfEmpty(const MeetingSession& session)
{
    // The session holds what was typed while the recording was prepared.
    const Meeting& meeting = session.meeting();
    // Any title, notes, write-up, transcript line or live answer keeps the meeting.
    if (!meeting.title.isEmpty() || !meeting.userNotes.isEmpty() || meeting.enhanced ||
        session.segmentCount() > 0 || session.answerCount() > 0)
        return;
    qCInfo(meetingsLog).noquote() << "Meeting" << meeting.id << "was made to be recorded and nothing was; it goes.";
    deleteMeeting(meeting.id);
}

void MeetingsModel::stopRecording(std::function<void()> done)
{
    // A stop while nothing records would end the last meeting again and
    // write its notes a second time.
    if (!recorder_.isRecording()) {
        finished(done);
        return;
    }
    // A stop made for quitting does not hold off later starts.
    if (!quitting_)
        stopPressed_ = recorder_.now();
    // Read before stopping, as the stop's callback must still know which meeting it ended.
    const std::optional<QString> meetingID = recorder_.meetingID();
    QPointer<MeetingsModel> guard(this);
    // Counted until finishEnded runs, so finishBeforeQuit and closeUnfinished see that a finish is
    // under way.
    ++finishing_;
    recorder_.stop([guard, meetingID, done = std::move(done)]() mutable {
        if (!guard) {
            finished(done);
            return;
        }
        // The end, the save and the re-index happen before this returns;
        // only a write-up goes on, which a quit need not wait for.
        guard->finishRecorded(meetingID, std::move(done));
        guard->finishEnded();
    });
}

void MeetingsModel::finishEnded()
{
    // Callbacks wait until the last concurrent finish ends; the reset to zero keeps a surplus call
    // from leaving the count negative.
    if (--finishing_ > 0)
        return;
    finishing_ = 0;
    // Taken out first, so a callback that parks another wait adds it to a fresh list rather than
    // to the one being walked.
    const QList<std::function<void()>> waiting = std::exchange(afterFinishing_, {});
    for (const std::function<void()>& run : waiting)
        finished(run);
}

void MeetingsModel::finishBeforeQuit(std::function<void()> done)
{
    // Set first: finishRecorded then marks write-ups as owed to a later start, and failed starts
    // keep their meeting.
    quitting_ = true;
    if (recorder_.isRecording()) {
        stopRecording(std::move(done));
        return;
    }
    // Nothing was recorded yet: the preparation is not waited for, and the
    // meeting ends now rather than open for ever.
    if (recorder_.state() == MeetingRecorder::State::Preparing) {
        const std::optional<QString> meetingID = recorder_.meetingID();
        recorder_.cancelStart();
        std::optional<Meeting> meeting;
        try {
            // With no meeting id the store is asked for an empty id; an unreadable or missing
            // meeting ends the quit step without closing anything.
            meeting = store_.meeting(meetingID.value_or(QString()));
        } catch (const UserError& error) {
            qCWarning(meetingsLog).noquote() << "Meeting" << meetingID.value_or(QString())
                                             << "couldn't be read to close it:" << error.errorDescription();
        }
        if (meeting)
            closeLeft(*meeting, std::move(done));
        else
            finished(done);
        return;
    }
    // A stop or an interruption under way finishes its meeting first.
    if (finishing_ > 0 || recorder_.state() == MeetingRecorder::State::Stopping) {
        afterFinishing_.append(std::move(done));
        if (finishing_ == 0) {
            // An interruption: the recorder stops by itself and then finishes.
            ++finishing_;
            QPointer<MeetingsModel> guard(this);
            // Held in a shared pointer so the handler can disconnect itself once the recorder is
            // idle.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(&recorder_, &MeetingRecorder::stateChanged, this, [this, connection] {
                if (recorder_.state() != MeetingRecorder::State::Idle)
                    return;
                disconnect(*connection);
                // The interruption's own finish was queued by the same change.
                posts_.post([this] { finishEnded(); });
            });
        }
        return;
    }
    finished(done);
}

void MeetingsModel::closeUnfinished(std::function<void()> done)
{
    // Runs only when the library is ready and no recording or finish is in progress, which also
    // keeps it off meetings still being recorded.
    if (!libraryReady_ || recorder_.state() != MeetingRecorder::State::Idle || finishing_ > 0) {
        finished(done);
        return;
    }
    QList<Meeting> owed;
    QList<Meeting> unfinished;
    try {
        owed = store_.owedWriteUps();
        unfinished = store_.unfinishedRecordings();
    } catch (const UserError& error) {
        // A read failure leaves what was read: if the owed list read and the other failed, the
        // owed ones are still handled.
        qCWarning(meetingsLog).noquote() << "Unfinished meetings couldn't be read:" << error.errorDescription();
    }
    // A second start (another window) while the first one's are under way.
    const auto underWay = [this](const Meeting& meeting) { return closing_.contains(meeting.id); };
    owed.removeIf(underWay);
    unfinished.removeIf(underWay);
    if (owed.isEmpty() && unfinished.isEmpty()) {
        finished(done);
        return;
    }
    // One shared count for both lists: for 2 owed and 1 unfinished it starts at 3, and done runs
    // on the third completion.
    auto left = std::make_shared<qsizetype>(owed.size() + unfinished.size());
    auto all = std::make_shared<std::function<void()>>(std::move(done));
    const auto oneDone = [left, all] {
        if (--*left == 0)
            finished(*all);
    };
    for (const Meeting& meeting : std::as_const(owed))
        writeUpOwed(meeting, oneDone);
    for (const Meeting& meeting : std::as_const(unfinished))
        closeLeft(meeting, oneDone);
}

void MeetingsModel::closeLeft(const Meeting& meeting, std::function<void()> done)
{
    std::optional<QDateTime> endedAt;
    try {
        endedAt = store_.unfinishedEnd(meeting.id);
    } catch (const UserError& error) {
        qCWarning(meetingsLog).noquote() << "The last line of meeting" << meeting.id
                                         << "couldn't be read; closed at its start:" << error.errorDescription();
    }
    // The last known end: its previous end, or its start if it never ended.
    const QDateTime before = meeting.ended.value_or(meeting.started);
    const QDateTime end = endedAt.value_or(before);
    const bool recordedNew = end > before;
    if (meeting.ended && !recordedNew) {
        // Recorded before, and nothing since: its end and notes stay as they were.
        qCInfo(meetingsLog).noquote() << "Meeting" << meeting.id
                                      << "was to be recorded again and nothing was; it stays as it was.";
        try {
            store_.recordingNeverBegan(meeting.id);
        } catch (const UserError& error) {
            qCWarning(meetingsLog).noquote()
                << "Meeting" << meeting.id << "stays marked as being recorded:" << error.errorDescription();
        }
        finished(done);
        return;
    }
    qCInfo(meetingsLog).noquote() << "Meeting" << meeting.id << "was left recording; closed at"
                                  << end.toString(Qt::ISODate);
    // Never ended and nothing recorded closes at its start without a write-up.
    finishRecorded(meeting.id, std::move(done), end,
                   recordedNew ? std::nullopt : std::optional(MeetingSession::WriteUp::Skip));
}

std::shared_ptr<MeetingSession> MeetingsModel::sessionFor(const QString& meetingID)
{
    // The open session is reused so its screens see the finish; any other meeting gets a session
    // of its own, or none when unreadable.
    if (session_ && session_->meetingID() == meetingID)
        return session_;
    try {
        if (const std::optional<Meeting> meeting = store_.meeting(meetingID))
            return makeSession(*meeting);
    } catch (const UserError& error) {
        qCWarning(meetingsLog).noquote()
            << "Meeting" << meetingID << "couldn't be read:" << error.errorDescription();
    }
    return nullptr;
}

void MeetingsModel::finishRecorded(const std::optional<QString>& meetingID, std::function<void()> done,
                                   std::optional<QDateTime> endedAt,
                                   std::optional<MeetingSession::WriteUp> writeUpAsked)
{
    const std::shared_ptr<MeetingSession> session = meetingID ? sessionFor(*meetingID) : nullptr;
    if (!session) {
        finished(done);
        return;
    }
    // Its duration is the time it was recorded, over all its recordings, and
    // no less than its last line.
    if (!endedAt && recorder_.meetingID() == meetingID) {
        double recorded = recorder_.recordedSeconds();
        try {
            recorded = std::max(recorded, store_.recordedSeconds(*meetingID).value_or(0));
        } catch (const UserError& error) {
            qCWarning(meetingsLog).noquote() << "The last line of meeting" << *meetingID
                                             << "couldn't be read:" << error.errorDescription();
        }
        endedAt = session->started().addMSecs(qint64(recorded * 1000));
    }
    using WriteUp = MeetingSession::WriteUp;
    // Turning write-ups off or lacking a key overrides a requested one; otherwise the request
    // wins, then quitting defers it as owed.
    const WriteUp writeUp = !settings_.autoEnhance() || !claude_.hasAPIKey() ? WriteUp::Skip
                            : writeUpAsked                                   ? *writeUpAsked
                            : quitting_                                      ? WriteUp::Owed
                                                                             : WriteUp::Now;
    // Listed until the session's finish calls back, so a concurrent closeUnfinished leaves this
    // meeting alone.
    closing_.append(*meetingID);
    QPointer<MeetingsModel> guard(this);
    session->finish(
        writeUp,
        [guard, session, id = *meetingID, done = std::move(done)] {
            if (guard) {
                guard->closing_.removeOne(id);
                // Reloaded after the finish, so the list shows the saved end and notes.
                guard->reload();
            }
            finished(done);
        },
        endedAt);
}

void MeetingsModel::writeUpOwed(const Meeting& meeting, std::function<void()> done)
{
    if (!settings_.autoEnhance()) {
        // Notes are no longer written by themselves: a later switch back on
        // does not bring back this one.
        try {
            // Settling clears the mark, so a later start does not try it again.
            store_.writeUpSettled(meeting.id);
        } catch (const UserError& error) {
            qCWarning(meetingsLog).noquote()
                << "Meeting" << meeting.id << "stays marked for its write-up:" << error.errorDescription();
        }
        finished(done);
        return;
    }
    // Without a key it waits for a start that has one.
    if (!claude_.hasAPIKey()) {
        // The mark stays, so a later start with a key writes it.
        finished(done);
        return;
    }
    // One that failed waits before it is tried again, longer each time.
    std::optional<MeetingStore::WriteUpFailure> failure;
    try {
        // An unreadable failure record leaves failure empty, so the write-up is tried now.
        failure = store_.writeUpFailure(meeting.id);
    } catch (const UserError& error) {
        qCWarning(meetingsLog).noquote() << "Why the notes of meeting" << meeting.id
                                         << "weren't written couldn't be read:" << error.errorDescription();
    }
    if (failure) {
        const std::optional<QDateTime> retry =
            MeetingSession::writeUpRetryAt(failure->failures, failure->failedAt);
        // No retry time means the failures are used up; the meeting is settled here.
        if (!retry) {
            // Tried often enough, though that could not be stored then.
            try {
                store_.writeUpSettled(meeting.id);
            } catch (const UserError& error) {
                qCWarning(meetingsLog).noquote()
                    << "Meeting" << meeting.id
                    << "stays marked for its write-up:" << error.errorDescription();
            }
            finished(done);
            return;
        }
        // A retry time still ahead leaves the mark for a later start.
        if (*retry > QDateTime::currentDateTimeUtc()) {
            qCInfo(meetingsLog).noquote()
                << "The notes of meeting" << meeting.id << "are tried again after"
                << retry->toString(Qt::ISODate) << "(failed" << failure->failures << "times)";
            finished(done);
            return;
        }
    }
    const std::shared_ptr<MeetingSession> session = sessionFor(meeting.id);
    if (!session) {
        finished(done);
        return;
    }
    qCInfo(meetingsLog).noquote() << "Meeting" << meeting.id
                                  << "is written up now: the last run ended before that.";
    closing_.append(meeting.id);
    QPointer<MeetingsModel> guard(this);
    session->enhance([guard, session, id = meeting.id, done = std::move(done)] {
        if (guard) {
            guard->closing_.removeOne(id);
            guard->reload();
        }
        finished(done);
    });
}

void MeetingsModel::deleteMeeting(const QString& id)
{
    // The meeting the recorder is busy with is never deleted; idle is the only state that allows
    // it.
    if (recorder_.meetingID() == id && recorder_.state() != MeetingRecorder::State::Idle)
        return;
    QString failure;
    try {
        store_.deleteMeeting(id);
    } catch (const UserError& error) {
        // The meeting stays, in the store and in the list.
        failure = QStringLiteral("Couldn't delete this meeting: ") + error.errorDescription();
    }
    // The selection is dropped even when the delete failed; the reload then selects the first
    // listed meeting.
    if (selectedID_ == id)
        setSelectedID(std::nullopt);
    reload();
    // After the reload, which clears an older failure when the list reads.
    if (!failure.isEmpty())
        setError(failure);
}

void MeetingsModel::onSegmentHandler(const TranscriptSegment& segment)
{
    // Segments of any meeting other than the open one are not passed to a session here.
    if (session_ && session_->meetingID() == segment.meetingID)
        session_->receive(segment);
}

