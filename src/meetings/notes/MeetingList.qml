import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Meetings

// The meeting list: its header with the new-notes button, the record button
// that follows the recorder, and the meetings by day, newest first.
Item {
    id: meetingList

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.spacingWide
        anchors.rightMargin: Theme.spacingWide
        anchors.topMargin: Theme.cardPadding
        height: Math.max(heading.implicitHeight, newNotes.implicitHeight)

        Text {
            id: heading
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Meetings"
            textFormat: Text.PlainText
            font: Theme.font("headline")
            color: Theme.ink
        }
        GlassButton {
            id: newNotes
            objectName: "newMeetingNotes"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            symbol: "square.and.pencil"
            large: false
            help: "New meeting notes"
            onActivated: Meetings.newMeeting(false)
        }
    }

    GlassButton {
        id: recordButton
        objectName: "recordMeeting"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.leftMargin: Theme.spacingWide
        anchors.rightMargin: Theme.spacingWide
        anchors.topMargin: Theme.spacingRelaxed
        text: Meetings.recordLabel
        symbol: Meetings.recordSymbol
        active: Meetings.recordEnabled
        prominent: true
        tint: Theme.recording
        onActivated: Meetings.recordOrStop()
    }

    Text {
        id: listError
        objectName: "meetingsError"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: recordButton.bottom
        anchors.leftMargin: Theme.spacingWide
        anchors.rightMargin: Theme.spacingWide
        anchors.topMargin: visible ? Theme.spacingRelaxed : 0
        height: visible ? implicitHeight : 0
        visible: Meetings.listError.length > 0
        text: Meetings.listError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font("caption")
        color: Theme.warningInk
    }

    // The height follows the wrapped text from outside it: a wrapping text
    // sized by its own implicit height lays itself out again and again.
    Item {
        id: listWarning
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: listError.bottom
        anchors.leftMargin: Theme.spacingWide
        anchors.rightMargin: Theme.spacingWide
        anchors.topMargin: visible ? Theme.spacingRelaxed : 0
        height: visible ? warningText.implicitHeight : 0
        visible: Meetings.listWarning.length > 0

        Text {
            id: warningText
            objectName: "meetingsWarning"
            width: parent.width
            text: Meetings.listWarning
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("caption")
            color: Theme.warningInk
        }
    }

    ListView {
        id: listView
        objectName: "meetingListView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: listWarning.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: Theme.spacingRelaxed
        clip: true
        model: Meetings.list
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        section.property: "day"
        section.criteria: ViewSection.FullString
        section.delegate: Text {
            required property string section
            width: ListView.view ? ListView.view.width : 0
            leftPadding: 16
            topPadding: 10
            bottomPadding: 4
            text: section
            textFormat: Text.PlainText
            font: Theme.font("caption", Font.DemiBold)
            color: Theme.tertiaryInk
            elide: Text.ElideRight
        }

        delegate: MeetingRow {
            id: meetingRow
            width: ListView.view ? ListView.view.width : 0
            selected: meetingRow.meetingID === Meetings.selectedID
            recording: meetingRow.meetingID === Meetings.recordingMeetingID
            onActivated: Meetings.select(meetingRow.meetingID)
        }
    }
}
