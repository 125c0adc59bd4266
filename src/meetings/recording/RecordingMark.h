#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class MeetingStore;

// The mark in the store that a meeting is being recorded, from the moment
// its recording is asked for until the recording is finished: a process that
// ends in between, however it ends, leaves the meeting for the next start to
// close. The mark also tells where the meeting's time line counts from, so
// that such a close ends the meeting at its recorded time: a recording of a
// meeting recorded before continues its time line. A failure to read or
// write the mark is logged; the recording goes on. Main thread only.
class RecordingMark {
public:
    explicit RecordingMark(MeetingStore& meetings) : meetings_(meetings) {}

    // A recording of the meeting was asked for: nothing of it is recorded
    // yet, so the time line counts from the meeting's start.
    void asked(const QString& meetingID);
    // Its capture began at `at`: a first recording's time line counts from
    // there, another keeps counting from the meeting's start.
    void captureBegan(const QString& meetingID, const QDateTime& at);
    // Its start failed or was given up before anything was recorded: the
    // meeting is no unfinished recording.
    void takeBack(const QString& meetingID);
    // Seconds of the meeting recorded before the recording asked for last:
    // where the times of its lines start.
    double offset() const { return offset_; }

private:
    void mark(const QString& meetingID, const QDateTime& since);

    MeetingStore& meetings_;
    std::optional<QDateTime> started_;
    double offset_ = 0;
};
