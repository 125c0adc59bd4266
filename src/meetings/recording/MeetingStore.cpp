/*
 * Turns meeting-table rows into Meeting, TranscriptSegment and LiveAnswer records and writes them
 * back, all through the IndexStore's database. Reads go through small row readers that never fail
 * on a row's contents: missing values take defaults, and unreadable JSON is logged and dropped.
 * The columns recording_since, write_up_owed and write_up_failure(s) track a recording and its
 * write-up from start to finish, and each is set by its own one-statement call. deleteMeeting and
 * reindex keep the "note" and "transcript" passages in step with the rows, and merge the full-text
 * segments only after their transaction commits.
 */
#include "MeetingStore.h"
#include "MeetingsLog.h"

#include "index/IndexStore.h"
#include "index/TextChunker.h"

#include "claude/JSONReader.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {
// The owner names under which a meeting's passages are stored; deleteMeeting and reindex must use
// the same two, or passages are left behind.
const QString kNoteOwner = QStringLiteral("note");
const QString kTranscriptOwner = QStringLiteral("transcript");

QString text(const SQLRow& row, const QString& column)
{
    return row.string(column).value_or(QString());
}

// A NULL column means the meeting has no write-up; JSON that fails to decode is logged and read
// the same way.
std::optional<EnhancedNotes> storedNotes(const SQLRow& row)
{
    const std::optional<QString> json = row.string(QStringLiteral("enhanced_json"));
    if (!json)
        return std::nullopt;
    try {
        return EnhancedNotes::fromJSONData(json->toUtf8());
    } catch (const JSONDecodeError& error) {
        // Read as a meeting without a write-up: the next one replaces it.
        qCWarning(meetingsLog).noquote() << "The write-up of meeting" << text(row, QStringLiteral("id"))
                                         << "couldn't be read:" << error.description();
        return std::nullopt;
    }
}

// A NULL column gives no citations; JSON that fails to decode is logged and also gives none.
QList<Citation> storedCitations(const SQLRow& row)
{
    const std::optional<QString> json = row.string(QStringLiteral("citations_json"));
    if (!json)
        return {};
    try {
        return Citation::listFromJSONData(json->toUtf8());
    } catch (const JSONDecodeError& error) {
        // The answer is still shown, without its sources.
        qCWarning(meetingsLog).noquote() << "The sources of live answer" << text(row, QStringLiteral("id"))
                                         << "couldn't be read:" << error.description();
        return {};
    }
}

// Reads the same columns as Meeting::fromRow, and also decodes the stored write-up from
// enhanced_json.
Meeting meetingFrom(const SQLRow& row)
{
    Meeting meeting;
    meeting.id = text(row, QStringLiteral("id"));
    meeting.title = text(row, QStringLiteral("title"));
    meeting.started = row.date(QStringLiteral("started")).value_or(QDateTime::currentDateTimeUtc());
    meeting.ended = row.date(QStringLiteral("ended"));
    meeting.userNotes = text(row, QStringLiteral("user_notes"));
    meeting.enhanced = storedNotes(row);
    meeting.enhancedAt = row.date(QStringLiteral("enhanced_at"));
    meeting.locale = row.string(QStringLiteral("locale"));
    return meeting;
}

TranscriptSegment segmentFrom(const SQLRow& row, const QString& meetingID)
{
    TranscriptSegment segment;
    // A missing id reads as 0.
    segment.id = row.integer(QStringLiteral("id")).value_or(0);
    segment.meetingID = meetingID;
    // Only the exact stored name is the microphone; anything else is the call.
    segment.speaker =
        row.string(QStringLiteral("speaker")) == QLatin1String("me") ? Speaker::Me : Speaker::Them;
    // Missing times read as 0 seconds.
    segment.start = row.real(QStringLiteral("start")).value_or(0);
    segment.end = row.real(QStringLiteral("end")).value_or(0);
    segment.text = text(row, QStringLiteral("text"));
    return segment;
}

LiveAnswer answerFrom(const SQLRow& row, const QString& meetingID)
{
    LiveAnswer answer; // a fresh id and the current time unless the row has them
    if (const std::optional<QString> id = row.string(QStringLiteral("id")))
        answer.id = *id;
    answer.meetingID = meetingID;
    answer.question = text(row, QStringLiteral("question"));
    answer.answer = text(row, QStringLiteral("answer"));
    answer.citations = storedCitations(row);
    if (const std::optional<QDateTime> created = row.date(QStringLiteral("created")))
        answer.created = *created;
    return answer;
}

// A meeting without notes writes NULL, so update clears a write-up that was stored earlier.
SQLValue notesValue(const std::optional<EnhancedNotes>& notes)
{
    return notes ? SQLValue::text(QString::fromUtf8(notes->jsonData())) : SQLValue::null();
}

