#include "MeetingSession.h"

#include "retrieval/DateTexts.h"

#include "claude/ClaudeClient.h"
#include "meetings/recording/MeetingRecorder.h"
#include "meetings/recording/MeetingStore.h"
#include "meetings/recording/MeetingsLog.h"
#include "platform/SetIfChanged.h"
#include "platform/UserError.h"
#include "retrieval/TextTrimming.h"
#include "retrieval/TranscriptHeuristics.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {
// Runs `work` among the host's jobs on the lengthy pool; `done` gets its
// failure, or none, on the main thread, also once the host's owner is gone:
// the application object outlives every model, and the outcome always
// reaches its session, which lets go of what it holds then. So a
// cancellation is an outcome too, not a reason to drop it.
void runOnHost(const MeetingSession::Host& host, MeetingSession::Host::Job work, MeetingSession::Host::JobDone done)
{
    host.jobs->run(
        QCoreApplication::instance(),
        [token = host.ending, work = std::move(work)](const CancellationToken&) {
            try {
                token.throwIfCancelled();
                work(token);
            } catch (...) {
                return std::current_exception();
            }
            return std::exception_ptr();
        },
        [done = std::move(done)](TaskOutcome<std::exception_ptr>& error) { done(error.get()); },
        TaskPools::lengthy());
}

void finished(const std::function<void()>& done)
{
    if (done)
        done();
}

// What `read` gives, or nothing when the meeting's store cannot say; the log
// names the part (`what`, "The transcript of meeting") that could not be read.
template <typename Read>
auto readOrNothing(const char* what, const QString& meetingID, Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const UserError& error) {
        qCWarning(meetingsLog).noquote() << what << meetingID << "couldn't be read:" << error.errorDescription();
        return {};
    }
}

// The text of a write-up's failure; none for a cancellation, which is never shown.
std::optional<QString> writeUpFailure(const std::exception_ptr& error)
{
    if (isCancellation(error))
        return std::nullopt;
    return failureText(error);
}
} // namespace

QString MeetingSession::tabTitle(Tab tab)
{
    switch (tab) {
    case Tab::Notes:
        return QStringLiteral("Notes");
    case Tab::Transcript:
        return QStringLiteral("Transcript");
    case Tab::Answers:
        return QStringLiteral("Live answers");
    }
    return {};
}

QStringList MeetingSession::tabTitles()
{
    return {tabTitle(Tab::Notes), tabTitle(Tab::Transcript), tabTitle(Tab::Answers)};
}

QString MeetingSession::saveErrorText(const QString& description)
{
    return QStringLiteral("Couldn't save this meeting: ") + description;
}

std::optional<QDateTime> MeetingSession::writeUpRetryAt(int64_t failures, const QDateTime& failedAt)
{
    // Claude down for a while, the computer offline, the key out of credits:
    // retried over about two days, each wait longer, never at every start.
    static constexpr int waitHours[] = {1, 4, 12, 24};
    static_assert(std::size(waitHours) == writeUpAttempts - 1);
    if (failures < 1)
        return failedAt;
    if (failures >= writeUpAttempts)
        return std::nullopt;
    return failedAt.addSecs(qint64(waitHours[failures - 1]) * 3600);
}

std::shared_ptr<MeetingSession> MeetingSession::create(const Meeting& meeting, Host host,
                                                       const Services& services, NoteEnhancer enhancer,
                                                       LiveAnswerer answerer)
{
    return std::shared_ptr<MeetingSession>(
        new MeetingSession(meeting, std::move(host), services, std::move(enhancer), std::move(answerer)));
}

MeetingSession::MeetingSession(const Meeting& meeting, Host host, const Services& services,
                               NoteEnhancer enhancer, LiveAnswerer answerer)
    : meeting_(meeting), host_(std::move(host)), services_(services), enhancer_(std::move(enhancer)),
      answerer_(std::move(answerer))
{
    saveTimer_.setSingleShot(true);
    // A precise timer never fires early: a burst of edits is saved once, after the pause.
    saveTimer_.setTimerType(Qt::PreciseTimer);
    saveTimer_.setInterval(saveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &MeetingSession::saveNow);

    if (this->host()) {
        MeetingStore& store = services_.store;
        const QString& id = meeting_.id;
        segments_ = readOrNothing("The transcript of meeting", id, [&] { return store.segments(id); });
        answers_ = readOrNothing("The live answers of meeting", id, [&] { return store.liveAnswers(id); });
        try {
            if (const std::optional<MeetingStore::WriteUpFailure> failure =
                    services_.store.writeUpFailure(meeting_.id)) {
                enhanceError_ = failure->description;
                if (failure->owed)
                    writeUpRetry_ = writeUpRetryAt(failure->failures, failure->failedAt);
            }
        } catch (const UserError& error) {
            qCWarning(meetingsLog).noquote()
                << "Why the notes of meeting" << meeting_.id
                << "weren't written couldn't be read:" << error.errorDescription();
        }
        MeetingRecorder* recorder = &services_.recorder;
        connect(recorder, &MeetingRecorder::stateChanged, this, &MeetingSession::isRecordingChanged);
        connect(recorder, &MeetingRecorder::meetingIDChanged, this, &MeetingSession::isRecordingChanged);
    }
    // Notes that could not be written say so on the notes tab.
    tab_ = meeting_.enhanced || segments_.isEmpty() || enhanceError_ ? Tab::Notes : Tab::Transcript;
}

