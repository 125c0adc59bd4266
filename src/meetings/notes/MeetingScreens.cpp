/*
 * Serves the Meetings screens as a QML singleton: actions go to the meetings model or the open
 * session, and most shown texts are worked out on each read by passing the recorder's state, the
 * open session and the settings to MeetingTexts. Change signals from the model, the recorder, the
 * settings and the session are folded into a few broad notify signals such as detailChanged,
 * recorderChanged and clockChanged, so one change upstream refreshes every binding that reads from
 * it. followSession connects to whichever session the model holds now and rebuilds the transcript
 * rows and the answers. One timer drives the clock text and the day titles.
 */
#include "MeetingScreens.h"

#include "MeetingExport.h"
#include "MeetingTexts.h"

#include "settings/AppSettings.h"
#include "views/QmlSingleton.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QQmlEngine>

namespace {
// This one-second interval is used while the recorder is recording, so the elapsed clock moves
// each second.
constexpr int clockTickMs = 1000;
// Often enough for "Written by Claude 5 minutes ago" and for the day titles.
constexpr int idleTickMs = 30 * 1000;
} // namespace

MeetingScreens::MeetingScreens(Host host, QObject* parent) : QObject(parent), host_(std::move(host))
{
    MeetingsModel& meetings = host_.meetings;
    MeetingRecorder& rec = meetings.recorder();
    // Seeds the rows from the model's current meetings; later changes arrive through
    // meetingsChanged.
    list_.setMeetings(meetings.meetings());
    connect(&meetings, &MeetingsModel::meetingsChanged, this, [this] { list_.setMeetings(host_.meetings.meetings()); });
    connect(&meetings, &MeetingsModel::selectedIDChanged, this, &MeetingScreens::selectedIDChanged);
    connect(&meetings, &MeetingsModel::errorChanged, this, &MeetingScreens::listErrorChanged);
    connect(&meetings, &MeetingsModel::sessionChanged, this, &MeetingScreens::followSession);
    // detailChanged is emitted as well, because liveAnswersEmptySubtitle reads this setting but is
    // notified through detailChanged.
    connect(&host_.settings, &AppSettings::liveAnswersEnabledChanged, this, [this] {
        emit liveAnswersEnabledChanged();
        emit detailChanged();
    });
    // Three recorder signals share one handler, which retunes the timer, recomputes the partial
    // lines and notifies the recorder, detail and clock properties.
    for (auto signal : {&MeetingRecorder::stateChanged, &MeetingRecorder::meetingIDChanged,
                        &MeetingRecorder::warningChanged})
        connect(&rec, signal, this, &MeetingScreens::recorderStateChanged);
    connect(&rec, &MeetingRecorder::startedAtChanged, this, &MeetingScreens::clockChanged);
    connect(&rec, &MeetingRecorder::volatileTextChanged, this, &MeetingScreens::updatePartials);

    // The timer starts at the idle rate; recorderStateChanged switches it to clockTickMs when
    // recording.
    clock_.setInterval(idleTickMs);
    connect(&clock_, &QTimer::timeout, this, [this] {
        // refreshDays does nothing until the date changes, so calling it on every tick is cheap
        // and rebuilds the day titles only after midnight.
        list_.refreshDays();
        emit clockChanged();
    });
    clock_.start();
    // Called last, so the session already open is wired up and every property is notified once
    // with its first values.
    followSession();
}

MeetingScreens::~MeetingScreens() = default;

MeetingScreens* MeetingScreens::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingleton::take<MeetingScreens>(engine);
}

MeetingRecorder* MeetingScreens::recorder() const
{
    return &host_.meetings.recorder();
}

bool MeetingScreens::liveAnswersEnabled() const
{
    return host_.settings.liveAnswersEnabled();
}

void MeetingScreens::followSession()
{
    // Drops every connection from the previous session to this object, so its signals no longer
    // touch the transcript or the answers.
    if (session_)
        session_->disconnect(this);
    // The QPointer does not own the session; it reads null once the session is destroyed, which
    // every getter below checks.
    session_ = host_.meetings.session().get();
    if (MeetingSession* session = session_.data()) {
        for (auto signal : {&MeetingSession::meetingChanged, &MeetingSession::enhancingChanged,
                            &MeetingSession::answeringChanged, &MeetingSession::enhanceErrorChanged,
                            &MeetingSession::tabChanged, &MeetingSession::isRecordingChanged,
                            &MeetingSession::saveErrorChanged})
            connect(session, signal, this, &MeetingScreens::detailChanged);
        connect(session, &MeetingSession::segmentInserted, this, [this](int row) {
            // The row is checked against the session's current segments before the segment is
            // copied, so a stale or out-of-range row is ignored.
            if (session_ && row >= 0 && row < session_->segments().size())
                transcript_.insert(row, session_->segments().at(row));
        });
        connect(session, &MeetingSession::segmentsChanged, this,
                [this] {
                    // A line put in was shown by its own signal; anything
                    // else makes the rows anew.
                    if (session_ && transcript_.segmentCount() != session_->segmentCount())
                        transcript_.update(session_->segments());
                    updatePartials();
                });
        connect(session, &MeetingSession::answersChanged, this, &MeetingScreens::updateAnswers);
        // A newly followed session replaces all the transcript rows with its segments.
        transcript_.reset(session->segments());
    } else {
        // With no open meeting the transcript is empty.
        transcript_.reset({});
    }
    // These run and notify even when the session is the same one, so the bindings always re-read
    // after a sessionChanged from the model.
    updatePartials();
    updateAnswers();
    emit sessionChanged();
    emit detailChanged();
    emit clockChanged();
}