// Every row read into what it holds, in the rows' order.
template <typename Read>
auto readEach(const QList<SQLRow>& rows, Read read)
{
    // The element type is whatever `read` returns for a row, so one helper serves meetings,
    // segments and answers.
    QList<std::invoke_result_t<Read, const SQLRow&>> items;
    items.reserve(rows.size());
    for (const SQLRow& row : rows)
        items.append(read(row));
    return items;
}
} // namespace

// MARK: Reading

std::optional<Meeting> MeetingStore::meeting(const QString& id) const
{
    const QList<SQLRow> rows =
        store_.db().query(QStringLiteral("SELECT * FROM meetings WHERE id = ?"), {SQLValue::text(id)});
    if (rows.isEmpty())
        return std::nullopt;
    // The id is matched exactly, so at most the first row matters.
    return meetingFrom(rows.first());
}

QList<Meeting> MeetingStore::listMeetings(int64_t limit) const
{
    const QList<SQLRow> rows = store_.db().query(
        QStringLiteral("SELECT * FROM meetings ORDER BY started DESC LIMIT ?"), {SQLValue::integer(limit)});
    return readEach(rows, meetingFrom);
}

QList<TranscriptSegment> MeetingStore::segments(const QString& meetingID) const
{
    // The order a meeting shows live (TranscriptSegment::listedBefore): lines
    // that start together, the microphone's first, then in the order stored.
    const QList<SQLRow> rows = store_.db().query(
        QStringLiteral("SELECT * FROM segments WHERE meeting_id = ? ORDER BY start, speaker <> 'me', id"),
        {SQLValue::text(meetingID)});
    return readEach(rows, [&](const SQLRow& row) { return segmentFrom(row, meetingID); });
}

QList<Meeting> MeetingStore::unfinishedRecordings() const
{
    // The second branch catches meetings with lines but no end and no recording_since mark.
    // Meetings are listed oldest start first.
    const QList<SQLRow> rows = store_.db().query(
        QStringLiteral("SELECT * FROM meetings WHERE recording_since IS NOT NULL OR (ended IS NULL AND "
                       "EXISTS (SELECT 1 FROM segments WHERE segments.meeting_id = meetings.id)) "
                       "ORDER BY started"),
        {});
    return readEach(rows, meetingFrom);
}