MeetingSession::~MeetingSession() = default;

void MeetingSession::setTitle(const QString& title)
{
    if (setIfChanged(this, meeting_.title, title, &MeetingSession::notifyMeeting))
        scheduleSave();
}

void MeetingSession::setUserNotes(const QString& notes)
{
    if (setIfChanged(this, meeting_.userNotes, notes, &MeetingSession::notifyMeeting))
        scheduleSave();
}

void MeetingSession::setTab(Tab tab)
{
    setIfChanged(this, tab_, tab, &MeetingSession::tabChanged);
}

bool MeetingSession::isRecording() const
{
    // Once its owner is gone a session follows no recording; the recorder may be gone too.
    return host() && services_.recorder.meetingID() == meeting_.id &&
           services_.recorder.state() != MeetingRecorder::State::Idle;
}

void MeetingSession::setEnhancing(bool value)
{
    setIfChanged(this, enhancing_, value, &MeetingSession::enhancingChanged);
}

void MeetingSession::setAnswering(const std::optional<QString>& question)
{
    setIfChanged(this, answering_, question, &MeetingSession::answeringChanged);
}

void MeetingSession::setEnhanceError(const std::optional<QString>& error,
                                     const std::optional<QDateTime>& retry)
{
    const std::optional<QDateTime> when = error ? retry : std::nullopt;
    setIfChanged(this, std::tie(enhanceError_, writeUpRetry_), std::tie(error, when),
                 &MeetingSession::enhanceErrorChanged);
}

void MeetingSession::setSaveError(const std::optional<QString>& error)
{
    setIfChanged(this, saveError_, error, &MeetingSession::saveErrorChanged);
}

void MeetingSession::notifyMeeting()
{
    emit meetingChanged();
    emit markdownChanged();
}

// MARK: Saving

void MeetingSession::scheduleSave()
{
    saveTimer_.start();
}

bool MeetingSession::write()
{
    if (!host())
        return false;
    try {
        services_.store.update(meeting_);
    } catch (const UserError& error) {
        // What the user typed stays here; the next save tries again.
        setSaveError(saveErrorText(error.errorDescription()));
        return false;
    }
    setSaveError(std::nullopt);
    emit saved();
    return true;
}

void MeetingSession::saveNow()
{
    saveTimer_.stop();
    const Host* host = this->host();
    if (!host)
        return;
    write();
    host->replaceInList(meeting_);
}

void MeetingSession::reindex()
{
    if (!host())
        return;
    try {
        services_.store.reindex(meeting_);
    } catch (const UserError& error) {
        // The passages stay as they were; the meeting itself is saved.
        qCWarning(meetingsLog).noquote() << "Meeting" << meeting_.id
                                         << "couldn't be indexed for search:" << error.errorDescription();
    }
}

// MARK: Recording

void MeetingSession::recordingStarted(const QDateTime& at)
{
    // A meeting recorded before keeps its start: the new lines continue its time line.
    const bool recordedBefore = meeting_.ended && *meeting_.ended > meeting_.started;
    if (segments_.isEmpty() && !recordedBefore) {
        meeting_.started = at;
        notifyMeeting();
        if (const Host* host = this->host()) {
            write();
            host->replaceInList(meeting_);
        }
    }
    setTab(Tab::Transcript);
}

void MeetingSession::finish(WriteUp writeUp, std::function<void()> done, std::optional<QDateTime> endedAt)
{
    meeting_.ended = endedAt.value_or(QDateTime::currentDateTimeUtc());
    notifyMeeting();
    saveNow();
    // Notes of only spaces are still something to write from.
    const bool owed = writeUp != WriteUp::Skip && (!segments_.isEmpty() || !meeting_.userNotes.isEmpty());
    // Only a stored end finishes the recording: a meeting whose end could
    // not be written stays unfinished, and the next start closes it.
    if (host() && !saveError_) {
        try {
            services_.store.recordingFinished(meeting_.id, owed);
        } catch (const UserError& error) {
            qCWarning(meetingsLog).noquote()
                << "Meeting" << meeting_.id << "couldn't be marked finished:" << error.errorDescription();
        }
    }
    reindex();
    if (owed && writeUp == WriteUp::Now)
        this->enhance(std::move(done));
    else
        finished(done);
}