void MeetingScreens::updateAnswers()
{
    QVariantList answers;
    if (session_) {
        const QList<LiveAnswer>& given = session_->answers();
        answers.reserve(given.size());
        // Newest first.
        for (auto it = given.crbegin(); it != given.crend(); ++it) {
            // Each citation becomes a QML item through citationItem; openCitation turns such an
            // item back into a citation.
            QVariantList citations;
            for (const Citation& citation : it->citations)
                citations.append(MeetingTexts::citationItem(citation));
            // answer keeps the plain text, while answerHTML is the same text passed through
            // linkedText for display with links.
            answers.append(QVariantMap{{QStringLiteral("answerID"), it->id},
                                       {QStringLiteral("question"), it->question},
                                       {QStringLiteral("answer"), it->answer},
                                       {QStringLiteral("answerHTML"), MeetingTexts::linkedText(it->answer)},
                                       {QStringLiteral("citations"), citations},
                                       {QStringLiteral("time"), MeetingTexts::answerTime(it->created)}});
        }
    }
    // The list is replaced and notified as a whole even when it is empty; detailChanged follows
    // because tabTitles counts the answers.
    answers_ = answers;
    emit answersChanged();
    emit detailChanged();
}

void MeetingScreens::updatePartials()
{
    if (!session_) {
        // Without a session there is no shown meeting, so any partial lines are cleared.
        transcript_.setPartials({});
        return;
    }
    const MeetingRecorder& rec = host_.meetings.recorder();
    // Both the recorder's meeting id and the session's are passed in with the volatile text and
    // heldMine; the result replaces the transcript's partial lines.
    transcript_.setPartials(
        MeetingTexts::partialLines(rec.meetingID(), session_->meetingID(), rec.volatileText(), rec.heldMine()));
}

void MeetingScreens::recorderStateChanged()
{
    // Setting the interval of a running QTimer restarts it, so the clock switches to the new rate
    // immediately: 1 s while recording, 30 s otherwise.
    clock_.setInterval(host_.meetings.recorder().isRecording() ? clockTickMs : idleTickMs);
    updatePartials();
    emit recorderChanged();
    emit detailChanged();
    emit clockChanged();
}

QString MeetingScreens::recordLabel() const
{
    // The label, the symbol and the enabled state come from one recordButton call on the same
    // recorder state, so they stay consistent.
    return MeetingTexts::recordButton(recorder()->state()).label;
}

QString MeetingScreens::recordSymbol() const
{
    return MeetingTexts::recordButton(recorder()->state()).symbol;
}

bool MeetingScreens::recordEnabled() const
{
    return MeetingTexts::recordButton(recorder()->state()).enabled;
}

QString MeetingScreens::recordingMeetingID() const
{
    // While the recorder is idle no id is given, so no row looks busy even if the recorder still
    // holds an id.
    return recorder()->state() == MeetingRecorder::State::Idle ? QString() : recorder()->meetingIDText();
}

QString MeetingScreens::subtitle() const
{
    return session_ ? MeetingTexts::subtitle(session_->meeting()) : QString();
}

QString MeetingScreens::controlMode() const
{
    // With no open meeting the header control falls back to Record mode.
    if (!session_)
        return MeetingTexts::controlModeName(MeetingTexts::ControlMode::Record);
    return MeetingTexts::controlModeName(
        MeetingTexts::controlMode(recorder()->state(), recorder()->meetingID(), session_->meetingID()));
}

QString MeetingScreens::recordHelp() const
{
    return MeetingTexts::recordHelp(recorder()->state());
}

bool MeetingScreens::isRecording() const
{
    // True only when the recorder's meeting is the open one; isRecordingMeeting checks any id
    // instead.
    return session_ && MeetingTexts::isRecording(recorder()->state(), recorder()->meetingID(), session_->meetingID());
}

