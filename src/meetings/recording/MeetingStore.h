#pragma once

#include "retrieval/LiveAnswer.h"
#include "retrieval/Meeting.h"
#include "retrieval/MeetingLookup.h"
#include "retrieval/TranscriptSegment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class IndexStore;

// Every statement on the meeting tables, and the rebuilding of a meeting's
// passages, run on the library store's connection under its lock. Keeps no
// state or cache; callable from any thread. Creating it runs nothing.
//
// Reads never fail on what a row holds: missing, NULL or odd values take
// defaults, and JSON that does not read gives no notes or no citations.
// Every operation throws the failing statement's SQLiteError; writes report
// it so that nothing the user typed or said is lost without a word.
class MeetingStore : public MeetingLookup {
public:
    // Why the meeting's last write-up failed, kept until notes are written.
    struct WriteUpFailure {
        // The text of the failure, as the user sees it.
        QString description;
        // Write-ups failed since notes were last written.
        int64_t failures = 0;
        // When the last of them failed.
        QDateTime failedAt;
        // The notes are still owed: a later start tries again by itself.
        bool owed = false;
        bool operator==(const WriteUpFailure& other) const = default;
    };

    explicit MeetingStore(IndexStore& store) : store_(store) {}

    IndexStore& store() const { return store_; }

    // MARK: Reading
    std::optional<Meeting> meeting(const QString& id) const override;
    // The `limit` meetings that started last, latest first.
    QList<Meeting> listMeetings(int64_t limit) const;
    // By start, then the microphone's before the call's, then in the order stored.
    QList<TranscriptSegment> segments(const QString& meetingID) const;
    // Meetings whose recording began and was not finished (or without an
    // end that have transcript lines, in libraries that did not keep when
    // recordings began): recordings that a crash, a kill, a power cut or a
    // full disk ended before they were finished, a second recording of a
    // finished meeting included. A meeting made and never recorded is not
    // one of them.
    QList<Meeting> unfinishedRecordings() const;
    // How much of the meeting was recorded, in seconds of its transcript's
    // time line: its duration when it has an end, and no less than its
    // latest line's end. 0 for a meeting never recorded; none when there is
    // no such meeting. A new recording of the meeting continues from here.
    std::optional<double> recordedSeconds(const QString& meetingID) const;
    // The last time the meeting's unfinished recording is known to have run:
    // the instant its time line counts from (the mark of recordingBegan, the
    // meeting's start where that was not kept) plus the recorded seconds.
    // None when there is no such meeting.
    std::optional<QDateTime> unfinishedEnd(const QString& meetingID) const;
    // Finished meetings whose notes are still to be written: the process
    // ended before their write-up did, or before it began.
    QList<Meeting> owedWriteUps() const;
    // None when no write-up of the meeting failed since notes were last
    // written, or there is no such meeting.
    std::optional<WriteUpFailure> writeUpFailure(const QString& meetingID) const;
    // Oldest first.
    QList<LiveAnswer> liveAnswers(const QString& meetingID) const;

    // MARK: Writing
    // The row of a new meeting: its id, title, start and locale.
    void insert(const Meeting& meeting);
    // Stores a final line (its `id` is ignored); returns the new row id. A
    // NaN time cannot be stored and fails.
    int64_t insertSegment(const TranscriptSegment& segment);
    // Title, times and both notes of the meeting's row; id and locale never
    // change. An id without a row changes nothing.
    void update(const Meeting& meeting);
    // The meeting's row, segments, live answers and passages, in one transaction.
    void deleteMeeting(const QString& meetingID);
    // Inserts, or replaces the answer with the same id.
    void saveLiveAnswer(const LiveAnswer& answer);
    // A recording of the meeting began, its transcript's time line counting
    // from `since`: until it is finished the meeting counts among the
    // unfinished recordings, lines or none.
    void recordingBegan(const QString& meetingID, const QDateTime& since);
    // The recording that was to begin never did (its start failed): the
    // meeting is no unfinished recording.
    void recordingNeverBegan(const QString& meetingID);
    // Its recording was finished (its end is stored): it is unfinished no
    // more, and its notes are owed when `writeUpOwed`.
    void recordingFinished(const QString& meetingID, bool writeUpOwed);
    // Its notes are owed no more: they are not to be written by themselves
    // (any failure stays kept).
    void writeUpSettled(const QString& meetingID);
    // A write-up of the meeting failed at `at`: kept for the meeting to show
    // and counted. Owed notes stay owed.
    void writeUpFailed(const QString& meetingID, const QString& description, const QDateTime& at);
    // Its notes were written: owed no more, and no failure kept.
    void writeUpWritten(const QString& meetingID);
    // Replaces the meeting's "note" passages (its notes and written notes)
    // and its "transcript" passages, both in one transaction.
    void reindex(const Meeting& meeting);

    // The text indexed as a meeting's notes: the user's notes and the written
    // notes' Markdown, those that are not empty, a blank line between them.
    static QString notesText(const Meeting& meeting);

private:
    IndexStore& store_;
};
