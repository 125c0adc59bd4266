/*
 * Turns meetings, recorder states and live-answer data into the texts, flags and small records the
 * meeting screens show. Dates and times are read in a given time zone and formatted with
 * `DisplayLocale::effective` of the locale passed in. Several functions match the recorder's
 * meeting ID against a meeting's ID, so only that meeting sees itself as preparing, recording or
 * finishing. Answer text is HTML-escaped with http, https and mailto addresses turned into links,
 * and citations are converted to and from variant maps by a matching pair of functions that use
 * the same keys.
 */
#include "MeetingTexts.h"

#include "platform/DisplayLocale.h"
#include "views/Formatters.h"
#include "views/Theme.h"

#include <QRegularExpression>

namespace {
// The locale's long date format without its year: "dddd, MMMM d" in US
// English, "dddd, d. MMMM" in German, "M月d日dddd" in Japanese.
QString formatWithoutYear(const QLocale& locale)
{
    // Matches the year token, any separators before it, and a following "." or "年": ", yyyy" is
    // cut from a US-style format, and "yyyy年" from a Japanese one.
    static const QRegularExpression year(QStringLiteral("[\\s,./\\-]*y+[.年]?"));
    // Separators left dangling at either end once the year is gone; the end class has no ".", so a
    // format that ends with a dot keeps it.
    static const QRegularExpression edges(QStringLiteral("^[\\s,./\\-]+|[\\s,/\\-]+$"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(year);
    format.remove(edges);
    return format;
}

// Weekday, day and month in the locale's own order, with no year.
QString weekdayDayMonth(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, formatWithoutYear(locale));
}

// The time is taken after converting to `zone`, so it is the zone's clock reading rather than that
// of the QDateTime's own time spec.
QString shortTime(const QDateTime& date, const QLocale& locale, const QTimeZone& zone)
{
    return locale.toString(date.toTimeZone(zone).time(), QLocale::ShortFormat);
}
} // namespace

namespace MeetingTexts {

// Calendar days are compared in `zone`, so the same instant can be "Today" in one zone and
// "Yesterday" in another; anything older than one day gets the weekday-day-month text.
QString dayTitle(const QDateTime& started, const QDateTime& now, const QLocale& locale, const QTimeZone& zone)
{
    const QDate day = started.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return weekdayDayMonth(day, DisplayLocale::effective(locale));
}

// Meetings are not sorted here: a new group starts whenever the title differs from the previous
// group's, so two meetings with the same title that are not neighbours end up in separate groups.
// An empty list gives no groups.
QList<DayGroup> dayGroups(const QList<Meeting>& meetings, const QDateTime& now, const QLocale& locale,
                          const QTimeZone& zone)
{
    QList<DayGroup> groups;
    for (const Meeting& meeting : meetings) {
        const QString title = dayTitle(meeting.started, now, locale, zone);
        if (groups.isEmpty() || groups.last().title != title)
            groups.append(DayGroup{title, {}});
        groups.last().meetings.append(meeting);
    }
    return groups;
}

// An empty title falls back to `untitled`.
QString listTitle(const Meeting& meeting)
{
    return meeting.title.isEmpty() ? untitled : meeting.title;
}

QString startTime(const Meeting& meeting, const QLocale& locale, const QTimeZone& zone)
{
    return shortTime(meeting.started, DisplayLocale::effective(locale), zone);
}

// Empty while the meeting has no end; otherwise "· " plus the length in seconds, e.g. 90000 ms
// between start and end goes to `durationText(90.0)`.
QString durationSuffix(const Meeting& meeting)
{
    if (!meeting.ended)
        return {};
    return QStringLiteral("\u00b7 ") + Theme::durationText(double(meeting.started.msecsTo(*meeting.ended)) / 1000);
}

// Date and start time are joined with the locale's date-time joint; an ended meeting also gets a
// space and the duration suffix.
QString subtitle(const Meeting& meeting, const QLocale& locale, const QTimeZone& zone)
{
    const QLocale used = DisplayLocale::effective(locale);
    QString text = weekdayDayMonth(meeting.started.toTimeZone(zone).date(), used) +
                   DisplayLocale::dateTimeJoint(used) + shortTime(meeting.started, used, zone);
    if (meeting.ended)
        text += QStringLiteral(" ") + durationSuffix(meeting);
    return text;
}

// A missing or invalid start shows a zero duration, and a start later than `now` is clamped to 0
// rather than going negative.
QString clockText(const std::optional<QDateTime>& startedAt, const QDateTime& now)
{
    if (!startedAt || !startedAt->isValid())
        return Theme::durationText(0);
    return Theme::durationText(std::max(0.0, double(startedAt->msecsTo(now)) / 1000));
}

// Only Recording gives the stop labels with both flags true; every other state gives the record
// labels, with the first flag true only when Idle and the second false.
RecordButton recordButton(MeetingRecorder::State state)
{
    if (state == MeetingRecorder::State::Recording)
        return {QStringLiteral("Stop Recording"), QStringLiteral("stop.fill"), true, true};
    return {QStringLiteral("Record Meeting"), QStringLiteral("record.circle"), state == MeetingRecorder::State::Idle,
            false};
}

// True only for the recorder's own meeting and only while the recorder is not Idle.
bool isRecording(MeetingRecorder::State state, const std::optional<QString>& recorderMeetingID,
                 const QString& meetingID)
{
    return recorderMeetingID && *recorderMeetingID == meetingID && state != MeetingRecorder::State::Idle;
}

// Any state of another meeting's recording, and Idle for this one, gives Record.
ControlMode controlMode(MeetingRecorder::State state, const std::optional<QString>& recorderMeetingID,
                        const QString& meetingID)
{
    const bool mine = recorderMeetingID && *recorderMeetingID == meetingID;
    if (mine && state == MeetingRecorder::State::Preparing)
        return ControlMode::Preparing;
    if (mine && state == MeetingRecorder::State::Recording)
        return ControlMode::Recording;
    if (mine && state == MeetingRecorder::State::Stopping)
        return ControlMode::Finishing;
    return ControlMode::Record;
}

// Record has no case return of its own; it leaves the switch and reaches the "record" fallback.
QString controlModeName(ControlMode mode)
{
    switch (mode) {
    case ControlMode::Preparing:
        return QStringLiteral("preparing");
    case ControlMode::Recording:
        return QStringLiteral("recording");
    case ControlMode::Finishing:
        return QStringLiteral("finishing");
    case ControlMode::Record:
        break;
    }
    return QStringLiteral("record");
}

// Any non-Idle state is described as another meeting recording, even when the busy recorder holds
// this meeting.
QString recordHelp(MeetingRecorder::State state)
{
    return state == MeetingRecorder::State::Idle ? QStringLiteral("Record and transcribe this meeting")
                                                 : QStringLiteral("Another meeting is being recorded");
}

QString notesButtonTitle(bool hasWrittenNotes)
{
    return hasWrittenNotes ? QStringLiteral("Rewrite") : QStringLiteral("Enhance Notes");
}

QString notesButtonHelp(bool hasAPIKey)
{
    return hasAPIKey ? QStringLiteral("Claude writes up your notes using the transcript")
                     : QStringLiteral("Add a Claude API key in Settings");
}

// The notes button needs all three: no write-up running, no recording, and a key.
bool notesButtonEnabled(bool enhancing, bool recording, bool hasAPIKey)
{
    return !enhancing && !recording && hasAPIKey;
}

// A non-empty warning shows only on the meeting the recorder holds; `state` is not consulted.
bool showsWarning(const std::optional<QString>& warning, MeetingRecorder::State state,
                  const std::optional<QString>& recorderMeetingID, const QString& meetingID)
{
    Q_UNUSED(state);
    if (!warning || warning->isEmpty())
        return false;
    return recorderMeetingID && *recorderMeetingID == meetingID;
}

// Each text gets its own line only when non-empty, so both empty gives an empty string.
QString bannerText(const QString& saveError, const std::optional<QString>& shownWarning)
{
    QStringList lines;
    if (!saveError.isEmpty())
        lines.append(saveError);
    if (shownWarning && !shownWarning->isEmpty())
        lines.append(*shownWarning);
    return lines.join(QLatin1Char('\n'));
}

// Titles follow the Tab order; a positive count is added locale-formatted, as in "Live answers
// (3)", while zero leaves the bare title.
QStringList tabTitles(qsizetype answerCount, const QLocale& locale)
{
    QString answers = QStringLiteral("Live answers");
    if (answerCount > 0)
        answers += QStringLiteral(" (") + Formatters::count(answerCount, DisplayLocale::effective(locale)) +
                   QLatin1Char(')');
    return {QStringLiteral("Notes"), QStringLiteral("Transcript"), answers};
}

// A running write-up wins over notes that already exist.
NotesPaneState notesPaneState(bool hasWrittenNotes, bool enhancing)
{
    if (enhancing)
        return NotesPaneState::Writing;
    return hasWrittenNotes ? NotesPaneState::Notes : NotesPaneState::Empty;
}

QString notesPaneStateName(NotesPaneState state)
{
    switch (state) {
    case NotesPaneState::Notes:
        return QStringLiteral("notes");
    case NotesPaneState::Writing:
        return QStringLiteral("writing");
    case NotesPaneState::Empty:
        break;
    }
    return QStringLiteral("empty");
}

bool isUserBullet(const QString& origin)
{
    return origin == QLatin1String("user");
}

// Empty for a missing or invalid time. The retry time stands alone when it falls on the same day
// as `now` in `zone`; otherwise weekday, day and month are put in front of it.
QString writeUpRetryText(const std::optional<QDateTime>& retryAt, const QDateTime& now, const QLocale& locale,
                         const QTimeZone& zone)
{
    if (!retryAt || !retryAt->isValid())
        return {};
    const QLocale used = DisplayLocale::effective(locale);
    QString when = shortTime(*retryAt, used, zone);
    const QDate day = retryAt->toTimeZone(zone).date();
    if (day != now.toTimeZone(zone).date())
        when = weekdayDayMonth(day, used) + DisplayLocale::dateTimeJoint(used) + when;
    return QStringLiteral("Ondrel tries again when it next starts after %1.").arg(when);
}

// Empty when there is no valid write-up time; otherwise the relative phrase is measured from
// `now`.
QString writtenByClaude(const std::optional<QDateTime>& enhancedAt, const QDateTime& now)
{
    if (!enhancedAt || !enhancedAt->isValid())
        return {};
    return QStringLiteral("Written by Claude ") + Formatters::relativeNamed(*enhancedAt, now);
}

// Preparing is checked before recording, so it wins when both are true.
QString transcriptEmptyTitle(bool recording, bool preparing)
{
    if (preparing)
        return QStringLiteral("Getting ready to record\u2026");
    return recording ? QStringLiteral("Listening\u2026") : QStringLiteral("No transcript yet");
}

QString transcriptEmptyText(bool preparing)
{
    if (preparing)
        return QStringLiteral("The microphone and on-device transcription are starting. Speech is transcribed "
                              "once the recording begins.");
    return QStringLiteral("The transcript appears here while you record. Speech is transcribed on this "
                          "computer and never leaves it during the call.");
}

// Lines come only for the recorder's meeting: first the other side's volatile text, then "me"'s
// held lines in order, then "me"'s volatile text, with empty texts skipped.
QList<PartialLine> partialLines(const std::optional<QString>& recorderMeetingID, const QString& meetingID,
                                const QHash<Speaker, QString>& volatileText, const QStringList& heldMine)
{
    QList<PartialLine> lines;
    if (!recorderMeetingID || *recorderMeetingID != meetingID)
        return lines;
    for (Speaker speaker : {Speaker::Them, Speaker::Me}) {
        if (speaker == Speaker::Me) {
            for (const QString& held : heldMine) {
                if (!held.isEmpty())
                    lines.append(PartialLine{speaker, held});
            }
        }
        const QString text = volatileText.value(speaker);
        if (!text.isEmpty())
            lines.append(PartialLine{speaker, text});
    }
    return lines;
}

// A missing key is reported before the live-answers setting is looked at.
QString liveAnswersEmptySubtitle(bool hasAPIKey, bool liveAnswersEnabled)
{
    if (!hasAPIKey)
        return QStringLiteral("Add a Claude API key in Settings to get answers from your files during meetings.");
    if (liveAnswersEnabled)
        return QStringLiteral("When someone asks a question that your files or past meetings can answer, like a "
                              "price, a date or a decision, the answer appears here with its sources.");
    return QStringLiteral("Live answers are turned off in Settings.");
}

QString answeringText(const QString& question)
{
    return QStringLiteral("Looking for an answer to \u201c") + question + QStringLiteral("\u201d");
}

QString answerTime(const QDateTime& created, const QLocale& locale, const QTimeZone& zone)
{
    return shortTime(created, DisplayLocale::effective(locale), zone);
}

QString linkedText(const QString& text)
{
    static const QRegularExpression address(QStringLiteral("(?:https?://|mailto:)[^\\s<>\"]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Punctuation that ends a sentence is not part of the address before it.
    static const QRegularExpression trailing(QStringLiteral("[.,;:!?)\\]'\u2019\u201d]+$"));
    // `done` is the index of the first character of `text` not yet copied into `html`.
    QString html;
    qsizetype done = 0;
    QRegularExpressionMatchIterator matches = address.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString link = match.captured();
        // Trailing sentence punctuation is cut from the address, and `done` below moves only past
        // the cut link, so a trailing ")." is escaped as plain text with the next piece.
        link.remove(trailing);
        // Matches that cannot be opened, or are only a scheme like a bare "mailto:", are skipped
        // without moving `done`, so their text is escaped with the next piece.
        if (!isOpenableLink(QUrl(link)) || link.endsWith(QLatin1String("://")) || link.endsWith(QLatin1Char(':')))
            continue;
        html += text.mid(done, match.capturedStart() - done).toHtmlEscaped();
        const QString escaped = link.toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%1</a>").arg(escaped);
        done = match.capturedStart() + link.size();
    }
    html += text.mid(done).toHtmlEscaped();
    // Line breaks become `<br>` after escaping, so the inserted tags are not escaped.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

// The scheme is compared in lower case, so "HTTPS" passes; invalid URLs are refused whatever their
// scheme.
bool isOpenableLink(const QUrl& link)
{
    const QString scheme = link.scheme().toLower();
    return link.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                              scheme == QLatin1String("mailto"));
}

QString citationSymbol(Citation::Kind kind)
{
    return kind == Citation::Kind::File ? QStringLiteral("doc.text") : QStringLiteral("waveform");
}

QString citationSymbol(const QString& kindName)
{
    // A kind name that does not parse falls back to the file symbol.
    return citationSymbol(CitationKinds::fromString(kindName).value_or(Citation::Kind::File));
}

// These keys are the ones `citationFromItem` reads back.
QVariantMap citationItem(const Citation& citation)
{
    return {{QStringLiteral("kind"), CitationKinds::toString(citation.kind)},
            {QStringLiteral("ownerID"), citation.ownerID},
            {QStringLiteral("title"), citation.title},
            {QStringLiteral("detail"), citation.detail},
            {QStringLiteral("excerpt"), citation.excerpt}};
}

// A missing or unknown kind gives no citation; any other missing key becomes an empty string.
std::optional<Citation> citationFromItem(const QVariantMap& item)
{
    const std::optional<Citation::Kind> kind =
        CitationKinds::fromString(item.value(QStringLiteral("kind")).toString());
    if (!kind)
        return std::nullopt;
    Citation citation;
    citation.kind = *kind;
    citation.ownerID = item.value(QStringLiteral("ownerID")).toString();
    citation.title = item.value(QStringLiteral("title")).toString();
    citation.detail = item.value(QStringLiteral("detail")).toString();
    citation.excerpt = item.value(QStringLiteral("excerpt")).toString();
    return citation;
}

} // namespace MeetingTexts