QString MeetingScreens::clockText() const
{
    return MeetingTexts::clockText(recorder()->startedAt());
}

bool MeetingScreens::showsWarning() const
{
    return session_ && MeetingTexts::showsWarning(recorder()->warning(), recorder()->state(),
                                                  recorder()->meetingID(), session_->meetingID());
}

QString MeetingScreens::warning() const
{
    return recorder()->warningText();
}

QString MeetingScreens::listError() const { return host_.meetings.error(); }

QString MeetingScreens::listWarning() const
{
    // Said above the list while no open meeting is the one it came from.
    if (showsWarning() || recorder()->state() != MeetingRecorder::State::Idle)
        return {};
    return recorder()->warningText();
}

QString MeetingScreens::saveError() const
{
    return session_ ? session_->saveErrorText() : QString();
}

QString MeetingScreens::banner() const
{
    // The recorder's warning joins the banner only when showsWarning holds; otherwise only the
    // save error counts.
    return MeetingTexts::bannerText(saveError(), showsWarning() ? recorder()->warning() : std::nullopt);
}

QString MeetingScreens::notesButtonTitle() const
{
    return MeetingTexts::notesButtonTitle(session_ && session_->hasEnhancedNotes());
}

QString MeetingScreens::notesButtonHelp() const
{
    return MeetingTexts::notesButtonHelp(hasAPIKey());
}

bool MeetingScreens::notesButtonEnabled() const
{
    // The button needs an open session; MeetingTexts weighs enhancing, recording and whether a key
    // is present.
    return session_ && MeetingTexts::notesButtonEnabled(session_->enhancing(), isRecording(), hasAPIKey());
}

QStringList MeetingScreens::tabTitles() const
{
    // No open meeting counts as zero answers for the tab titles.
    return MeetingTexts::tabTitles(session_ ? session_->answerCount() : 0);
}

int MeetingScreens::tab() const
{
    return session_ ? int(session_->tab()) : 0;
}

void MeetingScreens::setTab(int tab)
{
    // Ints outside 0 up to the Answers tab are ignored, so a bad value from QML cannot produce an
    // invalid Tab.
    if (session_ && tab >= 0 && tab <= int(MeetingSession::Tab::Answers))
        session_->setTab(MeetingSession::Tab(tab));
}

QString MeetingScreens::title() const
{
    return session_ ? session_->title() : QString();
}

void MeetingScreens::setTitle(const QString& title)
{
    // An equal title skips the call, so QML rebinding the same text does not reach the session.
    if (session_ && title != session_->title())
        session_->setTitle(title);
}

QString MeetingScreens::userNotes() const
{
    return session_ ? session_->userNotes() : QString();
}

void MeetingScreens::setUserNotes(const QString& notes)
{
    if (session_ && notes != session_->userNotes())
        session_->setUserNotes(notes);
}

QString MeetingScreens::notesPaneState() const
{
    // Both flags are false with no session, which gives the pane's empty state.
    return MeetingTexts::notesPaneStateName(
        MeetingTexts::notesPaneState(session_ && session_->hasEnhancedNotes(), session_ && session_->enhancing()));
}

QVariantMap MeetingScreens::notes() const
{
    // A meeting without written notes gives an empty map, so QML sees no keys.
    if (!session_ || !session_->meeting().enhanced)
        return {};
    const EnhancedNotes& notes = *session_->meeting().enhanced;
    QVariantList sections;
    for (const EnhancedNotes::Section& section : notes.sections) {
        QVariantList bullets;
        for (const EnhancedNotes::Bullet& bullet : section.bullets)
            bullets.append(QVariantMap{{QStringLiteral("text"), bullet.text},
                                       {QStringLiteral("fromUser"), MeetingTexts::isUserBullet(bullet.origin)}});
        sections.append(QVariantMap{{QStringLiteral("heading"), section.heading}, {QStringLiteral("bullets"), bullets}});
    }
    QVariantList items;
    for (const EnhancedNotes::ActionItem& item : notes.actionItems)
        items.append(QVariantMap{{QStringLiteral("task"), item.task},
                                 {QStringLiteral("owner"), item.owner},
                                 {QStringLiteral("due"), item.due}});
    // For example, one section with two bullets gives {summary, sections: [{heading, bullets:
    // [{text, fromUser}, {text, fromUser}]}], decisions, actionItems}.
    return {{QStringLiteral("summary"), notes.summary},
            {QStringLiteral("sections"), sections},
            {QStringLiteral("decisions"), QVariant(notes.decisions)},
            {QStringLiteral("actionItems"), items}};
}

QString MeetingScreens::writtenByClaude() const
{
    // This relative time is notified by clockChanged, so each timer tick refreshes it.
    return session_ ? MeetingTexts::writtenByClaude(session_->meeting().enhancedAt) : QString();
}

