#pragma once

#include "TranscriptSegment.h"

#include <QObject>
#include <QString>

#include <functional>

class MeetingStore;

// The one meeting recorder of the application, observed by the Meetings
// screen, the home screen and the menu-bar extra.
class MeetingRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY stateChanged)

public:
    enum class State { Preparing, Idle, Recording, Stopping };
    using SegmentCallback = std::function<void(const TranscriptSegment&)>;

    // Idle, no meeting, no callback; starts nothing.
    explicit MeetingRecorder(MeetingStore& meetings, QObject* parent = nullptr);

    State state() const { return state_; }
    // The message shown while preparing.
    const QString& preparingMessage() const { return message_; }
    // "preparing", "idle", "recording" or "stopping".
    QString stateName() const;
    bool isRecording() const { return state_ == State::Recording; }

    // Called with each segment after it was stored.
    const SegmentCallback& onSegment() const { return onSegment_; }
    void setOnSegment(SegmentCallback callback) { onSegment_ = std::move(callback); }

    MeetingStore& meetings() const { return meetings_; }

signals:
    void stateChanged();

private:
    MeetingStore& meetings_;
    State state_ = State::Idle;
    QString message_;
    SegmentCallback onSegment_;
};
