#include "RecordingMark.h"

#include "MeetingStore.h"
#include "MeetingsLog.h"

#include "platform/UserError.h"

void RecordingMark::asked(const QString& meetingID)
{
    mark(meetingID, QDateTime::currentDateTimeUtc());
}

void RecordingMark::captureBegan(const QString& meetingID, const QDateTime& at)
{
    // From the capture's start on, which line times count from.
    mark(meetingID, at);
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
