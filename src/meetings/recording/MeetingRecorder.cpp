#include "MeetingRecorder.h"

MeetingRecorder::MeetingRecorder(MeetingStore& meetings, QObject* parent) : QObject(parent), meetings_(meetings) {}

QString MeetingRecorder::stateName() const
{
    switch (state_) {
    case State::Preparing:
        return QStringLiteral("preparing");
    case State::Idle:
        return QStringLiteral("idle");
    case State::Recording:
        return QStringLiteral("recording");
    case State::Stopping:
        return QStringLiteral("stopping");
    }
    return {};
}
