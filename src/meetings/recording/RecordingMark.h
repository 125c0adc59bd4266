#pragma once

#include <QDateTime>
#include <QString>

class MeetingStore;

// The mark in the store that a meeting is being recorded, from the moment
// its recording is asked for until the recording is finished: a process that
// ends in between, however it ends, leaves the meeting for the next start to
// close. A failure to write the mark is logged; the recording goes on.
// Main thread only.
class RecordingMark {
public:
    explicit RecordingMark(MeetingStore& meetings) : meetings_(meetings) {}

    // A recording of the meeting was asked for.
    void asked(const QString& meetingID);
    // Its capture began at `at`.
    void captureBegan(const QString& meetingID, const QDateTime& at);
    // Its start failed before anything was recorded: the meeting is no
    // unfinished recording.
    void takeBack(const QString& meetingID);

private:
    void mark(const QString& meetingID, const QDateTime& since);

    MeetingStore& meetings_;
};
