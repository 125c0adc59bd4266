import QtQuick
import Ondrel.Views
import Ondrel.Meetings

// The Meetings screen: the meeting list on the left and, on the right, the
// open meeting or an invitation to record a first one. Shown, it reads the
// list again.
Item {
    id: screen
    objectName: "screen:meetings"

    Component.onCompleted: Meetings.reload()

    MeetingList {
        id: list
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 236
    }
    Rectangle {
        id: divider
        anchors.left: list.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.border
    }

    // A new detail view for every meeting opened, so its own state (a
    // pending delete confirmation) starts anew.
    Loader {
        id: detail
        objectName: "meetingDetailLoader"
        anchors.left: divider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        readonly property string meetingID: Meetings.session ? Meetings.session.meetingID : ""
        onMeetingIDChanged: {
            sourceComponent = undefined
            sourceComponent = meetingID.length > 0 ? detailComponent : emptyComponent
        }
        Component.onCompleted: sourceComponent = meetingID.length > 0 ? detailComponent : emptyComponent
    }

    Component {
        id: detailComponent
        MeetingDetailView {}
    }
    Component {
        id: emptyComponent
        EmptyStateView {
            objectName: "meetingsEmpty"
            symbol: "waveform"
            title: "Meeting notes, done for you"
            message: "Record any call, from Zoom, Meet, Teams or anything else. Ondrel transcribes it on your computer, answers questions from your files as they come up, and Claude writes the notes."
            actionTitle: "Record a Meeting"
            action: function () { Meetings.newMeeting(true) }
        }
    }
}
