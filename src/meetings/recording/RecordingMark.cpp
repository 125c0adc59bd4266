/*
 * Keeps in the meeting store the mark that a meeting is being recorded, and the moment its time
 * line counts from. `asked` reads the meeting's start and recorded seconds and marks it at once.
 * `captureBegan` marks it again when capture really starts, and `takeBack` removes the mark. Every
 * store failure is logged and swallowed, so the recording carries on.
 */
#include "RecordingMark.h"

#include "MeetingStore.h"
#include "MeetingsLog.h"

#include "platform/UserError.h"

void RecordingMark::asked(const QString& meetingID)
{
    // Reset first, so a failed read leaves no start and an offset of 0 rather than the previous
    // meeting's values.
    started_.reset();
    offset_ = 0;
    try {
        if (const std::optional<Meeting> meeting = meetings_.meeting(meetingID)) {
            started_ = meeting->started;
            offset_ = meetings_.recordedSeconds(meetingID).value_or(0);
        }
    } catch (const std::exception&) {
        qCWarning(meetingsLog).noquote() << "How much of meeting" << meetingID
                                         << "was recorded couldn't be read:" << failureText(std::current_exception());
    }
    // An unknown meeting or a failed read marks from the current time.
    mark(meetingID, started_.value_or(QDateTime::currentDateTimeUtc()));
}

void RecordingMark::captureBegan(const QString& meetingID, const QDateTime& at)
{
    // For example, offset 120 with a known start keeps the meeting's start, while offset 0 uses
    // `at`.
    mark(meetingID, offset_ > 0 && started_ ? *started_ : at);
}

void RecordingMark::mark(const QString& meetingID, const QDateTime& since)
{
    try {
        meetings_.recordingBegan(meetingID, since);
    } catch (const std::exception&) {
        // The recording goes on; only a process killed before the stop
        // leaves the meeting without an end.
        qCWarning(meetingsLog).noquote() << "That meeting" << meetingID
                                         << "is being recorded couldn't be stored:" << failureText(std::current_exception());
    }
}

void RecordingMark::takeBack(const QString& meetingID)
{
    try {
        meetings_.recordingNeverBegan(meetingID);
    } catch (const std::exception&) {
        qCWarning(meetingsLog).noquote() << "Meeting" << meetingID
                                         << "stays marked as being recorded:" << failureText(std::current_exception());
    }
}
