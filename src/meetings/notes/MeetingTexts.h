#pragma once

#include "meetings/recording/MeetingRecorder.h"
#include "platform/DisplayLocale.h"
#include "retrieval/Citation.h"
#include "retrieval/Meeting.h"
#include "retrieval/TranscriptSegment.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// The texts, rules and groupings of the Meetings screens, kept out of QML so
// that they can be tested as tables: the list's day groups and rows, the
// detail's subtitle, buttons and tabs, the recording control, the transcript's
// partial lines, the live answers' texts and the citation chip's symbol.
// Dates are written in the user's locale (DisplayLocale) and time zone.
namespace MeetingTexts {

inline const QString untitled = QStringLiteral("Untitled meeting");

// One heading of the meeting list and its meetings, in list order.
struct DayGroup {
    QString title;
    QList<Meeting> meetings;
    bool operator==(const DayGroup& other) const = default;
};

// "Today", "Yesterday" (the same in every locale), else the full weekday,
// day and full month in the locale's order, without the year: "Monday, December 14".
QString dayTitle(const QDateTime& started, const QDateTime& now = QDateTime::currentDateTime(),
                 const QLocale& locale = DisplayLocale::current(),
                 const QTimeZone& zone = QTimeZone::systemTimeZone());
// Neighbouring meetings of the same day title share a group; a title that
// comes back after another starts a group of its own.
QList<DayGroup> dayGroups(const QList<Meeting>& meetings, const QDateTime& now = QDateTime::currentDateTime(),
                          const QLocale& locale = DisplayLocale::current(),
                          const QTimeZone& zone = QTimeZone::systemTimeZone());

// The title as stored, or "Untitled meeting" when it is empty (spaces are kept).
QString listTitle(const Meeting& meeting);
// The start as the locale's short time: "3:42 PM".
QString startTime(const Meeting& meeting, const QLocale& locale = DisplayLocale::current(),
                  const QTimeZone& zone = QTimeZone::systemTimeZone());
// "· 1:05" for a finished meeting, empty for one without an end.
QString durationSuffix(const Meeting& meeting);
// The detail's subtitle: weekday, day, month, hour and minute without the
// year, then " · " and the duration when the meeting ended.
QString subtitle(const Meeting& meeting, const QLocale& locale = DisplayLocale::current(),
                 const QTimeZone& zone = QTimeZone::systemTimeZone());

// The running clock of a recording: the time since `startedAt` ("0:00" without one).
QString clockText(const std::optional<QDateTime>& startedAt, const QDateTime& now = QDateTime::currentDateTime());

// The list's record button for the recorder's state.
struct RecordButton {
    QString label;
    QString symbol;
    bool enabled = false;
    bool stops = false; // a click stops the recording rather than starting one
    bool operator==(const RecordButton& other) const = default;
};
RecordButton recordButton(MeetingRecorder::State state);

// What an open meeting's recording control shows, tested in this order.
enum class ControlMode { Preparing, Recording, Finishing, Record };
ControlMode controlMode(MeetingRecorder::State state, const std::optional<QString>& recorderMeetingID,
                        const QString& meetingID);
// "preparing", "recording", "finishing" or "record", as QML compares them.
QString controlModeName(ControlMode mode);
// The Record button's help: another meeting holds the recorder unless it is idle.
QString recordHelp(MeetingRecorder::State state);
// Whether the recorder is busy with this meeting (preparing, recording or stopping it).
bool isRecording(MeetingRecorder::State state, const std::optional<QString>& recorderMeetingID,
                 const QString& meetingID);

// The detail's notes button.
QString notesButtonTitle(bool hasWrittenNotes);
QString notesButtonHelp(bool hasAPIKey);
bool notesButtonEnabled(bool enhancing, bool recording, bool hasAPIKey);
// The recorder's warning shows on the meeting it came from only: a meeting
// that never tried to record (one made for notes after a failed Record)
// does not take on another's failure.
bool showsWarning(const std::optional<QString>& warning, MeetingRecorder::State state,
                  const std::optional<QString>& recorderMeetingID, const QString& meetingID);
// The detail's warning banner: why the meeting's last save failed, then the
// recorder's warning when it shows here, one a line. Neither hides the
// other: a later save failure must not hide lines that are lost.
QString bannerText(const QString& saveError, const std::optional<QString>& shownWarning);

// The three tab titles: "Notes", "Transcript" and "Live answers", the last
// with the count of answers when there are any: "Live answers (3)".
QStringList tabTitles(qsizetype answerCount, const QLocale& locale = DisplayLocale::current());

// The written notes pane's state: the notes, the writing placeholder or the empty state.
enum class NotesPaneState { Notes, Writing, Empty };
NotesPaneState notesPaneState(bool hasWrittenNotes, bool enhancing);
QString notesPaneStateName(NotesPaneState state);
// A bullet taken from the user's own notes: the origin exactly "user".
bool isUserBullet(const QString& origin);
// Below a failed write-up of owed notes: when Ondrel tries again by itself,
// "Ondrel tries again when it next starts after 4:40 PM." (a later day is
// named); empty when it does not.
QString writeUpRetryText(const std::optional<QDateTime>& retryAt,
                         const QDateTime& now = QDateTime::currentDateTime(),
                         const QLocale& locale = DisplayLocale::current(),
                         const QTimeZone& zone = QTimeZone::systemTimeZone());
// "Written by Claude 5 minutes ago"; empty without a time of writing.
QString writtenByClaude(const std::optional<QDateTime>& enhancedAt,
                        const QDateTime& now = QDateTime::currentDateTimeUtc());

// The transcript's empty-state title and text; while its recording is
// prepared nothing is captured yet, and they say so.
QString transcriptEmptyTitle(bool recording, bool preparing = false);
QString transcriptEmptyText(bool preparing);
// A partial line of the transcript: the speaker and the recorder's text.
struct PartialLine {
    Speaker speaker = Speaker::Them;
    QString text;
    bool operator==(const PartialLine& other) const = default;
};
// The partial lines of this meeting, "Them" before "You", empty texts left
// out; none while the recorder works for another meeting. The microphone's
// final lines still held for the echo test (`heldMine`) come before its
// partial text: each line is shown as soon as it is decoded.
QList<PartialLine> partialLines(const std::optional<QString>& recorderMeetingID, const QString& meetingID,
                                const QHash<Speaker, QString>& volatileText, const QStringList& heldMine = {});

// The live answers' empty-state explanation: no key first, then the setting.
QString liveAnswersEmptySubtitle(bool hasAPIKey, bool liveAnswersEnabled);
// "Looking for an answer to “<question>”".
QString answeringText(const QString& question);
// The time an answer was given, the locale's short time.
QString answerTime(const QDateTime& created, const QLocale& locale = DisplayLocale::current(),
                   const QTimeZone& zone = QTimeZone::systemTimeZone());

// An answer as escaped rich text, its http, https and mailto addresses made
// links (no other scheme is ever a link) and its line breaks kept.
QString linkedText(const QString& text);
// Whether a link may be handed to the system: http, https or mailto only.
bool isOpenableLink(const QUrl& link);

// The chip's symbol: "doc.text" for a file, "waveform" for a meeting's notes or transcript.
QString citationSymbol(Citation::Kind kind);
QString citationSymbol(const QString& kindName);
// A citation as QML reads it: kind (its name), ownerID, title, detail, excerpt.
QVariantMap citationItem(const Citation& citation);
// The citation of such an item; none when its kind is not one of the three.
std::optional<Citation> citationFromItem(const QVariantMap& item);

} // namespace MeetingTexts