QString MeetingScreens::enhanceError() const
{
    return session_ ? session_->enhanceErrorText() : QString();
}

QString MeetingScreens::enhanceRetry() const
{
    return session_ ? MeetingTexts::writeUpRetryText(session_->writeUpRetry()) : QString();
}

QString MeetingScreens::transcriptEmptyTitle() const
{
    return MeetingTexts::transcriptEmptyTitle(isRecording(), isPreparing());
}

QString MeetingScreens::transcriptEmptyText() const
{
    return MeetingTexts::transcriptEmptyText(isPreparing());
}

bool MeetingScreens::isPreparing() const
{
    // This matches the header's Preparing mode, which needs the recorder to be busy with the open
    // meeting.
    return session_ && MeetingTexts::controlMode(recorder()->state(), recorder()->meetingID(),
                                                 session_->meetingID()) == MeetingTexts::ControlMode::Preparing;
}

QString MeetingScreens::answeringText() const
{
    // Empty unless the session is answering a question right now.
    return session_ && session_->isAnswering() ? MeetingTexts::answeringText(session_->answeringText()) : QString();
}

QString MeetingScreens::liveAnswersEmptySubtitle() const
{
    return MeetingTexts::liveAnswersEmptySubtitle(hasAPIKey(), liveAnswersEnabled());
}

QString MeetingScreens::suggestedFileName() const
{
    // With no session an empty title is passed, and MeetingExport chooses the name.
    return MeetingExport::suggestedFileName(session_ ? session_->title() : QString());
}

QUrl MeetingScreens::saveFolder() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the platform names no Documents folder or the path is not
    // a directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

void MeetingScreens::select(const QString& meetingID)
{
    host_.meetings.setSelectedIDText(meetingID);
}

void MeetingScreens::reload()
{
    host_.meetings.reload();
}

void MeetingScreens::newMeeting(bool startRecording)
{
    host_.meetings.newMeeting(startRecording);
}

void MeetingScreens::recordOrStop()
{
    // The state is read when the click is handled, not when the button was drawn.
    switch (recorder()->state()) {
    case MeetingRecorder::State::Recording:
        host_.meetings.stopRecording();
        return;
    case MeetingRecorder::State::Idle:
        host_.meetings.newMeeting(true);
        return;
    // Clicks during Preparing or Stopping do nothing, so a quick second click cannot start a
    // second recording or interrupt a stop.
    case MeetingRecorder::State::Preparing:
    case MeetingRecorder::State::Stopping:
        return;
    }
}

void MeetingScreens::startRecording()
{
    host_.meetings.startRecording();
}

void MeetingScreens::stopRecording()
{
    host_.meetings.stopRecording();
}

void MeetingScreens::deleteMeeting(const QString& meetingID)
{
    host_.meetings.deleteMeeting(meetingID);
}

void MeetingScreens::enhanceNotes()
{
    if (session_)
        session_->enhance();
}

void MeetingScreens::saveNow()
{
    if (session_)
        session_->saveNow();
}

void MeetingScreens::copyMarkdown()
{
    if (!session_)
        return;
    QGuiApplication::clipboard()->setText(session_->markdown());
    // The toast follows the clipboard write; there is no failure path here.
    host_.toast(QStringLiteral("Copied meeting notes"));
}

bool MeetingScreens::saveMarkdown(const QUrl& file)
{
    // A missing session or a non-local URL returns false without a toast.
    if (!session_ || !file.isLocalFile())
        return false;
    try {
        MeetingExport::save(session_->markdown(), file.toLocalFile());
        return true;
    } catch (const UserError& error) {
        host_.toast(error.errorDescription());
        return false;
    }
}

void MeetingScreens::openCitation(const QVariantMap& citation)
{
    // A map that citationFromItem cannot read gives no citation, and nothing opens.
    if (const std::optional<Citation> cited = MeetingTexts::citationFromItem(citation))
        host_.openCitation(*cited);
}

bool MeetingScreens::isRecordingMeeting(const QString& meetingID) const
{
    // Unlike isRecording, this needs no open session, so every list row can ask about its own
    // meeting.
    return MeetingTexts::isRecording(recorder()->state(), recorder()->meetingID(), meetingID);
}

bool MeetingScreens::openLink(const QUrl& link) const
{
    // Links that isOpenableLink rejects never reach QDesktopServices; the result tells whether the
    // system accepted the URL.
    if (!MeetingTexts::isOpenableLink(link))
        return false;
    return QDesktopServices::openUrl(link);
}

void MeetingScreens::notifyHasAPIKey()
{
    emit hasAPIKeyChanged();
    // detailChanged follows because the notes button and the live answers subtitle read hasAPIKey
    // but are notified through detailChanged.
    emit detailChanged();
}
