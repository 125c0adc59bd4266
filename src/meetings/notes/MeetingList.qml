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
        // Room under the last row for its focus ring.
        bottomMargin: Theme.spacingNormal
        model: Meetings.list
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // The meetings take the keys: Up and Down move the ring from one to
        // the next, Return or Space opens the one it is on. The ring starts
        // on the open meeting.
        activeFocusOnTab: count > 0
        keyNavigationEnabled: false
        currentIndex: -1
        onActiveFocusChanged: if (activeFocus) listView.follow()
        onCountChanged: listView.follow()

        // The ring goes to the open meeting (the first when none is open).
        function follow() {
            listView.currentIndex = Math.max(0, Math.min(count - 1, Meetings.list.rowOf(Meetings.selectedID)))
            if (activeFocus)
                listView.reveal()
        }
        function reveal() {
            if (currentIndex < 0)
                return
            positionViewAtIndex(currentIndex, ListView.Contain)
            // With room for the ring, as Tab leaves a control.
            if (currentItem)
                Views.bringIntoSight(currentItem)
        }
        function step(by) {
            const next = Math.max(0, Math.min(count - 1, currentIndex + by))
            if (next === currentIndex)
                return
            currentIndex = next
            reveal()
        }
        Connections {
            target: Meetings
            function onSelectedIDChanged() { listView.follow() }
        }

        Keys.onPressed: (event) => {
            if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
                return
            if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                listView.step(event.key === Qt.Key_Down ? 1 : -1)
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                const id = Meetings.list.idAt(listView.currentIndex)
                event.accepted = id.length > 0
                if (event.accepted)
                    Meetings.select(id)
            }
        }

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
            required property int index
            width: ListView.view ? ListView.view.width : 0
            selected: meetingRow.meetingID === Meetings.selectedID
            recording: meetingRow.meetingID === Meetings.recordingMeetingID
            keyFocus: meetingRow.ListView.isCurrentItem && !!meetingRow.ListView.view
                      && meetingRow.ListView.view.activeFocus
            // A click gives the list the keys, on the row clicked.
            onActivated: {
                const list = meetingRow.ListView.view
                if (list) {
                    list.forceActiveFocus()
                    list.currentIndex = meetingRow.index
                }
                Meetings.select(meetingRow.meetingID)
            }
        }
    }
}