// MARK: Written notes

void MeetingSession::enhance(std::function<void()> done)
{
    if (enhancing_) {
        finished(done);
        return;
    }
    setEnhancing(true);
    setEnhanceError(std::nullopt);
    saveNow();
    const Host* host = this->host();
    if (!host) {
        setEnhancing(false);
        finished(done);
        return;
    }
    auto notes = std::make_shared<std::optional<EnhancedNotes>>();
    runOnHost(
        *host,
        [enhancer = enhancer_, meeting = meeting_, segments = segments_, notes](const CancellationToken& token) {
            *notes = enhancer.enhance(meeting, segments, token);
        },
        [self = shared_from_this(), notes, done = std::move(done)](std::exception_ptr error) {
            if (error) {
                // One that was cancelled (the process is ending) stays owed
                // and says nothing.
                const std::optional<QString> failure = writeUpFailure(error);
                const std::optional<QDateTime> retry =
                    failure ? self->keepWriteUpFailure(*failure) : std::nullopt;
                self->failWriteUp(failure, retry);
            } else if (*notes) {
                self->deliverNotes(**notes);
            }
            self->setEnhancing(false);
            finished(done);
        });
}

void MeetingSession::applyNotes(const EnhancedNotes& notes, const QDateTime& at)
{
    meeting_.enhanced = notes;
    meeting_.enhancedAt = at;
    if (TextTrimming::trimmedSpaces(meeting_.title).isEmpty())
        meeting_.title = notes.title;
    setEnhanceError(std::nullopt);
    notifyMeeting();
    saveNow();
    if (!saveError_)
        markWrittenUp();
    reindex();
    setTab(Tab::Notes);
}

void MeetingSession::markWrittenUp()
{
    if (!host())
        return;
    try {
        services_.store.writeUpWritten(meeting_.id);
    } catch (const UserError& error) {
        // The next start writes the notes again.
        qCWarning(meetingsLog).noquote()
            << "Meeting" << meeting_.id << "stays marked for its write-up:" << error.errorDescription();
    }
}

std::optional<QDateTime> MeetingSession::keepWriteUpFailure(const QString& failure)
{
    if (!host())
        return std::nullopt;
    try {
        services_.store.writeUpFailed(meeting_.id, failure, QDateTime::currentDateTimeUtc());
        const std::optional<MeetingStore::WriteUpFailure> kept = services_.store.writeUpFailure(meeting_.id);
        if (!kept || !kept->owed)
            return std::nullopt;
        if (std::optional<QDateTime> retry = writeUpRetryAt(kept->failures, kept->failedAt))
            return retry;
        // Tried often enough by themselves: from now on the write action does.
        services_.store.writeUpSettled(meeting_.id);
        qCInfo(meetingsLog).noquote() << "The notes of meeting" << meeting_.id << "failed" << kept->failures
                                      << "times and are not tried again by themselves.";
    } catch (const UserError& error) {
        // Owed and not counted: the next start tries again.
        qCWarning(meetingsLog).noquote() << "The failed write-up of meeting" << meeting_.id
                                         << "couldn't be stored:" << error.errorDescription();
    }
    return std::nullopt;
}

void MeetingSession::adoptNotes(const EnhancedNotes& notes, const QDateTime& at)
{
    applyNotes(notes, at);
}

void MeetingSession::deliverNotes(const EnhancedNotes& notes)
{
    const QDateTime at = QDateTime::currentDateTimeUtc();
    const Host* host = this->host();
    MeetingSession* open = host ? host->openSession(meeting_.id) : nullptr;
    if (!host || open == this) {
        applyNotes(notes, at);
        return;
    }
    if (open) {
        // The user has this meeting open in another session: that one holds
        // the edits, and saving this one's copy would undo them.
        open->adoptNotes(notes, at);
        meeting_ = open->meeting();
        notifyMeeting();
        return;
    }
    // Nobody shows this meeting now, but it may have been opened and edited
    // since this session read it: the notes go into the row as stored.
    std::optional<Meeting> stored;
    try {
        stored = services_.store.meeting(meeting_.id);
    } catch (const UserError& error) {
        failWriteUp(saveErrorText(error.errorDescription()));
        return;
    }
    if (!stored)
        return; // deleted meanwhile: nothing to write into, nothing to index
    meeting_ = *stored;
    applyNotes(notes, at);
}