namespace {
// The meeting's row with the end of its latest line, for its time line.
std::optional<SQLRow> timeLineRow(SQLiteDatabase& db, const QString& meetingID)
{
    // `since` falls back to the start when no recording mark is kept. `last` is NULL for a meeting
    // that has no lines.
    const QList<SQLRow> rows = db.query(
        QStringLiteral("SELECT started, ended, COALESCE(recording_since, started) AS since, "
                       "(SELECT MAX(end) FROM segments WHERE segments.meeting_id = meetings.id) AS last "
                       "FROM meetings WHERE id = ?"),
        {SQLValue::text(meetingID)});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

double recordedSecondsOf(const SQLRow& row)
{
    // The larger of the stored duration and the latest line's end, and never below 0. For example,
    // a start of 10:00:00 and an end of 10:30:00 give 1800 s, and a last line ending at 1850
    // raises that to 1850. With no end and a last line of 95.5, the result is 95.5.
    double seconds = 0;
    const std::optional<QDateTime> started = row.date(QStringLiteral("started"));
    const std::optional<QDateTime> ended = row.date(QStringLiteral("ended"));
    if (started && ended)
        seconds = started->msecsTo(*ended) / 1000.0;
    // A line's times are seconds of the time line; a time that cannot be one adds nothing.
    const double last = row.real(QStringLiteral("last")).value_or(0);
    // isfinite drops an infinite or NaN end, so it cannot take the result over.
    if (std::isfinite(last))
        seconds = std::max(seconds, last);
    // Clamps an end stored before the start, when there are no lines, to 0.
    return std::max(seconds, 0.0);
}
} // namespace

std::optional<double> MeetingStore::recordedSeconds(const QString& meetingID) const
{
    const std::optional<SQLRow> row = timeLineRow(store_.db(), meetingID);
    if (!row)
        return std::nullopt;
    return recordedSecondsOf(*row);
}

std::optional<QDateTime> MeetingStore::unfinishedEnd(const QString& meetingID) const
{
    const std::optional<SQLRow> row = timeLineRow(store_.db(), meetingID);
    if (!row)
        return std::nullopt;
    const std::optional<QDateTime> since = row->date(QStringLiteral("since"));
    if (!since)
        return std::nullopt;
    // For example, a since of 10:00:00 with 95.5 recorded seconds gives 10:01:35.500. The qint64
    // cast truncates anything below a millisecond.
    return since->addMSecs(qint64(recordedSecondsOf(*row) * 1000));
}

QList<Meeting> MeetingStore::owedWriteUps() const
{
    // Only meetings with a stored end count; a meeting still recording is left out, however owed.
    // They are listed oldest first.
    const QList<SQLRow> rows = store_.db().query(
        QStringLiteral(
            "SELECT * FROM meetings WHERE write_up_owed = 1 AND ended IS NOT NULL ORDER BY started"),
        {});
    return readEach(rows, meetingFrom);
}

std::optional<MeetingStore::WriteUpFailure> MeetingStore::writeUpFailure(const QString& meetingID) const
{
    // The filter on write_up_failure also makes a meeting that has no failure give no row, the
    // same as a missing meeting.
    const QList<SQLRow> rows = store_.db().query(
        QStringLiteral("SELECT write_up_failure, write_up_failures, write_up_failed_at, write_up_owed "
                       "FROM meetings WHERE id = ? AND write_up_failure IS NOT NULL"),
        {SQLValue::text(meetingID)});
    if (rows.isEmpty())
        return std::nullopt;
    const SQLRow& row = rows.first();
    WriteUpFailure failure;
    failure.description = text(row, QStringLiteral("write_up_failure"));
    // A row that has a failure text has failed at least once, so a NULL or 0 count reads as 1.
    failure.failures = std::max<int64_t>(1, row.integer(QStringLiteral("write_up_failures")).value_or(1));
    // A time that does not read counts as now: the wait before a retry starts afresh.
    failure.failedAt =
        row.date(QStringLiteral("write_up_failed_at")).value_or(QDateTime::currentDateTimeUtc());
    // Any nonzero value counts as owed.
    failure.owed = row.integer(QStringLiteral("write_up_owed")).value_or(0) != 0;
    return failure;
}

QList<LiveAnswer> MeetingStore::liveAnswers(const QString& meetingID) const
{
    // rowid breaks ties between answers created at the same instant, in insertion order.
    const QList<SQLRow> rows = store_.db().query(
        QStringLiteral("SELECT * FROM live_answers WHERE meeting_id = ? ORDER BY created, rowid"),
        {SQLValue::text(meetingID)});
    return readEach(rows, [&](const SQLRow& row) { return answerFrom(row, meetingID); });
}

// MARK: Writing

void MeetingStore::insert(const Meeting& meeting)
{
    // Only these four columns are written; the ended time, the notes and the recording and
    // write-up state are set by the later calls.
    store_.db().run(QStringLiteral("INSERT INTO meetings(id, title, started, locale) VALUES(?, ?, ?, ?)"),
                    {SQLValue::text(meeting.id), SQLValue::text(meeting.title),
                     SQLValue::date(meeting.started), SQLValue::optionalText(meeting.locale)});
}

int64_t MeetingStore::insertSegment(const TranscriptSegment& segment)
{
    // RETURNING hands back the row id in the same statement, so no other
    // thread's insert can come between the insert and the read of its id.
    const SQLValue id = store_.db().scalar(
        QStringLiteral(
            "INSERT INTO segments(meeting_id, speaker, start, end, text) VALUES(?, ?, ?, ?, ?) RETURNING id"),
        {SQLValue::text(segment.meetingID), SQLValue::text(Speakers::toString(segment.speaker)),
         SQLValue::real(segment.start), SQLValue::real(segment.end), SQLValue::text(segment.text)});
    // A result that is not an integer gives 0 rather than throwing.
    return id.isInteger() ? std::get<int64_t>(id.storage()) : 0;
}

void MeetingStore::update(const Meeting& meeting)
{
    const SQLValue notes = notesValue(meeting.enhanced);
    // Neither the locale nor the recording and write-up columns are touched here.
    store_.db().run(QStringLiteral("UPDATE meetings SET title = ?, started = ?, ended = ?, user_notes = ?, "
                                   "enhanced_json = ?, enhanced_at = ? WHERE id = ?"),
                    {SQLValue::text(meeting.title), SQLValue::date(meeting.started),
                     SQLValue::date(meeting.ended), SQLValue::text(meeting.userNotes), notes,
                     SQLValue::date(meeting.enhancedAt), SQLValue::text(meeting.id)});
}

void MeetingStore::deleteMeeting(const QString& meetingID)
{
    SQLiteDatabase& db = store_.db();
    // The row and both owners' passages go together or not at all.
    db.transaction([&] {
        // The segments and live answers go with the row (ON DELETE CASCADE).
        db.run(QStringLiteral("DELETE FROM meetings WHERE id = ?"), {SQLValue::text(meetingID)});
        store_.passages().deletePassages(kNoteOwner, meetingID);
        store_.passages().deletePassages(kTranscriptOwner, meetingID);
    });
    // Runs after the transaction commits, outside it.
    store_.passages().mergeSegments(1);
}

void MeetingStore::saveLiveAnswer(const LiveAnswer& answer)
{
    // The citations are always stored as JSON text, an empty list included, so citations_json is
    // never NULL from here.
    const QString citations = QString::fromUtf8(Citation::listJSONData(answer.citations));
    store_.db().run(QStringLiteral("INSERT OR REPLACE INTO live_answers(id, meeting_id, question, answer, "
                                   "citations_json, created) VALUES(?, ?, ?, ?, ?, ?)"),
                    {SQLValue::text(answer.id), SQLValue::text(answer.meetingID),
                     SQLValue::text(answer.question), SQLValue::text(answer.answer),
                     SQLValue::text(citations), SQLValue::date(answer.created)});
}

void MeetingStore::recordingBegan(const QString& meetingID, const QDateTime& since)
{
    // Overwrites any earlier mark, so a second recording counts from its own start.
    store_.db().run(QStringLiteral("UPDATE meetings SET recording_since = ? WHERE id = ?"),
                    {SQLValue::date(since), SQLValue::text(meetingID)});
}

void MeetingStore::recordingNeverBegan(const QString& meetingID)
{
    store_.db().run(QStringLiteral("UPDATE meetings SET recording_since = NULL WHERE id = ?"),
                    {SQLValue::text(meetingID)});
}

void MeetingStore::recordingFinished(const QString& meetingID, bool writeUpOwed)
{
    // Writes write_up_owed in both cases, so passing false also withdraws notes owed earlier.
    store_.db().run(
        QStringLiteral("UPDATE meetings SET recording_since = NULL, write_up_owed = ? WHERE id = ?"),
        {SQLValue::integer(writeUpOwed ? 1 : 0), SQLValue::text(meetingID)});
}

void MeetingStore::writeUpSettled(const QString& meetingID)
{
    // A row already at 0 is left unwritten.
    store_.db().run(
        QStringLiteral("UPDATE meetings SET write_up_owed = 0 WHERE id = ? AND write_up_owed <> 0"),
        {SQLValue::text(meetingID)});
}

void MeetingStore::writeUpFailed(const QString& meetingID, const QString& description, const QDateTime& at)
{
    // Only the failure fields change; write_up_owed stays as it was, so owed notes are still
    // picked up by owedWriteUps.
    store_.db().run(QStringLiteral("UPDATE meetings SET write_up_failure = ?, write_up_failed_at = ?, "
                                   "write_up_failures = write_up_failures + 1 WHERE id = ?"),
                    {SQLValue::text(description), SQLValue::date(at), SQLValue::text(meetingID)});
}

void MeetingStore::writeUpWritten(const QString& meetingID)
{
    // Resets all four fields together, so writeUpFailure gives none afterwards. The WHERE skips
    // rows with nothing to reset.
    store_.db().run(QStringLiteral("UPDATE meetings SET write_up_owed = 0, write_up_failure = NULL, "
                                   "write_up_failures = 0, write_up_failed_at = NULL "
                                   "WHERE id = ? AND (write_up_owed <> 0 OR write_up_failures <> 0)"),
                    {SQLValue::text(meetingID)});
}

QString MeetingStore::notesText(const Meeting& meeting)
{
    // For example, user notes "A" and a write-up whose Markdown is "B" give "A\n\nB". With
    // neither, the result is "".
    QStringList parts;
    if (!meeting.userNotes.isEmpty())
        parts.append(meeting.userNotes);
    if (meeting.enhanced)
        parts.append(meeting.enhanced->markdown(meeting.started)); // never empty
    return parts.join(QStringLiteral("\n\n"));
}

void MeetingStore::reindex(const Meeting& meeting)
{
    // The transcript is read back from the stored segments, so lines must be inserted before the
    // reindex to be indexed.
    const QString title = meeting.passageTitle();
    const QStringList notes = TextChunker::chunks(notesText(meeting));
    const QStringList transcript =
        TextChunker::chunks(TranscriptSegment::transcriptText(segments(meeting.id)));
    // One transaction writes the full-text indexes one new segment, where
    // one per owner would leave two to merge.
    // A passage without a body would be found by the title alone and read
    // as an empty excerpt, above the passages that say something.
    const auto replace = [&](const QString& owner, const QStringList& bodies) {
        if (bodies.isEmpty())
            store_.passages().deletePassages(owner, meeting.id);
        else
            store_.passages().replacePassages(owner, meeting.id, title, bodies);
    };
    // Both owners are replaced in one transaction, so a search never sees new notes beside an old
    // transcript.
    store_.db().transaction([&] {
        replace(kNoteOwner, notes);
        replace(kTranscriptOwner, transcript);
    });
    // Runs after the commit, as in deleteMeeting.
    store_.passages().mergeSegments(1);
}
