#include "MeetingsModel.h"

#include "meetings/recording/MeetingStore.h"
#include "platform/UserError.h"

MeetingsModel::MeetingsModel(MeetingStore& store, IndexStore& index, MeetingRecorder& recorder, ClaudeClient& claude,
                             AppSettings& settings, QObject* parent)
    : QObject(parent), store_(store), index_(index), recorder_(recorder), claude_(claude), settings_(settings)
{
}

void MeetingsModel::setSelectedID(const std::optional<QString>& id)
{
    if (id == selectedID_)
        return;
    selectedID_ = id;
    emit selectedIDChanged();
}

void MeetingsModel::reload()
{
    QList<Meeting> meetings;
    try {
        meetings = store_.listMeetings(listLimit);
    } catch (const UserError&) {
        meetings.clear();
    }
    if (meetings != meetings_) {
        meetings_ = meetings;
        emit meetingsChanged();
    }
    if (!selectedID_ && !meetings_.isEmpty())
        setSelectedID(meetings_.first().id);
}

void MeetingsModel::onSegmentHandler(const TranscriptSegment& segment)
{
    // No meeting session is open before the meetings subsystem builds them.
    Q_UNUSED(segment);
}