void MeetingSession::failWriteUp(const std::optional<QString>& failure, const std::optional<QDateTime>& retry)
{
    setEnhanceError(failure, retry);
    if (!failure)
        return;
    // A meeting finished in the background has a session nobody shows: the
    // failure goes to the one that shows the meeting, else to the log. The
    // meeting shown turns to its notes, where the failure is said and can
    // be tried again, whichever tab the user was looking at.
    const Host* host = this->host();
    MeetingSession* open = host ? host->openSession(meeting_.id) : nullptr;
    if (open && open != this)
        open->setEnhanceError(failure, retry);
    if (open)
        open->setTab(Tab::Notes);
    else
        qCWarning(meetingsLog).noquote()
            << "The notes of meeting" << meeting_.id << "couldn't be written:" << *failure
            << (retry ? QStringLiteral("(tried again after %1)").arg(retry->toString(Qt::ISODate))
                      : QStringLiteral("(shown when the meeting is opened)"));
}

QString MeetingSession::markdown() const
{
    if (meeting_.enhanced)
        return meeting_.enhanced->markdown(meeting_.started);
    QString text = QStringLiteral("# ") +
                   (meeting_.title.isEmpty() ? QStringLiteral("Untitled meeting") : meeting_.title) +
                   QStringLiteral("\n\n_") + DateTexts::completeDateShortTime(meeting_.started) +
                   QStringLiteral("_\n\n");
    if (!meeting_.userNotes.isEmpty())
        text += meeting_.userNotes + QStringLiteral("\n\n");
    if (!segments_.isEmpty())
        text += QStringLiteral("## Transcript\n\n") + TranscriptSegment::transcriptText(segments_) +
                QStringLiteral("\n");
    return text;
}

// MARK: Live questions

void MeetingSession::receive(const TranscriptSegment& segment)
{
    // A microphone line is held back for the echo test and may arrive after
    // the call's next line: it goes where the stored transcript lists it.
    const auto at =
        std::upper_bound(segments_.cbegin(), segments_.cend(), segment, &TranscriptSegment::listedBefore);
    const int row = int(at - segments_.cbegin());
    segments_.insert(row, segment);
    emit segmentInserted(row);
    emit segmentsChanged();
    emit markdownChanged();

    if (!host() || !services_.settings.liveAnswersEnabled() || !answerer_.client().hasAPIKey())
        return;

    const std::optional<QString> question = TranscriptHeuristics::question(segment.text);
    if (!question)
        return;

    const QString key = question->toLower();
    const QSet<QString> words = TranscriptHeuristics::keywords(key);
    for (const QString& recent : std::as_const(recentQuestions_)) {
        QSet<QString> shared = TranscriptHeuristics::keywords(recent);
        shared.intersect(words);
        if (shared.size() > repeatKeywordLimit)
            return;
    }
    recentQuestions_.append(key);
    while (recentQuestions_.size() > recentQuestionLimit)
        recentQuestions_.removeFirst();

    questionQueue_.append(*question);
    if (!answering_)
        drainQuestions();
}

void MeetingSession::drainQuestions()
{
    answerNext();
}

void MeetingSession::answerNext()
{
    const Host* host = this->host();
    if (questionQueue_.isEmpty() || !host) {
        // Without the model there is nothing left to ask with.
        questionQueue_.clear();
        setAnswering(std::nullopt);
        return;
    }
    const QString question = questionQueue_.takeFirst();
    setAnswering(question);
    auto answer = std::make_shared<std::optional<LiveAnswer>>();
    runOnHost(
        *host,
        [answerer = answerer_, question, meetingID = meeting_.id, answer](const CancellationToken& token) {
            *answer = answerer.answer(question, meetingID, token);
        },
        [self = shared_from_this(), answer](std::exception_ptr error) {
            // A question that failed or found nothing leaves no trace.
            if (!error && *answer)
                self->keepAnswer(**answer);
            self->answerNext();
        });
}

void MeetingSession::keepAnswer(const LiveAnswer& answer)
{
    answers_.append(answer);
    emit answerAppended(int(answers_.size() - 1));
    emit answersChanged();
    const Host* host = this->host();
    if (!host)
        return;
    // As the recording's lines are: one that fails stays shown, is said in
    // the recording's warning and is stored again at the stop.
    services_.recorder.storeAnswer(answer);
    // The meeting may have been left and opened again while this was answered.
    if (MeetingSession* open = host->openSession(meeting_.id); open && open != this)
        open->adoptAnswer(answer);
}

void MeetingSession::adoptAnswer(const LiveAnswer& answer)
{
    for (const LiveAnswer& known : std::as_const(answers_)) {
        if (known.id == answer.id)
            return;
    }
    answers_.append(answer);
    emit answerAppended(int(answers_.size() - 1));
    emit answersChanged();
}
